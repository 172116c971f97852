// Kills a child process in the middle of its writes and checks that what is left under the final name is a
// whole version, old or new, never a half-written one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/base/sha256.h"
#include "core/platform/files.h"
#include "core/media/proxy_writes.h"
#include "core/project/index/project_index.h"
#include "core/project/leftovers.h"
#include "core/project/media_import.h"
#include "core/project/part_file.h"
#include "core/project/project_folders.h"
#include "core/project/projects.h"
#include "core/project/temporary_names.h"
#include "core/project/project_files.h"
#include "core/project/tests/scratch.h"
#include "core/project/text_file.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

constexpr size_t kVersionBytes = 4 << 20;

std::string version(int round) { return std::string(kVersionBytes, static_cast<char>('A' + round % 26)); }

bool whole_version(const std::string& bytes) {
  return bytes.size() == kVersionBytes && bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

// Runs `write_versions` in a child, which reports its first finished write on a pipe, then kills the child at a
// random moment after that.
void kill_mid_write(const std::function<void()>& write_versions, std::mt19937& random) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::dup2(ready[1], 3);
    write_versions();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
}

void report_ready(int round) {
  if (round == 0) (void)!::write(3, "r", 1);
}

TEST(CrashDuringWrites, AnAtomicWriteLeavesTheOldOrTheNewFileWhole) {
  ScratchFolder scratch;
  fs::path target = scratch / "project.json";
  std::mt19937 random(20240607);
  for (int attempt = 0; attempt < 12; ++attempt) {
    write_file(target, version(25));
    kill_mid_write(
        [&] {
          for (int round = 0;; ++round) {
            if (!write_atomically(target, version(round)).ok()) ::_exit(2);
            report_ready(round);
          }
        },
        random);
    EXPECT_TRUE(whole_version(read_file(target))) << "attempt " << attempt;
    // Only the target and temporary names are left; a temporary name never passes for the file.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name == "project.json") continue;
      EXPECT_EQ(name.rfind(".project.json.", 0), 0u) << name;
      EXPECT_EQ(entry.path().extension(), ".tmp") << name;
      fs::remove(entry.path());
    }
  }
}

TEST(CrashDuringWrites, APartFileNeverLeavesAHalfWrittenTarget) {
  ScratchFolder scratch;
  fs::path target = scratch / "export.mp4";
  std::mt19937 random(7);
  constexpr size_t kPiece = 256 << 10;
  for (int attempt = 0; attempt < 12; ++attempt) {
    write_file(target, version(25));
    kill_mid_write(
        [&] {
          for (int round = 0;; ++round) {
            auto file = PartFile::create(target);
            if (!file.ok()) ::_exit(2);
            std::string bytes = version(round);
            // Pieces arrive out of order, as streamed writes may send them.
            for (size_t at = kVersionBytes; at > 0; at -= kPiece) {
              if (!file->write_at(at - kPiece, std::string_view(bytes).substr(at - kPiece, kPiece)).ok()) ::_exit(2);
            }
            if (!file->finish().ok()) ::_exit(2);
            report_ready(round);
          }
        },
        random);
    EXPECT_TRUE(whole_version(read_file(target))) << "attempt " << attempt;
    // An unfinished part file has no name; the part name exists only between its last write and the move.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name == "export.mp4") continue;
      EXPECT_TRUE(name.starts_with("export.mp4.") && name.ends_with(".part")) << name;
      EXPECT_TRUE(whole_version(read_file(entry.path())));
      fs::remove(entry.path());
    }
  }
}

