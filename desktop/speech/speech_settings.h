// The pack download's build settings: the hosts pack files may come from (the model hub with its
// short domain, the raw-file host, the product's own download host).
//
// Test-only settings, all off unless set:
// - DURIRA_TEST_SPEECH_CONNECT_TO: comma-separated HOST:PORT:TO-HOST:TO-PORT connection rewrites. The
//   addresses, hosts, digests and sizes stay the build's own; only where a connection goes changes, so
//   a local server can stand in for the real hosts.
// - DURIRA_TEST_SPEECH_PACKS: a JSON file ({"hosts": ["host[:port]", …], "packs": {pack id: {relative
//   path: {"url", "sha256", "size_bytes"}}}}) that replaces the hosts and the listed files' sources, for
//   stand-in models.
// - DURIRA_TEST_SPEECH_CA: a certificate file trusted for pack downloads instead of the system's, read
//   only with one of the two above.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/speech/packs.h"

namespace durira::speech {

// A host of MODEL_HOSTS; `suffixes` only serve redirects. A test host names its port.
struct ModelHost {
  std::string host;
  std::optional<std::string> port;
  std::vector<std::string> suffixes;  // ".example.org": its subdomains
};

struct SpeechSettings {
  std::vector<ModelHost> hosts;
  std::string ca_file;  // empty: the system's certificates
  // Test-only connection rewrites in libcurl's CONNECT_TO form; with any, no proxy is used.
  std::vector<std::string> connect_to;
  // Test-only: pack id → relative path → the file's address, digest and size.
  std::map<std::string, std::map<std::string, ModelFile>> test_files;
};

// Read once per run.
const SpeechSettings& speech_settings();

// The pack's files as this build (or its test setting) knows them.
Result<std::vector<PackEntry>> pack_entries(SpeechPack pack);

}  // namespace durira::speech
