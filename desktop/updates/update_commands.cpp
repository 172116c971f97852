/*
 * Takes an update from offer to installation through state shared in app.states.updates. A check
 * verifies the service's manifest and stores the release, a download adds the verified installer,
 * and an install starts it and asks the app to exit. Checks and downloads run on app.blocking and
 * take the lock only to touch the pending update, which may therefore change while they work.
 * Failures reach the page as a short code with a sentence.
 */
#include "desktop/updates/update_commands.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/platform/known_folders.h"
#include "core/project/project_files.h"
#include "core/update/manifest_date.h"
#include "core/update/update_client.h"
#include "core/update/update_url.h"
#include "desktop/app/app.h"
#include "desktop/logging/log.h"
#include "desktop/updates/update_settings.h"

namespace durira::updates {
namespace {

using ipc::Call;
using ipc::CodedError;
using ipc::command_error;
using update::UpdateError;

constexpr std::string_view kDisabled = "this build of Durira does not update itself";
constexpr std::string_view kNoChannel = "there is no such channel";
constexpr std::string_view kInstallerElsewhere = "the update's installer is not on Durira's update service";
constexpr std::string_view kOldManifest =
    "the update service sent an older list of updates than one Durira has already taken";
constexpr std::string_view kNothingPending = "no update is waiting";
constexpr std::string_view kNotDownloaded = "the update has not been downloaded";
constexpr std::string_view kNoFolder =
    "the application data folder is unknown: neither XDG_DATA_HOME nor HOME names one";

// Unreachable and NotPublished share a code, so a caller for whom a missing file means something
// else must test the kind before converting, as check_channel does.
CodedError update_error(const UpdateError& error) {
  switch (error.kind) {
    case UpdateError::Kind::BadAddress: return command_error("untrusted_address", error.text());
    case UpdateError::Kind::Unreachable:
    case UpdateError::Kind::NotPublished: return command_error("unreachable", error.text());
    case UpdateError::Kind::Unreadable: return command_error("odd_manifest", error.text());
    case UpdateError::Kind::Refused: return command_error("unsigned_manifest", error.text());
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new kind is not handled.
  return command_error("odd_manifest", error.text());
}

// Signature and Network put the failure's text in brackets after a sentence of their own; Other
// passes it on unchanged.
CodedError download_error(const update::UpdaterFailure& failure) {
  switch (failure.kind) {
    case update::UpdaterFailure::Kind::Signature:
      return command_error("signature", "the update's signature does not match (" + failure.text + ")");
    case update::UpdaterFailure::Kind::Network:
      return command_error("unreachable", "the update could not be downloaded (" + failure.text + ")");
    case update::UpdaterFailure::Kind::Other: return command_error("odd_manifest", failure.text);
  }
  return command_error("odd_manifest", failure.text);
}

update::UpdateResult<update::UpdateClient> service_client() {
  const auto& settings = update_settings();
  return update::update_client(settings.service_address, settings.service_address, settings.ca_file);
}

// The seen file: a manifest older than (or without the date of) the newest one taken on the channel is
// refused; a dated one is recorded once its date has been judged. Reading or writing the file itself never
// fails a check.
std::optional<CodedError> take_seen(update::UpdateChannel channel, const update::UpdateManifest& manifest) {
  // Without a folder there is nowhere to look up the newest date taken, so the check fails instead
  // of going on without that comparison.
  const auto folder = platform::application_data_folder();
  if (!folder) return command_error("no_folder", kNoFolder);
  // One file per channel, so a newer date on one channel does not make another channel's manifest
  // look old.
  const auto file = *folder / ("update-seen-" + std::string(update::channel_name(channel)) + ".txt");
  std::optional<std::string> record;
  // A file that can't be read or is not UTF-8 leaves the record empty, and the manifest is judged
  // as if none had been taken. Trimming lets a record with a line break at its end still match.
  if (auto stored = platform::read_whole_file(file, update::kUpdateFileLimit); stored && utf8::is_valid(*stored))
    record = utf8::encode(utf8::trim_white_space(utf8::decode_lossy(*stored)));
  auto verdict = update::judge_manifest_date(manifest.pub_date, record, std::chrono::system_clock::now());
  if (!verdict) return update_error(verdict.error());
  if (*verdict == update::DateVerdict::Older) return command_error("old_manifest", kOldManifest);
  if (*verdict == update::DateVerdict::TakeAndRecord) {
    (void)make_folders(*folder);
    (void)write_atomically(file, *manifest.pub_date);
  }
  return std::nullopt;
}

// Steps 4 to 13 of a check: the offer, none, or the failure.
Result<std::optional<nlohmann::ordered_json>, CodedError> check_channel(app::App& app, update::UpdateChannel channel) {
  const auto& settings = update_settings();
  auto client = service_client();
  if (!client) return fail(update_error(client.error()));
  const std::string manifest_address = update::manifest_url(*client, channel);
  auto manifest_bytes = update::fetch_update_file(*client, manifest_address, "application/json");
  // A channel with no manifest has nothing to offer, which is not a failure. This test must come
  // before the general one, which would report it as unreachable.
  if (!manifest_bytes && manifest_bytes.error().kind == UpdateError::Kind::NotPublished)
    return std::optional<nlohmann::ordered_json>();
  if (!manifest_bytes) return fail(update_error(manifest_bytes.error()));
  // Here a missing file is a failure: a manifest without its signature is refused as unsigned, not
  // treated as no offer.
  auto signature = update::fetch_update_file(*client, manifest_address + ".sig", "text/plain");
  if (!signature && signature.error().kind == UpdateError::Kind::NotPublished)
    return fail(update_error(update::refused("it has no signature")));
  if (!signature) return fail(update_error(signature.error()));
  if (!utf8::is_valid(*signature)) return fail(update_error(update::refused("its signature is not text")));
  // The signature covers the bytes as fetched, so it is checked before parsing, and no field of an
  // unverified manifest is used.
  if (auto verified = update::verify_manifest_signature(*manifest_bytes, *signature, settings.key); !verified)
    return fail(update_error(verified.error()));
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  auto json = nlohmann::json::parse(*manifest_bytes, nullptr, false);
  if (json.is_discarded()) return fail(update_error(update::unreadable("it is not JSON")));
  auto manifest = update::parse_manifest(std::move(json));
  if (!manifest) return fail(update_error(manifest.error()));
  // Comes after the signature check, so an unverified manifest can't move the recorded date, and
  // before the version check, so the date is recorded even when no update is offered.
  if (auto refused = take_seen(channel, *manifest)) return fail(std::move(*refused));

  const auto current = update::parse_semver(DURIRA_VERSION);
  if (!current) return fail(command_error("odd_manifest", "the running version " DURIRA_VERSION " is not a version"));
  // The bucket is derived from the machine's id and not drawn anew for each check, so a partial
  // rollout does not depend on how often a machine asks.
  if (!update::offers_update(*manifest, *current, update::rollout_bucket(update::machine_id())))
    return std::optional<nlohmann::ordered_json>();
  const bool required = update::update_required(*manifest, *current);
  if (const std::string endpoint = manifest_url(*client, channel); !net::parse_url(endpoint))
    return fail(command_error("odd_manifest", endpoint + " is not an address"));
  auto release = update::read_release(manifest->raw);
  if (!release) return fail(download_error(release.error()));
  // A valid signature on the manifest is not enough: its installer address must also lie on the
  // configured service.
  if (!update::installer_on_service(release->installer_url, settings.service_address))
    return fail(command_error("untrusted_address", kInstallerElsewhere));

  logging::write(logging::Level::Info, "update " + release->version + " offered on " +
                                           std::string(update::channel_name(channel)) + (required ? ", required" : ""));
  // Built before the release is moved into the pending update below, since it copies the version
  // and notes from it. Missing notes become null.
  nlohmann::ordered_json offer = {{"version", release->version},
                                  {"notes", release->notes ? nlohmann::ordered_json(*release->notes) : nullptr},
                                  {"required", required}};
  std::lock_guard lock(app.states.updates.lock);
  // Replaces whatever was pending, together with its installer, so a new offer has to be
  // downloaded afresh.
  app.states.updates.pending = PendingUpdate{std::move(*release), std::nullopt};
  return std::optional(std::move(offer));
}

void update_status(app::App&, Call call) {
  call.resolve_ordered({{"enabled", self_update_enabled()}, {"current", DURIRA_VERSION}});
}

void update_check(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto channel_text, call.text("channel"), call.rejecter());
  if (!self_update_enabled()) return call.reject(command_error("disabled", kDisabled));
  const auto channel = update::parse_channel(channel_text);
  if (!channel) return call.reject(command_error("channel", kNoChannel));
  {
    // Cleared before the check starts, so a check that fails or finds nothing leaves no earlier
    // offer to download or install.
    std::lock_guard lock(app.states.updates.lock);
    app.states.updates.pending.reset();
  }
  app.blocking.post([&app, channel = *channel, owned = std::make_shared<Call>(std::move(call))] {
    Call& call = *owned;
    auto checked = check_channel(app, channel);
    if (!checked) {
      logging::write(logging::Level::Warn,
                     "the update check failed (" + std::string(checked.error().code) + "): " + checked.error().message);
      return call.reject(checked.error());
    }
    // Null tells the page there is no update; a failed check is a rejection.
    if (!*checked) return call.resolve(nullptr);
    call.resolve_ordered(**checked);
  });
}

void update_download(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto progress, call.channel("progress"), call.rejecter());
  std::optional<update::Release> release;
  {
    std::lock_guard lock(app.states.updates.lock);
    // Copied so the download can run without the lock while another check clears or replaces the
    // pending update.
    if (app.states.updates.pending) release = app.states.updates.pending->release;
  }
  if (!release) return call.reject(command_error("nothing_pending", kNothingPending));
  app.blocking.post([&app, release = std::move(*release), progress,
                     owned = std::make_shared<Call>(std::move(call))]() mutable {
    Call& call = *owned;
    const auto refuse = [&](const update::UpdaterFailure& failure) {
      logging::write(logging::Level::Warn, "update " + release.version + " refused: " + failure.text);
      call.reject(download_error(failure));
    };
    auto client = service_client();
    if (!client) return refuse({update::UpdaterFailure::Kind::Other, client.error().text()});
    auto file = update::InstallerFile::create();
    if (!file) return refuse(file.error());
    auto downloaded = update::download_installer(
        *client, release.installer_url, file->fd(), [&](std::uint64_t received, std::uint64_t total) {
          // With an unknown total nothing is sent. Otherwise the share is capped at 1: 50 of 200
          // bytes sends 0.25, and 120 of an announced 100 sends 1.0.
          if (total > 0) (void)progress.send(std::min(1.0, double(received) / double(total)));
        });
    // A local failure, such as one in writing the file, must not be reported as an unreachable
    // service.
    if (!downloaded)
      return refuse(
          {downloaded.error().local ? update::UpdaterFailure::Kind::Other : update::UpdaterFailure::Kind::Network,
           downloaded.error().text});
    (void)progress.send(1.0);
    // Checks the descriptor the download was written to, before the file can become the pending
    // installer. Progress has already reached 1.0 here, so that value means received, not
    // accepted.
    if (auto verified = update::verify_installer_file(file->fd(), release.signature, update_settings().key); !verified)
      return refuse(verified.error());
    logging::write(logging::Level::Info, "update " + release.version + " downloaded and checked");
    {
      std::lock_guard lock(app.states.updates.lock);
      auto& pending = app.states.updates.pending;
      // The pending update may have changed during the download. If 1.2 was fetched while a check
      // offered 1.3, the file is not attached, and an install is answered with not_downloaded
      // until 1.3 is fetched.
      if (pending && pending->release.version == release.version) pending->installer.emplace(std::move(*file));
    }
    call.resolve(nullptr);
  });
}

void update_install(app::App& app, Call call) {
  // Held until the function returns, so a check can't clear the pending update while the installer
  // is being started from it.
  std::lock_guard lock(app.states.updates.lock);
  auto& pending = app.states.updates.pending;
  if (!pending || !pending->installer) return call.reject(command_error("not_downloaded", kNotDownloaded));
  logging::write(logging::Level::Info, "installing update " + pending->release.version);
  auto started = update::start_installer(pending->release, *pending->installer, update_settings().key);
  if (!started) {
    logging::write(logging::Level::Warn,
                   "update " + pending->release.version + " could not be installed: " + started.error().text);
    // A signature failure at this stage keeps the code it has during a download; other failures
    // get "install". The pending update stays in place either way, so the install can be tried
    // again.
    if (started.error().kind == update::UpdaterFailure::Kind::Signature)
      return call.reject(download_error(started.error()));
    return call.reject(command_error("install", started.error().text));
  }
  // Answered before the exit is requested, so the reply does not have to wait on a loop that is
  // ending.
  call.resolve(nullptr);
  app.main_loop.request_exit(0);
}

}  // namespace

void register_update_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::update_status, update_status);
  dispatcher.handle(ipc::Command::update_check, update_check);
  dispatcher.handle(ipc::Command::update_download, update_download);
  dispatcher.handle(ipc::Command::update_install, update_install);
}

}  // namespace durira::updates
