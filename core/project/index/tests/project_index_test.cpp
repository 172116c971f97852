/*
 * Exercises the project index against real SQLite files, along with the functions that want,
 * record and discard media through it. Each test gets its own scratch folder, opens the index
 * there and calls its methods. It then checks the result through the same object or through a
 * second, plain SQLite connection, which sees only what was committed. That second connection also
 * prepares states the index would not write itself: old or foreign schemas, values out of range,
 * and a trigger that makes a delete fail. Connections that must be closed before the next step sit
 * in their own braces.
 */
#include "core/project/index/project_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

#include "core/project/index/media_files.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using namespace std::string_literals;

// The project database opened directly, as another program would see it.
class RawDb {
 public:
  // sqlite3_open creates a missing file, and the migration tests depend on that: they build
  // project.db here before ProjectIndex first sees it. The folder around it must already exist.
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* message = nullptr;
    // One call runs a whole script of statements separated by semicolons, which is how the old
    // schemas are set up in one go.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "?";
      // SQLite allocated the message, so it goes back through sqlite3_free, and only after its
      // text was copied for the exception.
      sqlite3_free(message);
      throw std::runtime_error(text + " in " + sql);
    }
  }
  // The first column of every row, as text.
  std::vector<std::string> column(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    std::vector<std::string> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The pointer is null for an SQL NULL and is valid only until the next step, so each value
      // is copied at once and NULL becomes the word "NULL".
      auto text = sqlite3_column_text(stmt, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  // No row at all gives an empty string, while a row holding NULL gives "NULL". The foreign key
  // check below relies on the first case.
  std::string one(const std::string& sql) {
    auto rows = column(sql);
    return rows.empty() ? "" : rows[0];
  }

 private:
  sqlite3* db_ = nullptr;
};

class ProjectIndexTest : public ::testing::Test {
 protected:
  // ProjectIndex::open does not make the working folder, so without this every open in the fixture
  // would fail.
  void SetUp() override { fs::create_directories(scratch / ".durira"); }
  fs::path db_file() const { return scratch / ".durira" / "project.db"; }
  // Throws instead of asserting, because the ASSERT macros return without a value and cannot be
  // used in a function that returns one. GoogleTest reports the exception as a failure of the
  // test.
  ProjectIndex open_index() {
    auto index = ProjectIndex::open(scratch.path());
    if (!index.ok()) throw std::runtime_error(index.error().text());
    return std::move(index).value();
  }

  ScratchFolder scratch;
};

// Sorted by name and joined with bare commas, so the same text matches both SQLite's group_concat
// and joined() over an ordered query. A new table has to be added here in its sorted place.
const std::string kSixTables = "conversions,frames,media,peaks,proxies,thumbs";

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& row : rows) out += (out.empty() ? "" : ",") + row;
  return out;
}

// Filler that starts with the three bytes the index looks for in a JPEG. jpeg(3) is therefore the
// shortest picture it accepts, and the other sizes serve to hit the byte limits exactly.
std::string jpeg(size_t size) {
  std::string bytes(size, 'j');
  if (size >= 3) bytes.replace(0, 3, "\xFF\xD8\xFF");
  return bytes;
}

// The index is closed before the sqlite3 program reads the file, so the check does not depend on
// the connection that wrote it. The program has to be installed where the shell finds it;
// otherwise pclose returns a non-zero status and the test fails there.
TEST_F(ProjectIndexTest, AFreshFileGetsTheWholeSchemaAsTheCommandLineToolSeesIt) {
  { ProjectIndex index = open_index(); }
  std::string command =
      "sqlite3 '" + db_file().string() +
      "' 'PRAGMA user_version;' 'PRAGMA journal_mode;' "
      "\"SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name);\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << output;
  // One line for each of the three statements: the schema version, the journal mode and the table
  // names. WAL mode is stored in the database file, which is why another program sees it too.
  EXPECT_EQ(output, "4\nwal\n" + kSixTables + "\n");
  // Opening again finds version 4 and changes nothing.
  { ProjectIndex again = open_index(); }
  RawDb raw(db_file());
  EXPECT_EQ(raw.one("PRAGMA user_version"), "4");
  EXPECT_EQ(raw.one("PRAGMA foreign_key_list(media)"), "");
}

