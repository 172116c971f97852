/*
 * Checks how text becomes a path in a project: the rules for relative text, the making of legal
 * file names, the resolving of links under a root, and the places derived for proxies and
 * converted copies. The text tests need no files, while the resolving and derived-path tests each
 * build a scratch folder with real files and links. Refusals are compared in full through
 * refusal(), so the wording, the replaced characters and the 120-character cut are all held fixed.
 * Where a message ends in text from the system, just its start is compared.
 */
#include "core/project/project_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base/utf8.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

// Takes the text as it should be shown, not as it was passed in, so a caller must already have cut
// it and replaced its control characters.
std::string refusal(const std::string& text, const std::string& reason) {
  return "\"" + text + "\" is not a path inside the project: " + reason;
}

TEST(CheckProjectPath, RefusesEachRuleWithItsReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // The 1025 letters are one more than the longest text the accepting test uses. The last two rows
  // break two rules at once and so pin the order: a./b:c is refused for the dot in its first part,
  // not for the colon in its second.
  const Case cases[] = {
      {"", "it is empty"},
      {std::string(1025, 'a'), "it is too long"},
      {"/media/a.mp4", "it starts at the top of a drive"},
      {"media//a.mp4", "it has an empty, . or .. part"},
      {"media/./a.mp4", "it has an empty, . or .. part"},
      {"media/../a.mp4", "it has an empty, . or .. part"},
      {"media/", "it has an empty, . or .. part"},
      {"media/a:b.mp4", "it has a character Windows does not allow in a name"},
      {"C:/a", "it has a character Windows does not allow in a name"},
      {"media\\a.mp4", "it has a character Windows does not allow in a name"},
      {"media/a\tb.mp4", "it has a character Windows does not allow in a name"},
      {"media/a\xC2\x85.mp4", "it has a character Windows does not allow in a name"},  // U+0085
      {"media/a\xFF.mp4", "it has a character Windows does not allow in a name"},      // not UTF-8
      {"media/a.", "a part ends with a dot or a space"},
      {"media/a ", "a part ends with a dot or a space"},
      {"media/nul.mp4", "a part is a Windows device name"},
      {"aux/a.mp4", "a part is a Windows device name"},
      // The first failing part decides, and each part passes all its checks before the next is looked at.
      {"a./b:c", "a part ends with a dot or a space"},
      {"con/..", "a part is a Windows device name"},
  };
  for (const auto& c : cases) {
    auto checked = check_project_path(c.text);
    ASSERT_FALSE(checked.ok()) << c.text;
    EXPECT_EQ(checked.error().kind(), ProjectFolderError::Kind::Refused);
    // Just the 1025-letter row is over 120, and it is ASCII, so cutting by bytes here is the same
    // as cutting by characters.
    std::string shown = c.text.size() > 120 ? c.text.substr(0, 120) : c.text;
    for (char& ch : shown) {
      if (ch == '\t') ch = '?';
    }
    // U+0085 is one control character in two bytes, so it shows as a single question mark. The
    // loop above works byte by byte and cannot produce that.
    if (c.text == "media/a\xC2\x85.mp4") shown = "media/a?.mp4";
    // A byte that is not UTF-8 shows as U+FFFD, encoded EF BF BD, and not as a question mark.
    if (c.text == "media/a\xFF.mp4") shown = "media/a\xEF\xBF\xBD.mp4";
    EXPECT_EQ(checked.error().text(), refusal(shown, c.reason)) << c.text;
  }
}

TEST(CheckProjectPath, AcceptsPlainRelativePaths) {
  // Near misses that must pass: the full 1024 bytes, COM10 with one digit too many for a device
  // name, a space and a dot inside a name, a part that starts with a dot, and a letter outside
  // ASCII.
  for (std::string text : {std::string(1024, 'a'), std::string("media/COM10.mp4"), std::string("media/a b.c.mp4"),
                           std::string(".durira/proxies/x.mov.mp4"), std::string("media/\xC3\xBC.mp4")}) {
    auto checked = check_project_path(text);
    ASSERT_TRUE(checked.ok()) << text << ": " << checked.error().text();
    EXPECT_EQ(checked->string(), text);
  }
}

