/*
 * Serves page files out of the program itself: find_page_file walks the embedded table for an
 * exact path, unpacks the match with decode and pairs it with a type from mime_type_for. Nothing
 * is cached, so each request decodes its file again.
 */
#include "desktop/host/page_files.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

#include "desktop/host/embedded_files.h"

namespace durira::host {
namespace {

std::optional<std::string> decode(const EmbeddedFile& file) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const uint8_t* next_in = file.brotli;
  size_t available_in = file.size;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 65536> chunk{};
  // All the input is given at the start, so a call that wants more input means truncated data and
  // ends in none. A file of 150000 bytes comes out in rounds of 65536, 65536 and 18928.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* next_out = chunk.data();
    size_t available_out = chunk.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  // The count must equal the entries: a spare, empty pair would match every path and give an empty
  // type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".onnx", "application/octet-stream"},
  }};
  for (const auto& [extension, mime] : types)
    if (path.size() >= extension.size() && path.substr(path.size() - extension.size()) == extension) return mime;
  return "application/octet-stream";
}

std::optional<PageFile> find_page_file(std::string_view path) {
  // Replaced before the search, so the type also comes from .html.
  if (path == "/") path = "/index.html";
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.path != path) continue;
    auto body = decode(file);
    if (!body) return std::nullopt;
    return PageFile{std::move(*body), mime_type_for(path)};
  }
  return std::nullopt;
}

}  // namespace durira::host