// The version 2 file has four tables and lacks proxies and conversions. One row in each old table
// shows that the upgrade keeps data, and the two writes near the end show that the added tables
// can be used.
TEST_F(ProjectIndexTest, AVersionTwoFileKeepsItsRowsAndGainsTheMissingTables) {
  {
    RawDb raw(db_file());
    raw.exec(R"(CREATE TABLE media (sha256 TEXT PRIMARY KEY, path TEXT NOT NULL UNIQUE, bytes INTEGER NOT NULL,
                  original_name TEXT NOT NULL, imported_at INTEGER NOT NULL, probe TEXT);
                CREATE TABLE thumbs (path TEXT NOT NULL, at_ms INTEGER NOT NULL, width INTEGER NOT NULL,
                  jpeg BLOB NOT NULL, PRIMARY KEY (path, at_ms, width));
                CREATE TABLE peaks (path TEXT PRIMARY KEY, per_second INTEGER NOT NULL, data BLOB NOT NULL);
                CREATE TABLE frames (path TEXT NOT NULL, at_ms INTEGER NOT NULL, height INTEGER NOT NULL,
                  jpeg BLOB NOT NULL, PRIMARY KEY (path, at_ms, height));
                INSERT INTO media VALUES ('abc', 'media/a.mp4', 10, 'a.mp4', 1700000000, '{"w":1}');
                INSERT INTO thumbs VALUES ('media/a.mp4', 0, 160, x'FFD8FF00');
                INSERT INTO peaks VALUES ('media/a.mp4', 50, x'0102');
                INSERT INTO frames VALUES ('media/a.mp4', 0, 90, x'FFD8FF01');
                PRAGMA user_version = 2;)");
  }
  ProjectIndex index = open_index();
  auto media = index.media("media/a.mp4");
  ASSERT_TRUE(media.ok() && media->has_value());
  EXPECT_EQ((*media)->probe, "{\"w\":1}");
  EXPECT_EQ((*media)->imported_at, 1700000000);
  // The s suffix keeps the zero byte at the end. As a plain literal the expected text would stop
  // there and be three bytes long instead of four.
  EXPECT_EQ(**index.thumb("media/a.mp4", 0, 160), "\xFF\xD8\xFF\x00"s);
  EXPECT_EQ((*index.peaks("media/a.mp4"))->per_second, 50u);
  EXPECT_EQ(**index.frame("media/a.mp4", 0, 90), "\xFF\xD8\xFF\x01"s);
  ASSERT_TRUE(index.put_proxy("media/a.mp4", ".durira/proxies/a.mp4.mp4", 640, 360).ok());
  ASSERT_TRUE(index.want_conversion("media/a.mp4").ok());
  RawDb raw(db_file());
  EXPECT_EQ(raw.one("PRAGMA user_version"), "4");
  EXPECT_EQ(joined(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")), kSixTables);
}

// Versions 5 and -1 lie on either side of the supported range and get the same message. The
// version and the single table are read back afterwards, because a refused open must not have
// begun to migrate the file.
TEST_F(ProjectIndexTest, ANewerOrNegativeVersionIsRefusedAndLeftAsItWas) {
  for (const char* version : {"5", "-1"}) {
    fs::remove(db_file());
    {
      RawDb raw(db_file());
      raw.exec("CREATE TABLE future (x); PRAGMA user_version = " + std::string(version) + ";");
    }
    auto index = ProjectIndex::open(scratch.path());
    ASSERT_FALSE(index.ok());
    EXPECT_EQ(index.error().kind(), ProjectFolderError::Kind::Index);
    EXPECT_EQ(index.error().text(),
              "project.db is from a newer Durira (schema " + std::string(version) + "); update Durira to open it");
    RawDb raw(db_file());
    EXPECT_EQ(raw.one("PRAGMA user_version"), version);
    EXPECT_EQ(joined(raw.column("SELECT name FROM sqlite_master WHERE type = 'table'")), "future");
  }
}

// A version 1 file that already holds a proxies table makes the upgrade fail when it tries to
// create that table. Afterwards the version is still 1 and only the three original tables exist,
// so anything the upgrade made before the failure was rolled back.
TEST_F(ProjectIndexTest, AFailedMigrationLeavesTheFileAsItWas) {
  {
    RawDb raw(db_file());
    raw.exec("CREATE TABLE media (x); CREATE TABLE thumbs (x); CREATE TABLE proxies (x); PRAGMA user_version = 1;");
  }
  auto index = ProjectIndex::open(scratch.path());
  ASSERT_FALSE(index.ok());
  EXPECT_EQ(index.error().text(), "project.db: table proxies already exists");
  RawDb raw(db_file());
  EXPECT_EQ(raw.one("PRAGMA user_version"), "1");
  EXPECT_EQ(joined(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
            "media,proxies,thumbs");
}

TEST_F(ProjectIndexTest, OpeningWithoutTheWorkingFolderFails) {
  fs::remove_all(scratch / ".durira");
  auto index = ProjectIndex::open(scratch.path());
  ASSERT_FALSE(index.ok());
  EXPECT_EQ(index.error().text(), "project.db: unable to open database file");
  // A failed open must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(scratch / ".durira"));
}

TEST_F(ProjectIndexTest, StoresMediaOncePerContent) {
  ProjectIndex index = open_index();
  EXPECT_FALSE(index.path_for_hash("h1")->has_value());
  ASSERT_TRUE(index.add_media("h1", "media/a-h1.mov", 1234, "a.mov").ok());
  ASSERT_TRUE(index.set_probe("media/a-h1.mov", " {\"duration\": 2} ").ok());
  // The same hash again, with another path, size and name. Only the path changes: the size stays
  // 1234, the name a.mov, and the probe record set under the old path moves along with the row.
  ASSERT_TRUE(index.add_media("h1", "media/b-h1.mov", 99, "b.mov").ok());
  EXPECT_EQ(**index.path_for_hash("h1"), "media/b-h1.mov");
  EXPECT_FALSE(index.media("media/a-h1.mov")->has_value());
  auto row = **index.media("media/b-h1.mov");
  EXPECT_EQ(row.sha256, "h1");
  EXPECT_EQ(row.bytes, 1234u);
  EXPECT_EQ(row.original_name, "a.mov");
  EXPECT_EQ(row.probe, " {\"duration\": 2} ");
  EXPECT_GT(row.imported_at, 1700000000);

  // Different content under a path that is already taken is an error, not a replacement, because
  // media.path is unique.
  auto taken = index.add_media("h2", "media/b-h1.mov", 1, "c.mov");
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().text(), "project.db: UNIQUE constraint failed: media.path");
  // SQLite integers are signed 64-bit, so 2^63 is the first size that cannot be stored and 2^63 -
  // 1 is the last that can.
  auto huge = index.add_media("h3", "media/h.mov", uint64_t{1} << 63, "h.mov");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().text(), "a file too large to index");
  ASSERT_TRUE(index.add_media("h4", "media/max.mov", (uint64_t{1} << 63) - 1, "max.mov").ok());

  // A negative size can only come from outside the index here. It reads as 0 instead of wrapping
  // round to a huge unsigned number.
  RawDb(db_file()).exec("UPDATE media SET bytes = -5 WHERE sha256 = 'h4'");
  EXPECT_EQ((*index.media("media/max.mov"))->bytes, 0u);
}

