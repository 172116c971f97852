/*
 * Runs the program's window as a page in a Chromium process steered over a DevTools pipe. Opening
 * launches the browser, then sets the cookie, finds the page at the program's own origin, attaches
 * to it and installs the start scripts, in that order. From then on events drive the code: those
 * of the attached session keep a table of page origins, decide on closing, and carry the injected
 * script's messages about drops and microphone requests. These are answered by chains of sends
 * whose next step runs in the callback of the one before, with the decisions left to the hooks.
 * The target, the session and the origins are shared with the event side and guarded by one lock.
 */
#include "desktop/host/app_window.h"

#include <chrono>
#include <thread>

namespace durira::host {
namespace {

using nlohmann::json;

constexpr const char* kBinding = "__duriraHost";
constexpr auto kStartTimeout = std::chrono::seconds(30);

// The browser's product text "Chrome/156.0.8078.149" → "156.0.8078.149".
std::string version_of(const json& answer) {
  std::string product = answer.value("product", std::string());
  std::size_t slash = product.find('/');
  return slash == std::string::npos ? product : product.substr(slash + 1);
}

}  // namespace

// The first line of the script makes a second run in the same document do nothing. Title, unload
// and drop handling are set up in the top frame only, the microphone wrapper in each frame the
// script runs in. A drop is stored under a number and only that number and the count are sent,
// since the script cannot read the paths. A microphone request waits in a map until
// __duriraPermissionAnswer is called with its number. The title is inserted as JSON, so quotes and
// backslashes in it cannot end the string literal.
std::string window_init_script(const std::string& title) {
  // The title is pinned so that the window reads as the program whatever the document calls itself.
  // Every unload asks the program (beforeunload), which lets it through or stops it by the close
  // guard. File drops are kept for the program to read their paths; microphone requests wait for
  // the program's decision.
  return R"JS((() => {
  if (globalThis.__duriraTakeDrop) return;
  const call = (message) => { const host = globalThis.)JS" +
         std::string(kBinding) + R"JS(; if (host) host(JSON.stringify(message)); };
  const drops = new Map();
  let dropCount = 0;
  Object.defineProperty(globalThis, '__duriraTakeDrop', {
    value: (id) => { const files = drops.get(id) || []; drops.delete(id); return files; },
  });
  if (window === window.top) {
    const title = )JS" +
         json(title).dump() + R"JS(;
    const pin = () => { if (document.title !== title) document.title = title; };
    document.addEventListener('DOMContentLoaded', () => {
      pin();
      new MutationObserver(pin).observe(document.head || document.documentElement,
        { subtree: true, childList: true, characterData: true });
    });
    addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });
    const hasFiles = (event) => !!event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
    addEventListener('dragover', (event) => { if (hasFiles(event)) event.preventDefault(); }, true);
    addEventListener('drop', (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      const files = Array.from(event.dataTransfer.files);
      if (files.length === 0) return;
      const id = ++dropCount;
      drops.set(id, files);
      call({ kind: 'drop', id, count: files.length });
    }, true);
  }
  const waiting = new Map();
  let asks = 0;
  let previous = Promise.resolve();
  Object.defineProperty(globalThis, '__duriraPermissionAnswer', {
    value: (id) => { const resume = waiting.get(id); waiting.delete(id); if (resume) resume(); },
  });
  if (globalThis.MediaDevices && MediaDevices.prototype.getUserMedia) {
    const original = MediaDevices.prototype.getUserMedia;
    MediaDevices.prototype.getUserMedia = function (constraints) {
      const wanted = constraints || {};
      if (!wanted.audio) return original.call(this, constraints);
      const id = ++asks;
      // One request at a time, so that a grant is never taken back under a request still running.
      const asked = previous.then(() => new Promise((resume) => {
        waiting.set(id, resume);
        call({ kind: 'permission', id, audio: true, video: !!wanted.video });
      })).then(() => original.call(this, constraints))
        .finally(() => call({ kind: 'permission-done', id }));
      previous = asked.catch(() => {});
      return asked;
    };
  }
})();)JS";
}

Result<std::unique_ptr<AppWindow>> AppWindow::open(const ChromiumOptions& options, WindowConfig config,
                                                   WindowHooks hooks) {
  std::unique_ptr<AppWindow> window(new AppWindow(std::move(config), std::move(hooks)));
  // The callbacks keep this plain pointer. It stays valid when the unique_ptr is handed to the
  // caller, because the object itself does not move.
  AppWindow* self = window.get();
  auto browser = ChromiumProcess::launch(
      options, [self](const std::string& m, const json& p, const std::string& s) { self->on_event(m, p, s); },
      [self] { self->gone_ = true; });
  if (!browser) return fail(browser.error());
  window->browser_ = std::move(*browser);
  // If a step fails, returning destroys the window and with it the browser that was just started.
  auto prepared = window->prepare();
  if (!prepared) return fail(prepared.error());
  return window;
}

