// Decodes arbitrary bytes as an image file: pixels or one line of reason, never a crash, a
// hang or output. The last byte picks the file name's extension (BMP or TGA), which decides
// only for files without a signature. The size limit is smaller than a device's so that
// inputs stating large images stay fast; the checks against it are the same.
#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenvail::d3dx;
  const std::string extension = size > 0 && (data[size - 1] & 1) ? "TGA" : "BMP";
  DecodedImage image;
  const std::string error = DecodeImage(data, size, extension, SizeLimit{1024, 1024}, image);
  if (error.empty() !=
      (image.image.argb.size() == std::size_t(image.image.width) * image.image.height &&
       image.image.width > 0)) {
    __builtin_trap();  // an image must come with its pixels, a refusal without
  }
  if (error.find('\n') != std::string::npos) __builtin_trap();  // the reason is one line
  return 0;
}
