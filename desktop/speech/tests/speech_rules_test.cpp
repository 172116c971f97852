// The pure rules of the speech commands: pack and language names, header values, the download's
// host and redirect rules, progress steps, the room message, scratch parts and their sweep, and the
// subtitle save names.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/project/tests/scratch.h"
#include "desktop/speech/pack_download.h"
#include "desktop/speech/speech_files.h"
#include "desktop/speech/subtitle_commands.h"

namespace durira::speech {
namespace {

using durira::testing::ScratchFolder;
namespace fs = std::filesystem;

// Only the first host has suffixes, and its second one lies under another domain, so the cases can
// tell a host's own subdomains, its short domain and hosts without suffixes apart.
const std::vector<ModelHost> kHosts = {
    {"hub.example", std::nullopt, {".hub.example", ".hb.example"}},
    {"raw.example", std::nullopt, {}},
    {"download.example", std::nullopt, {}},
};

// A missing pack name means captions, but an empty or differently cased one is an error. The
// captions pack takes an unknown language and gives none back, while the whisper pack insists on
// one it knows.
TEST(SpeechRules, PackNamesLanguagesAndHeaders) {
  EXPECT_EQ(*read_pack_name(std::nullopt), SpeechPack::captions);
  EXPECT_EQ(*read_pack_name("whisper"), SpeechPack::whisper);
  EXPECT_EQ(read_pack_name("Captions").error().message, "there is no pack \"Captions\"");
  EXPECT_EQ(read_pack_name("").error().message, "there is no pack \"\"");
  EXPECT_EQ(read_language(SpeechPack::voice, "en").error().message, "the voice pack does not hear speech");
  EXPECT_EQ(*read_language(SpeechPack::captions, "klingon"), std::nullopt);
  EXPECT_EQ(*read_language(SpeechPack::whisper, "haw"), "haw");
  EXPECT_EQ(read_language(SpeechPack::whisper, std::nullopt).error().code, "language_unknown");
  // The value holds a "d" and a two-byte letter, and the message shows a single "?": the whole
  // value is replaced, not just the bytes beyond ASCII. A tab passes unchanged, as the last line
  // shows.
  EXPECT_EQ(read_language(SpeechPack::whisper, header_value("d\xc3\xa9")).error().message,
            "the languages pack does not hear \"?\"");
  EXPECT_EQ(header_value(std::nullopt), std::nullopt);
  EXPECT_EQ(header_value("a\tb"), "a\tb");
}

TEST(SpeechRules, DownloadAddressesAndRedirects) {
  // `first` is the address the download began at; without it, `address` is itself the beginning
  // and the suffixes do not count.
  struct Case {
    std::string address;
    std::optional<std::string> first;
    bool allowed;
  };
  // "cdn.hub.example" is refused as a beginning but allowed as a redirect from the hub.
  // "hb.example" is refused even then, because the suffix ".hb.example" covers subdomains only.
  // Suffixes belong to the host that began the download, so the raw host gains none. Port 443 may
  // be written out, since it is the default for https.
  const std::vector<Case> cases = {
      {"https://hub.example/a/b/resolve/x/f.onnx", {}, true},
      {"https://raw.example/a/b/c/f.onnx", {}, true},
      {"https://hub.example:443/f", {}, true},
      {"https://hub.example:8443/f", {}, false},
      {"http://hub.example/f", {}, false},
      {"https://user@hub.example/f", {}, false},
      {"https://cdn.hub.example/f", {}, false},
      {"https://other.example/f", {}, false},
      {"https://cdn.hub.example/f", "https://hub.example/f", true},
      {"https://cas.hb.example/f", "https://hub.example/f", true},
      {"https://hb.example/f", "https://hub.example/f", false},
      {"https://hub.example/g", "https://hub.example/f", true},
      {"https://cdn.hub.example:444/f", "https://hub.example/f", false},
      {"http://cdn.hub.example/f", "https://hub.example/f", false},
      {"https://cdn.raw.example/f", "https://raw.example/f", false},
      {"https://evil.example/f", "https://hub.example/f", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        model_address_allowed(c.address, c.first ? std::optional<std::string_view>(*c.first) : std::nullopt, kHosts),
        c.allowed)
        << c.address;
  // A host that names a port is matched on that port only; leaving it out means 443 and is
  // refused.
  const std::vector<ModelHost> test_host = {{"localhost", "8443", {}}};
  EXPECT_TRUE(model_address_allowed("https://localhost:8443/f", std::nullopt, test_host));
  EXPECT_FALSE(model_address_allowed("https://localhost/f", std::nullopt, test_host));
  // The count is judged apart from the address: the fifth redirect passes and the sixth fails with
  // the same allowed address, while the last check fails on its address at the first redirect.
  EXPECT_EQ(redirect_refusal(5, "https://cdn.hub.example/f", "https://hub.example/f", kHosts), std::nullopt);
  EXPECT_EQ(redirect_refusal(6, "https://cdn.hub.example/f", "https://hub.example/f", kHosts), "too many redirects");
  EXPECT_EQ(redirect_refusal(1, "https://evil.example/f", "https://hub.example/f", kHosts),
            std::string(kRedirectRefused));
}

TEST(SpeechRules, ProgressStepsAndRoom) {
  std::vector<uint64_t> sent;
  FileProgress progress([&](uint64_t held) { sent.push_back(held); });
  const uint64_t size = 3 << 20;
  // Steps of 16384 bytes up to 3 MiB make 193 calls, but only four reports come out: the start and
  // each full MiB, the last of which is also the end of the file.
  for (uint64_t held = 0; held <= size; held += 16384) progress(held, size);
  EXPECT_EQ(sent, (std::vector<uint64_t>{0, 1 << 20, 2 << 20, 3 << 20}));
  // Sizes are shown in units of a million bytes: 300000000 reads as 300 MB.
  EXPECT_EQ(no_room(300000000, 652184281 + kRoomMargin).message, "the drive has 300 MB free, and this needs 862 MB");
}

TEST(SpeechRules, ScratchPartsAndTheirSweep) {
  ScratchFolder folder;
  const fs::path scratch = folder / "speech";
  auto part = keep_part(scratch, "RIFF");
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->filename().string().starts_with("part-" + std::to_string(::getpid()) + "-"));
  // A second part from the same process, even an empty one, must get its own name, or it would
  // overwrite the first.
  auto next = keep_part(scratch, "");
  ASSERT_TRUE(next);
  EXPECT_NE(*part, *next);
  // Taken once and handed to the sweep, so that a file can be exactly kScratchAge old without the
  // clock moving on in between.
  const auto now = fs::file_time_type::clock::now();
  for (const char* name : {"part-old.wav", "take-old.wav", "part-day.wav", "part-future.wav"})
    durira::testing::write_file(scratch / name, "x");
  fs::last_write_time(scratch / "part-old.wav", now - std::chrono::hours(48));
  fs::last_write_time(scratch / "take-old.wav", now - std::chrono::hours(48));
  fs::last_write_time(scratch / "part-day.wav", now - kScratchAge);
  fs::last_write_time(scratch / "part-future.wav", now + std::chrono::hours(48));
  // Of the four files only "part-old.wav" goes. "take-old.wav" is as old but has another prefix,
  // "part-day.wav" sits exactly on the age limit, which still counts as young enough, and a time
  // in the future is not old.
  sweep_old_files(scratch, "part-", now);
  EXPECT_FALSE(fs::exists(scratch / "part-old.wav"));
  EXPECT_TRUE(fs::exists(scratch / "take-old.wav"));
  EXPECT_TRUE(fs::exists(scratch / "part-day.wav"));
  EXPECT_TRUE(fs::exists(scratch / "part-future.wav"));
  EXPECT_TRUE(fs::exists(*part));
}

// Trimming comes before the unsafe characters are replaced: " a:b " becomes "a_b", without
// underscores for the blanks. An extension that differs only in case is kept as typed, and one of
// another kind stays in front of the added one.
TEST(SpeechRules, SubtitleSaveNames) {
  EXPECT_EQ(suggested_subtitle_name("Trip", "srt"), "Trip.srt");
  EXPECT_EQ(suggested_subtitle_name("   ", "vtt"), "Untitled.vtt");
  EXPECT_EQ(suggested_subtitle_name(" a:b ", "txt"), "a_b.txt");
  EXPECT_EQ(with_kind_extension("/x/captions.VTT", "vtt"), "/x/captions.VTT");
  EXPECT_EQ(with_kind_extension("/x/captions", "txt"), "/x/captions.txt");
  EXPECT_EQ(with_kind_extension("/x/notes.txt", "srt"), "/x/notes.txt.srt");
}

}  // namespace
}  // namespace durira::speech
