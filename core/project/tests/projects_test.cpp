/*
 * Checks the one open project that Projects keeps, and the cache of open files that belongs to it.
 * A test opens a root, takes a hold to reach the project's index and handles, and locks the mutex
 * of the part it uses before touching it. Opening replaces the whole state, but only once the new
 * index has opened, so a failure leaves the earlier project in use. HandleCache is also tested
 * alone, without an open project.
 */
#include "core/project/projects.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

class OpenProjectState : public ::testing::Test {
 protected:
  // SQLite creates a missing database file but not the folder above it, so .durira is made here.
  fs::path project(const std::string& name) {
    fs::path root = folder / name;
    fs::create_directories(root / ".durira");
    return root;
  }
  ScratchFolder folder;
};

TEST_F(OpenProjectState, HoldsOneProjectFromOpenUntilClose) {
  Projects projects;
  EXPECT_EQ(projects.open_project_root().error(), "no project is open");
  EXPECT_EQ(projects.hold().error(), "no project is open");
  // Closing with nothing open is no error; it returns false.
  EXPECT_FALSE(projects.close_open_project());

  fs::path a = project("a");
  ASSERT_TRUE(projects.set_open_project(a).ok());
  EXPECT_EQ(*projects.open_project_root(), a);
  EXPECT_TRUE(fs::is_regular_file(a / ".durira/project.db"));
  {
    auto held = projects.hold();
    ASSERT_TRUE(held.ok());
    // Locals end in reverse order, so the mutex is unlocked before the hold through which it was
    // reached goes away. Both are gone before the project is closed below.
    std::lock_guard<std::mutex> index(held.value()->index.lock);
    EXPECT_TRUE(held.value()->index.connection->add_media("ab", "media/x-ab.mp4", 3, "x.mp4").ok());
  }
  EXPECT_TRUE(projects.close_open_project());
  EXPECT_EQ(projects.open_project_root().error(), "no project is open");
}

TEST_F(OpenProjectState, OpeningAgainGivesAFreshConnectionAndCache) {
  Projects projects;
  fs::path a = project("a");
  write_file(a / "media/clip.mp4", "bytes");
  ASSERT_TRUE(projects.set_open_project(a).ok());
  OpenProject* first = nullptr;
  {
    auto held = projects.hold();
    first = held->project;
    std::lock_guard<std::mutex> handles(held.value()->handles.lock);
    ASSERT_TRUE(held.value()->handles.cache.get_or_open(a / "media/clip.mp4").ok());
  }
  // The same root is opened a second time, and it still gets a new project object rather than the
  // one in place.
  ASSERT_TRUE(projects.set_open_project(a).ok());
  auto held = projects.hold();
  EXPECT_NE(held->project, first);
  // The first project had one file cached, so a count of 0 shows that the handles were not carried
  // over.
  EXPECT_EQ(held.value()->handles.cache.size(), 0u);
  EXPECT_TRUE(held.value()->index.connection.has_value());
}

TEST_F(OpenProjectState, AFailedIndexOpenLeavesThePreviousProjectOpen) {
  Projects projects;
  fs::path a = project("a");
  ASSERT_TRUE(projects.set_open_project(a).ok());

  fs::path newer = project("newer");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((newer / ".durira/project.db").c_str(), &db), SQLITE_OK);
  // Gives the index a schema version that the open call refuses, in a database file that is
  // otherwise valid.
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  auto refused = projects.set_open_project(newer);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().text().empty());
  EXPECT_EQ(*projects.open_project_root(), a);
  auto held = projects.hold();
  std::lock_guard<std::mutex> index(held.value()->index.lock);
  // The connection of the first project still answers. No media was added, so an unknown hash
  // counts as a successful lookup.
  EXPECT_TRUE(held.value()->index.connection->path_for_hash("00").ok());
}

TEST_F(OpenProjectState, TheHandleCacheEmptiesWholeWhenA17thFileIsNeeded) {
  fs::path a = project("a");
  std::vector<fs::path> files;
  for (int i = 0; i < 17; ++i) {
    files.push_back(a / "media" / ("clip" + std::to_string(i)));
    write_file(files.back(), "x");
  }
  HandleCache cache;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(cache.get_or_open(files[i]).ok());
  EXPECT_EQ(cache.size(), 16u);
  SharedFd again = *cache.get_or_open(files[3]);
  // A hit returns the same shared descriptor and leaves the count at 16.
  EXPECT_EQ(*cache.get_or_open(files[3]), again);
  EXPECT_EQ(cache.size(), 16u);

  ASSERT_TRUE(cache.get_or_open(files[16]).ok());
  // The cache drops all 16 entries rather than the oldest one, so just the new file is left.
  // Asking for files[0] next opens it anew and makes two.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.holds(files[16]));
  ASSERT_TRUE(cache.get_or_open(files[0]).ok());
  EXPECT_EQ(cache.size(), 2u);

  // A cached file can still be moved and deleted by others.
  fs::rename(files[0], a / "moved");
  fs::remove(a / "moved");
  // The entry is keyed by path, so it has to be forgotten by its old name after the file has
  // moved.
  cache.forget(files[0]);
  EXPECT_FALSE(cache.holds(files[0]));
  EXPECT_FALSE(cache.get_or_open(a / "missing").ok());
  // Forgetting files[0] leaves files[16], and the failed open of a missing file adds no entry.
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace durira
