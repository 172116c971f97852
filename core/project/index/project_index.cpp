/*
 * Stores a project's media records, pictures, peaks, proxies and conversions in one SQLite
 * database and brings older schemas up to date on opening. Calls go through a few helpers that
 * prepare a statement, bind its values, step it and copy the results out, so nothing returned
 * points into SQLite's memory. Writes check sizes and shapes before touching the database. Reads
 * keep a missing row, an empty optional, apart from a failure. The connection is owned by the
 * index object and moves with it, and is closed when that object goes.
 */
#include "core/project/index/project_index.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/project/working_folders.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

// Each step's text creates its tables; a database at version N gets steps N+1 to 4.
constexpr const char* kSteps[] = {
    R"(
CREATE TABLE media (
    sha256 TEXT PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    bytes INTEGER NOT NULL,
    original_name TEXT NOT NULL,
    imported_at INTEGER NOT NULL,
    probe TEXT
);
CREATE TABLE thumbs (
    path TEXT NOT NULL,
    at_ms INTEGER NOT NULL,
    width INTEGER NOT NULL,
    jpeg BLOB NOT NULL,
    PRIMARY KEY (path, at_ms, width)
);
)",
    R"(
CREATE TABLE peaks (
    path TEXT PRIMARY KEY,
    per_second INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE TABLE frames (
    path TEXT NOT NULL,
    at_ms INTEGER NOT NULL,
    height INTEGER NOT NULL,
    jpeg BLOB NOT NULL,
    PRIMARY KEY (path, at_ms, height)
);
)",
    R"(
CREATE TABLE proxies (
    path TEXT PRIMARY KEY,
    file TEXT NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL
);
)",
    R"(
CREATE TABLE conversions (
    path TEXT PRIMARY KEY,
    file TEXT
);
)",
};

// Importing the same content again only changes the path; the size, original name, import time and
// probe of the first import stay. The conflict clause covers the hash alone, so new content under
// a path another row holds breaks the UNIQUE rule and fails.
constexpr const char* kAddMedia =
    "INSERT INTO media (sha256, path, bytes, original_name, imported_at)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5)\n"
    "                 ON CONFLICT (sha256) DO UPDATE SET path = excluded.path";
// The column order is fixed by read_media, which reads by position.
constexpr const char* kMedia =
    "SELECT sha256, path, bytes, original_name, imported_at, probe\n"
    "                 FROM media WHERE path = ?1";
// Path, time and width together form the key, so one moment can be stored at several widths, and
// storing the same key again replaces the picture.
constexpr const char* kPutThumb =
    "INSERT INTO thumbs (path, at_ms, width, jpeg) VALUES (?1, ?2, ?3, ?4)\n"
    "                 ON CONFLICT (path, at_ms, width) DO UPDATE SET jpeg = excluded.jpeg";
constexpr const char* kPutFrame =
    "INSERT INTO frames (path, at_ms, height, jpeg) VALUES (?1, ?2, ?3, ?4)\n"
    "                 ON CONFLICT (path, at_ms, height) DO UPDATE SET jpeg = excluded.jpeg";
constexpr const char* kPutPeaks =
    "INSERT INTO peaks (path, per_second, data) VALUES (?1, ?2, ?3)\n"
    "                 ON CONFLICT (path) DO UPDATE SET per_second = excluded.per_second, data = excluded.data";
constexpr const char* kPutProxy =
    "INSERT INTO proxies (path, file, width, height) VALUES (?1, ?2, ?3, ?4)\n"
    "                 ON CONFLICT (path) DO UPDATE SET file = excluded.file,\n"
    "                     width = excluded.width, height = excluded.height";
constexpr const char* kPutConversion =
    "INSERT INTO conversions (path, file) VALUES (?1, ?2)\n"
    "                 ON CONFLICT (path) DO UPDATE SET file = excluded.file";
// An existing row is left untouched, so asking again does not wipe the file name of a finished
// conversion. kPutConversion, by contrast, overwrites the NULL this leaves.
constexpr const char* kWantConversion =
    "INSERT INTO conversions (path, file) VALUES (?1, NULL)\n"
    "                 ON CONFLICT (path) DO NOTHING";