TEST_F(ProjectIndexTest, RefusesProbeRecordsThatAreNotJsonObjects) {
  ProjectIndex index = open_index();
  ASSERT_TRUE(index.add_media("h", "media/a.mov", 1, "a.mov").ok());
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "a probe record is a JSON object"},
      {"{", "a probe record is a JSON object"},
      {"{} {}", "a probe record is a JSON object"},
      {"\"text\"", "a probe record is a JSON object"},
      {"{\"k\":\"" + std::string(kMaxProbeBytes, 'x') + "\"}", "a probe record is at most 262144 bytes"},
  };
  // The cases cover an array, an unclosed object, two objects in a row, a bare string and a record
  // that is too long. None of them may leave anything in the row, which is checked after the loop.
  for (const auto& [probe, message] : cases) {
    auto stored = index.set_probe("media/a.mov", probe);
    ASSERT_FALSE(stored.ok()) << probe.substr(0, 20);
    EXPECT_EQ(stored.error().text(), message);
  }
  EXPECT_FALSE((*index.media("media/a.mov"))->probe.has_value());
  // The JSON around the filler takes 8 bytes, six before it and two after, so this record is
  // exactly 262144 bytes long and must still be accepted.
  std::string largest = "{\"k\":\"" + std::string(kMaxProbeBytes - 8, 'x') + "\"}";
  ASSERT_TRUE(index.set_probe("media/a.mov", largest).ok());
  // A probe record is stored in the media row, so a path without such a row is an error and no row
  // is made for it.
  auto missing = index.set_probe("media/none.mov", "{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "media/none.mov was not imported");
}

