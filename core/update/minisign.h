// Minisign public keys and signatures (Ed25519 through libsodium), each given as standard Base64 of
// the minisign file's text, and the verification minisign itself performs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira::update {

struct MinisignKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": over the BLAKE2b-512 digest; "Ed": over the bytes themselves
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a Base64 value after trimming white space; none unless it decodes strictly and is UTF-8.
std::optional<std::string> decode_base64_text(std::string_view base64);

// A public-key file: an "untrusted comment: " line, then the key line.
std::optional<MinisignKey> read_minisign_key(std::string_view file_text);
// A signature file: untrusted comment, signature, "trusted comment: " line, global signature.
std::optional<MinisignSignature> read_minisign_signature(std::string_view file_text);

// The key ids match, the signature holds over `message` and the global signature over the signature
// and the trusted comment.
bool minisign_verifies(const MinisignKey& key, const MinisignSignature& signature, std::string_view message);
// The same over the whole file open at `fd`, never held in memory as a whole: the pre-hashed kind is
// hashed piece by piece, the legacy kind is read through a mapping of the file.
bool minisign_verifies_file(const MinisignKey& key, const MinisignSignature& signature, int fd);

}  // namespace durira::update
