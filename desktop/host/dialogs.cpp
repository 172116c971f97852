/*
 * Asks the user for paths by running zenity and reading what it prints, or takes the answers from
 * a script. Each dialog function first asks scripted() for the test backend; without one it builds
 * a command line, runs it through run_zenity and turns the output into paths. A result has three
 * outcomes throughout: an error when no dialog worked, an empty optional for a cancel, and
 * otherwise the choice.
 */
#include "desktop/host/dialogs.h"

#include <fcntl.h>

#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/platform/files.h"
#include "core/project/project_files.h"
#include "desktop/host/child_process.h"

namespace durira::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kNoDialog = "no file dialog could be shown: ";
// 1 MiB, the limit for reading answers.jsonl.
constexpr uint64_t kMaxAnswers = 1 << 20;

// A filter named Text with txt and md becomes "--file-filter=Text | *.txt *.md": zenity takes the
// part before the bar as the label and the rest as patterns.
void add_filters(std::vector<std::string>& args, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    std::string arg = "--file-filter=" + f.name + " |";
    for (const std::string& ext : f.extensions) arg += " *." + ext;
    args.push_back(arg);
  }
}

// Joining an empty name adds the trailing slash, /home/a to /home/a/, which makes zenity open that
// folder instead of selecting it in its parent. It also lets a file name be appended directly.
std::string folder_arg(const std::optional<fs::path>& folder) {
  return folder ? (*folder / "").string() : std::string();
}

// Runs zenity: exit 0 with the answer, 1 for a cancel, anything else is a failure.
Result<std::optional<std::string>> run_zenity(const std::vector<std::string>& args) {
  auto done = run_and_capture(args);
  if (!done) return fail(kNoDialog + done.error());
  if (done->exit_code == 1) return std::optional<std::string>{};
  if (done->exit_code != 0)
    return fail(std::string(kNoDialog) + "zenity ended with " +
                (done->signal ? "signal " + std::to_string(done->signal) : "code " + std::to_string(done->exit_code)));
  std::string out = std::move(done->out);
  // Only the one newline that zenity prints after its answer goes; one that belongs to a file name
  // before it stays.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return std::optional<std::string>{std::move(out)};
}

json filters_json(const std::vector<FileFilter>& filters) {
  json list = json::array();
  for (const FileFilter& f : filters) list.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return list;
}

// The scripted backend: takes the first answer of answers.jsonl and records the request.
class ScriptedDialogs {
 public:
  explicit ScriptedDialogs(fs::path folder) : folder_(std::move(folder)) {}