// The browser goes first, explicitly, because its callbacks use the lock, the origins and the
// hooks, which must still exist while it shuts down.
AppWindow::~AppWindow() { browser_.reset(); }

Status<> AppWindow::prepare() {
  DevToolsPipe& pipe = browser_->pipe();
  auto version = pipe.call("Browser.getVersion");
  if (!version) {
    // A pipe that closed without one answer means that the browser failed to start, and its exit
    // status says more than the pipe's error.
    if (pipe.closed() && !pipe.answered()) {
      BrowserExit exit = browser_->wait();
      return fail("Chromium ended before it answered (" + exit.describe() + ")");
    }
    return fail("Chromium did not answer: " + version.error());
  }
  version_ = version_of(*version);

  std::string origin = own_origin(config_.port);
  // httpOnly keeps the secret out of reach of scripts in the page, and Strict keeps the browser
  // from sending it with requests that other sites cause.
  json cookie = {{"name", config_.cookie_name},
                 {"value", config_.secret},
                 {"url", origin + "/"},
                 {"path", "/"},
                 {"httpOnly", true},
                 {"sameSite", "Strict"},
                 {"sourcePort", config_.port}};
  if (auto set = pipe.call("Storage.setCookies", {{"cookies", json::array({cookie})}}); !set)
    return fail("the window's cookie could not be set: " + set.error());
  // Best effort, like the window's size below: each is waited for, and the window works on without it.
  (void)pipe.call("Browser.resetPermissions");
  (void)pipe.call("Browser.setPermission",
                  {{"permission", {{"name", "microphone"}}}, {"setting", "denied"}, {"origin", origin}});
  (void)pipe.call("Target.setDiscoverTargets", {{"discover", true}});

  // The time is checked after a listing, so the targets are looked at once at least, however late
  // it is.
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string target;
  while (target.empty()) {
    // The window may not exist yet when the browser already answers, hence the polling every 20
    // ms. Other targets, such as workers or pages at another address, are passed over by type and
    // URL.
    auto targets = pipe.call("Target.getTargets");
    if (!targets) return fail("Chromium did not list its window: " + targets.error());
    for (const json& t : (*targets)["targetInfos"])
      if (t.value("type", "") == "page" && t.value("url", "").rfind(origin, 0) == 0) target = t.value("targetId", "");
    if (!target.empty()) break;
    if (std::chrono::steady_clock::now() > deadline) return fail("Chromium did not open its window");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    // The pipe's reader compares it with every target that goes away.
    std::lock_guard guard(lock_);
    target_id_ = target;
  }
  // With flatten the messages of the page travel over the same pipe, marked with the session id,
  // so every later call meant for the page has to name the session.
  auto attached = pipe.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
  if (!attached) return fail("Chromium's window could not be attached: " + attached.error());
  std::string session = (*attached)["sessionId"].get<std::string>();
  {
    std::lock_guard guard(lock_);
    // This must be set before Runtime.enable below: that call reports the contexts that already
    // exist, and on_event drops events whose session is not session_.
    session_ = session;
  }
  for (const char* method : {"Page.enable", "Runtime.enable"})
    if (auto r = pipe.call(method, json::object(), session); !r) return fail(std::string(method) + ": " + r.error());
  // Without the binding the window works on, but microphone requests and drops are not answered.
  if (auto r = pipe.call("Runtime.addBinding", {{"name", kBinding}}, session); !r) binding_problem_ = r.error();
  // The program's own script is added first, so its microphone wrapper and drop handling are in
  // place before the configured scripts run.
  std::vector<std::string> scripts{window_init_script(config_.title)};
  scripts.insert(scripts.end(), config_.init_scripts.begin(), config_.init_scripts.end());
  for (const std::string& source : scripts)
    if (auto r = pipe.call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, session); !r)
      return fail("the window's start script could not be added: " + r.error());

  if (auto w = pipe.call("Browser.getWindowForTarget", {{"targetId", target}})) {
    json bounds = {{"width", config_.width}, {"height", config_.height}};
    (void)pipe.call("Browser.setWindowBounds", {{"windowId", (*w)["windowId"]}, {"bounds", bounds}});
  }
  return ok();
}