TEST(TemporaryOwner, ReadsTheProcessFromEveryTemporaryName) {
  struct Case {
    const char* name;
    bool staged;
    std::optional<int> owner;
  } cases[] = {
      {"4242-7.part", true, 4242},                   // a staged import
      {"4242-7-Beach trip.webm", true, 4242},        // a made file waiting in incoming
      {"4242-7-take.webm.4242-8.part", true, 4242},  // its named part file
      {".project.json.4242-7.tmp", false, 4242},
      {"clip.mov.mp4.4242-12.part", false, 4242},
      {"clip.mov.mp4.4242-12.previous", false, 4242},
      {"4242-7.part", false, std::nullopt},  // the leading form only counts in incoming
      {"2024-05-trip.mp4", false, std::nullopt},
      {"clip.mov.mp4", false, std::nullopt},
      {"project.db", false, std::nullopt},
      {"clip.mp4.part", false, std::nullopt},
      {"x.-7.tmp", false, std::nullopt},
      {"x.0-7.tmp", false, std::nullopt},
      {"a-b.part", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(temporary_owner(c.name, c.staged), c.owner) << c.name;
  EXPECT_TRUE(process_alive(::getpid()));
}

size_t staged_parts(const fs::path& root) {
  size_t parts = 0;
  for (const auto& entry : fs::directory_iterator(root / ".durira/incoming")) {
    parts += entry.path().extension() == ".part" ? 1 : 0;
  }
  return parts;
}

// An import killed while it copies leaves its .part in incoming; the next open sweeps it, and what reached media/
// is whole under its digest's name. The part of a live process stays.
TEST(CrashDuringWrites, AKilledImportsPartIsGoneAfterTheNextOpen) {
  ScratchFolder scratch;
  const fs::path root = create_project_folder(scratch / "project", "{}").value();
  const fs::path source = scratch / "source.mov";
  write_file(source, std::string(32 << 20, 's'));
  for (int attempt = 0; attempt < 4; ++attempt) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      while (import_media_file(root, source).ok()) {
      }
      ::_exit(2);
    }
    // Killed as soon as a copy is under way.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         staged_parts(root) == 0 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(staged_parts(root), 1u) << "attempt " << attempt;
    ASSERT_TRUE(open_project_folder(root).ok());
    EXPECT_EQ(staged_parts(root), 0u) << "attempt " << attempt;
  }
  for (const auto& entry : fs::directory_iterator(root / "media")) {
    const std::string name = entry.path().stem().string();
    Sha256 digest;
    digest.update(read_file(entry.path()));
    EXPECT_EQ(name.substr(name.size() - 12), digest.finish_hex().substr(0, 12)) << name;
  }

  const fs::path mine = root / ".durira/incoming" / (temporary_tag() + ".part");
  write_file(mine, "still being copied");
  ASSERT_TRUE(open_project_folder(root).ok());
  EXPECT_TRUE(fs::exists(mine));
}

// A proxy remade again and again and killed at any moment: after the next open the row, when there is one, always
// names the size of the file that stands at the proxy's name, and no kept or part file is left.
TEST(CrashDuringWrites, AProxysRowAndFileAgreeAfterAKill) {
  ScratchFolder scratch;
  const fs::path root = create_project_folder(scratch / "project", "{}").value();
  write_file(root / "media/clip.mov", "clip");
  const fs::path proxy = root / ".durira/proxies/clip.mov.mp4";
  std::mt19937 random(5);
  for (int attempt = 0; attempt < 16; ++attempt) {
    kill_mid_write(
        [&] {
          Projects projects;
          ProxyWrites writes;
          if (!projects.set_open_project(root).ok()) ::_exit(2);
          for (uint32_t round = 1;; ++round) {
            auto id = writes.begin(projects, "media/clip.mov");
            if (!id.ok() || !writes.write(*id, 0, "proxy " + std::to_string(round)).ok()) ::_exit(2);
            if (!writes.finish(projects, *id, round, round).ok()) ::_exit(2);
            report_ready(round - 1);
          }
        },
        random);
    ASSERT_TRUE(open_project_folder(root).ok());
    auto row = ProjectIndex::open(root)->proxy("media/clip.mov").value();
    if (row) EXPECT_EQ(read_file(proxy), "proxy " + std::to_string(row->width)) << "attempt " << attempt;
    for (const auto& entry : fs::directory_iterator(root / ".durira/proxies")) {
      EXPECT_EQ(entry.path(), proxy) << "attempt " << attempt;
    }
  }
}

