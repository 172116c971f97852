// The update service's built-in settings: the service address and the update key, both set when the
// program is built. A build whose key is empty after trimming does not update itself.
//
// Only such a build reads the test-only settings DURIRA_TEST_UPDATE_SERVICE, DURIRA_TEST_UPDATE_KEY and
// DURIRA_TEST_UPDATE_CA (a certificate file trusted for the update service instead of the system's),
// so a build that carries a real key can never be pointed elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace durira::updates {

struct UpdateSettings {
  std::string service_address;
  std::string key;      // trimmed
  std::string ca_file;  // empty: the system's certificates
};

// Read once per run.
const UpdateSettings& update_settings();

// Whether the update key, trimmed, is not empty.
bool self_update_enabled();

}  // namespace durira::updates
