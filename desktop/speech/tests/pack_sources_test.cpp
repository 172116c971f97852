// The built-in pack manifests and download hosts against the committed table of the public files
// (core/speech/tests/fixtures/pack-sources.tsv): every file's address, version, size and SHA-256.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/speech/tests/pack_table.h"
#include "desktop/speech/pack_download.h"
#include "desktop/speech/speech_settings.h"

namespace durira::speech {
namespace {

using Row = testing::PackTableRow;

// The hosts the table's "hub" and "raw" stand for.
constexpr std::string_view kHub = "huggingface.co";
constexpr std::string_view kHubShortDomain = "hf.co";
constexpr std::string_view kRaw = "raw.githubusercontent.com";

// The hub form has "/resolve/" before the revision, the raw form goes straight to it. Any host
// other than "hub" takes the raw form, and the expectation reports it if it is not "raw".
std::string public_address(const Row& r) {
  if (r.host == "hub")
    return "https://" + std::string(kHub) + "/" + r.account + "/" + r.repository + "/resolve/" + r.revision + "/" +
           r.path_in_repository;
  EXPECT_EQ(r.host, "raw") << r.relative_path;
  return "https://" + std::string(kRaw) + "/" + r.account + "/" + r.repository + "/" + r.revision + "/" +
         r.path_in_repository;
}

TEST(PackSources, TheHostsAreThePublicOnes) {
  const SpeechSettings& settings = speech_settings();
  // The settings are read once per process, so variables set for this run may already have
  // replaced the hosts; comparing further would mean nothing.
  ASSERT_TRUE(settings.test_files.empty() && settings.connect_to.empty()) << "run without the test-only settings";
  // An assertion, because the lines below index the list. The order matters too: the other test
  // takes hosts[2] as the own download host.
  ASSERT_EQ(settings.hosts.size(), 3u);
  EXPECT_EQ(settings.hosts[0].host, kHub);
  EXPECT_EQ(settings.hosts[0].suffixes,
            (std::vector<std::string>{"." + std::string(kHub), "." + std::string(kHubShortDomain)}));
  EXPECT_EQ(settings.hosts[1].host, kRaw);
  EXPECT_TRUE(settings.hosts[1].suffixes.empty());
  for (const ModelHost& host : settings.hosts) EXPECT_EQ(host.port, std::nullopt) << host.host;
  EXPECT_TRUE(settings.ca_file.empty());
}

// Compares in both directions: each pack file must have a row with equal values, and at the end
// each row must have been met in a pack.
TEST(PackSources, EveryManifestIsTheTablesFile) {
  const std::vector<Row>& rows = testing::pack_table();
  ASSERT_EQ(rows.size(), 39u);
  std::map<std::string, Row> by_path;
  // emplace reports false for a path already present, so a repeated row fails here and does not
  // silently hide behind the first.
  for (const Row& r : rows) EXPECT_TRUE(by_path.emplace(r.relative_path, r).second) << r.relative_path;
  const SpeechSettings& settings = speech_settings();
  std::set<std::string> listed;
  for (SpeechPack pack : {SpeechPack::captions, SpeechPack::whisper, SpeechPack::voice}) {
    auto files = pack_files(pack);
    ASSERT_TRUE(files) << files.error();
    EXPECT_TRUE(pack_in_this_build(*files)) << pack_id(pack);
    for (const PackEntry& e : *files) {
      SCOPED_TRACE(std::string(pack_id(pack)) + " " + e.relative_path);
      auto row = by_path.find(e.relative_path);
      ASSERT_NE(row, by_path.end()) << "not in the table";
      const Row& r = row->second;
      EXPECT_EQ(e.file.url, public_address(r));
      EXPECT_EQ(e.file.version, r.revision);
      EXPECT_EQ(std::to_string(e.file.size_bytes), r.size);
      EXPECT_EQ(e.file.sha256, r.sha256);
      // With no earlier address, the file's own address is judged as the start of a download, not
      // as a redirect.
      EXPECT_TRUE(model_address_allowed(e.file.url, std::nullopt, settings.hosts));
      EXPECT_FALSE(model_address_allowed(e.file.url, std::nullopt, {settings.hosts[2]})) << "on the own host";
      listed.insert(e.relative_path);
    }
  }
  // Only paths found in the table get this far, and the set counts a path once even if two packs
  // list it, so equal sizes mean that no row was left over.
  EXPECT_EQ(listed.size(), rows.size()) << "a file of the table is in no pack";
}

}  // namespace
}  // namespace durira::speech
