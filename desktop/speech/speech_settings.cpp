/*
 * Builds the download settings once, from the compiled-in hosts and the environment, and lays
 * replaced sources over a pack's file list. speech_settings runs read_settings on first use and
 * keeps the result, so a variable changed later has no effect. pack_entries takes the list from
 * pack_files and swaps in the sources that the settings hold for the same pack id and relative
 * path.
 */
#include "desktop/speech/speech_settings.h"

#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/platform/files.h"

namespace durira::speech {
namespace {

constexpr uint64_t kSettingsLimit = 1 << 20;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Splits at the last colon: "localhost:8443" gives host "localhost" and port "8443", and a text
// without a colon is all host. The suffixes stay empty, so a test host brings no extra redirect
// hosts.
ModelHost test_host(const std::string& authority) {
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos) return {authority, std::nullopt, {}};
  return {authority.substr(0, colon), authority.substr(colon + 1), {}};
}

// The test-only pack sources; a file that cannot be read leaves the build's own.
void read_test_sources(SpeechSettings& settings) {
  const std::string file = environment("DURIRA_TEST_SPEECH_PACKS");
  if (file.empty()) return;
  auto text = platform::read_whole_file(file, kSettingsLimit);
  if (!text) return;
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // the next check covers both cases.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return;
  try {
    // Filled apart from the settings: a missing key or wrong type throws further down, and the
    // build's hosts must survive that.
    std::vector<ModelHost> hosts;
    for (const auto& authority : json.at("hosts")) hosts.push_back(test_host(authority.get<std::string>()));
    for (const auto& [pack, files] : json.at("packs").items())
      for (const auto& [path, source] : files.items())
        settings.test_files[pack][path] = ModelFile{{},
                                                    {},
                                                    source.at("url").get<std::string>(),
                                                    source.at("sha256").get<std::string>(),
                                                    {},
                                                    source.at("size_bytes").get<uint64_t>()};
    settings.hosts = std::move(hosts);
  } catch (const nlohmann::json::exception&) {
    // Drops the entries stored before the throw, so a file is taken whole or not at all.
    settings.test_files.clear();
  }
}

SpeechSettings read_settings() {
  SpeechSettings settings;
  settings.hosts = {
      {DURIRA_MODEL_HUB_HOST,
       std::nullopt,
       {"." + std::string(DURIRA_MODEL_HUB_HOST), "." + std::string(DURIRA_MODEL_HUB_SHORT_DOMAIN)}},
      {DURIRA_MODEL_RAW_HOST, std::nullopt, {}},
      {DURIRA_MODEL_DOWNLOAD_HOST, std::nullopt, {}},
  };
  read_test_sources(settings);
  std::istringstream rules(environment("DURIRA_TEST_SPEECH_CONNECT_TO"));
  for (std::string rule; std::getline(rules, rule, ',');)
    if (!rule.empty()) settings.connect_to.push_back(rule);
  if (!settings.test_files.empty() || !settings.connect_to.empty())
    settings.ca_file = environment("DURIRA_TEST_SPEECH_CA");
  return settings;
}

}  // namespace

const SpeechSettings& speech_settings() {
  static const SpeechSettings settings = read_settings();
  return settings;
}

Result<std::vector<PackEntry>> pack_entries(SpeechPack pack) {
  auto entries = pack_files(pack);
  if (!entries) return entries;
  const auto& test = speech_settings().test_files;
  // Only address, digest and size change; a file the test setting does not list keeps all its own
  // values.
  if (auto files = test.find(std::string(pack_id(pack))); files != test.end())
    for (PackEntry& entry : *entries)
      if (auto source = files->second.find(entry.relative_path); source != files->second.end()) {
        entry.file.url = source->second.url;
        entry.file.sha256 = source->second.sha256;
        entry.file.size_bytes = source->second.size_bytes;
      }
  return entries;
}

}  // namespace durira::speech
