// The user's provider keys in the system keyring (the Secret Service), one item per account whose
// attribute `target` is the prefix followed by the account id.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::net::keys {

inline constexpr std::string_view kTargetPrefix = "Durira/";
inline constexpr std::size_t kMaxKeyBytes = 2048;
// Long enough to type the keyring's password into its unlock prompt.
inline constexpr std::chrono::milliseconds kKeyringTimeLimit{30'000};

// How long one store operation waits for the keyring, and what ends the wait early (the program ending).
struct KeyringWait {
  std::chrono::milliseconds limit = kKeyringTimeLimit;
  std::stop_token stop;
};

struct KeyStoreError {
  enum class Kind { NotAccountName, BadKey, NotOurs, KeyringFailed, NoStore, Locked, NoAnswer, KeysRemain };
  Kind kind;
  int code = 0;               // the keyring's error code, for KeyringFailed
  std::size_t remaining = 0;  // the items left, for KeysRemain; 0 when a locked collection hides them

  std::string text() const;
};

template <class T>
using KeyResult = Result<T, KeyStoreError>;

// 1 to 64 bytes: a lower-case ASCII letter or digit, then letters, digits, ".", "-" or "_".
bool is_account_name(std::string_view account);
// 1 to 2048 bytes without a NUL byte.
KeyResult<Unit> check_key(std::string_view key);

// The key of an account, or none when nothing (or an empty secret) is stored.
// Every operation below gives up with NoAnswer once `wait` ends it; a locked keyring may prompt for its
// password meanwhile.
KeyResult<std::optional<std::string>> read_key(std::string_view prefix, std::string_view account,
                                               const KeyringWait& wait = {});
// Stores the key, replacing the account's earlier item.
KeyResult<Unit> write_key(std::string_view prefix, std::string_view account, std::string_view key,
                          const KeyringWait& wait = {});
// Removes the account's unlocked items; a missing item counts as removed.
KeyResult<Unit> delete_key(std::string_view prefix, std::string_view account, const KeyringWait& wait = {});
// The account part of every item whose target starts with the prefix, whatever it holds, locked or not.
KeyResult<std::vector<std::string>> list_accounts(std::string_view prefix, const KeyringWait& wait = {});
// Unlocks the locked items under the prefix, then deletes every item in the order listed; stops at the
// first failure. Items that stay (the keyring stayed locked), or a default collection still locked, fail
// with KeysRemain.
KeyResult<std::size_t> forget_keys(std::string_view prefix, const KeyringWait& wait = {});

}  // namespace durira::net::keys
