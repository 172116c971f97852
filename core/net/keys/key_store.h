// The user's provider keys in the system keyring (the Secret Service), one item per account whose
// attribute `target` is the prefix followed by the account id.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::net::keys {

inline constexpr std::string_view kTargetPrefix = "Durira/";
inline constexpr std::size_t kMaxKeyBytes = 2048;

struct KeyStoreError {
  enum class Kind { NotAccountName, BadKey, NotOurs, KeyringFailed, NoStore };
  Kind kind;
  int code = 0;  // the keyring's error code, for KeyringFailed

  std::string text() const;
};

template <class T>
using KeyResult = Result<T, KeyStoreError>;

// 1 to 64 bytes: a lower-case ASCII letter or digit, then letters, digits, ".", "-" or "_".
bool is_account_name(std::string_view account);
// 1 to 2048 bytes without a NUL byte.
KeyResult<Unit> check_key(std::string_view key);

// The key of an account, or none when nothing (or an empty secret) is stored.
KeyResult<std::optional<std::string>> read_key(std::string_view prefix, std::string_view account);
// Stores the key, replacing the account's earlier item.
KeyResult<Unit> write_key(std::string_view prefix, std::string_view account, std::string_view key);
// Removes the account's items; a missing item counts as removed.
KeyResult<Unit> delete_key(std::string_view prefix, std::string_view account);
// The account part of every item whose target starts with the prefix, whatever it holds.
KeyResult<std::vector<std::string>> list_accounts(std::string_view prefix);
// Deletes every item under the prefix in the order listed; stops at the first failure.
KeyResult<std::size_t> forget_keys(std::string_view prefix);

}  // namespace durira::net::keys
