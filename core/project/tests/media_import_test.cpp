/*
 * Tests how outside files become a project's media: a copy is staged in .durira/incoming, moved to
 * a name in media/ made from the source's name and the first 12 digits of its digest, and recorded
 * in the index by that digest. The tests count what remains in both folders, which shows whether a
 * staged copy was moved, deleted or left. The later ones cover dropped files, which are held until
 * taken once, and files the editor itself made in the incoming folder.
 */
#include "core/project/media_import.h"

#include <gtest/gtest.h>

#include "core/base/sha256.h"
#include "core/platform/files.h"
#include "core/project/index/project_index.h"
#include "core/project/project_folders.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

std::string sha256_of(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish_hex();
}

// Gives each test a new project, with the files to import in a sources folder beside it, outside
// the project. Entries are counted whatever their kind, and both counted folders must exist, since
// directory_iterator throws on a missing one.
class MediaImport : public ::testing::Test {
 protected:
  void SetUp() override { root = create_project_folder(scratch / "project", "{}").value(); }

  fs::path source(const std::string& name, const std::string& bytes) {
    fs::path path = scratch / "sources" / name;
    write_file(path, bytes);
    return path;
  }
  size_t media_count() const { return std::distance(fs::directory_iterator(root / "media"), fs::directory_iterator()); }
  size_t incoming_count() const {
    return std::distance(fs::directory_iterator(root / ".durira/incoming"), fs::directory_iterator());
  }
  // Opens the index anew on each call, so it sees what the import stored and not something held in
  // memory.
  std::optional<std::string> indexed_path(const std::string& bytes) {
    return ProjectIndex::open(root)->path_for_hash(sha256_of(bytes)).value();
  }

  ScratchFolder scratch;
  fs::path root;
};

// Fixed values from outside the program. The other tests work out their expected names with the
// same Sha256, so a wrong digest would go unnoticed there.
TEST(Sha256, MatchesKnownDigests) {
  EXPECT_EQ(sha256_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(MediaFilePath, KeepsTheSafeStemAndLowersTheExtension) {
  // 64 digits, as long as a real digest in hex; only the first 12 reach the name.
  const std::string digest = "0123456789abcdef" + std::string(48, '0');
  struct Case {
    const char* source;
    const char* path;
  } cases[] = {
      {"Beach Day.MOV", "media/Beach Day-0123456789ab.mov"},
      {"Clip.M4V", "media/Clip-0123456789ab.m4v"},
      {"Überblick.JPEG", "media/Überblick-0123456789ab.jpeg"},
      {"clip.ABCDEFGHIJK", "media/clip-0123456789ab.abcdefghijk"},
      {"Holiday.2024.mp4", "media/Holiday.2024-0123456789ab.mp4"},
      {"noextension", "media/noextension-0123456789ab"},
      {".hidden", "media/_-0123456789ab.hidden"},
      {"Straße.ÜBER", "media/Straße-0123456789ab.über"},
      {"a:b?.wav", "media/a_b_-0123456789ab.wav"},
  };
  // The extension starts at the last dot, so "Holiday.2024" stays whole as a stem, and ".hidden"
  // has no stem and gets "_". Lowering goes beyond ASCII, "ÜBER" to "über", but leaves the stem's
  // capitals alone.
  for (const Case& c : cases) EXPECT_EQ(media_file_path(c.source, digest), c.path) << c.source;
}

TEST_F(MediaImport, TheSameContentIsStoredOnce) {
  // Not a whole number of chunks: a copy or digest that lost the last 17 bytes would fail the
  // checks below.
  const std::string bytes(3 * kImportChunkBytes + 17, 'v');
  const std::string digest = sha256_of(bytes);
  fs::path clip = source("Beach Day.MOV", bytes);
  auto first = import_media_files(root, {clip});
  ASSERT_EQ(first.size(), 1u);
  ASSERT_FALSE(first[0].error) << *first[0].error;
  EXPECT_EQ(first[0].original_name, "Beach Day.MOV");
  EXPECT_EQ(first[0].path, "media/Beach Day-" + digest.substr(0, 12) + ".mov");
  EXPECT_EQ(first[0].bytes, bytes.size());
  EXPECT_FALSE(first[0].already_present);
  EXPECT_EQ(read_file(root / *first[0].path), bytes);
  EXPECT_EQ(read_file(clip), bytes);  // the user's file stays as it was

  // The same path again, then the same bytes under another name and extension: content alone
  // decides, so both lead back to the first stored path.
  auto again = import_media_files(root, {clip, source("other name.mp4", bytes)});
  for (const ImportedFile& file : again) {
    EXPECT_TRUE(file.already_present);
    EXPECT_EQ(file.path, first[0].path);
    EXPECT_EQ(file.bytes, bytes.size());
  }
  EXPECT_EQ(media_count(), 1u);
  EXPECT_EQ(incoming_count(), 0u);
  EXPECT_EQ(again[0].original_name, "Beach Day.MOV");
  EXPECT_FALSE(again[0].error.has_value());
}

TEST_F(MediaImport, ADeletedMediaFileIsStoredAnew) {
  auto first = import_one_path(root, source("a.wav", "sound"));
  // The index row outlives the file. A matching digest must not be enough to call the content
  // present, or the import would return a path where nothing stands.
  fs::remove(root / *first.path);
  auto renamed = import_one_path(root, source("b.wav", "sound"));
  EXPECT_FALSE(renamed.already_present);
  EXPECT_EQ(renamed.path, "media/b-" + sha256_of("sound").substr(0, 12) + ".wav");
  // The digest's row now leads to the new name instead of the deleted one.
  EXPECT_EQ(indexed_path("sound"), renamed.path);
}

TEST_F(MediaImport, EachFailureIsReportedAndTheOthersGoOn) {
  fs::path folder = scratch / "sources/a folder";
  fs::create_directories(folder);
  fs::path missing = scratch / "sources/missing.mp4";
  // Results keep the order of the paths, one for each, so the two failures stand on either side of
  // the file that is stored.
  auto files = import_media_files(root, {folder, source("ok.png", "png"), missing});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].error, folder.string() + " is not a file");
  EXPECT_EQ(files[0].original_name, "a folder");
  // The path stays empty on failure, so error has to be checked before the path is used.
  EXPECT_FALSE(files[0].path || files[0].bytes || files[0].already_present);
  EXPECT_FALSE(files[1].error);
  EXPECT_EQ(files[2].error, "could not read " + missing.string() + ": No such file or directory (os error 2)");

  auto line = import_log_line(files);
  EXPECT_TRUE(line.warn);
  EXPECT_EQ(line.text, "1 files brought in, 2 not");
  // Failures are what make the line a warning; an empty list has none.
  auto none = import_log_line({});
  EXPECT_FALSE(none.warn);
  EXPECT_EQ(none.text, "0 files brought in, 0 not");
  EXPECT_EQ(incoming_count(), 0u);
}