// One delete for each table the steps create, all of them keyed by path. A new table with a path
// column needs its delete here too, or its rows outlive the media file.
constexpr const char* kForget[] = {
    "DELETE FROM thumbs WHERE path = ?1",      "DELETE FROM peaks WHERE path = ?1",
    "DELETE FROM frames WHERE path = ?1",      "DELETE FROM proxies WHERE path = ?1",
    "DELETE FROM conversions WHERE path = ?1", "DELETE FROM media WHERE path = ?1",
};

ProjectFolderError sqlite_error(std::string_view text) {
  return ProjectFolderError::index("project.db: " + std::string(text));
}

ProjectFolderError sqlite_error(sqlite3* db) { return sqlite_error(sqlite3_errmsg(db)); }

ProjectFolderError refused(std::string sentence) { return ProjectFolderError::refused(std::move(sentence)); }

ProjectFolderError too_large(std::string sentence) { return ProjectFolderError::too_large(std::move(sentence)); }

// Runs a text of several statements in order and stops at the first that fails, which the
// migration batch relies on. It binds no values, so texts with parameters go through Statement.
ProjectStatus exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before it is freed, since SQLite allocated it and the error outlives
    // this call.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return fail(sqlite_error(text));
  }
  return Unit{};
}

// Looks at the opening marker only; the picture is not decoded, so a truncated file passes.
bool is_jpeg(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF"; }

// A prepared statement, finalised when dropped. Binding errors are kept and reported by the first step.
class Statement {
 public:
  // Compiles only the first statement in the text; anything after it would be ignored, which is
  // why batches use exec.
  static ProjectResult<Statement> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return fail(sqlite_error(db));
    }
    return Statement(db, stmt);
  }

  Statement(Statement&& other) noexcept
      : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), bind_failed_(other.bind_failed_) {}
  // A copy would finalise the same statement twice. Moving is allowed because it leaves null
  // behind, and finalising null does nothing.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Parameters count from 1, while the column readers below count from 0. SQLITE_TRANSIENT makes
  // SQLite copy the bytes, so the view need only last for this call.
  Statement& text(int index, std::string_view value) {
    return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  Statement& integer(int index, int64_t value) { return check(sqlite3_bind_int64(stmt_, index, value)); }
  Statement& blob(int index, std::string_view value) {
    // A null pointer would bind NULL, not an empty blob.
    static const char kNothing = 0;
    return check(
        sqlite3_bind_blob64(stmt_, index, value.empty() ? &kNothing : value.data(), value.size(), SQLITE_TRANSIENT));
  }

  // True when a row is ready.
  ProjectResult<bool> step() {
    // An unbound parameter counts as NULL in SQLite, so running on after a failed bind could match
    // or store the wrong thing.
    if (bind_failed_) return fail(sqlite_error(db_));
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite_error(db_));
  }

  // One step completes an insert, update or delete. A row, should the statement yield one, is
  // ignored.
  ProjectStatus run() {
    RETURN_IF_ERROR(step());
    return Unit{};
  }

  ProjectResult<std::string> column_text(int column) const {
    // The type is checked first because SQLite would otherwise convert a number or a blob to text
    // without an error.
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return fail(wrong_type(column, "text"));
    auto data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The length comes from SQLite, so text with a zero byte inside is kept whole. The copy is
    // needed because the pointer dies with the next step or finalise.
    return std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  // Only NULL becomes an empty optional; a value of another type is still an error.
  ProjectResult<std::optional<std::string>> column_optional_text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>();
    ASSIGN_OR_RETURN(auto text, column_text(column));
    return std::optional<std::string>(std::move(text));
  }
  ProjectResult<int64_t> column_integer(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return fail(wrong_type(column, "an integer"));
    return static_cast<int64_t>(sqlite3_column_int64(stmt_, column));
  }
  // A stored -1 is reported as an error; a bare cast would turn it into 4294967295.
  ProjectResult<uint32_t> column_u32(int column) const {
    ASSIGN_OR_RETURN(auto value, column_integer(column));
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
      return fail(
          sqlite_error("the value " + std::to_string(value) + " of column " + name(column) + " does not fit 32 bits"));
    }
    return static_cast<uint32_t>(value);
  }
  ProjectResult<std::string> column_blob(int column) const {
    int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_BLOB) return fail(wrong_type(column, "bytes"));
    auto data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for an empty blob, which becomes an empty string here and not
    // an error.
    return std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

  // Returns the statement so binds can be chained, and keeps the failure so that the chain needs
  // no check at each link.
  Statement& check(int rc) {
    if (rc != SQLITE_OK) bind_failed_ = true;
    return *this;
  }
  std::string name(int column) const {
    const char* n = sqlite3_column_name(stmt_, column);
    // SQLite can return no name when memory runs out; the column number then stands in for it.
    return n ? n : std::to_string(column);
  }
  ProjectFolderError wrong_type(int column, const char* wanted) const {
    return sqlite_error("column " + name(column) + " does not hold " + wanted);
  }

  // Borrowed and used only for error texts; the connection has to outlive the statement.
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  // Never cleared: a statement is bound once, run and dropped.
  bool bind_failed_ = false;
};

