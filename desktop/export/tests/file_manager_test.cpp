// "Show in folder" through the file manager's D-Bus interface: a private session bus with a stand-in
// org.freedesktop.FileManager1 that records what it is asked, and the xdg-open fallback when it refuses.
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/spawn.h"
#include "core/project/tests/scratch.h"
#include "desktop/export/desktop_shell.h"

namespace durira::exports {
namespace {

namespace fs = std::filesystem;
using durira::testing::read_file;
using durira::testing::ScratchFolder;
using durira::testing::write_file;

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
  </interface>
</node>)";

// A file manager on its own connection and thread: records each ShowItems call, or refuses them.
class StandInFileManager {
 public:
  // The connection is made while context_ is the thread default, so GDBus delivers the calls for
  // the registered object to that context. The name is requested with a blocking call before the
  // thread starts, and a ShowItems that arrives in between waits in context_ until the loop runs.
  StandInFileManager(const std::string& address, bool refuse) : refuse_(refuse) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    // The client flag makes this side authenticate itself, and the message bus flag makes GDBus
    // introduce the connection to the daemon, without which it has no unique name and cannot own
    // another.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (bus_ != nullptr) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
      static const GDBusInterfaceVTable vtable = {&StandInFileManager::call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* owned =
          g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr,
                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      if (owned != nullptr) g_variant_unref(owned);
    }
    g_clear_error(&error);
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~StandInFileManager() {
    // The loop has to end and its thread be joined first: call() uses mutex_ and asked_ through a
    // plain pointer to this object, so nothing may be dispatched while the members go away.
    g_main_loop_quit(loop_);
    thread_.join();
    if (bus_ != nullptr) {
      (void)g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  bool connected() const { return bus_ != nullptr; }
  // Returns a copy made under the lock, because call() appends on the loop's thread while the test
  // reads.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  // Runs on thread_. Each path answers the invocation exactly once, since an answer also gives up
  // the reference and a caller without one would wait for its timeout.
  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_pointer) {
    auto* self = static_cast<StandInFileManager*>(self_pointer);
    // Refusing comes before the arguments are read, so asked() stays empty for a manager that
    // refuses.
    if (self->refuse_ || std::string(method) != "ShowItems") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no window");
      return;
    }
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // The iterator is allocated here and freed below. The '&' strings only point into parameters,
    // so each URI is copied into asked_ while the message is alive.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    {
      std::lock_guard lock(self->mutex_);
      while (g_variant_iter_next(uris, "&s", &uri)) self->asked_.emplace_back(uri);
    }
    g_variant_iter_free(uris);
    // The URIs are stored before the reply goes out, so a caller that has its reply finds them in
    // asked(). A null value stands for an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  bool refuse_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

// A private session bus for the test, named in the environment while it lives.
class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are copied at once, as a later setenv may invalidate what getenv returned. The
    // address is optional so that TearDown can tell a variable that was unset from one that was
    // empty.
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (before != nullptr) saved_address_ = before;
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    socket_ = folder / "bus";
    address_ = "unix:path=" + socket_.string();
    // With --nofork the daemon stays the very process that was spawned, so daemon_ is the right
    // pid for kill and waitpid in TearDown.
    auto pid = platform::spawn_child({{"dbus-daemon", "--session", "--nofork", "--address=" + address_}, {}, {}});
    ASSERT_TRUE(pid.ok()) << pid.error();
    daemon_ = *pid;
    // Polls for the socket for 500 steps of 10 ms, about five seconds, and goes on as soon as it
    // exists.
    for (int i = 0; i < 500 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socket_)) << "the private bus did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // A recording xdg-open ahead of the system's, for the fallback.
    fs::create_directories(folder / "bin");
    // The script writes its first argument into "opened" beside itself, without a newline, so that
    // opened() can be compared with a path exactly.
    write_file(folder / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    // Without the execute permission a search along PATH would pass over this script and could
    // reach the system's xdg-open.
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", ((folder / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    if (saved_address_)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("PATH", saved_path_.c_str(), 1);
    // TearDown also runs when SetUp failed. daemon_ is then still -1, and kill with -1 would
    // signal every process the user may signal.
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  // Waits up to 300 steps of 10 ms, about three seconds, for the recording script, which runs as a
  // process of its own. An empty result means that it was not run in that time.
  std::optional<std::string> opened() {
    for (int i = 0; i < 300; ++i) {
      if (fs::exists(folder / "bin" / "opened")) return read_file(folder / "bin" / "opened");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  ScratchFolder folder;
  fs::path socket_;
  std::string address_;
  pid_t daemon_ = -1;
  std::optional<std::string> saved_address_;
  std::string saved_path_;
};

TEST_F(FileManagerTest, TheFileManagerIsAskedToShowTheFileByItsAddress) {
  StandInFileManager manager(address_, false);
  ASSERT_TRUE(manager.connected());
  // The space and the '#' are there to test the escaping: a bare '#' in a URI would begin a
  // fragment and cut the file name short.
  const fs::path film = folder / "my films" / "Holiday #1.mp4";
  fs::create_directories(film.parent_path());
  write_file(film, "x");
  ASSERT_TRUE(show_in_folder(film).ok());
  const std::string escaped = "my%20films/Holiday%20%231.mp4";
  ASSERT_EQ(manager.asked().size(), 1u);
  EXPECT_EQ(manager.asked()[0], "file://" + (folder.path() / "").string() + escaped);
  // Gives an xdg-open started by mistake time to leave its file, since the absence is checked only
  // once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(folder / "bin" / "opened")) << "xdg-open ran although the file manager answered";
}

TEST_F(FileManagerTest, AFileManagerThatRefusesLeavesTheFolderToXdgOpen) {
  StandInFileManager manager(address_, true);
  ASSERT_TRUE(manager.connected());
  const fs::path film = folder / "film.mp4";
  write_file(film, "x");
  ASSERT_TRUE(show_in_folder(film).ok());
  // The fallback is handed the folder that holds the film, not the film itself, which xdg-open
  // would play.
  EXPECT_EQ(opened(), folder.path().string());
  EXPECT_TRUE(manager.asked().empty());
}

}  // namespace
}  // namespace durira::exports