// The pictures are stored for a path that was never added to media: these tables do not require a
// media row. The key is path, time and size together, so writing the same key replaces the
// picture, while a width of 161 finds nothing stored for 160.
TEST_F(ProjectIndexTest, KeepsCachedPicturesWithinTheirLimits) {
  ProjectIndex index = open_index();
  EXPECT_FALSE(index.thumb("media/a.mov", 0, 160)->has_value());
  ASSERT_TRUE(index.put_thumb("media/a.mov", 0, 160, jpeg(kMaxThumbBytes)).ok());
  EXPECT_EQ((*index.thumb("media/a.mov", 0, 160))->size(), kMaxThumbBytes);
  ASSERT_TRUE(index.put_thumb("media/a.mov", 0, 160, jpeg(3)).ok());
  EXPECT_EQ(**index.thumb("media/a.mov", 0, 160), jpeg(3));
  EXPECT_FALSE(index.thumb("media/a.mov", 0, 161)->has_value());
  // The largest 32-bit time must survive being stored and read back, without turning negative or
  // being cut off.
  ASSERT_TRUE(index.put_frame("media/a.mov", 4294967295u, 90, jpeg(kMaxFrameBytes)).ok());
  EXPECT_EQ((*index.frame("media/a.mov", 4294967295u, 90))->size(), kMaxFrameBytes);

  struct Case {
    std::function<ProjectStatus()> put;
    std::string message;
  };
  // The oversized thumbnail is plain filler and no JPEG either, yet the size message is expected,
  // so the length is checked before the content. Each call is wrapped in a function so that it
  // runs inside the loop, where a failure can be named by its message.
  const Case cases[] = {
      {[&] { return index.put_thumb("p", 0, 1, std::string(kMaxThumbBytes + 1, 'x')); },
       "a thumbnail is at most 524288 bytes"},
      {[&] { return index.put_thumb("p", 0, 1, "\xFF\xD8"); }, "a thumbnail is a JPEG"},
      {[&] { return index.put_thumb("p", 0, 1, "\x89PNG"); }, "a thumbnail is a JPEG"},
      {[&] { return index.put_frame("p", 0, 1, jpeg(kMaxFrameBytes + 1)); },
       "a filmstrip frame is at most 262144 bytes"},
      {[&] { return index.put_frame("p", 0, 1, ""); }, "a filmstrip frame is a JPEG"},
  };
  for (const auto& c : cases) {
    auto stored = c.put();
    ASSERT_FALSE(stored.ok()) << c.message;
    EXPECT_EQ(stored.error().text(), c.message);
  }
  EXPECT_FALSE(index.thumb("p", 0, 1)->has_value());
}

