/*
 * Runs the update rules over tables of inputs, without a server: versions are parsed and ordered,
 * manifests read, offers decided, and addresses, body sizes and channel names accepted or refused.
 * Each table row stands alone and names itself when it fails, so rows can be added or moved
 * freely. Small builders make the inputs, some through the real parsers and some by filling a
 * manifest directly, which lets the offer rules be tested apart from the parsing. Only the machine
 * id test touches the disk, in a folder under the test directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/update/manifest.h"
#include "core/update/update_client.h"
#include "core/update/update_url.h"

namespace durira::update {
namespace {

using nlohmann::json;

// For texts known to be valid; a case that expects a refusal has to call parse_semver itself and
// look at ok().
SemVer v(std::string_view text) { return parse_semver(text).value(); }

TEST(SemVer, ReadsTheGrammarAndRefusesTheRest) {
  // "0a" may begin with a zero because it holds a letter; the purely numeric "01" in the list
  // below may not.
  for (const char* good : {"1.2.3", "0.0.0", "1.2.3-alpha.1", "1.2.3+build.5", "1.2.3-rc.1+sha.0f3", "10.20.30-0a"})
    EXPECT_TRUE(parse_semver(good).ok()) << good;
  // The last entry has 20 digits and is above 18446744073709551615, the largest 64-bit number, so
  // it must be refused and not wrap round.
  for (const char* bad : {"", "2.0", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                          "V2.0.0", "1.2.3-a_b", " 1.2.3", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
  EXPECT_EQ(v("1.2.3-rc.1+b.2").text(), "1.2.3-rc.1+b.2");
}

TEST(SemVer, OrdersByPrecedenceThenBuildMetadata) {
  // Numeric parts compare as numbers, so beta.2 comes before beta.11, and a number ranks below a
  // word, so alpha.1 comes before alpha.beta. Build metadata, which the SemVer standard leaves out
  // of precedence, breaks ties here: none, then 1, 2 and a.
  const char* ascending[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",       "1.0.0+1",       "1.0.0+2",          "1.0.0+a",    "1.0.1",        "1.1.0",         "2.0.0"};
  // Only neighbours are compared, so a new version must be put in its exact place. The reverse
  // check catches an operator that answers true both ways.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_FALSE(v(ascending[i + 1]) < v(ascending[i]));
  }
  // Equality must count build metadata as the order does, or two versions could be equal and
  // ordered at once.
  EXPECT_FALSE(v("1.0.0+1") == v("1.0.0"));
}

// The least that parse_manifest accepts: a version and a platforms object, which may be empty.
json base_manifest() { return json{{"version", "2.0.0"}, {"platforms", json::object()}}; }

TEST(ParseManifest, RefusesEachFaultyFieldWithItsCause) {
  // Causes that end in a colon and a space stop where the version parser's own explanation begins.
  // The rollout 100.0 is refused although its value is whole, because JSON holds it as a fraction.
  struct Case {
    const char* name;
    json changes;  // merged into the base manifest; a null value removes a key
    const char* cause;
  } cases[] = {
      {"no version", {{"version", nullptr}}, "it has no version"},
      {"a number for a version", {{"version", 2}}, "it has no version"},
      {"a capital V", {{"version", "V2.0.0"}}, "version V2.0.0: "},
      {"two numbers", {{"version", "2.0"}}, "version 2.0: "},
      {"a fractional rollout", {{"rollout", 100.0}}, "rollout must be a whole number from 0 to 100"},
      {"a negative rollout", {{"rollout", -1}}, "rollout must be a whole number from 0 to 100"},
      {"a rollout over 100", {{"rollout", 101}}, "rollout must be a whole number from 0 to 100"},
      {"a rollout as text", {{"rollout", "50"}}, "rollout must be a whole number from 0 to 100"},
      {"rollback as text", {{"rollback", "yes"}}, "rollback must be true or false"},
      {"a minimum as a number", {{"minimum_version", 1}}, "minimum_version must be a version"},
      {"an odd minimum", {{"minimum_version", "1.x"}}, "minimum_version 1.x: "},
      {"a minimum above the version",
       {{"minimum_version", "2.0.1"}},
       "minimum_version is newer than the version itself"},
      {"platforms as an array", {{"platforms", json::array()}}, "it has no platforms"},
      {"platforms as text", {{"platforms", "linux"}}, "it has no platforms"},
  };
  for (const Case& c : cases) {
    // A fresh manifest for each case keeps one fault from hiding the next.
    json manifest = base_manifest();
    for (auto& [key, value] : c.changes.items()) {
      // Only a null version removes its key; under any other key a null would be stored as it is.
      if (value.is_null() && key == "version")
        manifest.erase(key);
      else
        manifest[key] = value;
    }
    auto parsed = parse_manifest(manifest);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error().kind, UpdateError::Kind::Unreadable) << c.name;
    EXPECT_TRUE(parsed.error().text().starts_with(std::string("the update manifest could not be read (") + c.cause))
        << c.name << ": " << parsed.error().text();
  }
}

TEST(ParseManifest, ReadsDefaultsNullsAndLeadingVs) {
  json manifest = base_manifest();
  // All leading small v's are dropped, while the capital V in the table above is refused.
  manifest["version"] = "vv2.0.0";
  // A null rollout or rollback counts as absent and gives the default, 100 and false.
  manifest["rollout"] = nullptr;
  manifest["rollback"] = nullptr;
  // A minimum equal to the version is allowed; only a newer one is refused.
  manifest["minimum_version"] = "v2.0.0";
  // Notes of the wrong type are dropped without refusing the manifest, unlike a wrong rollout or
  // rollback.
  manifest["notes"] = 5;
  manifest["pub_date"] = "2025-06-01T00:00:00Z";
  auto parsed = parse_manifest(manifest);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed->version, v("2.0.0"));
  EXPECT_EQ(parsed->rollout, 100);
  EXPECT_FALSE(parsed->rollback);
  EXPECT_EQ(parsed->minimum_version, v("2.0.0"));
  EXPECT_EQ(parsed->notes, std::nullopt);
  EXPECT_EQ(parsed->pub_date, "2025-06-01T00:00:00Z");
  // The raw manifest keeps the text as it was sent, with both v's, although the parsed version has
  // none.
  EXPECT_EQ(parsed->raw["version"], "vv2.0.0");
}

// Fills the struct without parse_manifest, so its checks do not apply and a case can hold any
// combination of values.
UpdateManifest manifest(const char* version, int rollout, bool rollback, std::optional<const char*> minimum = {}) {
  UpdateManifest m;
  m.version = v(version);
  m.rollout = rollout;
  m.rollback = rollback;
  if (minimum) m.minimum_version = v(*minimum);
  return m;
}

TEST(OffersUpdate, FollowsTheRulesInOrder) {
  // A newer version is offered when the bucket is below the rollout: 77 < 78 is, 77 < 77 is not,
  // and rollout 0 admits no bucket. A version below the minimum is offered whatever the bucket, so
  // 1.2.0 with minimum 1.3.0 gets the update at rollout 0 in bucket 99, and it is required.
  struct Case {
    const char* name;
    UpdateManifest manifest;
    const char* current;
    int bucket;
    bool offered, required;
  } cases[] = {
      {"a newer release for everyone", manifest("1.5.0", 100, false), "1.4.0", 99, true, false},
      {"the same version", manifest("1.4.0", 100, false), "1.4.0", 0, false, false},
      {"an older release without rollback", manifest("1.3.0", 100, false), "1.4.0", 0, false, false},
      {"an older release with rollback", manifest("1.3.0", 100, true), "1.4.0", 0, true, false},
      {"rollback to the same version", manifest("1.4.0", 100, true), "1.4.0", 0, false, false},
      {"bucket 77 at rollout 78", manifest("1.5.0", 78, false), "1.4.0", 77, true, false},
      {"bucket 77 at rollout 77", manifest("1.5.0", 77, false), "1.4.0", 77, false, false},
      {"rollout 0", manifest("1.5.0", 0, false), "1.4.0", 0, false, false},
      {"below the minimum at rollout 0", manifest("1.5.0", 0, false, "1.3.0"), "1.2.0", 99, true, true},
      {"at the minimum", manifest("1.5.0", 0, false, "1.3.0"), "1.3.0", 0, false, false},
      {"below the minimum, rollback ignored", manifest("1.5.0", 100, true, "1.5.0"), "1.4.0", 0, true, true},
      {"a pre-release before its release", manifest("1.5.0", 100, false), "1.5.0-rc.1", 0, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offers_update(c.manifest, v(c.current), c.bucket), c.offered) << c.name;
    // Whether an update is required depends on the minimum alone, so no bucket is passed.
    EXPECT_EQ(update_required(c.manifest, v(c.current)), c.required) << c.name;
  }
}

// SHA-256("durira-rollout-v1\n8a3f0c5e-1b2d-4e6f-9a7b-3c5d7e9f1a2b") begins 77 c6: 30662 % 100 = 62.
TEST(RolloutBucket, HashesTheLowerCasedIdBehindTheTag) {
  // The same id in capitals, or with blanks and a line feed around it, must land in the same
  // bucket, or a computer could move in and out of a rollout.
  EXPECT_EQ(rollout_bucket(std::string("8A3F0C5E-1B2D-4E6F-9A7B-3C5D7E9F1A2B")), 62);
  EXPECT_EQ(rollout_bucket(std::string("  8a3f0c5e-1b2d-4e6f-9a7b-3c5d7e9f1a2b\n")), 62);
  // A computer without an id gets bucket 0, which is below every rollout from 1 up, so it is among
  // the first to be offered a release.
  EXPECT_EQ(rollout_bucket(std::nullopt), 0);
}

TEST(MachineId, IsTheTrimmedFileOrNothing) {
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("DURIRA_TEST_TMP") ?: "/tmp") / "machine-id-test";
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned and read.
  const auto write = [&](const char* name, std::string_view text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  };
  EXPECT_EQ(machine_id(write("good", "0123abcd\n")), "0123abcd");
  EXPECT_EQ(machine_id(write("blank", " \n")), std::nullopt);
  EXPECT_EQ(machine_id(write("not-utf8", "\xff\xfe")), std::nullopt);
  // Too long a text counts as no id at all and is not cut short.
  EXPECT_EQ(machine_id(write("long", std::string(300, 'a'))), std::nullopt);
  EXPECT_EQ(machine_id(folder / "missing"), std::nullopt);
}

constexpr const char* kService = "https://download.durira.app/updates";

TEST(UpdateClient, TakesOnlyTheServiceOrLoopbackHttp) {
  struct Case {
    const char* base;
    const char* manifest;  // of the stable channel; null when refused
  } cases[] = {
      {"https://download.durira.app/updates", "https://download.durira.app/updates/stable/latest.json"},
      {"https://download.durira.app/updates///", "https://download.durira.app/updates/stable/latest.json"},
      {"http://localhost:8080", "http://localhost:8080/stable/latest.json"},
      {"http://127.0.0.1:9/x/", "http://127.0.0.1:9/x/stable/latest.json"},
      {"http://[::1]:9", "http://[::1]:9/stable/latest.json"},
      {"http://127.0.0.2:8080", nullptr},
      {"http://ann@localhost:8080", nullptr},
      {"https://user:pw@download.durira.app/updates", nullptr},
      {"https://download.durira.app/other", nullptr},
      {"http://download.durira.app/updates", nullptr},
      {"https://localhost:8443/updates", nullptr},
  };
  for (const Case& c : cases) {
    auto client = update_client(c.base, kService);
    if (!c.manifest) {
      ASSERT_FALSE(client.ok()) << c.base;
      EXPECT_EQ(client.error().kind, UpdateError::Kind::BadAddress);
      // The message quotes the address as it was given, before trailing slashes are removed.
      EXPECT_EQ(client.error().text(), std::string("Durira takes updates only from ") + kService + ", not " + c.base);
      continue;
    }
    ASSERT_TRUE(client.ok()) << c.base << ": " << client.error().text();
    EXPECT_EQ(manifest_url(*client, UpdateChannel::Stable), c.manifest);
    EXPECT_EQ(client->loopback, std::string_view(c.base).starts_with("http:"));
  }
  auto not_address = update_client("not an address", kService);
  ASSERT_FALSE(not_address.ok());
  EXPECT_TRUE(not_address.error().text().starts_with("not an address is not an address: "))
      << not_address.error().text();
}

TEST(InstallerOnService, NeedsTheServiceHostOverHttps) {
  struct Case {
    const char* installer;
    const char* service;
    bool on;
  } cases[] = {
      {"https://download.durira.app/updates/durira.run", kService, true},
      {"https://DOWNLOAD.Durira.app/other/durira.run", kService, true},
      {"https://download.durira.app:443/durira.run", kService, true},
      {"https://download.durira.app:8443/durira.run", kService, false},
      {"http://download.durira.app/durira.run", kService, false},
      {"https://evil.example/durira.run", kService, false},
      {"https://ann@download.durira.app/durira.run", kService, false},
      {"not a url", kService, false},
      {"https://localhost:8443/a.run", "https://localhost:8443/updates", true},
      {"https://localhost:9443/a.run", "https://localhost:8443/updates", false},
      {"http://localhost:1/a.run", "http://127.0.0.1:8080", true},
      {"https://download.durira.app/a.run", "http://127.0.0.1:8080", false},
      {"https://download.durira.app/a.run", "not an address", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(installer_on_service(c.installer, c.service), c.on) << c.installer << " on " << c.service;
}

TEST(CappedBody, AcceptsTheLimitAndNotOneByteMore) {
  CappedBody exact(4);
  EXPECT_TRUE(exact.announce(4));
  EXPECT_TRUE(exact.take("ab"));
  EXPECT_TRUE(exact.take("cd"));
  EXPECT_EQ(exact.bytes(), "abcd");
  EXPECT_FALSE(exact.too_long());

  CappedBody over(4);
  EXPECT_TRUE(over.take("abc"));
  // 3 + 2 bytes exceed 4, and the piece is refused whole: "abc" stays, not "abcd".
  EXPECT_FALSE(over.take("de"));
  EXPECT_TRUE(over.too_long());
  EXPECT_EQ(over.bytes(), "abc");

  CappedBody announced(4);
  EXPECT_FALSE(announced.announce(5));
  EXPECT_TRUE(announced.too_long());
  // One byte would fit, but a refusal is final once the announced length was too long.
  EXPECT_FALSE(announced.take("a"));
}

TEST(ParseChannel, NamesExactlyTheThreeChannels) {
  EXPECT_EQ(parse_channel("stable"), UpdateChannel::Stable);
  EXPECT_EQ(parse_channel("beta"), UpdateChannel::Beta);
  EXPECT_EQ(parse_channel("alpha"), UpdateChannel::Alpha);
  // Names match exactly, with no trimming and no change of case.
  for (const char* other : {"Stable", " stable", "", "nightly"}) EXPECT_EQ(parse_channel(other), std::nullopt) << other;
}

}  // namespace
}  // namespace durira::update
