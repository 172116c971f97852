/*
 * Reads minisign key and signature files into fixed-size arrays and checks a message or an open
 * file against them. Reading splits the text into lines, decodes the Base64 ones and tests length
 * and algorithm letters before any byte is copied. Verifying compares the key ids, then checks the
 * signature over the content, then the global signature, and the first failure ends it. The two
 * verifying functions share these checks and differ only in how the content reaches them.
 * libsodium is initialised on first use, and if that fails nothing decodes or verifies.
 */
#include "core/update/minisign.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/base/utf8.h"

namespace durira::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The static runs sodium_init once, even with several threads. It returns 1 when the library was
// already initialised, so only a negative result is a failure.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Four characters carry three bytes, and the extra three cover an incomplete last group: 56
  // characters get 45 bytes of room for the 42 of a key.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium stops at the first foreign character without failing, so
  // the end must be compared to refuse trailing text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The file's lines without their line ends ("\n" or "\r\n"); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The source must hold at least N bytes; the readers below check the decoded length before
// calling.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& into, const std::uint8_t* from) {
  std::memcpy(into.data(), from, N);
}

// Finishes the hash, so the state cannot be used again afterwards. The digest itself is the
// message that Ed25519 verifies.
bool prehashed_holds(const MinisignKey& key, const MinisignSignature& signature, crypto_generichash_state& hash) {
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&hash, digest, sizeof digest);
  return crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest, key.key.data()) == 0;
}

// Needs the message as one contiguous block, which is why a file has to be mapped for this kind.
bool legacy_holds(const MinisignKey& key, const MinisignSignature& signature, std::string_view message) {
  return crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

// The global signature over the signature and the trusted comment.
bool global_holds(const MinisignKey& key, const MinisignSignature& signature) {
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trusted_comment;
  return crypto_sign_verify_detached(signature.global_signature.data(),
                                     reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                     key.key.data()) == 0;
}

}  // namespace

std::optional<std::string> decode_base64_text(std::string_view base64) {
  auto bytes = decode_base64(trimmed(base64));
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!utf8::is_valid(text)) return std::nullopt;
  return text;
}

std::optional<MinisignKey> read_minisign_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return std::nullopt;
  auto bytes = decode_base64(trimmed(lines[1]));
  // 42 bytes are 2 algorithm letters, 8 of key id and 32 of key, hence the offsets 2 and 10 below.
  // The size is tested before the letters are indexed.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  MinisignKey key;
  copy_into(key.id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

std::optional<MinisignSignature> read_minisign_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return std::nullopt;
  auto bytes = decode_base64(trimmed(lines[1]));
  // 74 bytes are 2 letters, 8 of key id and 64 of signature.
  if (!bytes || bytes->size() != 74 || (*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D'))
    return std::nullopt;
  auto global = decode_base64(trimmed(lines[3]));
  if (!global || global->size() != 64) return std::nullopt;
  MinisignSignature signature;
  signature.prehashed = (*bytes)[1] == 'D';
  copy_into(signature.key_id, bytes->data() + 2);
  copy_into(signature.signature, bytes->data() + 10);
  // Kept untrimmed after its prefix, because the global signature covers these exact bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(signature.global_signature, global->data());
  return signature;
}

bool minisign_verifies(const MinisignKey& key, const MinisignSignature& signature, std::string_view message) {
  if (!sodium_ready() || key.id != signature.key_id) return false;
  if (signature.prehashed) {
    crypto_generichash_state hash;
    crypto_generichash_init(&hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    crypto_generichash_update(&hash, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    if (!prehashed_holds(key, signature, hash)) return false;
  } else if (!legacy_holds(key, signature, message)) {
    return false;
  }
  return global_holds(key, signature);
}

bool minisign_verifies_file(const MinisignKey& key, const MinisignSignature& signature, int fd) {
  if (!sodium_ready() || key.id != signature.key_id) return false;
  struct stat facts {};
  // Only for a regular file is st_size the length of the content, and both branches below rely on
  // it.
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  const auto size = std::size_t(facts.st_size);
  if (signature.prehashed) {
    crypto_generichash_state hash;
    crypto_generichash_init(&hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> piece(1 << 20);
    for (std::size_t at = 0; at < size;) {
      // pread takes its own offset, so the descriptor's file position stays where the caller left
      // it.
      const ssize_t got = pread(fd, piece.data(), std::min(piece.size(), size - at), off_t(at));
      if (got < 0 && errno == EINTR) continue;
      // A zero read means the file became shorter than the size taken above, so the check fails
      // rather than accept a partial hash.
      if (got <= 0) return false;
      crypto_generichash_update(&hash, piece.data(), std::size_t(got));
      at += std::size_t(got);
    }
    if (!prehashed_holds(key, signature, hash)) return false;
  } else if (size == 0) {
    // mmap refuses a length of zero, so an empty file is checked as an empty message.
    if (!legacy_holds(key, signature, {})) return false;
  } else {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    // The result is held so that the mapping is released whether or not the signature holds.
    const bool holds = legacy_holds(key, signature, std::string_view(static_cast<const char*>(mapped), size));
    munmap(mapped, size);
    if (!holds) return false;
  }
  return global_holds(key, signature);
}

}  // namespace durira::update