// Runs a query of at most one row through `read`, which turns the ready row into a value.
template <class Read>
auto query_one(sqlite3* db, const char* sql, auto bind, Read read)
    -> ProjectResult<std::optional<typename std::invoke_result_t<Read, Statement&>::value_type>> {
  using Value = typename std::invoke_result_t<Read, Statement&>::value_type;
  // The result type is taken from what the reader returns: one giving ProjectResult<ProxyRow>
  // makes this a ProjectResult<std::optional<ProxyRow>>.
  ASSIGN_OR_RETURN(auto statement, Statement::prepare(db, sql));
  bind(statement);
  ASSIGN_OR_RETURN(auto row, statement.step());
  // Not found is a success with nothing in it, so callers can tell it from a database error.
  if (!row) return std::optional<Value>();
  // Further rows would be ignored without notice, so the query has to select by a primary key or a
  // unique column. The value is built while the statement is still alive.
  ASSIGN_OR_RETURN(auto value, read(statement));
  return std::optional<Value>(std::move(value));
}

// Runs a query over the whole table; a row that cannot be read fails the whole list.
template <class Read>
auto query_all(sqlite3* db, const char* sql, Read read)
    -> ProjectResult<std::vector<typename std::invoke_result_t<Read, Statement&>::value_type>> {
  using Value = typename std::invoke_result_t<Read, Statement&>::value_type;
  // Nothing is bound, so the text must have no parameters. The queries used here name no order, so
  // callers cannot count on one.
  ASSIGN_OR_RETURN(auto statement, Statement::prepare(db, sql));
  std::vector<Value> rows;
  while (true) {
    ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) return rows;
    ASSIGN_OR_RETURN(auto value, read(statement));
    rows.push_back(std::move(value));
  }
}

// Outside a transaction each call commits on its own; between BEGIN and COMMIT, as in forget_path,
// it joins the open one.
ProjectStatus run(sqlite3* db, const char* sql, auto bind) {
  ASSIGN_OR_RETURN(auto statement, Statement::prepare(db, sql));
  bind(statement);
  return statement.run();
}

ProjectResult<std::string> read_blob(Statement& s) { return s.column_blob(0); }

// Shared by the single lookup and the full list, so both queries must select path, file, width and
// height in this order.
ProjectResult<ProxyRow> read_proxy(Statement& s) {
  ASSIGN_OR_RETURN(auto path, s.column_text(0));
  ASSIGN_OR_RETURN(auto file, s.column_text(1));
  ASSIGN_OR_RETURN(auto width, s.column_u32(2));
  ASSIGN_OR_RETURN(auto height, s.column_u32(3));
  return ProxyRow{std::move(path), std::move(file), width, height};
}

// A row without a file means the conversion is wanted but not finished, so NULL is a normal value
// here.
ProjectResult<ConversionRow> read_conversion(Statement& s) {
  ASSIGN_OR_RETURN(auto path, s.column_text(0));
  ASSIGN_OR_RETURN(auto file, s.column_optional_text(1));
  return ConversionRow{std::move(path), std::move(file)};
}

ProjectResult<MediaRow> read_media(Statement& s) {
  MediaRow row;
  ASSIGN_OR_RETURN(auto sha256, s.column_text(0));
  ASSIGN_OR_RETURN(auto path, s.column_text(1));
  ASSIGN_OR_RETURN(auto bytes, s.column_integer(2));
  ASSIGN_OR_RETURN(auto original_name, s.column_text(3));
  ASSIGN_OR_RETURN(auto imported_at, s.column_integer(4));
  ASSIGN_OR_RETURN(auto probe, s.column_optional_text(5));
  row.sha256 = std::move(sha256);
  row.path = std::move(path);
  // A negative size reads as 0; cast directly, -1 would become 18446744073709551615.
  row.bytes = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
  row.original_name = std::move(original_name);
  row.imported_at = imported_at;
  row.probe = std::move(probe);
  return row;
}

