// The content security policy of the page: everything from the program itself, pictures and media
// also from blob and data addresses, connections only to the host.
#pragma once

#include <cstdint>
#include <string>

namespace durira::host {

std::string content_security_policy(std::uint16_t port);

}  // namespace durira::host
