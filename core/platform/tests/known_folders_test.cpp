/*
 * Checks how the user's folders are found, first on bare text and then against a scratch home
 * folder. The parser test feeds user_dir_value small files as strings and touches no disk. The
 * fixture tests change the environment and user-dirs.dirs step by step and ask again after each
 * change, so later expectations rest on what earlier steps set or removed.
 */
#include "core/platform/known_folders.h"

#include <gtest/gtest.h>

#include "core/project/tests/scratch_home.h"

namespace durira::platform {
namespace {

namespace fs = std::filesystem;

TEST(UserDirValue, ReadsTheFormatOfUserDirsDirs) {
  const fs::path home = "/home/ann";
  // An expected nullopt stands for a value that must not be used: the home folder itself, with or
  // without a final slash, a relative path, a value without quotes, or a key that is absent. When
  // the key appears twice, the last one wins.
  struct Case {
    const char* text;
    std::optional<fs::path> videos;
  } cases[] = {
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", fs::path("/home/ann/Videos")},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"/data/films\"\n", fs::path("/data/films")},
      {"XDG_VIDEOS_DIR=\"$HOME/My\\\"Clips\"", fs::path("/home/ann/My\"Clips")},
      {"XDG_VIDEOS_DIR=\"$HOME\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"relative/path\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=$HOME/Videos\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOME/Old\"\nXDG_VIDEOS_DIR=\"$HOME/New\"\n", fs::path("/home/ann/New")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_dir_value(c.text, "XDG_VIDEOS_DIR", home), c.videos) << c.text;
  }
}

using KnownFolders = durira::testing::ScratchHome;

TEST_F(KnownFolders, ComeFromTheUserDirsFileAndTheDataHome) {
  EXPECT_EQ(videos_folder(), home / "Videos");
  EXPECT_EQ(documents_folder(), home / "Documents");
  EXPECT_EQ(application_data_folder(), home / ".local/share/app.durira.desktop");

  // The file now names another folder, so the answer moves from Documents to Docs, and Docs is
  // made by the call.
  set_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(documents_folder(), home / "Docs");
  EXPECT_TRUE(fs::is_directory(home / "Docs"));

  // With the variables and the file gone, only the built-in default under the home folder is left.
  unsetenv("XDG_VIDEOS_DIR");
  unsetenv("XDG_DOCUMENTS_DIR");
  fs::remove(home / ".config/user-dirs.dirs");
  EXPECT_EQ(documents_folder(), home / "Documents");
  // There is still no file here, so the environment decides.
  setenv("XDG_DOCUMENTS_DIR", (home / "Papers").c_str(), 1);
  EXPECT_EQ(documents_folder(), home / "Papers");
  unsetenv("XDG_DOCUMENTS_DIR");

  // Unsetting the variable gives the same path as before, this time from the default base.
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(application_data_folder(), home / ".local/share/app.durira.desktop");

  // A base that is not absolute does not count.
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(state_folder(), home / ".local/state/app.durira.desktop");
  setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(state_folder(), fs::path("/srv/state/app.durira.desktop"));
  unsetenv("XDG_STATE_HOME");
}

// An account without Videos or Documents gets them made; only when neither can be made is there none.
TEST_F(KnownFolders, AreMadeWhenMissingAndNoneOnlyWhenTheyCannotBe) {
  unsetenv("XDG_VIDEOS_DIR");
  set_user_dirs("");
  // The folder must be absent at this point, or the check below would not prove that the call made
  // it.
  ASSERT_FALSE(fs::exists(home / "Videos"));
  EXPECT_EQ(videos_folder(), home / "Videos");
  EXPECT_TRUE(fs::is_directory(home / "Videos"));

  // A regular file cannot hold a folder, so making blocked/Videos and blocked/Documents fails.
  durira::testing::write_file(home / "blocked", "a file where a folder would go");
  set_user_dirs("XDG_VIDEOS_DIR=\"$HOME/blocked/Videos\"\nXDG_DOCUMENTS_DIR=\"$HOME/blocked/Documents\"\n");
  EXPECT_EQ(videos_folder(), std::nullopt);
  EXPECT_EQ(documents_folder(), std::nullopt);
}

}  // namespace
}  // namespace durira::platform
