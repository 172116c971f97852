/*
 * Serves the page's network requests, its key vault and the opening of links. A request arrives as
 * one binary frame; `fetch` puts stored keys in place of its placeholders, runs the exchange on
 * the network pool and strips those keys from whatever comes back. Vault commands and link opening
 * run on the blocking pool through `on_blocking`. The page can store, delete or ask about a key,
 * but no vault command answers with the key itself.
 */
#include "desktop/net/net_commands.h"

#include <openssl/crypto.h>

#include <memory>

#include "core/net/bridge_frame.h"
#include "core/net/key_placeholders.h"
#include "core/net/keys/key_store.h"
#include "core/net/open_link.h"
#include "core/platform/browser.h"
#include "desktop/app/app.h"
#include "desktop/net/net_answers.h"

namespace durira::net {
namespace {

using ipc::Call;
using ipc::Command;

// `OPENSSL_cleanse` is used because a plain memset on a buffer about to be freed may be optimised
// away.
void wipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

// The vault's key of an account; any failure counts as no key.
std::optional<std::string> vault_key(std::string_view account) {
  // An invalid name never reaches the keyring.
  if (!keys::is_account_name(account)) return std::nullopt;
  auto key = keys::read_key(keys::kTargetPrefix, account);
  if (!key || !*key) return std::nullopt;
  return std::move(**key);
}

// Runs on the network pool. A failing step returns its error, which `net_fetch` turns into JSON
// for the page.
NetResult<std::string> fetch(NetState& net, std::string_view frame) {
  ASSIGN_OR_RETURN(auto bridge, net.bridge());
  ASSIGN_OR_RETURN(auto request, read_request_frame(frame));
  // `used` collects the keys that were filled in; wiping and redaction both depend on it.
  ASSIGN_OR_RETURN(auto used, fill_key_placeholders(request, vault_key));
  // Clears the keys from headers, query and `used` on each return below. It is declared after
  // `request` and `used`, so it is destroyed before them, and its destructor runs only after the
  // return value is built, so redaction still sees the keys.
  struct Wiped {
    NetRequest& request;
    std::vector<std::string>& keys;
    ~Wiped() {
      for (auto& header : request.headers) wipe(header.second);
      if (request.url.query) wipe(*request.url.query);
      for (std::string& key : keys) wipe(key);
    }
  } wiped{request, used};
  // Registering under the request's own id is what lets `net_cancel` stop it while the exchange is
  // waiting.
  ASSIGN_OR_RETURN(auto running, net.requests.register_request(request.id));
  auto answer = exchange(*bridge, request, running.signal());
  if (!answer) {
    // A redirect's target or a failure's cause may carry a key back.
    NetError error = std::move(answer).error();
    redact_error(error, used);
    return fail(std::move(error));
  }
  // Must come before framing, which packs the answer into the bytes sent to the page.
  redact_answer(*answer, used);
  return frame_answer(*answer);
}

void net_fetch(app::App& app, Call call) {
  if (call.body_kind() != ipc::BodyKind::Raw)
    return call.reject_value(
        net_error_json(net_error(NetErrorKind::BadRequest, "the network bridge takes one binary frame")));
  // Shared so that the call, and the body `fetch` reads from it, stay alive until the task has
  // answered.
  auto owned = std::make_shared<Call>(std::move(call));
  app.network.post([&app, owned] {
    auto framed = fetch(app.states.net, owned->body());
    if (!framed) return owned->reject_value(net_error_json(framed.error()));
    owned->resolve_bytes(std::move(framed).value());
  });
}

void net_cancel(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, call.text("id"), call.rejecter());
  // Null is answered even when no request has this id, for example because it has just finished.
  app.states.net.requests.cancel_request(id);
  call.resolve(nullptr);
}

// Runs a vault step on the blocking pool: the keyring is reached over D-Bus.
template <class Step>
void on_blocking(app::App& app, Call call, Step step) {
  // The step answers the call after the handler has returned, so the task keeps the call alive.
  auto owned = std::make_shared<Call>(std::move(call));
  app.blocking.post([owned, step = std::move(step)]() mutable { step(*owned); });
}

// A keyring wait that also ends when the program does.
keys::KeyringWait until_ending(const app::App& app) { return {.stop = app.blocking.stop_token()}; }

void vault_has(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto account, call.text("account"), call.rejecter());
  on_blocking(app, std::move(call), [account = std::move(account), wait = until_ending(app)](Call& call) {
    if (!keys::is_account_name(account))
      return call.reject(keys::KeyStoreError{keys::KeyStoreError::Kind::NotAccountName}.text());
    ASSIGN_OR_RETURN(auto key, keys::read_key(keys::kTargetPrefix, account, wait), call.rejecter());
    // Only this yes or no leaves the function; the key read to find it out is wiped first.
    const bool stored = key.has_value();
    if (stored) wipe(*key);
    call.resolve(stored);
  });
}

void vault_set(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto account, call.text("account"), call.rejecter());
  ASSIGN_OR_RETURN(auto secret, call.text("secret"), call.rejecter());
  // `mutable` is needed because the step overwrites its own copy of the secret.
  on_blocking(app, std::move(call),
              [account = std::move(account), secret = std::move(secret), wait = until_ending(app)](Call& call) mutable {
                // The inner function gathers each outcome into one result, so a bad name, a
                // refused key and a failed write all pass the wipe below before the call is
                // answered.
                auto stored = [&]() -> keys::KeyResult<Unit> {
                  if (!keys::is_account_name(account))
                    return fail(keys::KeyStoreError{keys::KeyStoreError::Kind::NotAccountName});
                  if (auto checked = keys::check_key(secret); !checked) return checked;
                  return keys::write_key(keys::kTargetPrefix, account, secret, wait);
                }();
                wipe(secret);
                if (!stored) return call.reject(stored.error().text());
                call.resolve(nullptr);
              });
}

void vault_delete(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto account, call.text("account"), call.rejecter());
  on_blocking(app, std::move(call), [account = std::move(account), wait = until_ending(app)](Call& call) {
    if (!keys::is_account_name(account))
      return call.reject(keys::KeyStoreError{keys::KeyStoreError::Kind::NotAccountName}.text());
    // A failed delete rejects the call, so null means that the keyring reported success.
    RETURN_IF_ERROR(keys::delete_key(keys::kTargetPrefix, account, wait), call.rejecter());
    call.resolve(nullptr);
  });
}

void app_open_link(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto address, call.text("url"), call.rejecter());
  // Checked before anything is posted, so a refused address never reaches the pool.
  auto link = openable_link(address);
  if (!link) return call.reject(kLinkRefused);
  // Opens the address as the link check parsed it, not the text the page sent.
  on_blocking(app, std::move(call), [href = link->href()](Call& call) {
    if (!platform::open_in_browser(href)) return call.reject("the system could not open the page in a browser");
    call.resolve(nullptr);
  });
}

}  // namespace

void register_net_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::net_fetch, net_fetch);
  dispatcher.handle(Command::net_cancel, net_cancel);
  dispatcher.handle(Command::vault_has, vault_has);
  dispatcher.handle(Command::vault_set, vault_set);
  dispatcher.handle(Command::vault_delete, vault_delete);
  dispatcher.handle(Command::app_open_link, app_open_link);
}

}  // namespace durira::net
