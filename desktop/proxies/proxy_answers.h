// A proxy row as the page reads it.
#pragma once

#include <nlohmann/json.hpp>

#include "core/project/index/project_index.h"

namespace durira::proxies {

// {path, file, width, height}, in that order.
nlohmann::ordered_json proxy_row_json(const ProxyRow& row);

}  // namespace durira::proxies