// The query leaves out the path, so the numbering starts at per_second.
ProjectResult<PeaksRow> read_peaks(Statement& s) {
  ASSIGN_OR_RETURN(auto per_second, s.column_u32(0));
  ASSIGN_OR_RETURN(auto data, s.column_blob(1));
  return PeaksRow{per_second, std::move(data)};
}

int64_t seconds_since_1970() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives 0, so import times are not negative.
  return seconds < 0 ? 0 : seconds;
}

}  // namespace

ProjectResult<ProjectIndex> ProjectIndex::open(const fs::path& root) {
  // SQLite would follow a link at the database or its journals and create or change a file outside the project.
  for (const char* entry :
       {".durira/project.db", ".durira/project.db-wal", ".durira/project.db-shm", ".durira/project.db-journal"}) {
    // All four names are checked before SQLite opens the first, because it opens the three
    // companions by itself.
    if (auto checked = project_file(root, entry); !checked.ok()) return fail(std::move(checked).error());
  }
  fs::path file = root / ".durira" / "project.db";
  sqlite3* db = nullptr;
  // NOMUTEX leaves out the connection's own lock, so one index must not be used from two threads
  // at the same time. NOFOLLOW makes SQLite refuse a link as well, after the checks above.
  int rc = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  // From here the connection closes with `index` whatever happens.
  ProjectIndex index(db);
  // SQLite normally hands back a connection even when opening fails, and it holds the detailed
  // message. Without one, as when memory runs out, only the code's general text is left.
  if (rc != SQLITE_OK) return fail(db ? sqlite_error(db) : sqlite_error(sqlite3_errstr(rc)));
  // Waits up to five seconds for a lock held by another connection, such as the short-lived ones
  // in media_files.cpp. It is set before the journal mode, since that change can meet a lock too.
  if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK) return fail(sqlite_error(db));
  // With a write-ahead log, readers on other connections can go on while one connection writes.
  if (auto wal = exec(db, "PRAGMA journal_mode = WAL"); !wal.ok()) return fail(std::move(wal).error());
  if (auto keys = exec(db, "PRAGMA foreign_keys = 1"); !keys.ok()) return fail(std::move(keys).error());

  auto version = query_one(
      db, "PRAGMA user_version", [](Statement&) {}, [](Statement& s) { return s.column_integer(0); });
  if (!version.ok()) return fail(std::move(version).error());
  // A new database reports version 0, so it goes through every step below.
  int64_t found = version->value_or(0);
  // The unsigned comparison also turns away a negative version, which becomes a huge number. Let
  // through, it would index kSteps before its start.
  if (static_cast<uint64_t>(found) > static_cast<uint64_t>(kProjectIndexVersion)) {
    return fail(ProjectFolderError::index("project.db is from a newer Durira (schema " + std::to_string(found) +
                                          "); update Durira to open it"));
  }
  if (found < kProjectIndexVersion) {
    std::string batch = "BEGIN; ";
    // Step N is at kSteps[N - 1], so the version constant must not exceed the number of entries. A
    // database at version 2 gets kSteps[2] and kSteps[3], the proxies and conversions tables.
    // Released steps should stay as they are, as databases past them never run them again.
    for (int64_t step = found + 1; step <= kProjectIndexVersion; ++step) {
      if (step > found + 1) batch += " ";
      batch += kSteps[step - 1];
    }
    // The version number is written in the same transaction as the tables, so the two cannot
    // disagree after a crash.
    batch += " PRAGMA user_version = " + std::to_string(kProjectIndexVersion) + "; COMMIT;";
    // A failure closes the connection, which abandons the open transaction: the file keeps its old schema.
    if (auto migrated = exec(db, batch.c_str()); !migrated.ok()) return fail(std::move(migrated).error());
  }
  return index;
}