TEST(CheckProjectPath, ShowsAtMost120CharactersWithControlsReplaced) {
  // The text has 200 characters. The 100 letters and the replaced line break use up 101 of the 120
  // shown, which leaves room for 19 of the 49 b's.
  std::string text = std::string(100, 'a') + "\n" + std::string(49, 'b') + std::string(50, 'c');
  auto checked = check_project_path(text);
  ASSERT_FALSE(checked.ok());
  std::string shown = std::string(100, 'a') + "?" + std::string(19, 'b');
  EXPECT_EQ(checked.error().text(), refusal(shown, "it has a character Windows does not allow in a name"));

  // Characters, not bytes: 130 two-byte letters show as 120 of them.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xC3\xA9";
  // The 130 letters take 260 bytes. Cutting at 120 characters keeps 240 bytes, where a cut at 120
  // bytes would show just 60 letters.
  EXPECT_EQ(path_rule_error(wide, "why").text(), refusal(wide.substr(0, 240), "why"));
}

TEST(WindowsDeviceName, ComparesTheTextBeforeTheFirstDot) {
  // Case does not matter, and neither does what follows the first dot: LPT1.tar.gz is compared as
  // LPT1, and aux. as aux.
  for (const char* name : {"con", "CON", "Con.txt", "LPT1.tar.gz", "nul", "com9", "aux.", "PRN"}) {
    EXPECT_TRUE(is_windows_device_name(name)) << name;
  }
  // The whole text before the dot must match, so CONSOLE and con_ pass. For .con that text is
  // empty, and for x.con it is x.
  for (const char* name : {"COM10", "CONSOLE", "con_", "com0", "lpt", "", ".con", "x.con"}) {
    EXPECT_FALSE(is_windows_device_name(name)) << name;
  }
}

