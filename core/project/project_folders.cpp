/*
 * Creates, opens, loads and saves project folders. Creating checks the name, claims a free folder,
 * fills it, and then joins the same open sequence that an existing project goes through after its
 * folder has been checked. That sequence loads the texts, records the project as recent, and sets
 * it as open in Projects, in that order. The folder steps return a canonical root, which the later
 * steps use. Links at the project's own entries are refused before anything is written below them.
 */
#include "core/project/project_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/platform/known_folders.h"
#include "core/project/index/project_index.h"
#include "core/project/leftovers.h"
#include "core/project/project_files.h"
#include "core/project/project_paths.h"
#include "core/project/projects.h"
#include "core/project/recent_projects.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

// Made on create and on every open, in this order.
constexpr const char* kWorkingFolders[] = {"media", ".durira", ".durira/autosave", ".durira/incoming"};
// Never written through a link, in the order they are checked.
constexpr const char* kCheckedEntries[] = {
    "media",           ".durira",           ".durira/autosave", ".durira/incoming",
    ".durira/proxies", ".durira/converted", ".durira/studios"};

// Stops at the first folder that fails. The list names .durira before its subfolders, so the
// parent exists when they are made.
ProjectStatus make_working_folders(const fs::path& root) {
  for (const char* entry : kWorkingFolders) {
    if (auto made = working_folder(root, entry, true); !made.ok()) return fail(std::move(made).error());
  }
  return Unit{};
}

// A link whose target is gone counts as absent here, as does a path that cannot be examined.
bool exists_following_links(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The first try keeps the bare name: "Trip", then "Trip 2", "Trip 3".
std::string with_counter(std::string_view safe_name, unsigned counter) {
  std::string name(safe_name);
  if (counter > 1) name += " " + std::to_string(counter);
  return name;
}

}  // namespace

// The limit counts decoded characters, not bytes, and applies before trimming, so surrounding
// white space counts towards it. A name of white space alone is refused with the same rule.
Result<std::string> check_project_name(std::string_view name) {
  std::u32string text = utf8::decode_lossy(name);
  if (text.size() > kMaxProjectNameCharacters) return fail(kProjectNameRule);
  std::u32string_view trimmed = utf8::trim_white_space(text);
  if (trimmed.empty()) return fail(kProjectNameRule);
  return utf8::encode(trimmed);
}

// Only names the folder; reserve_project_folder makes it when a project is created.
Result<fs::path> projects_folder() {
  auto parent = platform::videos_folder();
  if (!parent) parent = platform::documents_folder();
  if (!parent) return fail(kNoProjectsParent);
  return *parent / kProjectsFolderName;
}

ProjectResult<fs::path> reserve_project_folder(const fs::path& projects, std::string_view safe_name) {
  if (auto made = make_folders(projects); !made.ok()) return fail(std::move(made).error());
  for (unsigned counter = 1;; ++counter) {
    fs::path candidate = projects / with_counter(safe_name, counter);
    if (exists_following_links(candidate)) continue;
    // mkdir is the claim: of two creates that both saw the name free, only one gets it.
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    // A dangling link passes the check above yet makes mkdir report EEXIST, so the next number is
    // tried. Other errors end the loop, since a higher number would not cure, say, a missing
    // permission.
    if (errno == EEXIST) continue;
    return fail(ProjectFolderError::io("create", candidate, platform::OsError{errno}));
  }
}

// Accepts a missing target or an empty folder, such as the one reserve_project_folder has just
// claimed. One entry, hidden or not, is enough to refuse it.
ProjectResult<fs::path> create_project_folder(const fs::path& target, std::string_view document) {
  std::error_code error;
  if (exists_following_links(target)) {
    fs::directory_iterator listing(target, error);
    if (error) return fail(ProjectFolderError::io("read", target, platform::OsError{error.value()}));
    if (listing != fs::directory_iterator()) return fail(ProjectFolderError::not_empty(target));
  }
  if (auto made = make_folders(target); !made.ok()) return fail(std::move(made).error());
  // Resolved only after the folder is made, because canonical fails on a path that does not exist.
  fs::path root = fs::canonical(target, error);
  if (error) return fail(ProjectFolderError::io("find", target, platform::OsError{error.value()}));
  if (auto made = make_working_folders(root); !made.ok()) return fail(std::move(made).error());
  if (auto saved = save_project_document(root, document); !saved.ok()) return fail(std::move(saved).error());
  RETURN_IF_ERROR(ProjectIndex::open(root));
  return root;
}