// Returns a copy, so the caller can use it in a pipe request after the lock is released.
std::string AppWindow::session() {
  std::lock_guard guard(lock_);
  return session_;
}

void AppWindow::give_activation() {
  // Without sticky activation a close from the window manager skips beforeunload.
  browser_->pipe().send("Runtime.evaluate", {{"expression", "0"}, {"userGesture", true}}, session());
}

// Everything this method does on the pipe uses send, not call, so handling an event does not wait
// for a further answer from the same pipe.
void AppWindow::on_event(const std::string& method, const json& params, const std::string& session) {
  if (method == "Target.targetDestroyed" || method == "Target.detachedFromTarget") {
    bool ours;
    {
      std::lock_guard guard(lock_);
      // One event names the target and the other the session, so either may match. The tests for
      // empty keep a missing field, read as "", from matching an id that is not known yet. Both
      // events can arrive for one window: the first turns gone_ to true and asks the browser to
      // close, the second finds it true and does nothing.
      ours = (!target_id_.empty() && params.value("targetId", "") == target_id_) ||
             (!session_.empty() && params.value("sessionId", "") == session_);
    }
    // Our window is gone; other windows (none of ours) must not keep the program alive.
    if (ours && !gone_.exchange(true)) browser_->pipe().send("Browser.close");
    return;
  }
  {
    std::lock_guard guard(lock_);
    // Stops events of the browser itself and of other sessions here, so that their context numbers
    // cannot mix with ours in origins_.
    if (session.empty() || session != session_) return;
    if (method == "Runtime.executionContextCreated") {
      // The origin is taken from the browser's report, not from the page's message, and is looked
      // up when that context asks for the microphone.
      const json& context = params["context"];
      origins_[context.value("id", 0L)] = context.value("origin", "");
      return;
    }
    if (method == "Runtime.executionContextDestroyed") {
      origins_.erase(params.value("executionContextId", 0L));
      return;
    }
    if (method == "Runtime.executionContextsCleared") {
      origins_.clear();
      return;
    }
  }
  // The lock is released by now, because give_activation and the binding handlers take it
  // themselves.
  if (method == "Page.javascriptDialogOpening" && params.value("type", "") == "beforeunload") {
    // Without a hook the guard counts as not armed. Armed gives accept false, so the page stays
    // and close_stopped is told; not armed gives accept true and the page unloads.
    bool armed = hooks_.close_guard_armed && hooks_.close_guard_armed();
    // The dialog is answered first: the page cannot run anything while it is open.
    browser_->pipe().send("Page.handleJavaScriptDialog", {{"accept", !armed}}, session);
    if (armed && hooks_.close_stopped) hooks_.close_stopped();
  } else if (method == "Page.frameNavigated") {
    // A frame without a parentId is the top one. A new document there starts without activation,
    // so it is given again, and once more when the page has loaded.
    if (!params["frame"].contains("parentId")) give_activation();
  } else if (method == "Page.loadEventFired") {
    give_activation();
  } else if (method == "Runtime.bindingCalled" && params.value("name", "") == kBinding) {
    // Parsing is told not to throw: malformed text gives a value that is not an object and is
    // dropped on the next line.
    json payload = json::parse(params.value("payload", ""), nullptr, false);
    if (payload.is_object()) on_binding(payload, params.value("executionContextId", 0L));
  }
}

void AppWindow::on_binding(const json& payload, long context) {
  std::string kind = payload.value("kind", "");
  long id = payload.value("id", 0L);
  if (kind == "drop") {
    take_drop(id, payload.value("count", 0), context);
  } else if (kind == "permission") {
    answer_permission(id, context, payload.value("audio", false));
  } else if (kind == "permission-done") {
    // Takes the permission back after every request, granted or not. The script runs one request
    // at a time, so no other request of that frame is using it.
    browser_->pipe().send(
        "Browser.setPermission",
        {{"permission", {{"name", "microphone"}}}, {"setting", "denied"}, {"origin", own_origin(config_.port)}});
  }
}

