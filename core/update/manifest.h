// The update manifest of a channel: its channels, its errors, reading it with one message per faulty
// field, this computer's staged-rollout bucket, and whether a release is offered or required.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/update/semver.h"

namespace durira::update {

enum class UpdateChannel { Stable, Beta, Alpha };

std::optional<UpdateChannel> parse_channel(std::string_view text);
std::string_view channel_name(UpdateChannel channel);

struct UpdateError {
  enum class Kind { BadAddress, Unreachable, NotPublished, Unreadable, Refused };
  Kind kind;
  std::string cause;  // the message itself for BadAddress; unused for NotPublished

  std::string text() const;
};

inline UpdateError unreachable(std::string cause) { return {UpdateError::Kind::Unreachable, std::move(cause)}; }
inline UpdateError unreadable(std::string cause) { return {UpdateError::Kind::Unreadable, std::move(cause)}; }
inline UpdateError refused(std::string cause) { return {UpdateError::Kind::Refused, std::move(cause)}; }

template <class T>
using UpdateResult = Result<T, UpdateError>;

struct UpdateManifest {
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  nlohmann::json raw;
  SemVer version;
  std::optional<SemVer> minimum_version;
  bool rollback = false;
  int rollout = 100;
};

// Checks the minisign signature (Base64 of the signature file) over the manifest's bytes as received,
// with the update key (Base64 of the public-key file).
Status<UpdateError> verify_manifest_signature(std::string_view manifest, std::string_view signature,
                                              std::string_view key);

// Takes the value over: the manifest keeps it as `raw`.
UpdateResult<UpdateManifest> parse_manifest(nlohmann::json value);

// The trimmed text of the machine id file (/etc/machine-id); none when it is missing, not UTF-8 or blank.
std::optional<std::string> machine_id(const std::filesystem::path& file = "/etc/machine-id");
// 0..99: the first two bytes of SHA-256("durira-rollout-v1\n" + lower-cased id), big-endian, modulo 100.
int rollout_bucket(const std::optional<std::string>& id);

bool offers_update(const UpdateManifest& manifest, const SemVer& current, int bucket);
bool update_required(const UpdateManifest& manifest, const SemVer& current);

}  // namespace durira::update
