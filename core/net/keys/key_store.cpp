#include "core/net/keys/key_store.h"

#include <libsecret/secret.h>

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

HashPtr target_attributes(const std::string& target) {
  HashPtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("target"), g_strdup(target.c_str()));
  return table;
}

KeyStoreError keyring_failure(const GError* error) {
  return {KeyStoreError::Kind::KeyringFailed, error ? error->code : 0};
}

// The session's Secret Service, or the no-store error when none answers.
KeyResult<std::unique_ptr<SecretService, ObjectFree>> service() {
  GError* raw = nullptr;
  SecretService* found = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &raw);
  ErrorPtr error(raw);
  if (!found) return fail(KeyStoreError{KeyStoreError::Kind::NoStore});
  return std::unique_ptr<SecretService, ObjectFree>(found);
}

std::string target_of(std::string_view prefix, std::string_view account) {
  std::string target(prefix);
  target += account;
  return target;
}

bool is_first_account_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string KeyStoreError::text() const {
  switch (kind) {
    case Kind::NotAccountName: return "not a Durira account name";
    case Kind::BadKey:
      return "a key must be 1 to " + std::to_string(kMaxKeyBytes) + " bytes long, without NUL characters";
    case Kind::NotOurs: return "the stored key was not written by Durira";
    case Kind::KeyringFailed: return "the system keyring failed (error " + std::to_string(code) + ")";
    case Kind::NoStore: return "this platform has no credential store Durira can use";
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

KeyResult<std::optional<std::string>> read_key(std::string_view prefix, std::string_view account) {
  RETURN_IF_ERROR(service());
  HashPtr attributes = target_attributes(target_of(prefix, account));
  GError* raw = nullptr;
  SecretValue* value = secret_password_lookupv_binary_sync(schema(), attributes.get(), nullptr, &raw);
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

KeyResult<Unit> write_key(std::string_view prefix, std::string_view account, std::string_view key) {
  if (auto checked = check_key(key); !checked) return checked;
  RETURN_IF_ERROR(service());
  const std::string target = target_of(prefix, account);
  HashPtr attributes = target_attributes(target);
  g_hash_table_insert(attributes.get(), g_strdup("user"), g_strdup("Durira"));
  g_hash_table_insert(attributes.get(), g_strdup("comment"), g_strdup(kComment));
  // The value keeps its own copy in memory the keyring library wipes on release.
  SecretValue* value = secret_value_new(key.data(), gssize(key.size()), "text/plain");
  GError* raw = nullptr;
  const gboolean stored = secret_password_storev_binary_sync(schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                             target.c_str(), value, nullptr, &raw);
  secret_value_unref(value);
  ErrorPtr error(raw);
  if (!stored) return fail(keyring_failure(error.get()));
  return Unit{};
}

KeyResult<Unit> delete_key(std::string_view prefix, std::string_view account) {
  RETURN_IF_ERROR(service());
  HashPtr attributes = target_attributes(target_of(prefix, account));
  GError* raw = nullptr;
  secret_password_clearv_sync(schema(), attributes.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return fail(keyring_failure(error.get()));
  return Unit{};
}

KeyResult<std::vector<std::string>> list_accounts(std::string_view prefix) {
  ASSIGN_OR_RETURN(auto store, service());
  // The Secret Service matches attributes only exactly, so every item is listed (a search with no
  // attributes) and its target compared with the prefix here. An item deleted meanwhile is skipped.
  GDBusProxy* proxy = G_DBUS_PROXY(store.get());
  GError* raw = nullptr;
  GVariant* found = g_dbus_proxy_call_sync(
      proxy, "SearchItems", g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0)),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  ErrorPtr error(raw);
  if (!found) return fail(keyring_failure(error.get()));
  std::vector<std::string> accounts;
  GDBusConnection* bus = g_dbus_proxy_get_connection(proxy);
  for (int list = 0; list < 2; ++list) {  // unlocked items, then locked ones
    GVariant* paths = g_variant_get_child_value(found, gsize(list));
    GVariantIter iter;
    g_variant_iter_init(&iter, paths);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "&o", &path)) {
      GVariant* reply =
          g_dbus_connection_call_sync(bus, g_dbus_proxy_get_name(proxy), path, "org.freedesktop.DBus.Properties", "Get",
                                      g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Attributes"),
                                      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (!reply) continue;
      GVariant* boxed = g_variant_get_child_value(reply, 0);
      GVariant* attributes = g_variant_get_variant(boxed);
      const gchar* target = nullptr;
      if (g_variant_lookup(attributes, "target", "&s", &target)) {
        const std::string_view text(target);
        if (text.substr(0, prefix.size()) == prefix) accounts.emplace_back(text.substr(prefix.size()));
      }
      g_variant_unref(attributes);
      g_variant_unref(boxed);
      g_variant_unref(reply);
    }
    g_variant_unref(paths);
  }
  g_variant_unref(found);
  return accounts;
}

KeyResult<std::size_t> forget_keys(std::string_view prefix) {
  ASSIGN_OR_RETURN(auto accounts, list_accounts(prefix));
  for (const std::string& account : accounts)
    if (auto deleted = delete_key(prefix, account); !deleted) return fail(deleted.error());
  return accounts.size();
}

}  // namespace durira::net::keys