// Makes the folders and sweeps leftovers only once project.json and the checked entries have
// passed, so a folder that is no project is left untouched.
ProjectResult<fs::path> open_project_folder(const fs::path& folder) {
  std::error_code error;
  fs::path root = fs::canonical(folder, error);
  if (error) return fail(ProjectFolderError::io("open", folder, platform::OsError{error.value()}));
  // A link at project.json would hand the page a text from outside the project.
  struct stat document {};
  if (::lstat((root / "project.json").c_str(), &document) == 0 && S_ISLNK(document.st_mode)) {
    return fail(link_refusal("project.json"));
  }
  if (!fs::is_regular_file(root / "project.json", error)) return fail(ProjectFolderError::not_project(root));
  for (const char* entry : kCheckedEntries) {
    struct stat info {};
    // A missing entry is no failure: the working folders are made below, and the others may be
    // absent. Since .durira comes before its children, a link there is caught before their paths
    // lead through it.
    if (::lstat((root / entry).c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) return fail(link_refusal(entry));
  }
  if (auto made = make_working_folders(root); !made.ok()) return fail(std::move(made).error());
  sweep_leftovers(root);
  return root;
}

// For "/videos/Trip/" the file name is empty, so the parent's gives "Trip". The file system root
// yields an empty name.
std::string project_name_of(const fs::path& root) {
  fs::path name = root.filename();
  // A canonical root never ends in a separator, but a path given as text might.
  if (name.empty()) name = root.parent_path().filename();
  if (root == root.root_path()) return {};
  return utf8::repair(name.string());
}

ProjectResult<std::string> read_project_document(const fs::path& root) {
  ASSIGN_OR_RETURN(auto file, project_file(root, "project.json"));
  return read_project_text(file);
}

// The autosave is discarded only after the write succeeded, so a failed save leaves it in place.
// An error from the discard is returned although the document is already saved.
ProjectStatus save_project_document(const fs::path& root, std::string_view document) {
  if (auto written = write_atomically(root / "project.json", document); !written.ok()) return written;
  return autosave_discard(root);
}

Result<OpenedProject> load_opened_project(const fs::path& root) {
  OpenedProject opened{path_text(root), project_name_of(root), {}, {}};
  ASSIGN_OR_RETURN(auto document, read_project_document(root), as_text);
  opened.document = std::move(document);
  ASSIGN_OR_RETURN(auto autosave, autosave_read(root), as_text);
  opened.autosave = std::move(autosave);
  return opened;
}

// Loads before changing any state: a project whose texts cannot be read is neither remembered nor
// set as open.
Result<OpenedProject> run_open_sequence(Projects& projects, const fs::path& root) {
  auto opened = load_opened_project(root);
  if (!opened.ok()) return opened;
  if (auto remembered = remember_recent(root); !remembered.ok()) return fail(std::move(remembered).error());
  if (auto set = projects.set_open_project(root); !set.ok()) return fail(set.error().text());
  return opened;
}

// The opened project's name comes from its folder, not from the name typed, so a second "Trip"
// opens as "Trip 2".
Result<OpenedProject> create_project(Projects& projects, std::string_view name, std::string_view document) {
  ASSIGN_OR_RETURN(auto trimmed, check_project_name(name));
  ASSIGN_OR_RETURN(auto parent, projects_folder());
  ASSIGN_OR_RETURN(auto target, reserve_project_folder(parent, safe_file_name(trimmed)), as_text);
  ASSIGN_OR_RETURN(auto root, create_project_folder(target, document), as_text);
  return run_open_sequence(projects, root);
}

// The failure's flag is true when the folder step refused, and false when that step passed but
// loading, remembering or setting the project failed.
Result<OpenedProject, OpenFailure> open_project_at(Projects& projects, const fs::path& folder) {
  auto root = open_project_folder(folder);
  if (!root.ok()) return fail(OpenFailure{root.error().text(), true});
  auto opened = run_open_sequence(projects, *root);
  if (!opened.ok()) return fail(OpenFailure{std::move(opened).error(), false});
  return std::move(opened).value();
}

// Opens only a root that equals an entry of the recent list, so this call cannot be used to open
// an arbitrary path.
Result<OpenedProject, OpenFailure> open_recent_project(Projects& projects, std::string_view root) {
  bool listed = false;
  for (const Recent& entry : load_recent()) listed = listed || entry.root == root;
  if (!listed) return fail(OpenFailure{kNotInRecentList, false});
  return open_project_at(projects, fs::path(std::string(root)));
}

}  // namespace durira
