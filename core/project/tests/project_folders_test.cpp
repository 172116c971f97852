/*
 * Exercises whole projects inside a scratch home: naming, creating, opening, importing, autosaving
 * and saving. Creating or opening through a Projects object also records the folder in the recent
 * list and opens its index, while the folder-level calls work on the disk without making a project
 * the open one. Several tests build a damaged or hostile folder first and then check both the
 * error text and that nothing outside the project changed. Tests that list or delete a project's
 * folder mostly close it first, because the open index keeps a database there.
 */
#include "core/project/project_folders.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "core/project/autosave.h"
#include "core/project/index/project_index.h"
#include "core/project/media_import.h"
#include "core/project/part_file.h"
#include "core/project/project_paths.h"
#include "core/project/projects.h"
#include "core/project/recent_projects.h"
#include "core/project/tests/scratch_home.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class ProjectFolders : public testing::ScratchHome {
 protected:
  // Every entry under the root, relative and "/"-separated.
  static std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> entries;
    // The iterator does not descend into linked folders by default, so a link would show up as a
    // single entry.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      entries.insert(fs::relative(entry.path(), root).generic_string());
    }
    return entries;
  }
  // googletest builds a new fixture for each test, so every test starts with no project open.
  Projects projects;
};

TEST_F(ProjectFolders, ANameIsOneTo120CharactersAsReceived) {
  // The length is counted before trimming: 3 + 118 + 3 = 124 characters are refused although 118
  // would remain. Blank names are refused because nothing is left, and the ideographic space
  // U+3000 counts as blank.
  struct Case {
    std::string name;
    const char* trimmed;  // null when refused
  } cases[] = {
      {"   " + std::string(118, 'a') + "   ", nullptr},
      {"     ", nullptr},
      {"", nullptr},
      {"\t\u3000\n", nullptr},
      {std::string(121, 'a'), nullptr},
      {std::string(120, 'a'), nullptr},  // filled in below
      {"  Holiday  ", "Holiday"},
      {"...", "..."},
  };
  // The table holds bare pointers, so the expected text needs an owner that outlives the loop.
  std::string long_name(120, 'a');
  cases[5].trimmed = long_name.c_str();
  for (const Case& c : cases) {
    auto checked = check_project_name(c.name);
    if (c.trimmed) {
      ASSERT_TRUE(checked.ok()) << c.name;
      EXPECT_EQ(*checked, c.trimmed);
    } else {
      ASSERT_FALSE(checked.ok()) << c.name;
      EXPECT_EQ(checked.error(), "a project's name is 1 to 120 characters");
    }
  }
  // The limit counts characters, not bytes; a limit of 120 bytes would already refuse 61 of these
  // two-byte letters.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "é";
  EXPECT_TRUE(check_project_name(accents).ok());  // 240 bytes, 120 characters
  EXPECT_FALSE(check_project_name(accents + "é").ok());
}

TEST_F(ProjectFolders, CreateMakesTheLayoutAndOpensTheProject) {
  // The folder and the project take the trimmed name, while the document is stored byte for byte.
  auto opened = create_project(projects, "  Holiday  ", "{\"doc\":1}\n");
  ASSERT_TRUE(opened.ok()) << opened.error();
  fs::path root = projects_folder().value() / "Holiday";
  EXPECT_EQ(opened->root, root.string());
  EXPECT_EQ(opened->name, "Holiday");
  EXPECT_EQ(opened->document, "{\"doc\":1}\n");
  EXPECT_FALSE(opened->autosave.has_value());
  EXPECT_EQ(read_file(root / "project.json"), "{\"doc\":1}\n");
  EXPECT_EQ(*projects.open_project_root(), root);
  EXPECT_EQ(load_recent().front().root, root.string());

  // A SQLite database in WAL mode can have -wal and -shm files beside it while open, which would
  // upset the exact comparison below.
  ASSERT_TRUE(projects.close_open_project());
  EXPECT_EQ(tree(root), (std::set<std::string>{"project.json", "media", ".durira", ".durira/project.db",
                                               ".durira/autosave", ".durira/incoming"}));
}

