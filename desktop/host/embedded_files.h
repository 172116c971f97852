// The page's files, built into the program Brotli-compressed.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace durira::host {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/app-1234.js"
  const unsigned char* brotli;
  std::size_t size;
};

// Defined in the generated source of the build.
std::span<const EmbeddedFile> embedded_files();

}  // namespace durira::host
