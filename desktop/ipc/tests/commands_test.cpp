/*
 * Checks the command table and its lookup against each other. Every name must lead back to its own
 * index, and near misses by a space, a missing letter or a capital must lead nowhere. The count
 * and the set of main-thread commands are pinned here, so a change to the list has to be repeated
 * in these tests.
 */
#include "desktop/ipc/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace durira::ipc {
namespace {

TEST(Commands, EveryNameMatchesItselfOnly) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const std::string_view name = kCommands[i].name;
    names.insert(name);
    // The copy has its own storage, so a match must come from the bytes and not from the address.
    const auto matched = match_command(std::string(name));
    ASSERT_TRUE(matched) << name;
    EXPECT_EQ(std::size_t(*matched), i);
    EXPECT_FALSE(match_command(std::string(name) + " ")) << name;
    EXPECT_FALSE(match_command(name.substr(0, name.size() - 1))) << name;
    std::string upper(name);
    upper[0] = char(upper[0] - 'a' + 'A');
    EXPECT_FALSE(match_command(upper)) << name;
  }
  // A set drops duplicates, so this size also proves the names distinct.
  EXPECT_EQ(names.size(), 77u);
}

TEST(Commands, NamesOutsideTheTableAreNotMatched) {
  // The empty name meets an empty range of candidates. "project_autosave_snapshotx" has 26 bytes,
  // one more than the longest name, and is refused before the table is read.
  for (std::string_view name : {"", "app_lo", "App_log", "app_log ", " app_log", "app_logs", "plugin:event|listen",
                                "project_autosave_snapshotx", "12345678", "abcdefghijklmnopqrstu"})
    EXPECT_FALSE(match_command(name)) << name;
  // The explicit length keeps the zero byte in the view: eight bytes, where a C string would end
  // after seven and match.
  EXPECT_FALSE(match_command(std::string_view("app_log\0", 8)));
}

TEST(Commands, MainThreadCommandsAreTheNineOfTheTable) {
  std::set<std::string_view> main;
  for (const CommandInfo& command : kCommands)
    if (command.runs == Runs::Main) main.insert(command.name);
  EXPECT_EQ(main, (std::set<std::string_view>{"app_log", "app_close_guard", "app_close_window", "media_fetch_cancel",
                                              "microphone_arm", "studio_stand_in", "update_status", "update_install",
                                              "net_cancel"}));
}

}  // namespace
}  // namespace durira::ipc
