// Turns a fuzzer's bytes into a compile request: the bytes up to the first NUL are the main
// file, the rest is what every #include reads; the first byte also picks the profile, and a
// file naming main_vertex / main_fragment is compiled at that entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quenvail/cgc/compiler.h"

namespace quenvail::cgc {

inline CompileRequest FuzzRequest(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find('\0');
  CompileRequest request;
  request.fileName = "fuzz.cg";
  request.source = bytes.substr(0, split);
  auto included =
      std::make_shared<std::string>(split == std::string::npos ? "" : bytes.substr(split + 1));
  request.readFile = [included](const std::string&) -> std::optional<std::string> {
    return *included;
  };
  request.profile = size > 0 && (data[0] & 1) ? Profile::PS_3_0 : Profile::VS_3_0;
  // A file with both entries, as shared collections hold them, is compiled at the profile's.
  const char* named = request.profile == Profile::PS_3_0 ? "main_fragment" : "main_vertex";
  if (request.source.find(named) != std::string::npos) request.entry = named;
  request.options = {"-DFUZZ=1", "-DPAIR(a,b)=a##b"};
  return request;
}

}  // namespace quenvail::cgc
