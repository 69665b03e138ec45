// The Cg core runtime: contexts, programs compiled from Cg source, their parameters, errors.
// Handles are opaque; a null or stale handle sets the matching error and yields a null or
// false result.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int CGbool;
#define CG_FALSE ((CGbool)0)
#define CG_TRUE ((CGbool)1)

typedef struct _CGcontext* CGcontext;
typedef struct _CGprogram* CGprogram;
typedef struct _CGparameter* CGparameter;

typedef enum {
  CG_PROFILE_START = 6144,
  CG_PROFILE_UNKNOWN = 6145,
  CG_PROFILE_VS_1_1 = 6153,
  CG_PROFILE_VS_2_0 = 6154,
  CG_PROFILE_VS_2_X = 6155,
  CG_PROFILE_VS_3_0 = 6156,
  CG_PROFILE_PS_1_1 = 6159,
  CG_PROFILE_PS_1_2 = 6160,
  CG_PROFILE_PS_1_3 = 6161,
  CG_PROFILE_PS_2_0 = 6162,
  CG_PROFILE_PS_2_X = 6163,
  CG_PROFILE_PS_3_0 = 6164,
  CG_PROFILE_MAX = 7100
} CGprofile;

// The types packed a line per family.
// clang-format off
typedef enum {
  CG_UNKNOWN_TYPE = 0,
  CG_STRUCT = 1,
  CG_ARRAY = 2,
  CG_TYPE_START_ENUM = 1024,
  CG_HALF = 1025, CG_HALF2, CG_HALF3, CG_HALF4,
  CG_HALF1x1, CG_HALF1x2, CG_HALF1x3, CG_HALF1x4, CG_HALF2x1, CG_HALF2x2, CG_HALF2x3, CG_HALF2x4,
  CG_HALF3x1, CG_HALF3x2, CG_HALF3x3, CG_HALF3x4, CG_HALF4x1, CG_HALF4x2, CG_HALF4x3, CG_HALF4x4,
  CG_FLOAT = 1045, CG_FLOAT2, CG_FLOAT3, CG_FLOAT4,
  CG_FLOAT1x1, CG_FLOAT1x2, CG_FLOAT1x3, CG_FLOAT1x4, CG_FLOAT2x1, CG_FLOAT2x2, CG_FLOAT2x3,
  CG_FLOAT2x4, CG_FLOAT3x1, CG_FLOAT3x2, CG_FLOAT3x3, CG_FLOAT3x4, CG_FLOAT4x1, CG_FLOAT4x2,
  CG_FLOAT4x3, CG_FLOAT4x4,
  CG_SAMPLER1D = 1065, CG_SAMPLER2D, CG_SAMPLER3D, CG_SAMPLERRECT, CG_SAMPLERCUBE,
  CG_FIXED = 1070, CG_FIXED2, CG_FIXED3, CG_FIXED4,
  CG_FIXED1x1, CG_FIXED1x2, CG_FIXED1x3, CG_FIXED1x4, CG_FIXED2x1, CG_FIXED2x2, CG_FIXED2x3,
  CG_FIXED2x4, CG_FIXED3x1, CG_FIXED3x2, CG_FIXED3x3, CG_FIXED3x4, CG_FIXED4x1, CG_FIXED4x2,
  CG_FIXED4x3, CG_FIXED4x4,
  CG_HALF1 = 1090, CG_FLOAT1 = 1091, CG_FIXED1 = 1092,
  CG_INT = 1093, CG_INT1, CG_INT2, CG_INT3, CG_INT4,
  CG_INT1x1, CG_INT1x2, CG_INT1x3, CG_INT1x4, CG_INT2x1, CG_INT2x2, CG_INT2x3, CG_INT2x4,
  CG_INT3x1, CG_INT3x2, CG_INT3x3, CG_INT3x4, CG_INT4x1, CG_INT4x2, CG_INT4x3, CG_INT4x4,
  CG_BOOL = 1114, CG_BOOL1, CG_BOOL2, CG_BOOL3, CG_BOOL4,
  CG_BOOL1x1, CG_BOOL1x2, CG_BOOL1x3, CG_BOOL1x4, CG_BOOL2x1, CG_BOOL2x2, CG_BOOL2x3, CG_BOOL2x4,
  CG_BOOL3x1, CG_BOOL3x2, CG_BOOL3x3, CG_BOOL3x4, CG_BOOL4x1, CG_BOOL4x2, CG_BOOL4x3, CG_BOOL4x4,
  CG_STRING = 1135,
  CG_PROGRAM_TYPE = 1136,
  CG_TEXTURE = 1137
} CGtype;
// clang-format on