  // The request is recorded before an answer is looked for, so a request that finds none is
  // recorded too. An answer is used up by rewriting the file without its first line: with A and B
  // waiting, A is returned and B remains. A line that is not JSON returns early and stays in
  // place.
  Result<json> answer(const json& request) {
    // Static because scripted() makes a new object for each dialog; a member would not keep two of
    // them from taking the same line.
    static std::mutex lock;
    std::lock_guard guard(lock);
    platform::UniqueFd asked(
        ::open((folder_ / "asked.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (asked.valid()) (void)platform::write_all(asked.get(), request.dump() + "\n");
    auto answers = platform::read_whole_file(folder_ / "answers.jsonl", kMaxAnswers);
    // A missing or unreadable file counts as having no answers.
    std::istringstream in(answers.ok() ? *answers : std::string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    if (lines.empty()) return fail(std::string(kNoDialog) + "the scripted dialog has no answer left");
    json chosen = json::parse(lines.front(), nullptr, false);
    if (chosen.is_discarded()) return fail(std::string(kNoDialog) + "the scripted answer is not JSON");
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) rest += lines[i] + '\n';
    (void)write_atomically(folder_ / "answers.jsonl", rest);
    return chosen;
  }

 private:
  fs::path folder_;
};

std::optional<ScriptedDialogs> scripted() {
  // Read at each dialog; unset and empty both mean the real one.
  const char* folder = std::getenv(kTestDialogsVariable);
  if (!folder || !*folder) return std::nullopt;
  return ScriptedDialogs(folder);
}

Result<std::optional<fs::path>> one_path(const Result<json>& answer) {
  if (!answer) return fail(answer.error());
  // A scripted null stands for a cancel.
  if (answer->is_null()) return std::optional<fs::path>{};
  if (!answer->is_string()) return fail(std::string(kNoDialog) + "the scripted answer is not a path");
  return std::optional<fs::path>{answer->get<std::string>()};
}

}  // namespace

std::vector<std::string> zenity_save_args(const SaveDialog& d) {
  std::vector<std::string> args{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=" + d.title};
  // Folder and name may each be missing: /home/a and clip.txt give /home/a/clip.txt, the name
  // alone gives clip.txt.
  std::string start = folder_arg(d.folder) + d.default_name;
  if (!start.empty()) args.push_back("--filename=" + start);
  add_filters(args, d.filters);
  return args;
}

std::vector<std::string> zenity_open_files_args(const OpenFilesDialog& d) {
  // A newline separates the paths because zenity's default, a bar, is more likely in a file name.
  // open_file_dialog removes the third and fourth entries by position, so their places here must
  // stay.
  std::vector<std::string> args{"zenity", "--file-selection", "--multiple", "--separator=\n", "--title=" + d.title};
  if (d.folder) args.push_back("--filename=" + folder_arg(d.folder));
  add_filters(args, d.filters);
  return args;
}

std::vector<std::string> zenity_folder_args(const FolderDialog& d) {
  std::vector<std::string> args{"zenity", "--file-selection", "--directory", "--title=" + d.title};
  if (d.folder) args.push_back("--filename=" + folder_arg(d.folder));
  return args;
}

Result<std::optional<fs::path>> save_file_dialog(const SaveDialog& d) {
  if (auto s = scripted())
    return one_path(s->answer({{"kind", "save"},
                               {"title", d.title},
                               {"defaultName", d.default_name},
                               {"folder", d.folder ? json(d.folder->string()) : json()},
                               {"filters", filters_json(d.filters)}}));
  auto chosen = run_zenity(zenity_save_args(d));
  if (!chosen) return fail(chosen.error());
  // No value is exit code 1; an empty text is a success that named nothing. Both count as a
  // cancel.
  if (!*chosen || (*chosen)->empty()) return std::optional<fs::path>{};
  return std::optional<fs::path>{**chosen};
}

Result<std::optional<std::vector<fs::path>>> open_files_dialog(const OpenFilesDialog& d) {
  using Paths = std::optional<std::vector<fs::path>>;
  if (auto s = scripted()) {
    auto answer = s->answer({{"kind", "open-files"},
                             {"title", d.title},
                             {"folder", d.folder ? json(d.folder->string()) : json()},
                             {"filters", filters_json(d.filters)}});
    if (!answer) return fail(answer.error());
    if (answer->is_null()) return Paths{};
    std::vector<fs::path> paths;
    // An empty list is returned as a choice of no files, unlike null, which is a cancel.
    for (const json& p : *answer) {
      if (!p.is_string()) return fail(std::string(kNoDialog) + "the scripted answer is not a list of paths");
      paths.emplace_back(p.get<std::string>());
    }
    return Paths{std::move(paths)};
  }
  auto chosen = run_zenity(zenity_open_files_args(d));
  if (!chosen) return fail(chosen.error());
  if (!*chosen || (*chosen)->empty()) return Paths{};
  std::vector<fs::path> paths;
  std::istringstream lines(**chosen);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) paths.emplace_back(line);
  return Paths{std::move(paths)};
}

Result<std::optional<fs::path>> pick_folder_dialog(const FolderDialog& d) {
  if (auto s = scripted())
    return one_path(
        s->answer({{"kind", "folder"}, {"title", d.title}, {"folder", d.folder ? json(d.folder->string()) : json()}}));
  auto chosen = run_zenity(zenity_folder_args(d));
  if (!chosen) return fail(chosen.error());
  if (!*chosen || (*chosen)->empty()) return std::optional<fs::path>{};
  return std::optional<fs::path>{**chosen};
}

Result<std::optional<fs::path>> open_file_dialog(const OpenFilesDialog& d) {
  if (auto s = scripted())
    return one_path(s->answer({{"kind", "open-file"},
                               {"title", d.title},
                               {"folder", d.folder ? json(d.folder->string()) : json()},
                               {"filters", filters_json(d.filters)}}));
  std::vector<std::string> args = zenity_open_files_args(d);
  args.erase(args.begin() + 2, args.begin() + 4);  // neither --multiple nor its separator
  auto chosen = run_zenity(args);
  if (!chosen) return fail(chosen.error());
  if (!*chosen || (*chosen)->empty()) return std::optional<fs::path>{};
  return std::optional<fs::path>{**chosen};
}

}  // namespace durira::host
