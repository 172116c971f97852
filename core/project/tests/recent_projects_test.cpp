/*
 * Checks the list of recently opened projects, from its JSON text to what is offered to the user.
 * remember_recent puts a root at the front of the file, load_recent returns what the file holds,
 * and present_recent leaves out projects that are no longer there. The parser tells a bad text
 * from an empty list, while loading treats both as empty. The fixture points HOME and the XDG
 * folders at a scratch folder, so the user's own list is not touched.
 */
#include "core/project/recent_projects.h"

#include <gtest/gtest.h>

#include "core/project/tests/scratch_home.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class RecentList : public testing::ScratchHome {
 protected:
  // The project.json file is what makes the folder count as a project when present_recent looks
  // for it.
  fs::path project(const std::string& name) {
    fs::path root = home / "p" / name;
    write_file(root / "project.json", "{}");
    return root;
  }
};

TEST_F(RecentList, StartsEmptyAndMakesItsFolder) {
  EXPECT_TRUE(load_recent().empty());
  EXPECT_TRUE(present_recent().empty());
  // Loading alone creates the folder, though it writes no list.
  EXPECT_TRUE(fs::is_directory(recent_file().parent_path()));
  EXPECT_FALSE(fs::exists(recent_file()));
}

TEST_F(RecentList, IsWrittenInItsLayout) {
  std::vector<Recent> list = {{"/home/a \"b\"\\c", "a \"b\"\\c", 1700000000}, {"/x/Ünïcode", "Ünïcode", 0}};
  // The layout is exact: two spaces per level, quotes and backslashes escaped, letters outside
  // ASCII written as they are, and no line break at the end.
  EXPECT_EQ(recent_list_text(list),
            "[\n"
            "  {\n"
            "    \"root\": \"/home/a \\\"b\\\"\\\\c\",\n"
            "    \"name\": \"a \\\"b\\\"\\\\c\",\n"
            "    \"openedAt\": 1700000000\n"
            "  },\n"
            "  {\n"
            "    \"root\": \"/x/Ünïcode\",\n"
            "    \"name\": \"Ünïcode\",\n"
            "    \"openedAt\": 0\n"
            "  }\n"
            "]");
  EXPECT_EQ(recent_list_text({}), "[]");
  EXPECT_EQ(parse_recent_list(recent_list_text(list)), list);
}

// Unknown keys and white space around the list are accepted. A missing key, a wrong type, a
// negative or fractional time, or other text after the list rejects everything, with no good
// entries saved from it.
TEST_F(RecentList, AnyMalformedEntryMakesTheWholeFileEmpty) {
  struct Case {
    const char* text;
    size_t entries;  // SIZE_MAX: not a list
  } cases[] = {
      {"[{\"root\":\"/a\",\"name\":\"a\",\"openedAt\":5,\"extra\":true}]  \n", 1},
      {"  [ ]", 0},
      {"{}", SIZE_MAX},
      {"42", SIZE_MAX},
      {"[{\"root\":\"/a\",\"name\":\"a\"}]", SIZE_MAX},
      {"[{\"root\":\"/a\",\"name\":\"a\",\"openedAt\":-1}]", SIZE_MAX},
      {"[{\"root\":\"/a\",\"name\":\"a\",\"openedAt\":1.5}]", SIZE_MAX},
      {"[{\"root\":\"/a\",\"name\":7,\"openedAt\":1}]", SIZE_MAX},
      {"[{\"root\":\"/a\",\"name\":\"a\",\"openedAt\":1}] x", SIZE_MAX},
      {"[\"/a\"]", SIZE_MAX},
  };
  for (const Case& c : cases) {
    auto parsed = parse_recent_list(c.text);
    // A rejected text gives no value at all, which differs from the empty list that "[ ]" gives.
    if (c.entries == SIZE_MAX) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed->size(), c.entries) << c.text;
    }
  }

  write_file(recent_file(), "[{\"root\":\"/a\",\"name\":\"a\"}]");
  EXPECT_TRUE(load_recent().empty());
  fs::path a = project("a");
  // A damaged file does not block new entries: it counts as empty and is replaced by a list of
  // one.
  ASSERT_TRUE(remember_recent(a).ok());
  auto list = load_recent();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].root, a.string());
  EXPECT_EQ(list[0].name, "a");
  // The time is not passed in, so just a lower bound can be checked.
  EXPECT_GT(list[0].opened_at, 1600000000u);
}

TEST_F(RecentList, KeepsTheTwentyNewestOncePerFolder) {
  std::vector<fs::path> roots;
  for (int i = 0; i < 21; ++i) {
    roots.push_back(project("p" + std::to_string(i)));
    ASSERT_TRUE(remember_recent(roots.back()).ok());
  }
  auto list = load_recent();
  // Adding p0 to p20 makes 21, so p0, the oldest, falls off and p1 becomes the last.
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().root, roots[20].string());
  EXPECT_EQ(list.back().root, roots[1].string());

  // p10 is already in the list, so it moves to the front instead of being added, and nothing else
  // is pushed out.
  ASSERT_TRUE(remember_recent(roots[10]).ok());
  list = load_recent();
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().root, roots[10].string());
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const Recent& r) { return r.root == roots[10].string(); }), 1);
}

TEST_F(RecentList, HidesProjectsThatAreGoneButKeepsThemInTheFile) {
  fs::path a = project("a"), b = project("b"), c = project("c");
  for (const fs::path& root : {a, b, c}) ASSERT_TRUE(remember_recent(root).ok());
  fs::remove_all(b);
  fs::remove(c / "project.json");
  fs::create_directory(c / "project.json");  // a folder of that name is no project
  auto present = present_recent();
  // b has no folder and c has no regular project.json, so a is the only one left to show.
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].root, a.string());
  EXPECT_EQ(load_recent().size(), 3u);
  // Hiding does not write the shorter list back, so a project on a drive that is away for now can
  // show up again.
  EXPECT_NE(read_file(recent_file()).find(b.string()), std::string::npos);
}

}  // namespace
}  // namespace durira
