#include "core/net/keys/key_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace durira::net::keys {
namespace {

TEST(KeyStore, AccountNameRule) {
  struct Case {
    std::string account;
    bool ok;
  };
  const Case cases[] = {
      {"openai", true},
      {"azure-speech", true},
      {"11labs", true},
      {"a.b_c-d", true},
      {std::string(64, 'a'), true},
      {"OpenAI", false},
      {"-x", false},
      {"", false},
      {std::string(65, 'a'), false},
      {"has space", false},
      {".x", false},
      {"a/b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_account_name(c.account), c.ok) << c.account;
}

TEST(KeyStore, KeyRule) {
  const std::string bad = "a key must be 1 to 2048 bytes long, without NUL characters";
  EXPECT_TRUE(check_key(std::string(2048, 'k')));
  for (const std::string& key : {std::string(), std::string(2049, 'k'), std::string("ab\0cd", 5)}) {
    auto checked = check_key(key);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text(), bad);
  }
}

// These run against the Secret Service of the test session (a private gnome-keyring).
class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
    prefix_ = "DuriraTest" + std::to_string(::getpid()) + "/";
    auto forgotten = forget_keys(prefix_);
    ASSERT_TRUE(forgotten) << forgotten.error().text();
  }
  void TearDown() override {
    if (!prefix_.empty()) (void)forget_keys(prefix_);
  }
  std::string prefix_;
};

TEST_F(KeyringTest, WriteReadReplaceDelete) {
  auto none = read_key(prefix_, "openai");
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_FALSE(*none);

  ASSERT_TRUE(write_key(prefix_, "openai", "first"));
  ASSERT_TRUE(write_key(prefix_, "openai", "second"));
  auto read = read_key(prefix_, "openai");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->value_or(""), "second");
  auto accounts = list_accounts(prefix_);
  ASSERT_TRUE(accounts) << accounts.error().text();
  EXPECT_EQ(*accounts, std::vector<std::string>{"openai"});

  ASSERT_TRUE(delete_key(prefix_, "openai"));
  auto gone = read_key(prefix_, "openai");
  ASSERT_TRUE(gone) << gone.error().text();
  EXPECT_FALSE(*gone);
  EXPECT_TRUE(delete_key(prefix_, "never-stored"));
}

TEST_F(KeyringTest, ForgetKeysDeletesEveryItemUnderThePrefixOnly) {
  const std::string other = prefix_ + "other/";
  ASSERT_TRUE(write_key(prefix_, "openai", "k1"));
  ASSERT_TRUE(write_key(prefix_, "Not A Valid Id", "k2"));
  ASSERT_TRUE(write_key("Elsewhere" + prefix_, "openai", "kept"));

  auto forgotten = forget_keys(prefix_);
  ASSERT_TRUE(forgotten) << forgotten.error().text();
  EXPECT_EQ(*forgotten, 2u);
  auto left = list_accounts(prefix_);
  ASSERT_TRUE(left) << left.error().text();
  EXPECT_TRUE(left->empty());
  auto kept = read_key("Elsewhere" + prefix_, "openai");
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->value_or(""), "kept");
  EXPECT_TRUE(forget_keys("Elsewhere" + prefix_));
  auto again = forget_keys(prefix_);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, 0u);
}

TEST_F(KeyringTest, ABlobThatIsNotUtf8IsNotOurs) {
  ASSERT_TRUE(write_key(prefix_, "odd", std::string("\xff\xfe", 2)));
  auto read = read_key(prefix_, "odd");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "the stored key was not written by Durira");
}

// These lock the keyring of a private D-Bus session: each runs as a test of its own in
// scripts/private-keyring.sh (the keyring daemon may not survive a dismissed prompt). One key is stored,
// then the keyring is locked; its unlock prompt opens on the test display and waits for a password
// nobody types.
class LockedKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* own = std::getenv("DURIRA_PRIVATE_KEYRING");
    if (!own || std::string_view(own) != "1" || !std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs a keyring of its own, and a display its prompt waits on";
    ASSERT_TRUE(write_key(kPrefix, "openai", "sk-locked"));
    lock_default_collection();
  }

  static void lock_default_collection() {
    ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                          "--method org.freedesktop.Secret.Service.Lock "
                          "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
              0);
  }

  static constexpr std::chrono::milliseconds kShort{1500};
  // The limit, the cancel's grace and some slack for a loaded machine.
  static constexpr std::chrono::milliseconds kAnswersWithin{kShort + std::chrono::seconds(4)};
  static constexpr std::string_view kPrefix = "DuriraLocked/";
  const std::string prefix_{kPrefix};
  const std::string no_answer_ =
      "the system keyring did not answer in time: it may be locked and waiting for its password";
};

// Runs one store operation, which must give up at the short limit with the sentence.
template <class Operation>
void gives_up_at_the_limit(Operation operation, const std::string& sentence, std::chrono::milliseconds limit,
                           std::chrono::milliseconds within) {
  const auto start = std::chrono::steady_clock::now();
  const KeyStoreError error = operation();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error.text(), sentence);
  EXPECT_GE(took, limit);
  EXPECT_LT(took, within);
}

TEST_F(LockedKeyring, AReadGivesUpAtTheTimeLimitWithASentence) {
  gives_up_at_the_limit([&] { return read_key(prefix_, "openai", {.limit = kShort}).error(); }, no_answer_, kShort,
                        kAnswersWithin);
}

TEST_F(LockedKeyring, AWriteGivesUpAtTheTimeLimitWithASentence) {
  gives_up_at_the_limit([&] { return write_key(prefix_, "openai", "sk-new", {.limit = kShort}).error(); }, no_answer_,
                        kShort, kAnswersWithin);
}

TEST_F(LockedKeyring, AStopRequestEndsTheWaitLongBeforeTheTimeLimit) {
  std::stop_source ending;
  std::optional<KeyResult<std::optional<std::string>>> read;
  const auto start = std::chrono::steady_clock::now();
  std::thread reader([&] {
    read.emplace(read_key(prefix_, "openai", {.limit = std::chrono::minutes(5), .stop = ending.get_token()}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ending.request_stop();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswersWithin);
  ASSERT_TRUE(read && !*read);
  EXPECT_EQ(read->error().text(), no_answer_);
}

TEST_F(LockedKeyring, ForgettingKeysWhileItStaysLockedFailsWithASentence) {
  ASSERT_TRUE(list_accounts(prefix_).ok());  // listing needs no unlock
  EXPECT_EQ(*list_accounts(prefix_), std::vector<std::string>{"openai"});
  auto forgotten = forget_keys(prefix_, {.limit = kShort});
  ASSERT_FALSE(forgotten);
  // The unlock prompt waits on the display for a password nobody types, so the limit may end the unlock
  // itself. The keyring daemon may also end once its prompt is dismissed; the one started again in its place
  // reads the collection locked from disk, where no item can be seen, so the count may not be known.
  const KeyStoreError& error = forgotten.error();
  EXPECT_TRUE(error.kind == KeyStoreError::Kind::KeysRemain || error.kind == KeyStoreError::Kind::NoAnswer);
  EXPECT_TRUE(
      error.text() == "the system keyring is locked, so one of Durira's keys stays in it: unlock it and try again" ||
      error.text() == "the system keyring is locked, so Durira's keys may stay in it: unlock it and try again" ||
      error.text() == no_answer_)
      << forgotten.error().text();
}

}  // namespace
}  // namespace durira::net::keys