TEST_F(MediaImport, AFailedCopyDeletesItsStagedFile) {
  fs::path clip = source("clip.mp4", "bytes");
  for (auto step : {platform::FaultForTesting::Step::Write, platform::FaultForTesting::Step::Flush}) {
    // Made anew in each pass, so the write fault has ended before the flush fault begins.
    platform::FaultForTesting fault(step, EIO);
    auto file = import_one_path(root, clip);
    ASSERT_TRUE(file.error);
    const std::string action = step == platform::FaultForTesting::Step::Write ? "could not write " : "could not flush ";
    // The staged name holds a pid and a counter that differ between runs, so only the folder
    // before it and the ".part" after it are compared.
    EXPECT_EQ(file.error->rfind(action + (root / ".durira/incoming").string() + "/", 0), 0u) << *file.error;
    EXPECT_NE(file.error->find(".part: Input/output error"), std::string::npos) << *file.error;
  }
  EXPECT_EQ(incoming_count(), 0u);
  EXPECT_EQ(media_count(), 0u);
}

TEST_F(MediaImport, ADifferentFileUnderTheSameNameIsNeverReplaced) {
  const std::string bytes = "new content";
  // Works out the name the import will choose, so that another file can be put there first.
  fs::path taken = root / media_file_path("clip.mp4", sha256_of(bytes));
  write_file(taken, "someone else's file");
  auto file = import_one_path(root, source("clip.mp4", bytes));
  ASSERT_TRUE(file.error);
  EXPECT_EQ(*file.error, "could not move into place " + taken.string() + ": a different file already has that name");
  EXPECT_EQ(read_file(taken), "someone else's file");
  EXPECT_EQ(incoming_count(), 0u);

  // The same content already under the name (its row lost) is kept and recorded.
  write_file(taken, bytes);
  auto kept = import_one_path(root, source("clip.mp4", bytes));
  ASSERT_FALSE(kept.error) << *kept.error;
  // already_present needs both the row and its file: here the row was missing, in the deleted-file
  // test the file was.
  EXPECT_FALSE(kept.already_present);
  EXPECT_EQ(indexed_path(bytes), kept.path);
}

TEST_F(MediaImport, AnIndexThatCannotBeOpenedLeavesTheStagedCopy) {
  fs::remove(root / ".durira/project.db");
  // A folder under the database's name makes opening the index fail.
  fs::create_directories(root / ".durira/project.db");
  auto file = import_one_path(root, source("clip.mp4", "bytes"));
  ASSERT_TRUE(file.error);
  // The copy is staged before the index is needed, so it is left here, unlike after a failed write
  // or flush.
  EXPECT_EQ(incoming_count(), 1u);
  EXPECT_EQ(media_count(), 0u);
}

