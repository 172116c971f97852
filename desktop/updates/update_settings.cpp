/*
 * Settles the update service's address, the verification key and the CA file once per process. A
 * built-in key decides alone; without one, the test variables may supply a key and, with it, the
 * other two.
 */
#include "desktop/updates/update_settings.h"

#include <cstdlib>

#ifndef DURIRA_UPDATE_KEY
#define DURIRA_UPDATE_KEY ""
#endif
#ifndef DURIRA_UPDATE_SERVICE
#define DURIRA_UPDATE_SERVICE "https://download.durira.app/updates"
#endif

namespace durira::updates {
namespace {

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Text of nothing but white space has no first character to cut from. Otherwise both ends count:
  // " k\n" has first and last at 1, giving length 1.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

UpdateSettings read_settings() {
  UpdateSettings settings{DURIRA_UPDATE_SERVICE, trimmed(DURIRA_UPDATE_KEY), {}};
  // Returns before the environment is read, so a keyed build can't be pointed elsewhere by it.
  if (!settings.key.empty()) return settings;
  settings.key = trimmed(environment("DURIRA_TEST_UPDATE_KEY"));
  if (settings.key.empty()) return settings;
  if (auto service = environment("DURIRA_TEST_UPDATE_SERVICE"); !service.empty()) settings.service_address = service;
  settings.ca_file = environment("DURIRA_TEST_UPDATE_CA");
  return settings;
}

}  // namespace

const UpdateSettings& update_settings() {
  // Read on the first call; later changes to the environment have no effect.
  static const UpdateSettings settings = read_settings();
  return settings;
}

bool self_update_enabled() { return !update_settings().key.empty(); }

}  // namespace durira::updates