TEST(SafeFileName, MakesLegalNames) {
  // The stem and the extension are handled apart: the spaces around Holiday 2024 go although .mov
  // follows, and 200 letters are cut to 80 with .mp4 kept. A stem with nothing left, as in ".
  // .mp4", becomes an underscore, and a device name gets one in front. Each forbidden or control
  // character turns into its own underscore.
  const std::pair<std::string, std::string> cases[] = {
      {"", "_"},
      {"...", "_"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {".gitignore", "_.gitignore"},
      {"a/b:c?.MP4", "a_b_c_.MP4"},
      {"  Holiday 2024  .mov", "Holiday 2024.mov"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"notes.final version", "notes.final version"},
      {"clip.abcdefghijk", "clip.abcdefghijk"},
      {std::string(200, 'x') + ".mp4", std::string(80, 'x') + ".mp4"},
      {". .mp4", "_.mp4"},
      {"a\tb\x7f", "a_b_"},
      {"\xE2\x80\x83name\xE3\x80\x80", "name"},  // Unicode white space at both ends
      {"clip.", "clip"},
      {"lpt1.tar.gz", "_lpt1.tar.gz"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(safe_file_name(text), expected) << text;
}

TEST(SafeFileName, CutsTheStemByCharactersAndNeverEndsItInADot) {
  std::string stem;
  for (int i = 0; i < 79; ++i) stem += "\xC3\xA9";
  // The stem is 79 letters plus ". x", 82 characters. The cut at 80 leaves the dot last, so the
  // dot has to be dropped after the cut, which gives 79 letters and .mkv.
  EXPECT_EQ(safe_file_name(stem + ". x.mkv"), stem + ".mkv");
  std::string longest = safe_file_name(std::string(300, 'y') + ".abcdefghij");
  // The 80-character limit covers the stem alone: with its ten-letter extension and the dot this
  // name has 91 characters.
  EXPECT_EQ(longest, std::string(80, 'y') + ".abcdefghij");
}

std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Linux allows 255 bytes in a name: the character rules stay, and the stem is cut further, on a character
// boundary, to leave room for the suffixes names get on import, staging and in project folders.
TEST(SafeFileName, FitsItsBytesOnACharacterBoundaryAndIsItsOwnSafeName) {
  const std::string ideographs = repeated("\xE4\xB8\xAD", 80);  // 80 CJK characters, 240 bytes
  const std::string emoji = repeated("\xF0\x9F\x8E\xAC", 64);   // 64 emoji, 256 bytes
  const std::string wide_space = "\xE3\x80\x80";
  // Names where one step can undo another. Dropping the final dot of "trip" bares the wide space
  // before it, cutting after 80 characters leaves a wide space at the end, and trimming "CON" plus
  // a wide space yields a device name.
  const std::string names[] = {
      ideographs + ".mov",
      emoji,
      emoji + ".mkv",
      "trip" + wide_space + ".",
      "trip" + wide_space + ". .",
      repeated("a", 79) + wide_space + "bcd",
      repeated("\xC3\xA9", 120) + ".abcdefghij",
      "CON" + wide_space + ".txt",
  };
  for (const std::string& name : names) {
    const std::string once = safe_file_name(name);
    EXPECT_LE(once.size(), kMaxSafeNameBytes) << name;
    EXPECT_TRUE(utf8::is_valid(once)) << name;
    // A name may pass through here more than once, so a second pass must find nothing left to
    // trim, cut or prefix.
    EXPECT_EQ(safe_file_name(once), once) << name;
  }
  // 65 ideographs take 195 bytes and .mov 4, together 199; one more ideograph would make 202.
  // Without an extension, 49 emoji take 196 bytes, and a fiftieth would make 200.
  EXPECT_EQ(safe_file_name(ideographs + ".mov"), repeated("\xE4\xB8\xAD", 65) + ".mov");
  EXPECT_EQ(safe_file_name(emoji), repeated("\xF0\x9F\x8E\xAC", 49));
  EXPECT_EQ(safe_file_name("trip" + wide_space + "."), "trip");
}

// The root comes from a canonical scratch folder, so the resolved paths can be compared with it
// directly. If the root itself held a link, even a correct result would differ from the expected
// path.
TEST(ResolveProjectPath, ResolvesInsideAndRefusesWhatLeadsOutside) {
  ScratchFolder scratch;
  fs::path root = scratch / "project";
  fs::path outside = scratch / "outside";
  write_file(root / "media" / "a.mp4", "a");
  write_file(outside / "secret.txt", "s");
  fs::create_directory_symlink(outside, root / "out");                   // a folder link leading away
  fs::create_symlink(outside / "secret.txt", root / "media" / "s.txt");  // a file link leading away
  // The target does not exist, so this link could be mistaken for a file yet to be made. Writing
  // through it would create a file outside the project.
  fs::create_symlink(outside / "nothing.txt", root / "media" / "dangling.txt");
  fs::create_directory_symlink(root / "media", root / "alias");  // a link that stays inside

  auto inside = resolve_project_path(root, "media/a.mp4");
  ASSERT_TRUE(inside.ok()) << inside.error().text();
  EXPECT_EQ(*inside, root / "media" / "a.mp4");

  // Neither the folder new nor the file exists, and the path is still accepted, so a caller can
  // ask for a place before creating it.
  auto future = resolve_project_path(root, "media/new/clip.mp4");
  ASSERT_TRUE(future.ok());
  EXPECT_EQ(*future, root / "media" / "new" / "clip.mp4");

  auto through_alias = resolve_project_path(root, "alias/a.mp4");
  ASSERT_TRUE(through_alias.ok());
  // The result names the real location in media, not the alias that was asked for.
  EXPECT_EQ(*through_alias, root / "media" / "a.mp4");

  // Two of these name files that do not exist beyond the out link. The part that does exist
  // already leads outside, which is enough to refuse them.
  for (const char* text :
       {"out/secret.txt", "media/s.txt", "out/not-yet.txt", "out/new/deeper.txt", "media/dangling.txt"}) {
    auto resolved = resolve_project_path(root, text);
    ASSERT_FALSE(resolved.ok()) << text;
    EXPECT_EQ(resolved.error().kind(), ProjectFolderError::Kind::Refused);
    EXPECT_EQ(resolved.error().text(), std::string(text) + " leads outside the project");
  }

  // The text rules apply here too, and their message wins: media/../x would stay inside the root
  // but is refused for its form.
  auto bad = resolve_project_path(root, "media/../x");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), refusal("media/../x", "it has an empty, . or .. part"));
}

TEST(ResolveProjectPath, ReportsALinkLoopAsNotFound) {
  ScratchFolder scratch;
  fs::create_symlink(scratch / "b", scratch / "a");
  fs::create_symlink(scratch / "a", scratch / "b");
  auto resolved = resolve_project_path(scratch.path(), "a/x");
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().kind(), ProjectFolderError::Kind::Io);
  // The text after the colon comes from the system, so rfind at position 0 checks just the start.
  // The path is shown as asked for, with the link a unresolved.
  EXPECT_EQ(resolved.error().text().rfind("could not find " + (scratch / "a" / "x").string() + ": ", 0), 0u)
      << resolved.error().text();
}

