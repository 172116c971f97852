/*
 * Decides whether an update manifest is genuine, what it says and whether this machine is offered
 * the update. verify_manifest_signature works on the raw text and parse_manifest on a JSON value;
 * neither calls the other, so the caller must verify the exact bytes before relying on the parsed
 * result. The offer then depends on the installed version and on a bucket from 0 to 99 derived
 * from the machine's id, which lets a rollout reach a stable share of machines.
 */
#include "core/update/manifest.h"

#include <cmath>

#include "core/base/sha256.h"
#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/update/minisign.h"

namespace durira::update {
namespace {

// Hashed in front of the id, so changing this text would move machines to other buckets in the
// middle of a rollout.
constexpr std::string_view kRolloutTag = "durira-rollout-v1\n";

// A version text with any leading lower-case "v" characters dropped.
Result<SemVer> read_version(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  return parse_semver(rest);
}

// Missing and null are treated alike, so "rollout": null keeps the default instead of being
// refused. The value must be an object.
bool absent(const nlohmann::json& value, const char* key) {
  auto it = value.find(key);
  return it == value.end() || it->is_null();
}

std::optional<std::string> text_field(const nlohmann::json& value, const char* key) {
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<UpdateChannel> parse_channel(std::string_view text) {
  if (text == "stable") return UpdateChannel::Stable;
  if (text == "beta") return UpdateChannel::Beta;
  if (text == "alpha") return UpdateChannel::Alpha;
  return std::nullopt;
}

std::string_view channel_name(UpdateChannel channel) {
  switch (channel) {
    case UpdateChannel::Stable: return "stable";
    case UpdateChannel::Beta: return "beta";
    case UpdateChannel::Alpha: return "alpha";
  }
  // Reached only by a value outside the enumeration, as the switch covers each named channel.
  return "stable";
}

std::string UpdateError::text() const {
  switch (kind) {
    case Kind::BadAddress: return cause;
    case Kind::Unreachable: return "Durira's update service could not be reached (" + cause + ")";
    case Kind::NotPublished: return "nothing has been published on this channel";
    case Kind::Unreadable: return "the update manifest could not be read (" + cause + ")";
    case Kind::Refused: return "the update manifest was refused: " + cause;
  }
  return cause;
}

Status<UpdateError> verify_manifest_signature(std::string_view manifest, std::string_view signature,
                                              std::string_view key) {
  // The key and the signature are both base64 around minisign text, so each is unwrapped and then
  // read. An unreadable key is reported before the signature is looked at.
  auto key_text = decode_base64_text(key);
  auto parsed_key = key_text ? read_minisign_key(*key_text) : std::nullopt;
  if (!parsed_key) return fail(refused("the update key built into Durira cannot be read"));
  auto signature_text = decode_base64_text(signature);
  auto parsed = signature_text ? read_minisign_signature(*signature_text) : std::nullopt;
  if (!parsed) return fail(refused("its signature cannot be read"));
  if (!minisign_verifies(*parsed_key, *parsed, manifest))
    return fail(refused("its signature does not match Durira's update key"));
  return Unit{};
}

UpdateResult<UpdateManifest> parse_manifest(nlohmann::json value) {
  if (!value.is_object()) return fail(unreadable("it has no version"));
  UpdateManifest manifest;
  auto version_text = text_field(value, "version");
  if (!version_text) return fail(unreadable("it has no version"));
  auto version = read_version(*version_text);
  if (!version) return fail(unreadable("version " + *version_text + ": " + version.error()));
  manifest.version = std::move(*version);

  if (!absent(value, "rollout")) {
    const auto& rollout = value["rollout"];
    // 100.0 is a float in JSON terms and is refused with the fractional ones.
    if (!rollout.is_number_integer() || rollout.get<double>() < 0 || rollout.get<double>() > 100)
      return fail(unreadable("rollout must be a whole number from 0 to 100"));
    // The range was checked as a double, so an integer too large for int has already been refused.
    manifest.rollout = rollout.get<int>();
  }
  if (!absent(value, "rollback")) {
    if (!value["rollback"].is_boolean()) return fail(unreadable("rollback must be true or false"));
    manifest.rollback = value["rollback"].get<bool>();
  }
  if (!absent(value, "minimum_version")) {
    auto minimum_text = text_field(value, "minimum_version");
    if (!minimum_text) return fail(unreadable("minimum_version must be a version"));
    auto minimum = read_version(*minimum_text);
    if (!minimum) return fail(unreadable("minimum_version " + *minimum_text + ": " + minimum.error()));
    // With a minimum above the version on offer, a machine would still be below the minimum after
    // updating and would be told to update again. Equal versions are fine.
    if (manifest.version < *minimum) return fail(unreadable("minimum_version is newer than the version itself"));
    manifest.minimum_version = std::move(*minimum);
  }
  if (auto it = value.find("platforms"); it == value.end() || !it->is_object())
    return fail(unreadable("it has no platforms"));
  // These two are only informative: a missing value or one of the wrong type is left out, not
  // refused.
  manifest.notes = text_field(value, "notes");
  manifest.pub_date = text_field(value, "pub_date");
  // Moved last, because the checks above still read from value.
  manifest.raw = std::move(value);
  return manifest;
}

std::optional<std::string> machine_id(const std::filesystem::path& file) {
  auto text = platform::read_whole_file(file, 256);
  // Invalid UTF-8 is refused before the lossy decoding, which would otherwise hide the bad bytes.
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  const auto scalars = utf8::decode_lossy(*text);
  const auto id = utf8::encode(utf8::trim_white_space(scalars));
  if (id.empty()) return std::nullopt;
  return id;
}

int rollout_bucket(const std::optional<std::string>& id) {
  // A machine without an id falls in bucket 0, so it is among the first reached by any rollout
  // above 0.
  if (!id) return 0;
  const auto scalars = utf8::decode_lossy(*id);
  std::string lowered = utf8::encode(utf8::trim_white_space(scalars));
  // Trimming and lowering ASCII letters make " ABC" and "abc" land in the same bucket.
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  Sha256 hash;
  hash.update(kRolloutTag);
  hash.update(lowered);
  const std::string hex = hash.finish_hex();
  // Four hex digits give 0 to 65535; 1234 is 4660, so bucket 60. As 65536 is not a multiple of
  // 100, buckets 0 to 35 are very slightly more likely.
  return int(std::stoul(hex.substr(0, 4), nullptr, 16) % 100);
}

bool update_required(const UpdateManifest& manifest, const SemVer& current) {
  return manifest.minimum_version && current < *manifest.minimum_version;
}

bool offers_update(const UpdateManifest& manifest, const SemVer& current, int bucket) {
  // A required update skips the rollout check, so a machine below the minimum gets it even at a
  // rollout of 0.
  if (update_required(manifest, current)) return current < manifest.version;
  // A rollout of 25 admits buckets 0 to 24, 0 admits none and 100 admits them all.
  if (bucket >= manifest.rollout) return false;
  // A rollback offers any version that differs from the installed one, including an older one;
  // otherwise only a newer one counts.
  if (manifest.rollback) return !(manifest.version == current);
  return current < manifest.version;
}

}  // namespace durira::update
