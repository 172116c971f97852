#include "core/net/keys/key_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace durira::net::keys {
namespace {

constexpr const char* kComment = "A key Durira uses to reach this account. Remove it in Durira's Accounts.";

// Items are matched by their attributes alone, so items under the prefix that another program wrote
// are found and deleted too.
const SecretSchema* schema() {
  static const SecretSchema value = {"app.durira.desktop.Key",
                                     SECRET_SCHEMA_DONT_MATCH_NAME,
                                     {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"comment", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashPtr = std::unique_ptr<GHashTable, HashFree>;

struct ObjectFree {
  void operator()(void* object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectFree>;
using ResultPtr = std::unique_ptr<GAsyncResult, ObjectFree>;

HashPtr target_attributes(const std::string& target) {
  HashPtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("target"), g_strdup(target.c_str()));
  return table;
}

KeyStoreError keyring_failure(const GError* error) {
  if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
    return {KeyStoreError::Kind::Locked};
  return {KeyStoreError::Kind::KeyringFailed, error ? error->code : 0};
}

const KeyStoreError kNoAnswer{KeyStoreError::Kind::NoAnswer};

// Where an asynchronous call leaves its result. Allocated per call and left behind on purpose when the
// call is given up: the call may still answer into it later, on a context nobody runs any more.
struct Answer {
  GAsyncResult* result = nullptr;
};

void take_answer(GObject*, GAsyncResult* result, gpointer data) {
  static_cast<Answer*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// One store operation's keyring calls. They run on a main context of this thread's own, under one time
// limit; a stop request wakes the wait. The cancel always happens on this thread, so libsecret's own
// cancel handling (dismissing a prompt) runs on the context it was started from.
class KeyringCall {
 public:
  explicit KeyringCall(const KeyringWait& wait)
      : context_(g_main_context_new()),
        cancellable_(g_cancellable_new()),
        deadline_(std::chrono::steady_clock::now() + wait.limit),
        stop_(wait.stop, Wake{this}) {
    g_main_context_push_thread_default(context_);
  }
  ~KeyringCall() {
    g_main_context_pop_thread_default(context_);
    g_object_unref(cancellable_);
    g_main_context_unref(context_);
  }
  KeyringCall(const KeyringCall&) = delete;
  KeyringCall& operator=(const KeyringCall&) = delete;

  // Starts one call with `start(cancellable, callback, data)` and waits for its result; none once the
  // time limit passed or the stop was asked for (then every later call answers none at once).
  template <class Start>
  ResultPtr run(Start start) {
    if (given_up_) return nullptr;
    auto* answer = new Answer;
    start(cancellable_, take_answer, answer);
    while (!answer->result) {
      const auto now = std::chrono::steady_clock::now();
      if (!cancelled_ && (stopping_ || now >= deadline_)) {
        cancelled_ = true;
        g_cancellable_cancel(cancellable_);
        deadline_ = now + kCancelGrace;
        continue;
      }
      if (cancelled_ && now >= deadline_) {
        given_up_ = true;
        return nullptr;  // `answer` stays behind for a call that never ends
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
      GSource* timer = g_timeout_source_new(guint(std::clamp<long long>(left, 1, 1'000'000)));
      g_source_set_callback(
          timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timer, context_);
      g_main_context_iteration(context_, TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    ResultPtr result(answer->result);
    delete answer;
    if (cancelled_) {
      given_up_ = true;
      return nullptr;
    }
    return result;
  }

 private:
  // After the cancel, how long a call may take to notice it.
  static constexpr std::chrono::milliseconds kCancelGrace{2'000};

  struct Wake {
    KeyringCall* call;
    void operator()() const {
      call->stopping_ = true;
      g_main_context_wakeup(call->context_);
    }
  };

  GMainContext* context_;
  GCancellable* cancellable_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stopping_{false};
  bool cancelled_ = false;
  bool given_up_ = false;
  std::stop_callback<Wake> stop_;  // last: it may run the wake-up at once
};

// The session's Secret Service, or the no-store error when none answers.
KeyResult<ServicePtr> service(KeyringCall& call) {
  ResultPtr answer = call.run([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable, done, data);
  });
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  SecretService* found = secret_service_open_finish(answer.get(), &raw);
  ErrorPtr error(raw);
  if (!found) return fail(KeyStoreError{KeyStoreError::Kind::NoStore});
  return ServicePtr(found);
}

std::string target_of(std::string_view prefix, std::string_view account) {
  std::string target(prefix);
  target += account;
  return target;
}

bool is_first_account_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

struct ItemFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemFree>;

// Every item of the keyring, locked or not, without unlocking anything. Items are matched by an empty
// set of attributes: the Secret Service matches only exactly, so targets are compared here.
KeyResult<ItemList> all_items(KeyringCall& call, SecretService* store) {
  HashPtr none(g_hash_table_new(g_str_hash, g_str_equal));
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_service_search(store, nullptr, none.get(), SECRET_SEARCH_ALL, cancellable, done, data);
  });
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  GList* items = secret_service_search_finish(store, answer.get(), &raw);
  ErrorPtr error(raw);
  if (error) return fail(keyring_failure(error.get()));
  return ItemList(items);
}

// The account part of an item's target under the prefix, or none.
std::optional<std::string> account_of(SecretItem* item, std::string_view prefix) {
  HashPtr attributes(secret_item_get_attributes(item));
  if (!attributes) return std::nullopt;
  const auto* target = static_cast<const gchar*>(g_hash_table_lookup(attributes.get(), "target"));
  if (!target) return std::nullopt;
  const std::string_view text(target);
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(text.substr(prefix.size()));
}

// The default collection, where keys are written; none when there is none.
std::unique_ptr<SecretCollection, ObjectFree> default_collection(KeyringCall& call, SecretService* store) {
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_collection_for_alias(store, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, done, data);
  });
  if (!answer) return nullptr;
  GError* raw = nullptr;
  SecretCollection* collection = secret_collection_for_alias_finish(answer.get(), &raw);
  ErrorPtr error(raw);
  return std::unique_ptr<SecretCollection, ObjectFree>(collection);
}

bool default_collection_locked(const KeyringWait& wait) {
  KeyringCall call(wait);
  auto store = service(call);
  if (!store) return false;
  auto collection = default_collection(call, store->get());
  return collection && secret_collection_get_locked(collection.get());
}

// Asks the keyring to unlock the default collection and the locked items under the prefix (it may
// prompt for its password). A collection locked since it was read from disk lists none of its items,
// so it is unlocked whether or not any of them are seen.
KeyResult<Unit> unlock_items(std::string_view prefix, const KeyringWait& wait) {
  KeyringCall call(wait);
  ASSIGN_OR_RETURN(auto store, service(call));
  ASSIGN_OR_RETURN(auto items, all_items(call, store.get()));
  auto collection = default_collection(call, store.get());
  GList* locked = nullptr;
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = SECRET_ITEM(at->data);
    if (secret_item_get_locked(item) && account_of(item, prefix)) locked = g_list_prepend(locked, item);
  }
  locked = g_list_reverse(locked);
  if (collection && secret_collection_get_locked(collection.get())) locked = g_list_prepend(locked, collection.get());
  if (!locked) return Unit{};
  std::unique_ptr<GList, decltype(&g_list_free)> owned(locked, g_list_free);
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_service_unlock(store.get(), owned.get(), cancellable, done, data);
  });
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  secret_service_unlock_finish(store.get(), answer.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return fail(keyring_failure(error.get()));
  return Unit{};
}

}  // namespace

std::string KeyStoreError::text() const {
  switch (kind) {
    case Kind::NotAccountName: return "not a Durira account name";
    case Kind::BadKey:
      return "a key must be 1 to " + std::to_string(kMaxKeyBytes) + " bytes long, without NUL characters";
    case Kind::NotOurs: return "the stored key was not written by Durira";
    case Kind::KeyringFailed: return "the system keyring failed (error " + std::to_string(code) + ")";
    case Kind::NoStore: return "this platform has no credential store Durira can use";
    case Kind::Locked: return "the system keyring is locked: unlock it and try again";
    case Kind::NoAnswer:
      return "the system keyring did not answer in time: it may be locked and waiting for its password";
    case Kind::KeysRemain:
      return std::string("the system keyring is locked, so ") +
             (remaining == 0   ? "Durira's keys may stay"
              : remaining == 1 ? "one of Durira's keys stays"
                               : std::to_string(remaining) + " of Durira's keys stay") +
             " in it: unlock it and try again";
  }
  return {};
}

bool is_account_name(std::string_view account) {
  if (account.empty() || account.size() > 64 || !is_first_account_char(account[0])) return false;
  for (char c : account.substr(1))
    if (!is_first_account_char(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

KeyResult<Unit> check_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes || key.find('\0') != std::string_view::npos)
    return fail(KeyStoreError{KeyStoreError::Kind::BadKey});
  return Unit{};
}

KeyResult<std::optional<std::string>> read_key(std::string_view prefix, std::string_view account,
                                               const KeyringWait& wait) {
  KeyringCall call(wait);
  RETURN_IF_ERROR(service(call));
  HashPtr attributes = target_attributes(target_of(prefix, account));
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_password_lookupv(schema(), attributes.get(), cancellable, done, data);
  });
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(answer.get(), &raw);
  ErrorPtr error(raw);
  if (error) return fail(keyring_failure(error.get()));
  if (!value) return std::optional<std::string>();
  gsize size = 0;
  const gchar* bytes = secret_value_get(value, &size);
  std::string key(bytes, size);
  std::memset(const_cast<gchar*>(bytes), 0, size);
  secret_value_unref(value);
  if (key.empty()) return std::optional<std::string>();
  if (!g_utf8_validate(key.data(), gssize(key.size()), nullptr)) {
    std::memset(key.data(), 0, key.size());
    return fail(KeyStoreError{KeyStoreError::Kind::NotOurs});
  }
  return std::optional<std::string>(std::move(key));
}

KeyResult<Unit> write_key(std::string_view prefix, std::string_view account, std::string_view key,
                          const KeyringWait& wait) {
  if (auto checked = check_key(key); !checked) return checked;
  KeyringCall call(wait);
  RETURN_IF_ERROR(service(call));
  const std::string target = target_of(prefix, account);
  HashPtr attributes = target_attributes(target);
  g_hash_table_insert(attributes.get(), g_strdup("user"), g_strdup("Durira"));
  g_hash_table_insert(attributes.get(), g_strdup("comment"), g_strdup(kComment));
  // The value keeps its own copy in memory the keyring library wipes on release.
  SecretValue* value = secret_value_new(key.data(), gssize(key.size()), "text/plain");
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_password_storev_binary(schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, target.c_str(), value,
                                  cancellable, done, data);
  });
  secret_value_unref(value);
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  const gboolean stored = secret_password_store_finish(answer.get(), &raw);
  ErrorPtr error(raw);
  if (!stored) return fail(keyring_failure(error.get()));
  return Unit{};
}

