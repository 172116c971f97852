// Looks up and decodes the page's embedded files for serving.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace durira::host {

struct PageFile {
  std::string body;
  std::string_view mime;
};

// The decoded file at a request path ("/" serves "/index.html"), or none.
std::optional<PageFile> find_page_file(std::string_view path);

// The MIME type served for a file name, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace durira::host