// Accepts both ends of each range, 1 and 1000 windows a second and 1 and 8192 pixels, and shows
// that a second write replaces the first. The refused values lie just outside.
TEST_F(ProjectIndexTest, KeepsPeaksAndProxiesWithinTheirLimits) {
  ProjectIndex index = open_index();
  ASSERT_TRUE(index.put_peaks("media/a.wav", 1000, "\x01\x02").ok());
  ASSERT_TRUE(index.put_peaks("media/a.wav", 1, "").ok());  // empty peaks replace the previous ones
  auto peaks = **index.peaks("media/a.wav");
  EXPECT_EQ(peaks.per_second, 1u);
  EXPECT_EQ(peaks.data, "");
  ASSERT_TRUE(index.put_proxy("media/a.mov", ".durira/proxies/a.mov.mp4", 8192, 8192).ok());
  ASSERT_TRUE(index.put_proxy("media/a.mov", ".durira/proxies/a.mov.mp4", 1, 2).ok());
  auto proxy = **index.proxy("media/a.mov");
  EXPECT_EQ(proxy.file, ".durira/proxies/a.mov.mp4");
  EXPECT_EQ(proxy.width, 1u);
  EXPECT_EQ(proxy.height, 2u);

  struct Case {
    std::function<ProjectStatus()> put;
    std::string message;
  };
  // The first case breaks three rules at once: a rate of 0, an odd length and one byte too many.
  // The size message must win, which fixes the order of the checks.
  const Case cases[] = {
      {[&] { return index.put_peaks("p", 0, std::string(kMaxPeaksBytes + 1, 'x')); },
       "a file's peaks are at most 2097152 bytes"},
      {[&] { return index.put_peaks("p", 1001, ""); }, "peaks come 1 to 1000 windows a second"},
      {[&] { return index.put_peaks("p", 0, "xx"); }, "peaks come 1 to 1000 windows a second"},
      {[&] { return index.put_peaks("p", 10, "xyz"); }, "peaks come in pairs, a lowest and a highest"},
      {[&] { return index.put_proxy("p", "f", 8193, 1); }, "a proxy is 1 to 8192 pixels on each side, not 8193\u00D71"},
      {[&] { return index.put_proxy("p", "f", 10, 0); }, "a proxy is 1 to 8192 pixels on each side, not 10\u00D70"},
  };
  for (const auto& c : cases) {
    auto stored = c.put();
    ASSERT_FALSE(stored.ok()) << c.message;
    EXPECT_EQ(stored.error().text(), c.message);
  }
  EXPECT_FALSE(index.peaks("p")->has_value());
  // The one row is the accepted proxy of media/a.mov; the refused sizes added none.
  EXPECT_EQ(index.proxies()->size(), 1u);
}

TEST_F(ProjectIndexTest, AStoredValueThatDoesNotFitFailsTheWholeList) {
  ProjectIndex index = open_index();
  ASSERT_TRUE(index.put_proxy("media/a.mov", "f1", 10, 10).ok());
  ASSERT_TRUE(index.put_proxy("media/b.mov", "f2", 10, 10).ok());
  // 4294967296 is 2^32, one more than a 32-bit width can hold; cut to 32 bits it would read as 0.
  // The index has to report it as an error.
  RawDb(db_file()).exec("UPDATE proxies SET width = 4294967296 WHERE path = 'media/b.mov'");
  auto all = index.proxies();
  ASSERT_FALSE(all.ok());
  // Only the prefix is compared, which leaves the rest of the message free to change.
  EXPECT_EQ(all.error().text().rfind("project.db: ", 0), 0u);
  EXPECT_TRUE(index.proxy("media/a.mov").ok());
  EXPECT_FALSE(index.proxy("media/b.mov").ok());
}

