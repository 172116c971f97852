// The browser window on the X display: found by the _NET_WM_PID of our own child, its focus read with
// XGetInputFocus, focused through the window manager (_NET_ACTIVE_WINDOW) or directly, and marked urgent.
// libX11 is loaded when first needed, so a session without it simply has no attention requests.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "desktop/export/desktop_shell.h"

// After our own headers: Xlib defines macros (Status, None, Bool) that clash with C++ names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace durira::exports {
namespace {

// The types come from Xlib's own prototypes, so calls through the table are checked by the
// compiler although the program does not link against the library.
struct Xlib {
  decltype(&XOpenDisplay) open_display;
  decltype(&XCloseDisplay) close_display;
  decltype(&XQueryTree) query_tree;
  decltype(&XFree) free;
  decltype(&XInternAtom) intern_atom;
  decltype(&XGetWindowProperty) get_property;
  decltype(&XGetWindowAttributes) get_attributes;
  decltype(&XGetInputFocus) get_input_focus;
  decltype(&XSetInputFocus) set_input_focus;
  decltype(&XGetWMHints) get_wm_hints;
  decltype(&XSetWMHints) set_wm_hints;
  decltype(&XAllocWMHints) alloc_wm_hints;
  decltype(&XSendEvent) send_event;
  decltype(&XSync) sync;
  decltype(&XSetErrorHandler) set_error_handler;
};

// A window that vanished between two requests is no reason to end the program (Xlib's default handler exits).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The library is loaded once, on the first call, and a failure is remembered as null for the rest
// of the run. The table and the library are kept until the program ends, so the pointer never goes
// stale.
const Xlib* xlib() {
  static const Xlib* loaded = []() -> const Xlib* {
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto* x = new Xlib{};
    bool all = true;
    auto take = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
      all = all && slot;
    };
    take(x->open_display, "XOpenDisplay");
    take(x->close_display, "XCloseDisplay");
    take(x->query_tree, "XQueryTree");
    take(x->free, "XFree");
    take(x->intern_atom, "XInternAtom");
    take(x->get_property, "XGetWindowProperty");
    take(x->get_attributes, "XGetWindowAttributes");
    take(x->get_input_focus, "XGetInputFocus");
    take(x->set_input_focus, "XSetInputFocus");
    take(x->get_wm_hints, "XGetWMHints");
    take(x->set_wm_hints, "XSetWMHints");
    take(x->alloc_wm_hints, "XAllocWMHints");
    take(x->send_event, "XSendEvent");
    take(x->sync, "XSync");
    take(x->set_error_handler, "XSetErrorHandler");
    // One missing function makes the whole table unusable, which spares the callers a test before
    // each call.
    if (!all) return nullptr;
    // The handler counts for the whole process and is set before any display is opened here, so it
    // already covers the first request.
    x->set_error_handler(ignore_x_error);
    return x;
  }();
  return loaded;
}

pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name may hold spaces and parentheses: the fields resume after the last ')'.
  auto close = text.rfind(')');
  // A process that has ended leaves the text empty and gives -1, which matches no pid. For "42 (a)
  // b) S 17 ..." the rest is " S 17 ...", so the state is S and the parent 17.
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// One connection to the X display for the life of the object. Test it as a bool before calling
// anything else: the other methods use display_ without looking.
class Session {
 public:
  // display_ is initialised from x_, so x_ must stay declared before it. The null name makes Xlib
  // take the display from the environment.
  Session() : x_(xlib()), display_(x_ ? x_->open_display(nullptr) : nullptr) {}
  ~Session() {
    if (display_) x_->close_display(display_);
  }
  explicit operator bool() const { return display_ != nullptr; }

  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return x_->intern_atom(display_, name, False); }

  std::vector<Window> children(Window window) const {
    Window root_return = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (!x_->query_tree(display_, window, &root_return, &parent, &list, &count)) return out;
    out.assign(list, list + count);
    if (list) x_->free(list);
    return out;
  }

  // Gives 0 for the root and for a window that has vanished, which ends the climb in has_focus.
  Window parent(Window window) const {
    Window root_return = 0, up = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!x_->query_tree(display_, window, &root_return, &up, &list, &count)) return 0;
    if (list) x_->free(list);
    return up;
  }

  // Reads a single number. A property that is absent, of another type or not exactly one 32-bit
  // item gives no value.
  std::optional<unsigned long> cardinal(Window window, Atom property) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x_->get_property(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
            Success ||
        !data) {
      return std::nullopt;
    }
    std::optional<unsigned long> value;
    // Xlib hands out 32-bit items as an array of longs, even where a long has 64 bits, so the data
    // must be read as unsigned long.
    if (format == 32 && items == 1) value = *reinterpret_cast<unsigned long*>(data);
    x_->free(data);
    return value;
  }

  // Viewable windows, up to three levels under the root (a window manager's frame, then its client), whose process
  // is a child of ours: the browser this program started.
  std::vector<Window> browser_windows() const {
    std::vector<Window> found;
    const Atom pid_atom = atom("_NET_WM_PID");
    const pid_t self = ::getpid();
    std::vector<Window> level{root()};
    // Depth 0 looks at the root's children, depth 1 at theirs and depth 2 at the level below. Each
    // pass asks about the children of the level and then makes them the next level.
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
      std::vector<Window> next;
      for (Window w : level)
        for (Window child : children(w)) {
          next.push_back(child);
          auto pid = cardinal(child, pid_atom);
          XWindowAttributes facts{};
          // Only direct children of this process count. The attributes are fetched last, so that
          // windows of other programs do not cost that request as well.
          if (pid && parent_of(static_cast<pid_t>(*pid)) == self && x_->get_attributes(display_, child, &facts) &&
              facts.map_state == IsViewable) {
            found.push_back(child);
          }
        }
      level = std::move(next);
    }
    return found;
  }

  bool has_focus(const std::vector<Window>& ours) const {
    Window focus = 0;
    int revert = 0;
    x_->get_input_focus(display_, &focus, &revert);
    // The focus may sit on a window inside ours, so the search climbs from it towards the root.
    // The first test skips None (0) and PointerRoot (1), which are not windows, and the limit of
    // 16 steps bounds the number of requests.
    for (int steps = 0; focus > PointerRoot && focus != root() && steps < 16; ++steps) {
      for (Window w : ours)
        if (w == focus) return true;
      focus = parent(focus);
    }
    return false;
  }

  // Requests to a window manager are sent to the root window with these masks, while the event
  // itself names the window concerned. The fifth data value stays 0 from the initialiser.
  void client_message(Window window, Atom type, long a, long b, long c, long d) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    x_->send_event(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // A window manager that follows the EWMH conventions sets this property on the root window.
  // focus() takes its absence to mean that no one would act on a client message.
  bool window_manager() const { return has_window_property(root(), atom("_NET_SUPPORTING_WM_CHECK")); }

  bool has_window_property(Window window, Atom property) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x_->get_property(display_, window, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) != Success) {
      return false;
    }
    if (data) x_->free(data);
    return items > 0;
  }

  void set_urgent(Window window, bool urgent) const {
    // The present hints are read, changed and written back, because writing replaces the whole
    // property and would lose the input and icon hints. A window without hints gets a fresh,
    // zeroed set.
    XWMHints* hints = x_->get_wm_hints(display_, window);
    if (!hints) hints = x_->alloc_wm_hints();
    if (!hints) return;
    if (urgent)
      hints->flags |= XUrgencyHint;
    else
      hints->flags &= ~XUrgencyHint;
    x_->set_wm_hints(display_, window, hints);
    x_->free(hints);
  }

  void focus(Window window) const {
    if (window_manager()) {
      // Source 2 (a pager): window managers honour it without focus-stealing rules.
      client_message(window, atom("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0, 0);
    } else {
      x_->set_input_focus(display_, window, RevertToParent, CurrentTime);
    }
  }

  void demand_attention(Window window) const {
    set_urgent(window, true);
    // _NET_WM_STATE add (1) of _NET_WM_STATE_DEMANDS_ATTENTION, from an application (1).
    client_message(window, atom("_NET_WM_STATE"), 1, static_cast<long>(atom("_NET_WM_STATE_DEMANDS_ATTENTION")), 0, 1);
  }

  // Sends what Xlib has buffered and waits until the server has processed it.
  void sync() const { x_->sync(display_, False); }

 private:
  const Xlib* x_;
  Display* display_;
};

constexpr auto kWatchStep = std::chrono::milliseconds(500);
constexpr int kWatchSteps = 1200;  // ten minutes

}  // namespace

// No value means that the question cannot be answered, with no display or no browser window found.
// False means that a window is there and the focus is elsewhere.
std::optional<bool> window_focused() {
  Session x;
  if (!x) return std::nullopt;
  auto ours = x.browser_windows();
  if (ours.empty()) return std::nullopt;
  return x.has_focus(ours);
}

void focus_window() {
  Session x;
  if (!x) return;
  for (Window w : x.browser_windows()) x.focus(w);
  x.sync();
}

void request_window_attention() {
  {
    // This connection is closed at the end of the block. The thread below opens its own, so no
    // display is shared between threads.
    Session x;
    if (!x) return;
    auto ours = x.browser_windows();
    if (ours.empty() || x.has_focus(ours)) return;
    for (Window w : ours) x.demand_attention(w);
    x.sync();
  }
  // The urgency hint is the program's to clear: once the user has come back to the window.
  std::thread([] {
    Session x;
    if (!x) return;
    // The watch ends when one of our windows has the focus, when none is left, or when the steps
    // run out, in which case the hint stays set. The windows are looked up again at every step, as
    // they may have changed.
    for (int step = 0; step < kWatchSteps; ++step) {
      std::this_thread::sleep_for(kWatchStep);
      auto ours = x.browser_windows();
      if (ours.empty()) return;
      if (!x.has_focus(ours)) continue;
      for (Window w : ours) x.set_urgent(w, false);
      x.sync();
      return;
    }
  }).detach();
}

}  // namespace durira::exports
