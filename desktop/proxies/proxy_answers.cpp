/*
 * Writes a proxy row as a JSON object whose keys keep their order of assignment.
 */
#include "desktop/proxies/proxy_answers.h"

namespace durira::proxies {

nlohmann::ordered_json proxy_row_json(const ProxyRow& row) {
  nlohmann::ordered_json json;
  json["path"] = row.path;
  json["file"] = row.file;
  json["width"] = row.width;
  json["height"] = row.height;
  return json;
}

}  // namespace durira::proxies
