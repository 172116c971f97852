/*
 * Pins the exact JSON text of project answers, covering both the filled and the null form of their
 * optional fields.
 */
#include "desktop/project/project_answers.h"

#include <gtest/gtest.h>

namespace durira::project {
namespace {

// Compares the dumped text rather than parsed values, because a parsed comparison could miss a
// change in key order.
TEST(ProjectAnswers, AnOpenedProjectKeepsItsKeyOrderAndUnsavedWork) {
  OpenedProject opened{"/home/u/Holiday", "Holiday", "{\"doc\":1}\n", std::nullopt};
  EXPECT_EQ(opened_project_json(opened).dump(),
            R"({"root":"/home/u/Holiday","name":"Holiday","document":"{\"doc\":1}\n","autosave":null})");
  // The same project now has unsaved work, so autosave turns from null into an object.
  opened.autosave = Unsaved{"snap", "edit\n"};
  EXPECT_EQ(opened_project_json(opened)["autosave"].dump(), R"({"snapshot":"snap","tail":"edit\n"})");
}

TEST(ProjectAnswers, ImportedFilesAndDropsSayNullForWhatTheyLack) {
  // The first file has everything but an error; the second has only a name and an error.
  std::vector<ImportedFile> files{{"Beach Day.MOV", "media/Beach Day.MOV", 12, true, std::nullopt},
                                  {"x", std::nullopt, std::nullopt, false, "why"}};
  EXPECT_EQ(imported_files_json(files).dump(),
            R"([{"originalName":"Beach Day.MOV","path":"media/Beach Day.MOV","bytes":12,"alreadyPresent":true,)"
            R"("error":null},{"originalName":"x","path":null,"bytes":null,"alreadyPresent":false,"error":"why"}])");
  // An empty import must be an empty array, not null.
  EXPECT_EQ(imported_files_json({}).dump(), "[]");
  EXPECT_EQ(drop_without_project_json({"a", 1, 2}).dump(), R"({"first":"a","media":1,"others":2})");
  // A drop with nothing in first still sends its counts.
  EXPECT_EQ(drop_without_project_json({std::nullopt, 0, 1}).dump(), R"({"first":null,"media":0,"others":1})");
}

}  // namespace
}  // namespace durira::project