KeyResult<Unit> delete_key(std::string_view prefix, std::string_view account, const KeyringWait& wait) {
  KeyringCall call(wait);
  RETURN_IF_ERROR(service(call));
  HashPtr attributes = target_attributes(target_of(prefix, account));
  ResultPtr answer = call.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_password_clearv(schema(), attributes.get(), cancellable, done, data);
  });
  if (!answer) return fail(kNoAnswer);
  GError* raw = nullptr;
  secret_password_clear_finish(answer.get(), &raw);
  ErrorPtr error(raw);
  if (error) return fail(keyring_failure(error.get()));
  return Unit{};
}

KeyResult<std::vector<std::string>> list_accounts(std::string_view prefix, const KeyringWait& wait) {
  KeyringCall call(wait);
  ASSIGN_OR_RETURN(auto store, service(call));
  ASSIGN_OR_RETURN(auto items, all_items(call, store.get()));
  std::vector<std::string> accounts;
  for (GList* at = items.get(); at; at = at->next)
    if (auto account = account_of(SECRET_ITEM(at->data), prefix)) accounts.push_back(std::move(*account));
  return accounts;
}

KeyResult<std::size_t> forget_keys(std::string_view prefix, const KeyringWait& wait) {
  // Deleting removes unlocked items only, so a locked keyring is asked to unlock first. When it stays
  // locked the unlocked items still go, and what is left is counted below.
  (void)unlock_items(prefix, wait);
  ASSIGN_OR_RETURN(auto accounts, list_accounts(prefix, wait));
  for (const std::string& account : accounts)
    if (auto deleted = delete_key(prefix, account, wait); !deleted) return fail(deleted.error());
  ASSIGN_OR_RETURN(auto left, list_accounts(prefix, wait));
  if (!left.empty()) return fail(KeyStoreError{KeyStoreError::Kind::KeysRemain, 0, left.size()});
  // The items of a collection locked since it was read from disk cannot be seen at all.
  if (default_collection_locked(wait)) return fail(KeyStoreError{KeyStoreError::Kind::KeysRemain});
  return accounts.size();
}

}  // namespace durira::net::keys