typedef enum {
  CG_UNKNOWN = 4096,
  CG_IN = 4097,
  CG_OUT = 4098,
  CG_INOUT = 4099,
  CG_MIXED = 4100,
  CG_VARYING = 4101,
  CG_UNIFORM = 4102,
  CG_CONSTANT = 4103,
  CG_PROGRAM_SOURCE = 4104,
  CG_PROGRAM_ENTRY = 4105,
  CG_COMPILED_PROGRAM = 4106,
  CG_PROGRAM_PROFILE = 4107,
  CG_GLOBAL = 4108,
  CG_PROGRAM = 4109,
  CG_DEFAULT = 4110,
  CG_ERROR = 4111,
  CG_SOURCE = 4112,
  CG_OBJECT = 4113
} CGenum;

typedef enum {
  CG_NO_ERROR = 0,
  CG_COMPILER_ERROR = 1,
  CG_INVALID_PARAMETER_ERROR = 2,
  CG_INVALID_PROFILE_ERROR = 3,
  CG_PROGRAM_LOAD_ERROR = 4,
  CG_PROGRAM_BIND_ERROR = 5,
  CG_PROGRAM_NOT_LOADED_ERROR = 6,
  CG_UNSUPPORTED_GL_EXTENSION_ERROR = 7,
  CG_INVALID_VALUE_TYPE_ERROR = 8,
  CG_NOT_MATRIX_PARAM_ERROR = 9,
  CG_INVALID_ENUMERANT_ERROR = 10,
  CG_NOT_4x4_MATRIX_ERROR = 11,
  CG_FILE_READ_ERROR = 12,
  CG_FILE_WRITE_ERROR = 13,
  CG_NVPARSE_ERROR = 14,
  CG_MEMORY_ALLOC_ERROR = 15,
  CG_INVALID_CONTEXT_HANDLE_ERROR = 16,
  CG_INVALID_PROGRAM_HANDLE_ERROR = 17,
  CG_INVALID_PARAM_HANDLE_ERROR = 18,
  CG_UNKNOWN_PROFILE_ERROR = 19,
  CG_VAR_ARG_ERROR = 20,
  CG_INVALID_DIMENSION_ERROR = 21,
  CG_ARRAY_PARAM_ERROR = 22,
  CG_OUT_OF_ARRAY_BOUNDS_ERROR = 23
} CGerror;

typedef void (*CGerrorCallbackFunc)(void);

// Contexts own the programs created in them.
CGcontext cgCreateContext(void);
void cgDestroyContext(CGcontext context);  // destroys the programs it still owns
CGbool cgIsContext(CGcontext context);
const char* cgGetLastListing(CGcontext context);  // null when the context has none

// Programs. args: compiler options, a null-terminated list (null for none); entry null: "main".
CGprogram cgCreateProgram(CGcontext context, CGenum programType, const char* program,
                          CGprofile profile, const char* entry, const char** args);
CGprogram cgCreateProgramFromFile(CGcontext context, CGenum programType, const char* programFile,
                                  CGprofile profile, const char* entry, const char** args);
void cgDestroyProgram(CGprogram program);
CGbool cgIsProgram(CGprogram program);
CGbool cgIsProgramCompiled(CGprogram program);
CGcontext cgGetProgramContext(CGprogram program);
CGprofile cgGetProgramProfile(CGprogram program);
// CG_PROGRAM_SOURCE, CG_PROGRAM_ENTRY, CG_PROGRAM_PROFILE, CG_COMPILED_PROGRAM (the generated
// GLSL); "" on error.
const char* cgGetProgramString(CGprogram program, CGenum pname);

// Parameters.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
CGparameter cgGetFirstParameter(CGprogram program, CGenum nameSpace);  // CG_PROGRAM or CG_GLOBAL
CGparameter cgGetNextParameter(CGparameter current);
CGbool cgIsParameter(CGparameter parameter);
CGprogram cgGetParameterProgram(CGparameter parameter);
const char* cgGetParameterName(CGparameter parameter);
CGtype cgGetParameterType(CGparameter parameter);
const char* cgGetParameterSemantic(CGparameter parameter);
CGenum cgGetParameterVariability(CGparameter parameter);  // CG_UNIFORM, CG_VARYING, CG_MIXED
CGenum cgGetParameterDirection(CGparameter parameter);    // CG_IN, CG_OUT, CG_INOUT
CGbool cgIsParameterReferenced(CGparameter parameter);
// The first register (constant or sampler) the parameter takes; 0 when it takes none.
unsigned long cgGetParameterResourceIndex(CGparameter parameter);

// Names of types and profiles: "float4x4", "vs_3_0"; "unknown" when there is none.
const char* cgGetTypeString(CGtype type);
CGtype cgGetType(const char* typeString);
const char* cgGetProfileString(CGprofile profile);
CGprofile cgGetProfile(const char* profileString);

// Errors: cgGetError returns the last error and clears it; the callback runs on every error.
CGerror cgGetError(void);
CGerror cgGetFirstError(void);
const char* cgGetErrorString(CGerror error);
void cgSetErrorCallback(CGerrorCallbackFunc func);
CGerrorCallbackFunc cgGetErrorCallback(void);

#ifdef __cplusplus
}
#endif
