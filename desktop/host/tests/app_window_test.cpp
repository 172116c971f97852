// Drives the real Chromium against a tiny page server; needs a display (the test session has Xvfb).
#include "desktop/host/app_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace durira::host {
namespace {

namespace fs = std::filesystem;

// Serves one page; holds every GET / until the gate opens, then answers it with 307.
class TinyServer {
 public:
  // Binds to port 0 so that the kernel picks a free port, then reads the choice back with
  // getsockname. The socket already listens when the constructor returns, so a browser may connect
  // at once.
  TinyServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    ::listen(listen_fd_, 16);
    // Started last, once every member is constructed, because serve() and the threads it spawns
    // use the lock, the gate and the cookie list.
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down makes the blocked accept4 fail, which ends serve() and lets the
  // join return. Opening the gate wakes the requests still held.
  ~TinyServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    open_gate();
    thread_.join();
  }
  // The flag changes under the lock, so a waiter cannot miss the wake-up between testing it and
  // going to sleep. The gate never closes again.
  void open_gate() {
    std::lock_guard guard(lock_);
    gate_open_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> cookies() {
    std::lock_guard guard(lock_);
    return cookies_;
  }

  int port = 0;

 private:
  // Each connection gets its own thread, because a held GET / blocks its thread until the gate
  // opens and must not keep others from being accepted.
  void serve() {
    while (true) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::thread([this, fd] { answer(fd); }).detach();
    }
  }
  void answer(int fd) {
    std::string request;
    char buf[4096];
    // The header may arrive in several reads; the blank line ends it.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    if (request.empty()) {  // a preconnected socket that was never used
      ::close(fd);
      return;
    }
    std::string cookie;
    // The match starts at the line break before the header name and is 10 characters long, so the
    // value begins at at + 10. The search for its end starts at at + 2 to step over that same line
    // break.
    if (auto at = request.find("\r\nCookie: "); at != std::string::npos)
      cookie = request.substr(at + 10, request.find("\r\n", at + 2) - at - 10);
    std::string response;
    // rfind with position 0 is a prefix test, and the space after the slash limits it to the root
    // page. Any other path without a cookie is answered at once and recorded with an empty cookie.
    if (request.rfind("GET / ", 0) == 0 && cookie.empty()) {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [this] { return gate_open_; });
      response =
          "HTTP/1.1 307 Temporary Redirect\r\nLocation: /\r\nCache-Control: no-store\r\nContent-Length: 0\r\n\r\n";
    } else {
      {
        std::lock_guard guard(lock_);
        // Records the method, path and cookie: "GET / HTTP/1.1" has its second space at index 5,
        // giving "GET /", a space and the cookie.
        cookies_.push_back(request.substr(0, request.find(' ', 4)) + " " + cookie);
      }
      std::string body = "<!doctype html><title>Something else</title><p>tiny page</p>";
      response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    [[maybe_unused]] ssize_t n = ::write(fd, response.data(), response.size());
    ::close(fd);
  }

  int listen_fd_;
  std::thread thread_;
  // Guards gate_open_ and cookies_, which the connection threads share with the test's thread.
  std::mutex lock_;
  std::condition_variable changed_;
  bool gate_open_ = false;
  std::vector<std::string> cookies_;
};

class ChromiumWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    profile = fs::temp_directory_path() / ("durira-window-" + std::to_string(::getpid())) / "chromium";
    fs::remove_all(profile.parent_path());
  }
  void TearDown() override { fs::remove_all(profile.parent_path()); }

  // The server's gate is still closed when this is called, so a test must call open_gate()
  // afterwards to let the page load.
  Result<std::unique_ptr<AppWindow>> open(TinyServer& server, WindowHooks hooks) {
    ChromiumOptions options = chromium_options_from_env(profile, own_origin(server.port) + "/");
    WindowConfig config;
    config.port = server.port;
    config.secret = "0123456789abcdef0123456789abcdef";
    config.init_scripts.push_back("window.__extra = 42;");
    return AppWindow::open(options, config, std::move(hooks));
  }

  // Polls f every 50 ms until it returns true or the limit passes. A call to f that blocks can
  // overrun the limit.
  template <class F>
  static bool eventually(F&& f, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (f()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path profile;
};

TEST_F(ChromiumWindow, FirstDocumentHasCookieScriptsAndTitle) {
  TinyServer server;
  auto window = open(server, {});
  ASSERT_TRUE(window.ok()) << window.error();
  server.open_gate();
  EXPECT_FALSE((*window)->browser_version().empty());
  // Until loading completes the expression yields false rather than a string, hence the is_string
  // test. The server's own title is "Something else", so seeing "Durira" shows that the window
  // replaced it.
  ASSERT_TRUE(eventually([&] {
    auto ready = (*window)->evaluate("document.readyState === 'complete' && document.title");
    return ready.ok() && ready->is_string() && *ready == "Durira";
  }));
  ASSERT_FALSE(server.cookies().empty());
  for (const std::string& c : server.cookies())
    EXPECT_EQ(c.substr(c.find(' ', 4) + 1), "durira_session=0123456789abcdef0123456789abcdef") << c;
  EXPECT_EQ(server.cookies().front().substr(0, 6), "GET / ");
  EXPECT_EQ(*(*window)->evaluate("window.__extra"), 42);
  EXPECT_EQ(*(*window)->evaluate("document.cookie"), "");  // HttpOnly
  EXPECT_EQ(*(*window)->evaluate("navigator.userActivation.hasBeenActive"), true);
  // A new document gets the start script and the activation again; a reload passes the disarmed guard.
  ASSERT_TRUE((*window)->evaluate("window.__marker = 1; setTimeout(() => location.reload(), 0); 1").ok());
  // A missing __marker proves that this is the new document. The reload was put in a timer so that
  // the evaluate call could return before its page went away.
  ASSERT_TRUE(eventually([&] {
    auto fresh = (*window)->evaluate(
        "window.__marker === undefined && document.readyState === 'complete' && "
        "navigator.userActivation.hasBeenActive && window.__extra === 42");
    return fresh.ok() && *fresh == true;
  }));
  // The window manager maps and sizes the window on its own time (outer sizes read 0 until then).
  eventually([&] {
    auto size = (*window)->evaluate("outerWidth > 0 && outerHeight > 0");
    return size.ok() && *size == true;
  });
  // The poll above is not asserted; if it times out, the exact checks below fail and show the
  // sizes.
  auto size = (*window)->evaluate("[outerWidth, outerHeight]");
  ASSERT_TRUE(size.ok());
  EXPECT_EQ((*size)[0], 1280);
  EXPECT_EQ((*size)[1], 720);
}

TEST_F(ChromiumWindow, AnArmedGuardStopsTheCloseUntilDisarmed) {
  TinyServer server;
  // Declared before the window, so these outlive it: the hooks hold them by reference.
  std::atomic<bool> armed{true};
  std::atomic<int> stopped{0};
  WindowHooks hooks;
  hooks.close_guard_armed = [&] { return armed.load(); };
  hooks.close_stopped = [&] { ++stopped; };
  auto window = open(server, hooks);
  ASSERT_TRUE(window.ok()) << window.error();
  server.open_gate();
  // Chromium shows a beforeunload prompt only on a page that has had user activation, so the close
  // waits for it.
  ASSERT_TRUE(eventually([&] {
    auto on = (*window)->evaluate("navigator.userActivation.hasBeenActive");
    return on.ok() && *on == true;
  }));
  // close() succeeds even though the guard stops it; the refusal arrives through the close_stopped
  // hook.
  ASSERT_TRUE((*window)->close().ok());
  ASSERT_TRUE(eventually([&] { return stopped == 1; }));
  EXPECT_TRUE((*window)->evaluate("1").ok());  // still open and answering
  armed = false;
  ASSERT_TRUE((*window)->close().ok());
  BrowserExit exit = (*window)->wait();
  EXPECT_TRUE(exit.ok()) << exit.describe();
  // Still 1, so the second close did not run the hook again.
  EXPECT_EQ(stopped, 1);
}

TEST_F(ChromiumWindow, AMissingBrowserIsAClearError) {
  TinyServer server;
  ChromiumOptions options = chromium_options_from_env(profile, own_origin(server.port) + "/");
  options.executable = "/nonexistent/chromium";
  auto window = AppWindow::open(options, {}, {});
  ASSERT_FALSE(window.ok());
  EXPECT_EQ(window.error(), "Chromium was not found at /nonexistent/chromium: No such file or directory");
}

TEST(ChromiumArgs, AppWindowOverThePipeWithItsOwnProfile) {
  ChromiumOptions o;
  o.profile = "/state/chromium";
  o.url = "http://127.0.0.1:4100/";
  std::vector<std::string> args = chromium_args(o);
  // Captures args by reference, so after the reassignment below it searches the new list.
  auto has = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) != args.end(); };
  EXPECT_EQ(args.front(), "/usr/bin/chromium");
  EXPECT_EQ(args.back(), "--app=http://127.0.0.1:4100/");
  for (const char* flag : {"--remote-debugging-pipe", "--user-data-dir=/state/chromium", "--deny-permission-prompts",
                           "--enable-features=EnablePortBoundCookies", "--no-first-run", "--disable-sync",
                           "--disable-background-networking", "--disable-component-update", "--window-size=1280,720",
                           "--autoplay-policy=no-user-gesture-required", "--disable-gpu-compositing"})
    EXPECT_TRUE(has(flag)) << flag;
  EXPECT_FALSE(has("--no-sandbox"));
  // A prefix test, so the flag is caught whatever port it carries.
  for (const std::string& a : args) EXPECT_EQ(a.rfind("--remote-debugging-port", 0), std::string::npos);
  o.as_root = true;
  o.debug_port = 9333;
  args = chromium_args(o);
  EXPECT_TRUE(has("--no-sandbox"));
  EXPECT_TRUE(has("--remote-debugging-port=9333"));
}

TEST(FrameSplitter, SplitsAtNulAcrossReads) {
  FrameSplitter s;
  EXPECT_TRUE(s.feed("{\"id\":1").empty());
  // The explicit length keeps the embedded NULs, which would otherwise end the string. The first
  // piece completes the frame begun by the earlier feed, and the trailing {"x stays buffered for
  // the next one.
  auto frames = s.feed(std::string("}\0{}\0{\"x", 8));
  EXPECT_EQ(frames, (std::vector<std::string>{"{\"id\":1}", "{}"}));
  EXPECT_EQ(s.feed(std::string("\"}\0", 3)), (std::vector<std::string>{"{\"x\"}"}));
}

TEST(ProfileLock, OneDuriraPerProfile) {
  fs::path profile = fs::temp_directory_path() / ("durira-lock-" + std::to_string(::getpid())) / "chromium";
  auto first = ProfileLock::take(profile);
  ASSERT_TRUE(first.ok()) << first.error();
  // The first lock is still in scope here, so the second take must fail even within one process.
  auto second = ProfileLock::take(profile);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), kAlreadyRunning);
  fs::remove_all(profile.parent_path());
}

}  // namespace
}  // namespace durira::host