TEST(DerivedPaths, PlaceProxiesAndConvertedCopies) {
  ScratchFolder scratch;
  auto proxy = proxy_path(scratch.path(), "media/a.mov");
  ASSERT_TRUE(proxy.ok()) << proxy.error().text();
  // The media/ prefix goes and .mp4 is added behind the old extension, so a.mov and a.mkv get
  // different proxies.
  EXPECT_EQ(proxy->relative, ".durira/proxies/a.mov.mp4");
  EXPECT_EQ(proxy->path, scratch / ".durira/proxies/a.mov.mp4");
  // Asking for the path also creates the folder, so the caller can write there at once.
  EXPECT_TRUE(fs::is_directory(scratch / ".durira/proxies"));

  auto converted = converted_path(scratch.path(), "media/x.mkv");
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(converted->relative, ".durira/converted/x.mkv.mp4");
  EXPECT_EQ(converted->path, scratch / ".durira/converted/x.mkv.mp4");
  // The staging name lies in the same folder as the final one and still ends in .mp4.
  EXPECT_EQ(converted->staging, scratch / ".durira/converted/x.mkv.part.mp4");

  // The prefix is compared with its case, even where a file system would treat Media and media as
  // one folder.
  auto wrong_case = proxy_path(scratch.path(), "Media/a.mov");
  ASSERT_FALSE(wrong_case.ok());
  EXPECT_EQ(wrong_case.error().text(), "only files in media/ have proxies, not Media/a.mov");
  auto not_media = converted_path(scratch.path(), "imports/a.mov");
  ASSERT_FALSE(not_media.ok());
  EXPECT_EQ(not_media.error().text(), "only files in media/ are converted, not imports/a.mov");
  auto not_text = proxy_path(scratch.path(), "x\xFF");
  ASSERT_FALSE(not_text.ok());
  EXPECT_EQ(not_text.error().text(), "only files in media/ have proxies, not x\xEF\xBF\xBD");
  // The media/ prefix is right here, so the general path rules give the reason.
  auto broken = proxy_path(scratch.path(), "media/a:b");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().text(), refusal("media/a:b", "it has a character Windows does not allow in a name"));
}

TEST(DerivedPaths, ReportsAFolderThatCannotBeMade) {
  ScratchFolder scratch;
  write_file(scratch / ".durira", "a file where the folder should be");
  auto proxy = proxy_path(scratch.path(), "media/a.mov");
  ASSERT_FALSE(proxy.ok());
  EXPECT_EQ(proxy.error().kind(), ProjectFolderError::Kind::Io);
  // The message names .durira, the first folder that could not be made, and not the proxies folder
  // below it.
  EXPECT_EQ(proxy.error().text().rfind("could not create " + (scratch / ".durira").string() + ": ", 0), 0u)
      << proxy.error().text();
}

TEST(PathText, RemovesTheExtendedLengthPrefix) {
  // The UNC form needs its two leading backslashes put back, while the drive form just loses the
  // prefix.
  EXPECT_EQ(path_text("\\\\?\\UNC\\srv\\share\\p"), "\\\\srv\\share\\p");
  EXPECT_EQ(path_text("\\\\?\\C:\\Videos\\a"), "C:\\Videos\\a");
  EXPECT_EQ(path_text("\\\\?\\"), "");
  EXPECT_EQ(path_text("/home/me/Videos/a"), "/home/me/Videos/a");
  EXPECT_EQ(path_text(fs::path("/tmp/a\xFF")), "/tmp/a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace durira
