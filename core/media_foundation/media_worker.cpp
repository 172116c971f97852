#include "core/media_foundation/media_worker.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "core/media_foundation/convert.h"
#include "core/media_foundation/probe.h"

namespace durira::media {

namespace {

std::mutex& stdout_lock() {
  static std::mutex lock;
  return lock;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<uint32_t> parse_picture_side(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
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
  std::lock_guard lock(stdout_lock());
  return write_all(STDOUT_FILENO, text);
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
    while (go_on && (end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!valid_utf8(line)) {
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

int worker_convert(const std::string& source, const std::string& target,
                   std::optional<uint32_t> width, std::optional<uint32_t> height) {
  auto gate = std::make_shared<PauseGate>();
  try {
    std::thread(convert_stdin_control, STDIN_FILENO, gate).detach();
  } catch (const std::system_error&) {
    // Without a control thread there is no way to pause or stop: end without a done line.
    return 1;
  }
  std::optional<PictureSize> size;
  if (width && height) size = PictureSize{*width, *height};
  auto progress = [&](double share) {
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
  if (argc < 3 || !valid_utf8(argv[2])) return 2;
  std::string_view command = argv[2];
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
