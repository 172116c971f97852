// Showing a file in the file manager: the FileManager1 D-Bus call on the session bus, else xdg-open on its folder.
#include <gio/gio.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "desktop/export/desktop_shell.h"
#include "desktop/host/child_process.h"

namespace durira::exports {
namespace {

namespace fs = std::filesystem;

constexpr int kCallMilliseconds = 5000;

// The session bus's address, without ever starting a bus of our own (no autolaunch).
std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ignored;
    fs::path socket = fs::path(runtime) / "bus";
    if (fs::exists(socket, ignored)) return "unix:path=" + socket.string();
  }
  return {};
}

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// True when a file manager took the request.
bool file_manager_shows(const fs::path& file) {
  const std::string address = session_bus_address();
  if (address.empty()) return false;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return false;
  }
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  std::unique_ptr<GDBusConnection, GObjectDeleter> bus(
      g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error));
  if (!bus) {
    g_free(uri);
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri);
  g_free(uri);
  GVariant* answer =
      g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                  "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, nullptr, &error);
  (void)g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  if (!answer) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(answer);
  return true;
}

}  // namespace

Status<> show_in_folder(const fs::path& file) {
  if (file_manager_shows(file)) return ok();
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  auto pid = host::spawn_child({{"xdg-open", folder.string()}, {}, {}});
  if (!pid) {
    // The launcher names the program first; the user is told the system's reason only.
    std::string reason = pid.error();
    const std::string named = "could not start xdg-open: ";
    if (reason.rfind(named, 0) == 0) reason.erase(0, named.size());
    return fail(kFileManagerDidNotOpen + reason);
  }
  // Some desktops' xdg-open stays until the file manager ends: it is reaped whenever that is.
  std::thread([child = *pid] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ok();
}

}  // namespace durira::exports
