/*
   Shared declarations for the post-processing programs of this set.

   Permission is granted to use, copy and modify these programs for any purpose.
*/
#ifndef COMPAT_H
#define COMPAT_H

struct frame_input {
  float2 video_size;
  float2 texture_size;
  float2 output_size;
  float frame_count;
  float frame_direction;
  float frame_rotation;
};

struct out_vertex {
  float4 position : POSITION;
  float4 color : COLOR;
  float2 texCoord : TEXCOORD0;
  float4 t1 : TEXCOORD1;
};

#define LUMA_WEIGHTS half3(0.299, 0.587, 0.114)

half luma(half3 c) { return dot(c, LUMA_WEIGHTS); }

#endif