TEST_F(ProjectFolders, TakenNamesGetTheNextCounter) {
  // Even empty folders count as taken, so the counter goes on to 3.
  fs::create_directories(projects_dir() / "Holiday");
  fs::create_directories(projects_dir() / "Holiday 2");
  EXPECT_EQ(create_project(projects, "Holiday", "{}")->name, "Holiday 3");
  write_file(projects_dir() / "Trip", "a plain file");
  // A check that follows links sees nothing here, yet mkdir fails because the name exists. The
  // create therefore has to go by what mkdir reports.
  fs::create_symlink(projects_dir() / "nowhere", projects_dir() / "Walk");  // dangling: free to read, taken to create
  EXPECT_EQ(create_project(projects, "Trip", "{}")->name, "Trip 2");
  EXPECT_EQ(create_project(projects, "Walk", "{}")->name, "Walk 2");
  // Three dots pass the name check but would make a poor folder name, so "_" is used. The
  // project's name is that of the folder, not the text typed.
  EXPECT_EQ(create_project(projects, "...", "{}")->name, "_");
  EXPECT_EQ(create_project(projects, "a/b:c", "{}")->name, "a_b_c");
}

TEST_F(ProjectFolders, TwoCreatesOfOneNameNeverShareAFolder) {
  // Sized before the threads start and never resized, so each thread can write its own slot
  // without a lock; the joins come before the reads.
  std::vector<std::string> roots(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < roots.size(); ++i) {
    threads.emplace_back([&, i] {
      // With a Projects object for each thread, the threads compete for the folder name on disk
      // and not for one shared object.
      Projects own;
      auto opened = create_project(own, "Same", "{}");
      // An error text takes the place of the root. Two equal errors would shrink the set, and a
      // single one fails the search for project.json.
      roots[i] = opened.ok() ? opened->root : opened.error();
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct(roots.begin(), roots.end());
  EXPECT_EQ(distinct.size(), roots.size());
  for (const std::string& root : roots) EXPECT_TRUE(fs::is_regular_file(fs::path(root) / "project.json")) << root;
}

TEST_F(ProjectFolders, TheProjectsFolderLivesUnderVideosElseDocuments) {
  // Asking for the path does not make the folder; the first create does.
  EXPECT_FALSE(fs::exists(projects_dir()));
  ASSERT_TRUE(create_project(projects, "First", "{}").ok());
  EXPECT_TRUE(fs::is_directory(projects_dir() / "First"));

  // Without any set up, ~/Videos is made; a Videos folder that cannot be made gives way to Documents; only when
  // neither can be made is the create refused.
  set_user_dirs("XDG_VIDEOS_DIR=\"$HOME\"\n");
  fs::remove_all(home / "Videos");
  ASSERT_TRUE(create_project(projects, "Made", "{}").ok());
  EXPECT_TRUE(fs::is_directory(home / "Videos/Durira Projects/Made"));
  // A plain file in the middle of the path means that no folder can be made below it, whatever
  // rights the test runs with.
  write_file(home / "blocked", "");
  set_user_dirs("XDG_VIDEOS_DIR=\"$HOME/blocked/V\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(*projects_folder(), home / "Docs/Durira Projects");
  set_user_dirs("XDG_VIDEOS_DIR=\"$HOME/blocked/V\"\nXDG_DOCUMENTS_DIR=\"$HOME/blocked/D\"\n");
  EXPECT_EQ(create_project(projects, "None", "{}").error(), kNoProjectsParent);
}

std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Long non-Latin names fit the 255 bytes of a Linux name with every suffix the editor adds to them.
TEST_F(ProjectFolders, LongNonLatinNamesMakeProjectsAndImportWithTheirProxies) {
  // Eighty ideographs of 3 bytes are 240 bytes, which fit until a long suffix is added. The 64
  // emoji of 4 bytes are 256, one over the limit, although 64 characters pass the name check.
  const std::string ideographs = repeated("\xE4\xB8\xAD", 80);
  const std::string emoji = repeated("\xF0\x9F\x8E\xAC", 64);
  // The emoji name comes twice, so the shortened folder name must also leave room for a counter.
  for (const std::string& name : {emoji, ideographs, emoji}) {
    auto opened = create_project(projects, name, "{}");
    ASSERT_TRUE(opened.ok()) << opened.error();
    const fs::path root = opened->root;
    EXPECT_TRUE(fs::is_regular_file(root / "project.json"));

    // With ".mov" the source name is 244 bytes, still legal on disk. The contents carry the
    // project's name, so a mix-up between rounds would show.
    write_file(home / "sources" / (ideographs + ".mov"), "clip of " + name);
    auto placed = import_media_file(root, home / "sources" / (ideographs + ".mov"));
    ASSERT_TRUE(placed.ok()) << placed.error().text();
    EXPECT_EQ(read_file(root / placed->path), "clip of " + name);

    auto proxy = proxy_path(root, placed->path);
    ASSERT_TRUE(proxy.ok()) << proxy.error().text();
    // The staged file adds the process id, a number and ".part" to the proxy's name, so a proxy
    // name that only just fits would fail here or at the finish.
    auto staged = PartFile::create(proxy->path);
    ASSERT_TRUE(staged.ok()) << staged.error().text();
    ASSERT_TRUE(staged->write_at(0, "proxy").ok());
    ASSERT_TRUE(staged->finish().ok());
    EXPECT_EQ(read_file(proxy->path), "proxy");

    // The name asked for is 256 + 5 = 261 bytes, so it has to be shortened on the way in and again
    // when the file is kept.
    auto incoming = incoming_path(root, emoji + ".webm");
    ASSERT_TRUE(incoming.ok());
    write_file(*incoming, "made");
    auto kept = keep_incoming(root, *incoming, emoji + ".webm");
    ASSERT_TRUE(kept.ok()) << kept.error().text();
  }
  // The second project of the same emoji name got its counter.
  EXPECT_TRUE(fs::is_directory(projects_dir() / (safe_file_name(emoji) + " 2")));
}

TEST_F(ProjectFolders, CreateRefusesAFolderThatHoldsAnything) {
  fs::path target = home / "target";
  // A hidden file counts as content too, so a folder that looks empty in a file manager may be
  // refused.
  write_file(target / ".hidden", "");
  auto refused = create_project_folder(target, "{}");
  EXPECT_EQ(refused.error().kind(), ProjectFolderError::Kind::NotEmpty);
  EXPECT_EQ(refused.error().text(), target.string() + " already has files in it; choose an empty or new folder");

  write_file(home / "plain", "x");
  auto not_folder = create_project_folder(home / "plain", "{}");
  EXPECT_EQ(not_folder.error().text().rfind("could not read " + (home / "plain").string() + ": ", 0), 0u);

  fs::create_directories(home / "empty");
  // An existing empty folder is used as it is, and a missing one is made together with its
  // parents.
  EXPECT_EQ(*create_project_folder(home / "empty", "{}"), home / "empty");
  EXPECT_EQ(*create_project_folder(home / "new/deep", "{}"), home / "new/deep");
}

TEST_F(ProjectFolders, OpenMakesTheWorkingFoldersOfAFolderWithOnlyADocument) {
  fs::path folder = home / "bare";
  write_file(folder / "project.json", "{\"bare\":true}");
  // The root comes back without the "..", which matters because the recent list compares roots as
  // exact text.
  auto opened = open_project_at(projects, home / "bare/../bare");
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  EXPECT_EQ(opened->root, folder.string());
  EXPECT_EQ(opened->document, "{\"bare\":true}");
  for (const char* entry : {"media", ".durira/autosave", ".durira/incoming"})
    EXPECT_TRUE(fs::is_directory(folder / entry));
  EXPECT_TRUE(fs::is_regular_file(folder / ".durira/project.db"));
  // Opening makes the folders checked above but not the one for proxies.
  EXPECT_FALSE(fs::exists(folder / ".durira/proxies"));
}

TEST_F(ProjectFolders, OpenRefusesWhatIsNoProject) {
  // A folder called project.json does not make a project; it has to be a file. The error names
  // docfolder and not alias, so a link to the project folder itself is followed and resolved.
  fs::create_directories(home / "docfolder/project.json");
  fs::create_symlink(home / "docfolder", home / "alias");
  auto refused = open_project_at(projects, home / "alias");
  ASSERT_FALSE(refused.ok());
  // folder_refused marks a problem with the folder itself; an index that fails to open leaves it
  // false.
  EXPECT_TRUE(refused.error().folder_refused);
  EXPECT_EQ(refused.error().text, (home / "docfolder").string() + " is not a Durira project: it has no project.json");

  auto missing = open_project_at(projects, home / "missing");
  EXPECT_EQ(missing.error().text,
            "could not open " + (home / "missing").string() + ": No such file or directory (os error 2)");
  // A failed open must not leave a half-opened project behind.
  EXPECT_EQ(projects.open_project_root().error(), kNoProjectOpen);
}

TEST_F(ProjectFolders, OpenRefusesLinksAmongTheWorkingFolders) {
  fs::path elsewhere = home / "elsewhere";
  fs::create_directories(elsewhere);
  // Links are refused at the working folders themselves. One inside .durira/studios does not stop
  // the open, as the last case shows.
  struct Case {
    const char* entry;
    bool refused;
  } cases[] = {
      {"media", true},           {".durira", true},           {".durira/autosave", true}, {".durira/incoming", true},
      {".durira/proxies", true}, {".durira/converted", true}, {".durira/studios", true},  {".durira/studios/x", false}};
  for (const Case& c : cases) {
    // Since c refers into the array, the pointer difference is its index, which gives each case a
    // folder of its own.
    fs::path root = home / "p" / std::to_string(&c - cases);
    write_file(root / "project.json", "{}");
    // Makes .durira for the nested entries; for the two top-level ones the parent is there
    // already.
    fs::create_directories((root / c.entry).parent_path());
    fs::create_directory_symlink(elsewhere, root / c.entry);
    auto opened = open_project_folder(root);
    if (c.refused) {
      ASSERT_FALSE(opened.ok()) << c.entry;
      EXPECT_EQ(
          opened.error().text(),
          std::string(c.entry) + " in this project is a link to somewhere else, which Durira will not write through");
    } else {
      EXPECT_TRUE(opened.ok()) << c.entry;
    }
  }
  // Covers the accepted case as well: an open that passes over a link must not write through it.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

std::string link_text(const std::string& entry) {
  return entry + " in this project is a link to somewhere else, which Durira will not write through";
}

// SQLite follows a link at its database and creates a dangling link's target; project.json through a link would
// hand the page a text from outside. Both are refused, and nothing outside is made or changed.
TEST_F(ProjectFolders, OpenRefusesLinksAtTheIndexAndTheDocument) {
  const fs::path outside = home / "outside";
  fs::create_directories(outside);
  const fs::path other_db = outside / "other.db";
  {
    sqlite3* db = nullptr;
    // A real database, so SQLite itself would open it gladly and the refusal has to come from the
    // check for links.
    ASSERT_EQ(sqlite3_open(other_db.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE mine (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string other_before = read_file(other_db);
  write_file(outside / "text.json", "{\"secret\": 1}");
  // The cases are a dangling link, a link to a working database, one at the -wal file and one at
  // the document. SQLite finds the -wal file by name next to the database, so checking the
  // database alone would not be enough.
  struct Case {
    const char* entry;
    fs::path target;
  } cases[] = {{".durira/project.db", outside / "made-by-sqlite.db"},
               {".durira/project.db", other_db},
               {".durira/project.db-wal", outside / "wal"},
               {"project.json", outside / "text.json"}};
  for (const Case& c : cases) {
    const fs::path root = home / "linked" / std::to_string(&c - cases);
    write_file(root / "project.json", "{}");
    fs::create_directories(root / ".durira");
    // The document written above has to go first, since create_symlink fails on a name that
    // exists.
    if (std::string(c.entry) == "project.json") fs::remove(root / "project.json");
    fs::create_symlink(c.target, root / c.entry);
    auto opened = open_project_at(projects, root);
    ASSERT_FALSE(opened.ok()) << c.entry;
    EXPECT_EQ(opened.error().text, link_text(c.entry));
  }
  EXPECT_FALSE(fs::exists(outside / "made-by-sqlite.db"));
  EXPECT_FALSE(fs::exists(outside / "wal"));
  EXPECT_EQ(read_file(other_db), other_before);
  // SQLite can place its -wal file beside the file a link leads to, so a passing use of the
  // database could leave its trace here.
  EXPECT_FALSE(fs::exists(outside / "other.db-wal"));
  EXPECT_EQ(projects.open_project_root().error(), kNoProjectOpen);

  // A FIFO where the index belongs is refused too, without waiting on it.
  const fs::path root = home / "fifo";
  write_file(root / "project.json", "{}");
  fs::create_directories(root / ".durira");
  ASSERT_EQ(::mkfifo((root / ".durira/project.db").c_str(), 0600), 0);
  EXPECT_EQ(open_project_at(projects, root).error().text, ".durira/project.db in this project is not a file");
}

// A .durira swapped for a link while the project is open is never written through: every use checks it again.
TEST_F(ProjectFolders, AWorkingFolderSwappedForALinkWhileOpenIsNotWrittenThrough) {
  auto opened = create_project(projects, "Swapped", "{}");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const fs::path root = opened->root;
  const fs::path outside = home / "outside";
  fs::create_directories(outside);
  // Moved aside and not deleted, because the second half of the test puts it back.
  fs::rename(root / ".durira", home / "old-durira");
  fs::create_directory_symlink(outside, root / ".durira");

  write_file(home / "clip.mov", "clip");
  EXPECT_EQ(import_media_file(root, home / "clip.mov").error().text(), link_text(".durira"));
  EXPECT_EQ(proxy_path(root, "media/clip.mov").error().text(), link_text(".durira"));
  EXPECT_EQ(incoming_path(root, "take.webm").error().text(), link_text(".durira"));
  EXPECT_EQ(autosave_append(root, "{}").error().text(), link_text(".durira"));
  EXPECT_EQ(autosave_snapshot(root, "{}").error().text(), link_text(".durira"));
  EXPECT_EQ(ProjectIndex::open(root).error().text(), link_text(".durira"));
  // A save is refused too, although project.json lies outside .durira, because it also discards
  // the autosave kept in there.
  EXPECT_EQ(save_project_document(root, "{\"saved\": 1}").error().text(), link_text(".durira"));
  EXPECT_TRUE(fs::is_empty(outside));

  // media/ swapped the same way: an import stops before its move.
  fs::remove(root / ".durira");
  fs::rename(home / "old-durira", root / ".durira");
  fs::rename(root / "media", home / "old-media");
  fs::create_directory_symlink(outside, root / "media");
  // With .durira real again, media is the one link left, so this error comes from the import's
  // check of its destination.
  EXPECT_EQ(import_media_file(root, home / "clip.mov").error().text(), link_text("media"));
  EXPECT_TRUE(fs::is_empty(outside));
  // A refused import must not leave a staged copy behind either.
  EXPECT_TRUE(fs::is_empty(root / ".durira/incoming"));
}

TEST_F(ProjectFolders, AnOpenHandsBackUnsavedWork) {
  fs::path root = create_project_folder(home / "p", "{}").value();
  // Edits without a snapshot have nothing to apply to, so the open offers no autosave.
  ASSERT_TRUE(autosave_append(root, "stray").ok());
  EXPECT_FALSE(open_project_at(projects, root)->autosave.has_value());
  ASSERT_TRUE(autosave_snapshot(root, "snap").ok());
  ASSERT_TRUE(autosave_append(root, "edit").ok());
  auto opened = open_project_at(projects, root);
  ASSERT_TRUE(opened->autosave.has_value());
  EXPECT_EQ(opened->autosave->snapshot, "snap");
  // The earlier "stray" is gone, and the append has ended its entry with a newline.
  EXPECT_EQ(opened->autosave->tail, "edit\n");
}

TEST_F(ProjectFolders, ARecentProjectIsMatchedByItsExactText) {
  fs::path root = create_project(projects, "Holiday", "{}").value().root;
  ASSERT_TRUE(projects.close_open_project());
  // A trailing slash, another case and an empty text all miss, since the text is compared without
  // any tidying.
  for (const std::string& other : {root.string() + "/", root.parent_path().string() + "/holiday", std::string("")}) {
    auto refused = open_recent_project(projects, other);
    ASSERT_FALSE(refused.ok()) << other;
    EXPECT_EQ(refused.error().text, "that project is not in the recent list");
  }
  auto opened = open_recent_project(projects, root.string());
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  EXPECT_EQ(*projects.open_project_root(), root);

  ASSERT_TRUE(projects.close_open_project());
  fs::remove_all(root);
  auto gone = open_recent_project(projects, root.string());
  ASSERT_FALSE(gone.ok());
  EXPECT_TRUE(gone.error().folder_refused);
  EXPECT_EQ(gone.error().text.rfind("could not open " + root.string() + ": ", 0), 0u);
  // A vanished folder keeps its place in the list, so a failed open does not make the project
  // disappear from it.
  EXPECT_EQ(load_recent().front().root, root.string());
}

TEST_F(ProjectFolders, AFailedIndexOpenKeepsThePreviousProjectButRemembersTheNewOne) {
  fs::path first = create_project(projects, "First", "{}").value().root;
  fs::path newer = create_project_folder(home / "newer", "{}").value();
  // The folder stays valid and only its index is spoiled, so the open gets past the folder checks
  // and fails at the database.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((newer / ".durira/project.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto failed = open_project_at(projects, newer);
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().folder_refused);
  // The previous project stays open until the new index has opened.
  EXPECT_EQ(*projects.open_project_root(), first);
  // The recent list is written before the index is opened, so its first entry can be a project
  // that is not the open one.
  EXPECT_EQ(load_recent().front().root, newer.string());
}

TEST_F(ProjectFolders, ASaveWhoseDiscardFailsStillReplacesTheDocument) {
  fs::path root = create_project_folder(home / "p", "old").value();
  ASSERT_TRUE(autosave_snapshot(root, "snap").ok());
  ASSERT_TRUE(save_project_document(root, "new").ok());
  EXPECT_EQ(read_file(root / "project.json"), "new");
  // A successful save drops the autosave, or the next open would offer work older than the
  // document.
  EXPECT_FALSE(fs::exists(root / ".durira/autosave/snapshot.json"));

  // A folder with something in it stands where the tail file belongs, so removing it fails after
  // the document is written. The caller gets an error although the new text is on disk. Discarding
  // first would risk losing the autosave when the write then failed.
  fs::create_directories(root / ".durira/autosave/tail.jsonl/x");
  auto failed = save_project_document(root, "newer");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text().rfind("could not remove " + (root / ".durira/autosave/tail.jsonl").string(), 0), 0u);
  EXPECT_EQ(read_file(root / "project.json"), "newer");
}

TEST_F(ProjectFolders, TheNameIsTheLastComponent) {
  EXPECT_EQ(project_name_of("/a/b/Trip 2"), "Trip 2");
  EXPECT_EQ(project_name_of("/"), "");
  // 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD; the name is
  // thus fit to show but not to rebuild the path.
  EXPECT_EQ(project_name_of(fs::path("/a/bad\xff")), "bad\xEF\xBF\xBD");
}

}  // namespace
}  // namespace durira
