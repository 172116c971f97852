/*
 * Draws 32 random bytes from the kernel and spells them as hexadecimal text, and writes such a
 * secret with a port as one line of JSON to a newly created file.
 */
#include "desktop/host/session_secret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/platform/files.h"

namespace durira::host {

Result<std::string> make_session_secret() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  // getrandom can be interrupted by a signal or return fewer bytes than asked, so the loop resumes
  // at the first unfilled byte.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("could not make the session secret: ") + std::strerror(errno));
    }
    filled += std::size_t(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char byte : bytes) {
    secret += kHex[byte >> 4];
    secret += kHex[byte & 15];
  }
  return secret;
}

Status<> write_secret_file(const std::string& path, std::uint16_t port, std::string_view secret) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail("could not create " + path + ": " + std::strerror(errno));
  const std::string text = "{\"port\": " + std::to_string(port) + ", \"secret\": \"" + std::string(secret) + "\"}\n";
  if (auto written = platform::write_all(fd.get(), text); !written)
    return fail("could not write " + path + ": " + std::strerror(written.error().code));
  // close can report a late write error, so its result counts too. release() gives up ownership
  // first, so the destructor of fd does not close the descriptor twice.
  if (::close(fd.release()) != 0) return fail("could not write " + path + ": " + std::strerror(errno));
  return ok();
}

}  // namespace durira::host