// The source is left without a connection, so its destructor closes nothing. It can only be
// assigned to or destroyed after that.
ProjectIndex::ProjectIndex(ProjectIndex&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

ProjectIndex& ProjectIndex::operator=(ProjectIndex&& other) noexcept {
  // Without this check, assigning an index to itself would close the connection and then keep the
  // dead pointer.
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Closing null does nothing, which covers an index that was moved from and an open that yielded no
// connection.
ProjectIndex::~ProjectIndex() { sqlite3_close_v2(db_); }

// Lets a caller find content that is already imported under whatever path it has now.
ProjectResult<std::optional<std::string>> ProjectIndex::path_for_hash(std::string_view sha256) {
  return query_one(
      db_, "SELECT path FROM media WHERE sha256 = ?1", [&](Statement& s) { s.text(1, sha256); },
      [](Statement& s) { return s.column_text(0); });
}

ProjectStatus ProjectIndex::add_media(std::string_view sha256, std::string_view path, uint64_t bytes,
                                      std::string_view original_name) {
  // SQLite integers are signed, so a size above 9223372036854775807 would be stored as a negative
  // number.
  if (bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return fail(too_large("a file too large to index"));
  }
  return run(db_, kAddMedia, [&](Statement& s) {
    s.text(1, sha256).text(2, path).integer(3, static_cast<int64_t>(bytes)).text(4, original_name);
    s.integer(5, seconds_since_1970());
  });
}

ProjectResult<std::optional<MediaRow>> ProjectIndex::media(std::string_view path) {
  return query_one(
      db_, kMedia, [&](Statement& s) { s.text(1, path); }, read_media);
}

ProjectStatus ProjectIndex::set_probe(std::string_view path, std::string_view probe) {
  // The size is checked before parsing, which bounds the work a huge text could cause.
  if (probe.size() > kMaxProbeBytes) return fail(too_large("a probe record is at most 262144 bytes"));
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value. Valid
  // JSON such as [1] is refused too, as it is not an object. The text is then stored as given, not
  // rewritten by the parser.
  auto value = nlohmann::json::parse(probe.begin(), probe.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return fail(refused("a probe record is a JSON object"));
  auto updated =
      run(db_, "UPDATE media SET probe = ?1 WHERE path = ?2", [&](Statement& s) { s.text(1, probe).text(2, path); });
  if (!updated.ok()) return updated;
  // Updating no row is no error to SQLite, so the count is what reveals an unknown path. SQLite
  // counts matched rows, so writing the same probe again still succeeds. The count has to be read
  // before another write on this connection.
  if (sqlite3_changes(db_) == 0) return fail(refused(std::string(path) + " was not imported"));
  return Unit{};
}

// The time and width must match exactly: with a picture at 500 ms, asking for 501 finds nothing.
ProjectResult<std::optional<std::string>> ProjectIndex::thumb(std::string_view path, uint32_t at_ms, uint32_t width) {
  return query_one(
      db_, "SELECT jpeg FROM thumbs WHERE path = ?1 AND at_ms = ?2 AND width = ?3",
      [&](Statement& s) { s.text(1, path).integer(2, at_ms).integer(3, width); }, read_blob);
}

// The path need not have a media row; the thumbs table holds no reference to media.
ProjectStatus ProjectIndex::put_thumb(std::string_view path, uint32_t at_ms, uint32_t width, std::string_view jpeg) {
  if (jpeg.size() > kMaxThumbBytes) return fail(too_large("a thumbnail is at most 524288 bytes"));
  if (!is_jpeg(jpeg)) return fail(refused("a thumbnail is a JPEG"));
  return run(db_, kPutThumb, [&](Statement& s) { s.text(1, path).integer(2, at_ms).integer(3, width).blob(4, jpeg); });
}

// Frames are keyed by height where thumbnails are keyed by width, and live in their own table, so
// the two do not replace each other.
ProjectResult<std::optional<std::string>> ProjectIndex::frame(std::string_view path, uint32_t at_ms, uint32_t height) {
  return query_one(
      db_, "SELECT jpeg FROM frames WHERE path = ?1 AND at_ms = ?2 AND height = ?3",
      [&](Statement& s) { s.text(1, path).integer(2, at_ms).integer(3, height); }, read_blob);
}

ProjectStatus ProjectIndex::put_frame(std::string_view path, uint32_t at_ms, uint32_t height, std::string_view jpeg) {
  if (jpeg.size() > kMaxFrameBytes) return fail(too_large("a filmstrip frame is at most 262144 bytes"));
  if (!is_jpeg(jpeg)) return fail(refused("a filmstrip frame is a JPEG"));
  return run(db_, kPutFrame, [&](Statement& s) { s.text(1, path).integer(2, at_ms).integer(3, height).blob(4, jpeg); });
}

ProjectResult<std::optional<PeaksRow>> ProjectIndex::peaks(std::string_view path) {
  return query_one(
      db_, "SELECT per_second, data FROM peaks WHERE path = ?1", [&](Statement& s) { s.text(1, path); }, read_peaks);
}

ProjectStatus ProjectIndex::put_peaks(std::string_view path, uint32_t per_second, std::string_view data) {
  if (data.size() > kMaxPeaksBytes) return fail(too_large("a file's peaks are at most 2097152 bytes"));
  // Zero is refused along with rates that are too high, so a stored rate can be used as a divisor.
  if (per_second == 0 || per_second > kMaxPeaksPerSecond) {
    return fail(refused("peaks come 1 to 1000 windows a second"));
  }
  // An odd length would leave half a pair at the end: 4 bytes pass, 5 do not. Empty data passes
  // and is stored as an empty blob, which the NOT NULL column accepts.
  if (data.size() % 2) return fail(refused("peaks come in pairs, a lowest and a highest"));
  return run(db_, kPutPeaks, [&](Statement& s) { s.text(1, path).integer(2, per_second).blob(3, data); });
}

ProjectResult<std::optional<ProxyRow>> ProjectIndex::proxy(std::string_view path) {
  return query_one(
      db_, "SELECT path, file, width, height FROM proxies WHERE path = ?1", [&](Statement& s) { s.text(1, path); },
      read_proxy);
}

ProjectResult<std::vector<ProxyRow>> ProjectIndex::proxies() {
  return query_all(db_, "SELECT path, file, width, height FROM proxies", read_proxy);
}

ProjectStatus ProjectIndex::put_proxy(std::string_view path, std::string_view file, uint32_t width, uint32_t height) {
  // Both sides are checked separately, so 8192 by 1 passes while 8193 by 1 and 0 by 720 do not.
  if (width == 0 || width > kMaxProxySide || height == 0 || height > kMaxProxySide) {
    return fail(refused("a proxy is 1 to 8192 pixels on each side, not " + std::to_string(width) + "\u00D7" +
                        std::to_string(height)));
  }
  return run(db_, kPutProxy, [&](Statement& s) { s.text(1, path).text(2, file).integer(3, width).integer(4, height); });
}

// Drops the row only and leaves the proxy file on disk; a path without a row is no failure.
ProjectStatus ProjectIndex::forget_proxy(std::string_view path) {
  return run(db_, "DELETE FROM proxies WHERE path = ?1", [&](Statement& s) { s.text(1, path); });
}

ProjectResult<std::optional<ConversionRow>> ProjectIndex::conversion(std::string_view path) {
  return query_one(
      db_, "SELECT path, file FROM conversions WHERE path = ?1", [&](Statement& s) { s.text(1, path); },
      read_conversion);
}

ProjectResult<std::vector<ConversionRow>> ProjectIndex::conversions() {
  return query_all(db_, "SELECT path, file FROM conversions", read_conversion);
}

ProjectStatus ProjectIndex::want_conversion(std::string_view path) {
  return run(db_, kWantConversion, [&](Statement& s) { s.text(1, path); });
}

// Works with or without an earlier want_conversion, and a later copy replaces the recorded file
// name.
ProjectStatus ProjectIndex::put_conversion(std::string_view path, std::string_view file) {
  return run(db_, kPutConversion, [&](Statement& s) { s.text(1, path).text(2, file); });
}

// Deletes from all the tables or from none. It opens its own transaction, so it must not be called
// inside another: BEGIN would fail, and the rollback would then undo the outer one.
ProjectStatus ProjectIndex::forget_path(std::string_view path) {
  auto forget = [&]() -> ProjectStatus {
    if (auto begun = exec(db_, "BEGIN"); !begun.ok()) return begun;
    for (const char* sql : kForget) {
      // Each statement is finalised before the next begins, so none is still open at COMMIT.
      if (auto deleted = run(db_, sql, [&](Statement& s) { s.text(1, path); }); !deleted.ok()) return deleted;
    }
    return exec(db_, "COMMIT");
  };
  auto done = forget();
  // A failed COMMIT can leave the transaction open, which would make the next BEGIN on this
  // connection fail. The rollback's own result is dropped, since it fails when BEGIN never
  // succeeded, and the caller needs the first error.
  if (!done.ok()) (void)exec(db_, "ROLLBACK");
  return done;
}

}  // namespace durira
