/*
 * Runs one probe or conversion and reports through JSON lines on standard output.
 * media_worker_main checks the arguments and calls the matching worker function, whose return
 * value becomes the exit code. During a conversion a second thread turns lines from standard input
 * into pause, resume and stop on a gate shared with convert_media, while progress lines go out
 * through the same locked writer as the final result.
 */
#include "core/media_foundation/media_worker.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "core/base/utf8.h"
#include "core/media_foundation/convert.h"
#include "core/media_foundation/probe.h"
#include "core/platform/files.h"

namespace durira::media {

namespace {

std::mutex& stdout_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::optional<uint32_t> parse_picture_side(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Ten digits at most keep the value far below the 64-bit limit, so the sum cannot overflow.
  // "+640" gives 640; "++640" and "1" are refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX || value < 2 || value > 16384) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool write_worker_line(const MediaWorkerLine& line) {
  std::string text = worker_line_json(line);
  text += '\n';
  // The newline is already part of the text, so lines written by different threads cannot mix.
  std::lock_guard lock(stdout_lock());
  return platform::write_all(STDOUT_FILENO, text).ok();
}

void convert_stdin_control(int fd, std::shared_ptr<PauseGate> gate) {
  // Never destroyed: the process may end while this thread still waits for input.
  static std::mutex* stdin_lock = new std::mutex;
  std::lock_guard lock(*stdin_lock);
  std::string pending;
  char buf[512];
  bool go_on = true;
  while (go_on) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t end;
    // One read may bring half a line or several, so text is acted on only up to a newline and the
    // rest waits in pending; an unfinished line at the end of input is dropped. Unknown words are
    // ignored.
    while (go_on && (end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!utf8::is_valid(line)) {
        go_on = false;
      } else if (line == "pause") {
        gate->set_paused(true);
      } else if (line == "resume") {
        gate->set_paused(false);
      } else if (line == "stop") {
        go_on = false;
      }
    }
  }
  // Reached by every way out of the loop, so end of input has the same effect as "stop".
  gate->close();
}

int worker_probe(const std::string& path) {
  auto probe = probe_media(path);
  if (!probe) {
    write_worker_line(FailedLine{probe.error()});
    return 1;
  }
  return write_worker_line(*probe) ? 0 : 1;
}

int worker_convert(const std::string& source, const std::string& target, std::optional<uint32_t> width,
                   std::optional<uint32_t> height) {
  auto gate = std::make_shared<PauseGate>();
  try {
    // Detached because the thread may still be blocked in read when the conversion ends. It holds
    // its own share of the gate, which can therefore outlive this function.
    std::thread(convert_stdin_control, STDIN_FILENO, gate).detach();
  } catch (const std::system_error&) {
    // Without a control thread there is no way to pause or stop: end without a done line.
    return 1;
  }
  std::optional<PictureSize> size;
  if (width && height) size = PictureSize{*width, *height};
  auto progress = [&](double share) {
    // The progress line could not be delivered, so close the gate as a "stop" line would.
    if (!write_worker_line(ProgressLine{share})) gate->close();
  };
  auto converted = convert_media(source, target, size, *gate, progress);
  if (!converted) {
    write_worker_line(FailedLine{converted.error().text});
    return 1;
  }
  return write_worker_line(*converted) ? 0 : 1;
}

std::optional<int> media_worker_main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != kMediaWorkerSwitch) return std::nullopt;
  // A closed standard output must fail the write, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  if (argc < 3 || !utf8::is_valid(argv[2])) return 2;
  std::string_view command = argv[2];
  // Counts the arguments after the command. A width without a height makes three and ends in exit
  // code 2.
  int rest = argc - 3;
  if (command == "probe" && rest == 1) return worker_probe(argv[3]);
  if (command == "convert" && rest == 2) return worker_convert(argv[3], argv[4], {}, {});
  if (command == "convert" && rest == 4) {
    auto width = parse_picture_side(argv[5]);
    auto height = parse_picture_side(argv[6]);
    if (!width || !height) return 2;
    return worker_convert(argv[3], argv[4], width, height);
  }
  return 2;
}

}  // namespace durira::media
