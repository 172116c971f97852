// Signatures made by the minisign program itself, checked by the manifest and installer checks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/update/manifest.h"
#include "core/update/minisign.h"
#include "core/update/updater.h"

namespace durira::update {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test that wanted its contents.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The tests need an encoder of their own to feed the checks the same form the build and the
// manifest carry. One byte left over gives two characters and "==", two bytes give three and "=":
// "M" is 77, n is 77 << 16, the first two sixes are 19 and 16, and the result is "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to an unsigned byte comes first because char may be signed: a byte of 0x80 or more
    // would otherwise spread ones over the higher bits of n.
    std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= std::uint8_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= std::uint8_t(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// The key pairs are made once for the suite and shared through the static folder. Each call of
// sign overwrites the same message and signature files there, so the tests of one process must run
// one after another.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process number keeps test programs running at the same time out of each other's folders.
    // Only an unset variable falls back to /tmp.
    folder = fs::path(std::getenv("DURIRA_TEST_TMP") ?: "/tmp") / ("minisign-" + std::to_string(getpid()));
    // A folder left by an earlier process with the same number has to go first, since minisign
    // will not overwrite an existing secret key unless forced.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // "key" plays the update key and "other" a stranger's key. -W makes the secret keys without a
    // password, so neither this step nor signing stops at a prompt.
    for (const char* name : {"key", "other"}) {
      const std::string command = "minisign -G -W -p " + (folder / name).string() + ".pub -s " +
                                  (folder / name).string() + ".sec >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // The key as the build stores it: Base64 of the public-key file.
  static std::string key(const char* name = "key") { return base64(read(folder / (std::string(name) + ".pub"))); }

  // Base64 of the signature file minisign writes for `bytes`.
  static std::string sign(std::string_view bytes, const char* name = "key", bool legacy = false) {
    write(folder / "message", bytes);
    // -l asks for the older kind of signature, made over the message itself; the default kind
    // signs a hash of it. The fixed trusted comment is what the tampering test later searches for.
    const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + (folder / name).string() +
                                ".sec -m " + (folder / "message").string() + " -x " +
                                (folder / "message.sig").string() + " -t 'durira test' >/dev/null 2>&1";
    // ASSERT_ cannot be used here because it returns without a value; a failed command is recorded
    // and the test goes on with whatever the file holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return base64(read(folder / "message.sig"));
  }

  static inline fs::path folder;
};

constexpr std::string_view kManifest = R"({"version":"2.0.0","platforms":{}})";

TEST_F(Minisign, VerifiesBothKindsOfSignature) {
  EXPECT_TRUE(verify_manifest_signature(kManifest, sign(kManifest), key()).ok());
  // The second check uses the older kind of signature and puts blanks and line feeds around both
  // texts, which must be ignored.
  EXPECT_TRUE(
      verify_manifest_signature(kManifest, "\n " + sign(kManifest, "key", true) + "\n", "  " + key() + "\n").ok());
}

// Each case spoils one input of a set that otherwise verifies, so the sentence can be traced to
// that input. A signature that does not match, one that cannot be read and a key that cannot be
// read have separate causes.
TEST_F(Minisign, RefusesWhatDoesNotHoldWithTheSentences) {
  const std::string good = sign(kManifest);
  const std::string decoded = decode_base64_text(good).value();
  std::string other_comment = decoded;
  // The replacement has the same length, so only the comment differs. The signature over the
  // manifest still holds, and the refusal comes from minisign's second signature, which covers the
  // trusted comment.
  other_comment.replace(other_comment.find("durira test"), 11, "durira TEST");
  // For the case of three lines, the search starts before the final line feed and finds the one
  // ending the third line: "a\nb\nc\nd\n" has 8 bytes, rfind starts at 6 and finds 5, and the
  // first 6 bytes "a\nb\nc\n" remain.
  struct Case {
    const char* name;
    std::string manifest, signature, key, cause;
  } cases[] = {
      {"one byte changed", std::string(R"({"version":"2.0.1","platforms":{}})"), good, key(),
       "its signature does not match Durira's update key"},
      {"a trailing line feed", std::string(kManifest) + "\n", good, key(),
       "its signature does not match Durira's update key"},
      {"another key's signature", std::string(kManifest), sign(kManifest, "other"), key(),
       "its signature does not match Durira's update key"},
      {"a changed trusted comment", std::string(kManifest), base64(other_comment), key(),
       "its signature does not match Durira's update key"},
      {"a signature that is not Base64", std::string(kManifest), "not base64!", key(), "its signature cannot be read"},
      {"a signature of three lines", std::string(kManifest),
       base64(decoded.substr(0, decoded.rfind('\n', decoded.size() - 2) + 1)), key(), "its signature cannot be read"},
      {"an empty signature", std::string(kManifest), "", key(), "its signature cannot be read"},
      {"an empty key", std::string(kManifest), good, "", "the update key built into Durira cannot be read"},
      {"a key that is a signature", std::string(kManifest), good, good,
       "the update key built into Durira cannot be read"},
  };
  for (const Case& c : cases) {
    auto verified = verify_manifest_signature(c.manifest, c.signature, c.key);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_EQ(verified.error().kind, UpdateError::Kind::Refused);
    EXPECT_EQ(verified.error().text(), "the update manifest was refused: " + c.cause) << c.name;
  }
}

// The date carries a fraction and an offset, so every successful read of this manifest also shows
// that such a date is accepted.
nlohmann::json manifest_with(nlohmann::json platforms) {
  return {
      {"version", "2.0.0"}, {"notes", "Faster"}, {"pub_date", "2025-06-01T12:00:00.5+02:00"}, {"platforms", platforms}};
}

TEST_F(Minisign, ReleaseTakesThisComputersEntry) {
  const nlohmann::json entry = {{"url", "https://download.durira.app/a.run"}, {"signature", "c2ln"}};
  // The signature here was not made by the fixture's keys and the read still succeeds:
  // read_release picks the entry and leaves verification to a later step.
  auto release = read_release(manifest_with(
      {{std::string(platform_target()), entry}, {"windows-x86_64-nsis", {{"url", "x"}, {"signature", "y"}}}}));
  ASSERT_TRUE(release.ok()) << release.error().text;
  EXPECT_EQ(release->target, platform_target());
  EXPECT_EQ(release->installer_url, "https://download.durira.app/a.run");
  EXPECT_EQ(release->notes, "Faster");

  // When both names are present, the entry under installer_target() wins over the one under
  // platform_target().
  auto preferred = read_release(manifest_with({{std::string(platform_target()), entry},
                                               {std::string(installer_target()), {{"url", "b"}, {"signature", "s"}}}}));
  ASSERT_TRUE(preferred.ok());
  EXPECT_EQ(preferred->installer_url, "b");

  // Only the start of each message is compared, because what follows depends on the computer
  // running the test.
  struct Case {
    const char* name;
    nlohmann::json manifest;
    const char* starts;
  } cases[] = {
      {"no entry for this computer", manifest_with({{"windows-x86_64", entry}}),
       "the update has no installer for linux-"},
      {"an entry that is text", manifest_with({{std::string(platform_target()), "x"}}), "the installer entry "},
      {"no signature", manifest_with({{std::string(platform_target()), {{"url", "x"}}}}), "the installer entry "},
      {"a date that is not a date",
       [&] {
         // The installer entry stays good, so the date is the only thing left to refuse.
         auto m = manifest_with({{std::string(platform_target()), entry}});
         m["pub_date"] = "June";
         return m;
       }(),
       "invalid value for `pub_date`: "},
  };
  for (const Case& c : cases) {
    auto failed = read_release(c.manifest);
    ASSERT_FALSE(failed.ok()) << c.name;
    EXPECT_EQ(failed.error().kind, UpdaterFailure::Kind::Other);
    EXPECT_TRUE(failed.error().text.starts_with(c.starts)) << c.name << ": " << failed.error().text;
  }
}

TEST(Rfc3339, ReadsDatesAndTimesWithAnOffset) {
  // 2024 is a leap year, second 60 is allowed for leap seconds, and a small z or a space instead
  // of T is taken too.
  for (const char* good : {"2025-06-01T00:00:00Z", "2024-02-29T23:59:60.123z", "2025-06-01 00:00:00+02:00"})
    EXPECT_TRUE(is_rfc3339(good)) << good;
  for (const char* bad : {"2025-06-01", "2025-06-01T00:00:00", "2023-02-29T00:00:00Z", "2025-13-01T00:00:00Z",
                          "2025-06-01T24:00:00Z", "2025-06-01T00:00:00+2:00", "2025-06-01T00:00:00.Z", "June"})
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
}

TEST_F(Minisign, AnInstallerFileVerifiesPieceByPieceOrMappedAndNotOnceChanged) {
  std::string bytes(3 * (1 << 20) + 17, '\0');  // more than one piece of the hash
  // The pattern repeats every 251 bytes, which does not divide 1 MiB, so each MiB starts at
  // another point of it and pieces hashed twice or out of order would change the result.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
  for (bool legacy : {false, true}) {
    const std::string signature = sign(bytes, "key", legacy);
    auto file = InstallerFile::create();
    ASSERT_TRUE(file);
    ASSERT_TRUE(platform::write_all(file->fd(), bytes));
    EXPECT_TRUE(verify_installer_file(file->fd(), signature, key()).ok()) << legacy;
    // The length stays the same and one byte in the third MiB changes: offset 2097157 is 52 modulo
    // 251, and 52 * 131 % 251 is 35, which becomes 120.
    ASSERT_TRUE(platform::write_all_at(file->fd(), 2 * (1 << 20) + 5, "x"));
    auto changed = verify_installer_file(file->fd(), signature, key());
    ASSERT_FALSE(changed.ok()) << legacy;
    EXPECT_EQ(changed.error().text, "the installer does not verify with the update key");
  }
}

TEST_F(Minisign, InstallerStartsOnlyWhenItsSignatureHolds) {
  const fs::path marker = folder / "installed";
  // The marker is renamed into place as the last step, so once it exists both the argument list
  // and the script's copy of itself are complete.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + marker.string() + ".part\ncp \"$0\" " +
                             marker.string() + ".copy\nmv " + marker.string() + ".part " + marker.string() + "\n";
  Release release{"2.0.0", "https://download.durira.app/a.run", sign(script), std::nullopt, std::nullopt, "linux"};

  const auto downloaded = [](std::string_view bytes) {
    auto file = InstallerFile::create();
    EXPECT_TRUE(file);
    EXPECT_TRUE(platform::write_all(file->fd(), bytes));
    return std::move(file).value();
  };
  std::string tampered = script;
  // The last byte is a line feed, so this replaces the final "d" of the marker's path and keeps
  // the length.
  tampered[tampered.size() - 2] = ' ';
  // The path is kept outside the block because the InstallerFile is destroyed at its end, and only
  // then can the folder's removal be checked.
  fs::path removed;
  {
    InstallerFile file = downloaded(tampered);
    removed = file.path();
    auto refused = start_installer(release, file, key());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, UpdaterFailure::Kind::Signature);
  }
  EXPECT_FALSE(fs::exists(removed.parent_path())) << "a file nothing was started from goes with its folder";
  EXPECT_EQ(verify_installer(script, release.signature, key(std::string("other").c_str())).error().kind,
            UpdaterFailure::Kind::Signature);
  EXPECT_EQ(verify_installer(script, "%%%", key()).error().text, "the installer's signature is not Base64 of a text");

  InstallerFile file = downloaded(script);
  ASSERT_TRUE(start_installer(release, file, key()).ok());
  // The installer runs on its own after start_installer returns, so the test waits up to 500 times
  // 10 ms, 5 s in all. If the marker never appears, the comparison below fails.
  for (int i = 0; i < 500 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The script prints one line for each argument, so this also shows that no other argument was
  // passed.
  EXPECT_EQ(read(marker), "--passive\n");
  EXPECT_EQ(read(marker.string() + ".copy"), script);
}

}  // namespace
}  // namespace durira::update
