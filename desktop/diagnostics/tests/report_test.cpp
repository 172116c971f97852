/*
 * Pins the wording of the diagnostics report and of the functions around it: what is laid out,
 * what is filtered from names and log lines, which JSON is accepted and how the rest is refused.
 * Inputs are fixed so that results can be compared as whole strings. Only the last test also reads
 * the machine it runs on, and there it checks just what should hold on a working Linux system.
 */
#include "desktop/diagnostics/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/diagnostics/system_facts.h"

namespace durira::diagnostics {
namespace {

// The processor name carries a path so that the report has something to replace with `[path]`. The
// memory is 16 * 1024^3 bytes, shown as 16.0 GB.
AppFacts sample_facts() {
  AppFacts f;
  f.system.cpu = "AMD Ryzen 7 at C:\\cpu";
  f.system.logical_cores = 16;
  f.system.ram_bytes = 17179869184ull;
  f.system.os = "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)";
  f.version = "0.1.1";
  f.browser = "156.0.8078.149";
  return f;
}

TEST(DiagnosticsReport, LaysOutEveryLineWithAProjectOpen) {
  // Seven edits go in and the last five come out, so `a` and `b` are missing below. `move/clip`
  // loses its slash, and the name of 60 letters is cut to 40.
  EditorDiagnostics editor{
      "WebGL2 (Lite)", true, 3, 2, 9, {"a", "b", "move/clip", "batch (Add a sound)", std::string(60, 'k'), "f", "g"}};
  std::string report =
      diagnostics_report(sample_facts(), editor, {"2026-01-01T00:00:00.000Z 1 INFO opened D:\\old\\trip.mp4", "second"},
                         "2026-03-01T09:15:02.047Z");
  EXPECT_EQ(report,
            "Durira diagnostics, 2026-03-01T09:15:02.047Z\n"
            "\n"
            "This file holds the app's version, this computer's processor, memory and Linux, how the\n"
            "preview draws, the last edits by their kind, and the app's log, which names no file and no\n"
            "key. It holds no media, no keys, and no project's words or file names.\n"
            "\n"
            "Durira: 0.1.1\n"
            "System: Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)\n"
            "Chromium: 156.0.8078.149\n"
            "Processor: AMD Ryzen 7 at [path] (16 threads)\n"
            "Memory: 16.0 GB\n"
            "\n"
            "Preview: WebGL2 (Lite)\n"
            "A project open: yes\n"
            "Media files: 3\n"
            "Tracks: 2\n"
            "Clips: 9\n"
            "Last edits: moveclip, batch (Add a sound), " +
                std::string(40, 'k') +
                ", f, g\n"
                "\n"
                "The log's last 2 lines:\n"
                "2026-01-01T00:00:00.000Z 1 INFO opened [path]\n"
                "second\n");
}

TEST(DiagnosticsReport, WithoutProjectOrLogTheCountsAreLeftOut) {
  AppFacts facts = sample_facts();
  facts.system.ram_bytes.reset();
  // The counts and the edit are filled in although no project is open, which proves that the flag,
  // not the values, decides whether they are shown.
  EditorDiagnostics editor{"the preview has not started", false, 5, 5, 5, {"x"}};
  std::string report = diagnostics_report(facts, editor, {}, "S");
  EXPECT_NE(report.find("Memory: unknown\n"), std::string::npos);
  EXPECT_NE(report.find("A project open: no\n\nThe log's last 0 lines:\n"), std::string::npos);
  EXPECT_EQ(report.find("Media files"), std::string::npos);
  // The heading with its line break is 24 characters long, so the report ends right there, with no
  // blank line after an empty log.
  EXPECT_EQ(report.substr(report.size() - 24), "The log's last 0 lines:\n");

  // An open project without edits keeps the line and says `none`.
  EditorDiagnostics empty_edits{"g", true, 0, 0, 0, {}};
  EXPECT_NE(diagnostics_report(facts, empty_edits, {}, "S").find("Last edits: none\n"), std::string::npos);
}

TEST(PlainName, KeepsSafeCharactersUpToTheLimit) {
  // Characters outside the allowed set are dropped, not replaced, so the parts of a path run
  // together.
  EXPECT_EQ(plain_name("a/b\\c:d", 40), "abcd");
  // Letters beyond ASCII go with all their bytes: both `Ü` and `ï` vanish and leave no broken half
  // behind.
  EXPECT_EQ(plain_name("Ünïcode (1.2+3-4)", 40), "ncode (1.2+3-4)");
  EXPECT_EQ(plain_name("abcdef", 3), "abc");
  // 1610612736 / 1024^3 = 1.5, so the unit is the binary one although it is written GB.
  EXPECT_EQ(memory_text(1610612736ull), "1.5 GB");
  EXPECT_EQ(default_report_name("2026-03-01T09:15:02.047Z"), "durira-diagnostics-2026-03-01.txt");
}

TEST(ReadEditorDiagnostics, ObjectOrArrayAndClearRefusals) {
  using nlohmann::json;
  // The object form ignores the unknown key `extra`; the array form further down takes the same
  // six values by position.
  auto ok = read_editor_diagnostics(json::parse(
      R"({"graphics":"WebGL2","projectOpen":true,"mediaFiles":1,"tracks":2,"clips":3,"lastEdits":["x"],"extra":0})"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->clips, 3u);
  auto array = read_editor_diagnostics(json::parse(R"(["g",false,0,0,0,[]])"));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->graphics, "g");

  struct Case {
    const char* json;
    const char* error;
  };
  // Each case breaks one rule: a missing key, a negative count, a fractional count, an array of
  // five, and a value that is neither object nor array.
  const Case refusals[] = {
      {R"({"graphics":"g","projectOpen":true,"mediaFiles":1,"clips":3,"lastEdits":[]})", "missing field `tracks`"},
      {R"({"graphics":"g","projectOpen":true,"mediaFiles":-1,"tracks":2,"clips":3,"lastEdits":[]})",
       "invalid type: integer `-1`, expected u64"},
      {R"({"graphics":"g","projectOpen":true,"mediaFiles":1.5,"tracks":2,"clips":3,"lastEdits":[]})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"(["g",false,0,0,0])", "invalid length 5, expected struct EditorDiagnostics with 6 elements"},
      {R"("text")", "invalid type: string \"text\", expected struct EditorDiagnostics"},
  };
  for (const Case& c : refusals) {
    auto r = read_editor_diagnostics(json::parse(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(SystemFacts, LinuxSourcesReadAsExpected) {
  // The length is passed because the text holds NULs, at which a plain C string would end. The tab
  // between the words counts as white space and becomes one space.
  EXPECT_EQ(clean_cpu_name(std::string("\0\0  Intel(R)  Core(TM)\ti7   \0", 29)), "Intel(R) Core(TM) i7");
  EXPECT_EQ(clean_cpu_name(std::string("\0 \0", 3)), "unknown");
  EXPECT_EQ(
      os_text("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n",
              "6.1.0-18-amd64"),
      "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)");
  // A missing VERSION leaves its place empty, hence two spaces before the bracket. A missing NAME,
  // as in the next check, becomes `Linux`.
  EXPECT_EQ(os_text("NAME=Arch\n", "6.9"), "Arch  (kernel 6.9)");
  EXPECT_EQ(os_text("", ""), "Linux  (kernel )");

  SystemFacts facts = system_facts();
  EXPECT_GT(facts.logical_cores, 0u);
  EXPECT_TRUE(facts.ram_bytes.has_value());
  // A processor without a readable brand gives `unknown`, so the text is not empty on such a
  // machine either.
  EXPECT_NE(facts.cpu, "");
  // Memory that could not be read is written as null, not left out.
  EXPECT_EQ(system_facts_json(SystemFacts{"c", 2, std::nullopt, "o"}),
            R"({"cpu":"c","logical_cores":2,"ram_bytes":null,"os":"o"})");
  // Only the start is compared, since the rest of the line depends on the machine.
  EXPECT_EQ(startup_line(app_facts("156.0.1")).rfind("Durira " DURIRA_VERSION " started on ", 0), 0u);
}

}  // namespace
}  // namespace durira::diagnostics
