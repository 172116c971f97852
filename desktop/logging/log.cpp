/*
 * Holds the process's single log behind an atomic pointer and sends page messages, native messages
 * and panics through one function that stamps, formats and appends them. Until start_logging has
 * stored the pointer, that function returns at once. Uncaught exceptions arrive through the
 * terminate handler, which then passes control to the handler it replaced.
 */
#include "desktop/logging/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "desktop/logging/log_file.h"
#include "desktop/logging/log_text.h"

namespace durira::logging {
namespace {

// Set once by start_logging and kept until the process ends.
std::atomic<LogFile*> g_log{nullptr};
std::once_flag g_once;
std::terminate_handler g_previous_terminate = nullptr;

void log_line(Level level, std::string_view text) {
  // Pairs with the release store in start_logging, so a thread that sees the pointer also sees a
  // fully constructed LogFile.
  LogFile* log = g_log.load(std::memory_order_acquire);
  if (!log) return;
  log->append(format_line(utc_timestamp(), static_cast<long>(::getpid()), static_cast<int>(level), text));
}

std::string current_exception_message() {
  std::exception_ptr current = std::current_exception();
  if (!current) return "a panic with no message";
  try {
    // An exception_ptr cannot be inspected directly, so it is thrown again to reach its text.
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "a panic with no message";
  }
}

// The file's name from the source tree's top ("desktop/app/run.cpp"), so that masking keeps it.
std::string_view source_name(std::string_view file) {
  // The last match wins and its leading slash is dropped: "/src/desktop/app/run.cpp" becomes
  // "desktop/app/run.cpp". With no match the bare file name is left.
  for (std::string_view top : {"/desktop/", "/core/"}) {
    std::size_t at = file.rfind(top);
    if (at != file.npos) return file.substr(at + 1);
  }
  std::size_t slash = file.rfind('/');
  return slash == file.npos ? file : file.substr(slash + 1);
}

[[noreturn]] void on_terminate() {
  log_line(Level::Error, "panic: " + current_exception_message());
  if (g_previous_terminate) g_previous_terminate();
  // Reached when there is no earlier handler or it returns, since a terminate handler must not
  // return.
  std::abort();
}

}  // namespace

Level page_level(std::string_view level) {
  return level == "error" ? Level::Error : level == "warn" ? Level::Warn : Level::Info;
}

void write(Level level, std::string_view text) { log_line(level, text); }

void page_log(std::string_view level, std::string_view message) {
  if (!started()) return;
  std::string text = "page: ";
  text += message;
  log_line(page_level(level), text);
}

void start_logging(const std::filesystem::path& folder, std::string_view first_line) {
  std::call_once(g_once, [&] {
    // Leaked on purpose: other threads may log until the very end of the process.
    g_log.store(new LogFile(folder), std::memory_order_release);
    log_line(Level::Info, first_line);
    // Installed after the pointer is stored, so a panic that reaches the handler has a log to go
    // to.
    g_previous_terminate = std::set_terminate(on_terminate);
  });
}

bool started() { return g_log.load(std::memory_order_acquire) != nullptr; }

std::vector<std::string> log_tail(std::size_t count) {
  LogFile* log = g_log.load(std::memory_order_acquire);
  return log ? log->tail(count) : std::vector<std::string>{};
}

void fatal(std::string_view message, std::source_location where) {
  std::string text = "panic: ";
  text += message;
  text += " at ";
  text += source_name(where.file_name());
  text += ':';
  text += std::to_string(where.line());
  log_line(Level::Error, text);
  // Skips the seven characters of "panic: ", which only the log line carries.
  std::fprintf(stderr, "durira: %s\n", text.c_str() + 7);
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers and need not flush streams, hence the fflush
  // before it.
  std::_Exit(101);
}

}  // namespace durira::logging
