#include "desktop/diagnostics/diagnostics_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "desktop/logging/log.h"
#include "desktop/logging/log_text.h"

namespace durira::diagnostics {
namespace {

constexpr std::size_t kReportLogLines = 200;

// Writes beside the target and moves over it, so a failed write leaves any older file whole.
Status<> write_whole_file(const std::filesystem::path& target, const std::string& text) {
  // A name of its own, so that no file of the user's is truncated on the way.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = target;
  temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(std::string(kWriteFailed) + std::strerror(errno));
  int error = 0;
  if (auto written = platform::write_all(fd, text); !written) error = written.error().code;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    return fail(std::string(kWriteFailed) + std::strerror(error));
  }
  return ok();
}

}  // namespace

Result<std::optional<std::string>> save_diagnostics(const EditorDiagnostics& editor, const std::string& browser_version,
                                                    const SaveDialogFn& dialog) {
  std::vector<std::string> lines = logging::started() ? logging::log_tail(kReportLogLines) : std::vector<std::string>{};
  std::string report = diagnostics_report(app_facts(browser_version), editor, lines, logging::utc_timestamp());

  host::SaveDialog ask{
      "Save diagnostics", default_report_name(logging::utc_timestamp()), std::nullopt, {{"Text", {"txt"}}}};
  auto chosen = dialog(ask);
  if (!chosen) return fail(chosen.error());
  if (!chosen->has_value()) return std::optional<std::string>{};

  auto written = write_whole_file(**chosen, report);
  if (!written) return fail(written.error());
  logging::write(logging::Level::Info, "diagnostics saved");
  // A path that is not text cannot be answered; the file is written all the same.
  std::string path = (*chosen)->string();
  if (!utf8::is_valid(path)) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(path)};
}

}  // namespace durira::diagnostics