// Runs `work` in a child that fault injection kills at `step`, and waits for it to die there.
void killed_at(platform::FaultForTesting::Step step, const std::function<void()>& work) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::FaultForTesting kill(step, platform::FaultForTesting::kKill);
    work();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at its step";
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void finish_export(const fs::path& target) {
  auto file = PartFile::create(target);
  if (!file.ok() || !file->write_at(0, version(1)).ok()) ::_exit(2);
  (void)file->finish();
}

// While a finished export or an atomic write is being written and flushed it has no name, so a kill there leaves
// nothing but the target as it was.
TEST(CrashDuringWrites, AKillBeforeTheMoveLeavesNoTemporary) {
  using Step = platform::FaultForTesting::Step;
  ScratchFolder scratch;
  const fs::path film = scratch / "film.mp4", notes = scratch / "notes.srt";
  struct Case {
    const char* what;
    Step step;
    bool target_exists;
    std::function<void()> work;
  } cases[] = {
      {"an export flushing onto a new name", Step::Flush, false, [&] { finish_export(film); }},
      {"an export flushing over an earlier one", Step::Flush, true, [&] { finish_export(film); }},
      {"a save writing", Step::Write, true, [&] { (void)write_atomically(notes, version(1)); }},
      {"a save flushing", Step::Flush, true, [&] { (void)write_atomically(notes, version(1)); }},
  };
  for (const Case& c : cases) {
    fs::remove(film);
    fs::remove(notes);
    if (c.target_exists) {
      write_file(film, version(0));
      write_file(notes, version(0));
    }
    killed_at(c.step, c.work);
    std::set<std::string> expected;
    if (c.target_exists) expected = {"film.mp4", "notes.srt"};
    EXPECT_EQ(names_in(scratch.path()), expected) << c.what;
    if (c.target_exists) EXPECT_EQ(read_file(film), version(0)) << c.what;
  }
}

// Only the link and the move of a replacing write take a name of their own. What a kill between them leaves is
// swept by the next export or save into that folder, when its writer is dead and its kind is the target's.
TEST(CrashDuringWrites, TheNextExportOrSaveIntoTheFolderSweepsADeadRunsTemporaries) {
  using Step = platform::FaultForTesting::Step;
  ScratchFolder scratch;
  write_file(scratch / "film.mp4", version(0));
  write_file(scratch / "notes.srt", version(0));
  killed_at(Step::Move, [&] { finish_export(scratch / "film.mp4"); });
  killed_at(Step::Move, [&] { (void)write_atomically(scratch / "notes.srt", version(1)); });
  std::set<std::string> left = names_in(scratch.path());
  ASSERT_EQ(left.size(), 4u);
  std::string part, temporary;
  for (const std::string& name : left) {
    if (name.starts_with("film.mp4.") && name.ends_with(".part")) part = name;
    if (name.starts_with(".notes.srt.") && name.ends_with(".tmp")) temporary = name;
  }
  ASSERT_FALSE(part.empty());
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(read_file(scratch / part), version(1));
  const std::string dead = std::to_string(*temporary_owner(part, false));
  // What stays: this live run's own part file, and dead runs' temporaries of other kinds.
  const std::string live = "film.mp4." + temporary_tag() + ".part";
  const std::set<std::string> kept = {live, "photo.jpg." + dead + "-1.part", "film.mov." + dead + "-1.part",
                                      "film.mp4." + dead + "-1.txt"};
  for (const std::string& name : kept) write_file(scratch / name, "kept");

  sweep_leftovers_beside(scratch / "Another.MP4");
  EXPECT_FALSE(fs::exists(scratch / part));
  EXPECT_TRUE(fs::exists(scratch / temporary));
  ASSERT_TRUE(save_text_file(scratch / "notes.srt", "1").ok());
  EXPECT_FALSE(fs::exists(scratch / temporary));
  std::set<std::string> expected = kept;
  expected.insert({"film.mp4", "notes.srt"});
  EXPECT_EQ(names_in(scratch.path()), expected);
}

}  // namespace
}  // namespace durira
