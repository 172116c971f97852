/*
 * Runs Chromium on a profile directory and guards that profile between runs. launch turns the
 * options into a command line, connects two pipes and returns a ChromiumProcess, which owns both
 * the pipe and the child and remembers its exit once reaped. The profile functions belong before a
 * launch: take the lock, wait for a leftover browser, which is only recognisable as one while the
 * lock is held, then delete the stored cookie while no browser has the store open.
 */
#include "desktop/host/chromium.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/platform/files.h"
#include "core/platform/wait_status.h"
#include "desktop/host/child_process.h"

namespace durira::host {

ChromiumOptions chromium_options_from_env(std::filesystem::path profile, std::string url) {
  ChromiumOptions o;
  o.profile = std::move(profile);
  o.url = std::move(url);
  // Chromium refuses to start as root with its sandbox on, so chromium_args adds --no-sandbox in
  // that case.
  o.as_root = ::geteuid() == 0;
  if (const char* exe = std::getenv(kChromiumVariable); exe && *exe) o.executable = exe;
  if (const char* port = std::getenv(kDebugPortVariable); port && *port) {
    char* end = nullptr;
    long value = std::strtol(port, &end, 10);
    // The whole text must be a number from 1 to 65535: "9222" is taken, while "9222x" and "70000"
    // leave the port unset.
    if (end && *end == '\0' && value > 0 && value < 65536) o.debug_port = static_cast<int>(value);
  }
  if (const char* fake = std::getenv(kFakeMediaVariable); fake && std::string_view(fake) == "1") o.fake_media = true;
  return o;
}

std::vector<std::string> chromium_args(const ChromiumOptions& o) {
  std::vector<std::string> args{o.executable.string()};
  if (o.as_root) args.push_back("--no-sandbox");
  for (const char* flag :
       {"--no-first-run", "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--use-gl=angle", "--use-angle=gl", "--ignore-gpu-blocklist", "--enable-unsafe-swiftshader",
        "--enable-features=EnablePortBoundCookies", "--deny-permission-prompts", "--password-store=basic",
        "--remote-debugging-pipe", "--autoplay-policy=no-user-gesture-required", "--disable-gpu-compositing"})
    args.emplace_back(flag);
  // --use-angle=gl: WebGL draws through the system's OpenGL: the graphics card's driver, or without one Mesa's
  // llvmpipe, which draws the compositor's frames faster than SwiftShader, still the fallback.
  // --disable-gpu-compositing: compositing the window on a software device costs several times the frames it
  // saves.
  // --password-store=basic: the window's profile keeps nothing secret, so it stays out of the keyring.
  if (o.as_root) args.emplace_back("--test-type");  // hides the warning bar about --no-sandbox
  // wait_for_leftover_browser looks for exactly this spelling in a running process, so the two
  // must change together.
  args.push_back("--user-data-dir=" + o.profile.string());
  args.push_back("--window-size=" + std::to_string(o.width) + "," + std::to_string(o.height));
  if (o.fake_media) args.emplace_back("--use-fake-device-for-media-stream");
  if (o.debug_port) args.push_back("--remote-debugging-port=" + std::to_string(*o.debug_port));
  args.push_back("--app=" + o.url);
  return args;
}

std::string BrowserExit::describe() const {
  // Signal 9, for example, reads "signal 9 (Killed)".
  if (signal) return std::string("signal ") + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  return "exit code " + std::to_string(code);
}

Result<std::unique_ptr<ChromiumProcess>> ChromiumProcess::launch(const ChromiumOptions& options,
                                                                 DevToolsPipe::EventHandler on_event,
                                                                 std::function<void()> on_closed) {
  // Checked up front so that a missing browser gives a message with its path.
  if (::access(options.executable.c_str(), X_OK) != 0)
    return fail("Chromium was not found at " + options.executable.string() + ": " + std::strerror(errno));
  std::error_code ec;
  std::filesystem::create_directories(options.profile, ec);
  if (ec) return fail("could not create the browser profile " + options.profile.string() + ": " + ec.message());
  ASSIGN_OR_RETURN(Pipe commands, make_pipe());  // we write, the browser reads on fd 3
  ASSIGN_OR_RETURN(Pipe answers, make_pipe());   // the browser writes on fd 4, we read
  // --remote-debugging-pipe fixes these numbers: the browser reads commands on 3 and writes
  // answers on 4.
  SpawnOptions spawn{chromium_args(options), {{commands.read.get(), 3}, {answers.write.get(), 4}}, {}};
  auto pid = spawn_child(spawn);
  // If our copy of the browser's write end stayed open, the reading side would see no end of file
  // when the browser ends.
  commands.read.reset();
  answers.write.reset();
  if (!pid) return fail(pid.error());
  auto pipe = std::make_unique<DevToolsPipe>(commands.write.release(), answers.read.release(), std::move(on_event),
                                             std::move(on_closed));
  return std::unique_ptr<ChromiumProcess>(new ChromiumProcess(*pid, std::move(pipe)));
}

BrowserExit ChromiumProcess::wait() {
  // A child can be reaped only once, so later calls answer from the stored result.
  if (exit_) return *exit_;
  const platform::ProcessEnd end = platform::wait_for_child(pid_);
  BrowserExit e{end.code, end.signal};
  exit_ = e;
  return e;
}

void ChromiumProcess::kill() {
  // After reaping, the process id may belong to another process and must not be signalled.
  if (!exit_) ::kill(pid_, SIGKILL);
}

ChromiumProcess::~ChromiumProcess() {
  pipe_.reset();  // closing our ends makes the browser quit
  if (exit_) return;
  // Gives the browser about a second, 50 tries 20 ms apart, to quit by itself. After that it is
  // killed, and the blocking waitpid leaves no zombie behind.
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

Result<ProfileLock> ProfileLock::take(const std::filesystem::path& profile) {
  std::error_code ec;
  std::filesystem::create_directories(profile.parent_path(), ec);
  std::filesystem::path file = profile;
  // Appends to the name, so the profile /x/p is locked by /x/p.lock, beside the directory and not
  // in it. The file may stay behind: the flock on it counts, not its existence.
  file += ".lock";
  platform::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fail("could not open " + file.string() + ": " + std::strerror(errno));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // Kept at once, since building the message could change errno.
    int error = errno;
    if (error == EWOULDBLOCK) return fail(kAlreadyRunning);
    return fail("could not lock " + file.string() + ": " + std::strerror(error));
  }
  return ProfileLock(std::move(fd));
}

namespace {

constexpr uint64_t kMaxProcFile = 1 << 20;

// The process's command line, NUL-separated; empty once it is gone or while it is exiting.
std::string proc_file(pid_t pid, const char* name) {
  auto text = platform::read_whole_file("/proc/" + std::to_string(pid) + "/" + name, kMaxProcFile);
  return text.ok() ? std::move(*text) : std::string();
}

std::string command_line(pid_t pid) { return proc_file(pid, "cmdline"); }

// Whether the command line holds this argument. Chromium rewrites its command line into one
// space-separated title, so the argument may stand inside one.
bool names_argument(std::string_view line, std::string_view argument) {
  // A match must be bounded on both sides: a search for --user-data-dir=/p/a passes over
  // --user-data-dir=/p/ab and goes on from the next character.
  for (std::size_t at = line.find(argument); at != std::string_view::npos; at = line.find(argument, at + 1)) {
    std::size_t end = at + argument.size();
    auto separates = [](char c) { return c == ' ' || c == '\0'; };
    if ((at == 0 || separates(line[at - 1])) && (end == line.size() || separates(line[end]))) return true;
  }
  return false;
}

// Whether the process has ended: gone, or a zombie whose files are all closed.
bool has_ended(pid_t pid) {
  std::string stat = proc_file(pid, "stat");
  // The program name stands in parentheses and may itself contain them, so the last one counts: in
  // "42 (a) b) Z 1" it is at index 8, and the state Z follows at 10.
  std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return true;
  char state = stat[name_end + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

void wait_for_leftover_browser(const std::filesystem::path& profile, std::chrono::milliseconds limit) {
  std::error_code ec;
  std::string owner = std::filesystem::read_symlink(profile / "SingletonLock", ec).string();
  if (ec) return;
  // The link's target is the host name, a dash and the process id. Host names may contain dashes,
  // so the last one splits it: "desk-pc-4242" gives "desk-pc" and 4242.
  std::size_t dash = owner.rfind('-');
  if (dash == std::string::npos) return;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || owner.substr(0, dash) != host) return;
  pid_t pid = 0;
  std::string_view digits = std::string_view(owner).substr(dash + 1);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return;
  std::string argument = "--user-data-dir=" + profile.string();
  // Both waits share this deadline, so together they stay within about `limit`.
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto wait_while = [&](auto still) {
    while (still() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  // An exiting process loses its command line first and closes its files a moment later.
  wait_while([&] { return names_argument(command_line(pid), argument); });
  // Goes on only while the process exists without a command line. If one appears again, the id has
  // passed to another process and there is nothing left to wait for.
  wait_while([&] { return !has_ended(pid) && command_line(pid).empty(); });
}

Status<> forget_stored_cookie(const std::filesystem::path& profile, const std::string& name) {
  for (const char* place : {"Default/Network/Cookies", "Default/Cookies"}) {
    const std::filesystem::path store = profile / place;
    std::error_code ec;
    // symlink_status does not follow links, so a linked store is passed over just like a missing
    // one.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(store, ec))) continue;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::string problem;
    if (rc == SQLITE_OK) {
      // Waits up to five seconds for a lock held by another connection instead of failing at once.
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt* statement = nullptr;
      // Must be on before the DELETE: SQLite then overwrites deleted content with zeros instead of
      // only marking the space free.
      rc = sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "DELETE FROM cookies WHERE name = ?1", -1, &statement, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(statement, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
      if (rc == SQLITE_OK) rc = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
      // Accepts null, as when the prepare failed. A statement left open would make sqlite3_close
      // refuse to close.
      sqlite3_finalize(statement);
    }
    // The text belongs to the connection, so it is copied before the close. A failed open can
    // still leave a handle, which is why the close runs on every path.
    if (rc != SQLITE_OK) problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    // A store without the table has no cookie to forget.
    if (!problem.empty() && problem.rfind("no such table", 0) != 0)
      return fail("could not remove the session cookie from the browser profile: " + problem);
  }
  return ok();
}

}  // namespace durira::host