TEST(DroppableMedia, IsAFileWithAMediaExtension) {
  ScratchFolder folder;
  for (const char* name : {"CLIP.MP4", "a.m2ts", "b.txt", "noext", ".mp4", "x.mp4.bak", "pic.JpEg"}) {
    write_file(folder / name, "x");
  }
  fs::create_directories(folder / "folder.mp4");
  // A link counts as what it leads to: this one reaches a media file, while the next leads to a
  // name that is never created.
  fs::create_symlink(folder / "CLIP.MP4", folder / "link.mov");
  fs::create_symlink(folder / "gone", folder / "dangling.mov");
  struct Case {
    const char* name;
    bool media;
  } cases[] = {{"CLIP.MP4", true},    {"a.m2ts", true},        {"pic.JpEg", true},    {"link.mov", true},
               {"b.txt", false},      {"noext", false},        {".mp4", false},       {"x.mp4.bak", false},
               {"folder.mp4", false}, {"dangling.mov", false}, {"missing.mp4", false}};
  // Only the last extension counts, in either case of letters, so "x.mp4.bak" is out. A bare
  // ".mp4" is a name without an extension here, though media_file_path reads ".hidden" as all
  // extension.
  for (const Case& c : cases) EXPECT_EQ(is_droppable_media(folder / c.name), c.media) << c.name;
}

TEST(DroppableMedia, ADropWithoutProjectKeepsOnlyItsMedia) {
  ScratchFolder folder;
  write_file(folder / "a.mp4", "x");
  write_file(folder / "b.txt", "x");
  write_file(folder / "Holiday.2024.mp4", "x");
  write_file(folder / "notes.txt", "x");
  fs::create_directories(folder / "sub");

  LastDrop last_drop;
  auto drop = keep_drop(last_drop, {folder / "a.mp4", folder / "b.txt", folder / "sub"});
  // The stem of the first media file in the drop, not of the first path; the text file and the
  // folder count as others.
  EXPECT_EQ(drop.first, "a");
  EXPECT_EQ(drop.media, 1u);
  EXPECT_EQ(drop.others, 2u);
  EXPECT_EQ(last_drop.take(), std::vector<fs::path>{folder / "a.mp4"});
  // Taking empties the store, so one drop cannot be brought in twice.
  EXPECT_TRUE(last_drop.take().empty());

  EXPECT_EQ(keep_drop(last_drop, {folder / "b.txt", folder / "Holiday.2024.mp4"}).first, "Holiday.2024");
  drop = keep_drop(last_drop, {folder / "notes.txt"});
  EXPECT_FALSE(drop.first.has_value());
  EXPECT_EQ(drop.media, 0u);
  EXPECT_EQ(drop.others, 1u);
  // The drop with Holiday.2024.mp4 was never taken, yet nothing is left: a new drop replaces the
  // one before, even when it holds no media.
  EXPECT_TRUE(last_drop.take().empty());
}

TEST_F(MediaImport, KeepIncomingPlacesOnlyFilesOfTheIncomingFolder) {
  // Stores the content first, so that the made file below meets it as a duplicate.
  auto imported = import_one_path(root, source("song.mp3", "same bytes"));

  auto made = incoming_path(root, "Voice: take 1.wav");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->parent_path(), root / ".durira/incoming");
  // The colon becomes "_", and the dash ends the prefix that keeps made names apart.
  EXPECT_NE(made->filename().string().find("-Voice_ take 1.wav"), std::string::npos);
  write_file(*made, "same bytes");
  auto kept = keep_incoming(root, *made, "take.wav");
  ASSERT_TRUE(kept.ok()) << kept.error().text();
  EXPECT_TRUE(kept->already_present);
  EXPECT_EQ(kept->path, imported.path);
  // A duplicate's incoming file is deleted and the path stored earlier is returned, so "take.wav"
  // is not used.
  EXPECT_FALSE(fs::exists(*made));

  fs::path fresh = root / ".durira/incoming/fresh.part";
  write_file(fresh, "made bytes");
  kept = keep_incoming(root, root / ".durira/incoming/" / "fresh.part", "Made.PNG");
  ASSERT_TRUE(kept.ok());
  // The media name comes from the third argument, "Made.PNG", and not from the staged file's own
  // name.
  EXPECT_EQ(kept->path, "media/Made-" + sha256_of("made bytes").substr(0, 12) + ".png");
  EXPECT_EQ(kept->bytes, 10u);

  fs::path nested = root / ".durira/incoming/sub/file.wav";
  write_file(nested, "x");
  auto refused = keep_incoming(root, nested, "file.wav");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(),
            "only a file the editor made in .durira/incoming/ can be kept, not " + nested.string());
  // A file one folder deeper is refused and left where it is.
  EXPECT_TRUE(fs::exists(nested));

  // The place is allowed here, so the call gets as far as opening the file and fails there.
  auto gone = keep_incoming(root, root / ".durira/incoming/absent", "x.wav");
  EXPECT_EQ(gone.error().text().rfind("could not open ", 0), 0u);
}

}  // namespace
}  // namespace durira