void AppWindow::answer_permission(long id, long context, bool audio) {
  std::string origin, session;
  {
    std::lock_guard guard(lock_);
    auto it = origins_.find(context);
    // A context that has gone or was never reported gives an empty origin, which the hook is asked
    // about like any other.
    origin = it == origins_.end() ? "" : it->second;
    session = session_;
  }
  // A request without audio, or a window without the hook, is denied without asking anyone.
  bool allow =
      audio && hooks_.microphone_request && hooks_.microphone_request(origin) == microphone::PermissionDecision::Allow;
  DevToolsPipe& pipe = browser_->pipe();
  std::string resume = "globalThis.__duriraPermissionAnswer(" + std::to_string(id) + ")";
  // The page is resumed only once the browser has answered, so the real getUserMedia runs under
  // the new setting. It is resumed after a denial too: the page then gets the browser's usual
  // rejection instead of waiting for ever and holding up the requests behind it.
  pipe.send("Browser.setPermission",
            {{"permission", {{"name", "microphone"}}},
             {"setting", allow ? "granted" : "denied"},
             {"origin", own_origin(config_.port)}},
            {}, [&pipe, resume, context, session](Result<json>) {
              pipe.send("Runtime.evaluate", {{"expression", resume}, {"contextId", context}}, session);
            });
}

void AppWindow::take_drop(long id, int count, long context) {
  // The count comes from the page, so it is bounded before one request is sent for each file.
  if (count <= 0 || count > 10000) return;
  std::string session = this->session();
  struct Collected {
    std::mutex lock;
    std::vector<std::filesystem::path> paths;
    int left;
  };
  // Shared ownership, because the callbacks that fill it run after this method has returned.
  auto collected = std::make_shared<Collected>();
  collected->left = count;
  DevToolsPipe& pipe = browser_->pipe();
  // Must run exactly once for each file, also for one that failed, or the count never reaches zero
  // and nothing is delivered. With three files, one of them without a path, left goes 3, 2, 1, 0
  // and the last call hands over two paths.
  auto finish_one = [this, collected, &pipe, session](std::optional<std::string> path) {
    std::vector<std::filesystem::path> all;
    {
      std::lock_guard guard(collected->lock);
      if (path && !path->empty()) collected->paths.emplace_back(*path);
      if (--collected->left > 0) return;
      // Moved out so that the pipe and the hook are used without holding the lock. The paths are
      // in the order of the answers, which need not be the order of the drop.
      all = std::move(collected->paths);
    }
    // Only the last answer lets go of the files, since until then the page's array and the object
    // group keep them alive for the remaining requests.
    pipe.send("Runtime.evaluate", {{"expression", "delete globalThis.__duriraDropHeld"}}, session);
    pipe.send("Runtime.releaseObjectGroup", {{"objectGroup", "durira-drop"}}, session);
    if (!all.empty() && hooks_.files_dropped) hooks_.files_dropped(std::move(all));
  };
  // The files leave the page's keeping once; each is then asked for its path.
  pipe.send("Runtime.evaluate",
            {{"expression", "globalThis.__duriraDropHeld = globalThis.__duriraTakeDrop(" + std::to_string(id) + ")"},
             {"contextId", context},
             {"objectGroup", "durira-drop"}},
            session, [&pipe, count, context, session, finish_one](Result<json>) {
              for (int i = 0; i < count; ++i) {
                // The value is not requested by value, so the answer carries an object id, which
                // DOM.getFileInfo needs to find the file.
                pipe.send("Runtime.evaluate",
                          {{"expression", "globalThis.__duriraDropHeld[" + std::to_string(i) + "]"},
                           {"contextId", context},
                           {"objectGroup", "durira-drop"}},
                          session, [&pipe, session, finish_one](Result<json> file) {
                            std::string object = file ? (*file)["result"].value("objectId", "") : "";
                            // An error or an answer without an object still counts as one finished
                            // file.
                            if (object.empty()) return finish_one(std::nullopt);
                            pipe.send("DOM.getFileInfo", {{"objectId", object}}, session,
                                      [finish_one](Result<json> info) {
                                        finish_one(info ? std::optional(info->value("path", "")) : std::nullopt);
                                      });
                          });
              }
            });
}

// Success means that the page was asked to close, not that it has closed. Page.close runs
// beforeunload, so the close guard in on_event can still stop it.
Status<> AppWindow::close() {
  if (gone_ || !browser_->pipe_open() || browser_->pipe().closed()) return fail("the window is already closed");
  browser_->pipe().send("Page.close", json::object(), session());
  return ok();
}

BrowserExit AppWindow::wait() { return browser_->wait(); }

// Waits for the page: a promise is awaited and its result returned as JSON. An expression without
// a value, such as undefined, gives null.
Result<json> AppWindow::evaluate(const std::string& expression) {
  auto answer = browser_->pipe().call(
      "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session());
  if (!answer) return fail(answer.error());
  // An expression that throws still gets a successful answer from the protocol, so the exception
  // has to be looked for inside it.
  if (answer->contains("exceptionDetails"))
    return fail((*answer)["exceptionDetails"].value("text", std::string("the page threw")));
  return (*answer)["result"].value("value", json());
}

}  // namespace durira::host