TEST_F(ProjectIndexTest, ForgettingAPathIsAllOrNothing) {
  ProjectIndex index = open_index();
  // Gives one path a row in each of the six tables, and a second path one thumbnail that must
  // outlive the deletion.
  auto fill = [&] {
    ASSERT_TRUE(index.add_media("h", "media/a.mov", 1, "a.mov").ok());
    ASSERT_TRUE(index.put_thumb("media/a.mov", 0, 1, jpeg(3)).ok());
    ASSERT_TRUE(index.put_frame("media/a.mov", 0, 1, jpeg(3)).ok());
    ASSERT_TRUE(index.put_peaks("media/a.mov", 1, "").ok());
    ASSERT_TRUE(index.put_proxy("media/a.mov", "f", 1, 1).ok());
    ASSERT_TRUE(index.want_conversion("media/a.mov").ok());
    ASSERT_TRUE(index.put_thumb("media/other.mov", 0, 1, jpeg(3)).ok());
  };
  const char* tables[] = {"media", "thumbs", "frames", "peaks", "proxies", "conversions"};
  // Counts through a new connection each time, so it sees committed rows only and not the state of
  // a transaction still open in the index.
  auto rows_of = [&](const char* table) {
    return RawDb(db_file()).one("SELECT count(*) FROM " + std::string(table) + " WHERE path = 'media/a.mov'");
  };
  fill();
  // The trigger makes the delete from media fail, whichever place it has among the six. Every
  // count must still be 1 afterwards, so deletes that had already run were undone.
  RawDb(db_file()).exec("CREATE TRIGGER keep BEFORE DELETE ON media BEGIN SELECT RAISE(ABORT, 'kept'); END");
  auto refused = index.forget_path("media/a.mov");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "project.db: kept");
  for (const char* table : tables) EXPECT_EQ(rows_of(table), "1") << table;

  RawDb(db_file()).exec("DROP TRIGGER keep");
  ASSERT_TRUE(index.forget_path("media/a.mov").ok());
  for (const char* table : tables) EXPECT_EQ(rows_of(table), "0") << table;
  EXPECT_TRUE(index.thumb("media/other.mov", 0, 1)->has_value());
  // Forgetting a path without rows succeeds, so callers need not look first.
  ASSERT_TRUE(index.forget_path("media/never.mov").ok());
}

TEST_F(ProjectIndexTest, BindsTextAsDataNeverAsSql) {
  ProjectIndex index = open_index();
  // Pasted into a statement, this path would end the string and drop the table. Bound as a value
  // it is stored and found again unchanged, quotes included.
  std::string hostile = "media/x'); DROP TABLE media; --.mov";
  ASSERT_TRUE(index.add_media("h'", hostile, 1, "'\"").ok());
  EXPECT_EQ((*index.media(hostile))->original_name, "'\"");
  EXPECT_EQ(**index.path_for_hash("h'"), hostile);
}

// The functions under test take only the project root, while the index opened beforehand stays
// open and reads the rows they commit. A conversion goes from wanted, with no file, to finished,
// and wanting it again must not clear the file.
TEST_F(ProjectIndexTest, ConversionsMoveForwardOnly) {
  ProjectIndex index = open_index();
  fs::create_directories(scratch / ".durira" / "converted");
  // The text kept in the row, the final place on disk and the staging file that is moved there, in
  // that order.
  ConvertedPaths copy{".durira/converted/a.mkv.mp4", scratch / ".durira/converted/a.mkv.mp4",
                      scratch / ".durira/converted/a.mkv.part.mp4"};
  write_file(copy.staging, "converted");
  ASSERT_TRUE(want_conversion(scratch.path(), "media/a.mkv").ok());
  EXPECT_FALSE((*index.conversion("media/a.mkv"))->file.has_value());
  ASSERT_TRUE(record_conversion(scratch.path(), "media/a.mkv", copy).ok());
  EXPECT_EQ(read_file(copy.path), "converted");
  EXPECT_FALSE(fs::exists(copy.staging));
  ASSERT_TRUE(want_conversion(scratch.path(), "media/a.mkv").ok());
  EXPECT_EQ((*index.conversion("media/a.mkv"))->file, ".durira/converted/a.mkv.mp4");
  ASSERT_TRUE(want_conversion(scratch.path(), "media/b.avi").ok());
  auto all = index.conversions();
  ASSERT_TRUE(all.ok());
  // The list holds finished and merely wanted conversions alike: a.mkv with its file and b.avi
  // without one.
  EXPECT_EQ(all->size(), 2u);

  auto outside = want_conversion(scratch.path(), "imports/a.mkv");
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().text(), "only files in media/ are converted, not imports/a.mkv");
  auto bad = want_conversion(scratch.path(), "media/a:b");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), ProjectFolderError::Kind::Refused);
  auto unmoved = record_conversion(scratch.path(), "media/c.mkv", copy);  // its staging file is gone
  ASSERT_FALSE(unmoved.ok());
  // The missing file is the staging one, but the message names the destination.
  EXPECT_EQ(unmoved.error().text(),
            "could not move into place " + copy.path.string() + ": No such file or directory (os error 2)");
}

// Covers the whole reach of a discard: the media file, the proxy and converted copy its rows name,
// and the rows themselves. The index is closed before the discard and opened again to look at what
// is left.
TEST_F(ProjectIndexTest, DiscardingRemovesTheFileItsCopiesAndItsRows) {
  write_file(scratch / "media/a.mov", "m");
  write_file(scratch / ".durira/proxies/a.mov.mp4", "p");
  write_file(scratch / ".durira/converted/a.mov.mp4", "c");
  write_file(scratch / "keep.mp4", "k");
  {
    ProjectIndex index = open_index();
    ASSERT_TRUE(index.add_media("h", "media/a.mov", 1, "a.mov").ok());
    ASSERT_TRUE(index.put_proxy("media/a.mov", ".durira/proxies/a.mov.mp4", 1, 1).ok());
    ASSERT_TRUE(index.put_conversion("media/a.mov", ".durira/converted/a.mov.mp4").ok());
    ASSERT_TRUE(index.put_thumb("media/a.mov", 0, 1, jpeg(3)).ok());
    // A proxy row naming a file outside its folder leaves that file alone.
    ASSERT_TRUE(index.put_proxy("media/b.mov", "keep.mp4", 1, 1).ok());
  }
  fs::remove(scratch / "media/a.mov");  // already gone: still no failure
  ASSERT_TRUE(discard_media_file(scratch.path(), "media/a.mov").ok());
  EXPECT_FALSE(fs::exists(scratch / ".durira/proxies/a.mov.mp4"));
  EXPECT_FALSE(fs::exists(scratch / ".durira/converted/a.mov.mp4"));
  ProjectIndex index = open_index();
  EXPECT_FALSE(index.media("media/a.mov")->has_value());
  EXPECT_FALSE(index.thumb("media/a.mov", 0, 1)->has_value());

  write_file(scratch / "media/b.mov", "b");
  // This path has a proxy row but was never added to media; its file is removed all the same.
  ASSERT_TRUE(discard_media_file(scratch.path(), "media/b.mov").ok());
  EXPECT_TRUE(fs::exists(scratch / "keep.mp4"));
  EXPECT_FALSE(fs::exists(scratch / "media/b.mov"));

  auto outside = discard_media_file(scratch.path(), ".durira/proxies/x.mp4");
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().text(), "only files in media/ can be discarded, not .durira/proxies/x.mp4");
}

TEST_F(ProjectIndexTest, DiscardingNeverFollowsARowOutOfTheProject) {
  ScratchFolder elsewhere;
  write_file(elsewhere / "precious.mp4", "x");
  fs::create_directories(scratch / ".durira/proxies");
  // The link sits inside the proxies folder, so the row's path looks right as text and only
  // resolving it shows that it leaves the project. The discard must then fail as a whole and leave
  // the outside file in place.
  fs::create_directory_symlink(elsewhere.path(), scratch / ".durira/proxies/away");
  {
    ProjectIndex index = open_index();
    ASSERT_TRUE(index.put_proxy("media/a.mov", ".durira/proxies/away/precious.mp4", 1, 1).ok());
  }
  auto discarded = discard_media_file(scratch.path(), "media/a.mov");
  ASSERT_FALSE(discarded.ok());
  EXPECT_EQ(discarded.error().text(), ".durira/proxies/away/precious.mp4 leads outside the project");
  EXPECT_TRUE(fs::exists(elsewhere / "precious.mp4"));
  EXPECT_TRUE(open_index().proxy("media/a.mov")->has_value());  // rows are kept after a failure
}

}  // namespace
}  // namespace durira
