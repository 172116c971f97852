/*
 * Downloads a speech pack's files one after another, each through a ".part" file that can be
 * resumed, then answers the page's call. speech_download claims the single download slot and runs
 * download_pack_file for each entry on the blocking pool. That function hashes what an earlier run
 * left, has fetch_body follow redirects and append the rest, and renames the file only once its
 * SHA-256 matches. During a transfer PackReader passes each answer to Transfer, which keeps file,
 * digest and held count in step and records why it failed.
 */
#include "desktop/speech/pack_download.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/platform/files.h"
#include "core/project/project_files.h"
#include "core/project/working_folders.h"
#include "core/speech/receipts.h"
#include "core/net/http_client.h"
#include "desktop/app/app.h"
#include "desktop/logging/log.h"
#include "desktop/speech/speech_ask.h"
#include "desktop/speech/speech_files.h"

namespace durira::speech {
namespace {

namespace fs = std::filesystem;
using ipc::Call;
using ipc::command_error;
using Kind = DownloadError::Kind;

// Compared with a count that starts at 1 for the first request, so five redirects are followed and
// a sixth is refused.
constexpr std::size_t kMaxVisited = 5;
constexpr std::size_t kHashBlock = std::size_t(1) << 20;
constexpr uint64_t kProgressStep = uint64_t(1) << 20;
// 15 s to connect, then at most 60 s without a byte.
constexpr net::TimeLimits kLimits{15, 60, std::nullopt};
constexpr std::string_view kModelsFolder = "the models folder";

DownloadError error(Kind kind, std::string message) { return {kind, std::move(message)}; }
DownloadError disk(int code) { return error(Kind::Disk, std::strerror(code)); }
DownloadError disk(const std::error_code& code) { return error(Kind::Disk, code.message()); }

// A rule with a leading dot covers names below it but not the bare name: ".hub.test" matches
// "cdn.hub.test" and not "hub.test". A rule without a dot must equal the host.
bool suffix_matches(std::string_view host, std::string_view rule) {
  if (!rule.starts_with('.')) return host == rule;
  return host.size() > rule.size() && host.ends_with(rule);
}

std::optional<std::string> port_text(const net::Url& url) {
  if (!url.port) return std::nullopt;
  return std::to_string(*url.port);
}

bool has_credentials(const net::Url& url) { return !url.username.empty() || !url.password.empty(); }

// Host and port must both match, and an absent port matches only an absent one. The pointer goes
// into the caller's vector and is valid only as long as that is unchanged.
const ModelHost* listed_host(const net::Url& url, const std::vector<ModelHost>& hosts) {
  for (const ModelHost& h : hosts)
    if (url.host_text() == h.host && port_text(url) == h.port) return &h;
  return nullptr;
}

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;

Digest new_digest() {
  Digest digest(EVP_MD_CTX_new());
  EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
  return digest;
}

// Ends the digest; the context must be initialised again before it takes more data.
std::string finish_hex(EVP_MD_CTX* digest) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest, bytes, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // The high half of each byte comes first, so 0xAF gives "af". The digits are lower case, and the
  // manifest's hash is compared with them as text.
  for (unsigned i = 0; i < length; ++i) hex += {kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
  return hex;
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One file's transfer: the answer's checks, then its body into the ".part" file.
struct Transfer {
  fs::path part;
  uint64_t size;
  // The bytes that are both in the ".part" file and in the digest. The two must advance together,
  // or the final hash would not describe the file.
  uint64_t held;
  // Borrowed from download_pack_file, which reads the final hash from the same context.
  EVP_MD_CTX* digest;
  net::CancelSignal& cancel;
  FileProgress& progress;
  std::string content_range;
  std::string location;
  bool accepted = false;
  bool redirect = false;
  platform::UniqueFd file;
  // Set whenever a method below returns false; fetch_body reports it ahead of the client's own
  // error.
  std::optional<DownloadError> failure;

  // The answer's head is complete: accept it, starting over or resuming, or fail.
  bool take_head(int status) {
    // Interim answers below 200 change nothing; the real head follows.
    if (status < 200) return true;
    // A redirect without a usable location falls through and fails as an unexpected status, such
    // as HTTP 302.
    if (is_redirect(status) && !location.empty()) {
      redirect = true;
      return true;
    }
    // A 206 counts only when a range was asked for, so one that arrives with nothing held is an
    // error.
    const bool resuming = status == 206 && held > 0;
    if (!resuming && status != 200) {
      failure = error(Kind::Network, "the host answered HTTP " + std::to_string(status));
      return false;
    }
    // The answer must go on exactly where the file ends: with 500 bytes held it has to begin with
    // "bytes 500-". The dash keeps 5000 from passing as 500.
    if (resuming && !content_range.starts_with("bytes " + std::to_string(held) + "-")) {
      std::error_code ignored;
      fs::remove(part, ignored);
      failure = error(Kind::BadFile, "the host went on from another place in the file");
      return false;
    }
    // A 200 in reply to a range request brings the whole file, so the count and the digest start
    // again from zero, and O_TRUNC below empties the file to match.
    if (!resuming && held > 0) {
      held = 0;
      EVP_DigestInit_ex(digest, EVP_sha256(), nullptr);
    }
    // O_NOFOLLOW makes the open fail if the ".part" name is a link.
    file = platform::UniqueFd(
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (resuming ? 0 : O_TRUNC), 0644));
    if (!file.valid() || ::lseek(file.get(), off_t(held), SEEK_SET) < 0) {
      failure = disk(errno);
      return false;
    }
    accepted = true;
    progress(held, size);
    return true;
  }

  bool take_piece(std::string_view piece) {
    // Checked at every piece. Stopping leaves the ".part" file in place, so a later download can
    // resume from it.
    if (cancel.cancelled()) {
      failure = error(Kind::Stopped, "the download was stopped");
      return false;
    }
    // Tested before writing: with a size of 100 and 90 held, a piece of 20 is refused whole. The
    // ".part" file goes too, since the host's bytes cannot be the expected file.
    if (held + piece.size() > size) {
      file.reset();
      std::error_code ignored;
      fs::remove(part, ignored);
      failure = error(Kind::BadFile, "the host sent more than the file's size");
      return false;
    }
    for (std::string_view rest = piece; !rest.empty();) {
      // One write may take only part of the piece, so the loop goes on with the rest and repeats
      // an interrupted call. A write of zero bytes is reported as a full disk instead of looping
      // for ever.
      const ssize_t n = ::write(file.get(), rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = disk(n < 0 ? errno : ENOSPC);
        return false;
      }
      rest.remove_prefix(std::size_t(n));
    }
    // Digest and count move only after the whole piece is written. Bytes left by a write that
    // failed midway are picked up next time, because hash_held reads the file itself.
    EVP_DigestUpdate(digest, piece.data(), piece.size());
    held += piece.size();
    progress(held, size);
    return true;
  }
};

// A header's value; one with bytes outside visible ASCII and tab reads as empty.
std::string header_text(const net::AnswerHead& head, std::string_view name) {
  const std::string value = head.header(name).value_or("");
  for (char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::string();
  return value;
}

// `location` resolved against `base`; empty when it is no address.
std::string resolved(const net::Url& base, const std::string& location) {
  auto target = net::parse_url(location, &base);
  return target ? target->href() : std::string();
}

// One answer: a redirect noted and dropped unread, else its head checked and its body written.
class PackReader final : public net::HopReader {
 public:
  explicit PackReader(Transfer& t) : t_(t) {}
  net::NetResult<bool> head(const net::AnswerHead& head) override {
    // Both headers are read anew for each answer, so values from an earlier redirect cannot
    // linger.
    t_.content_range = header_text(head, "content-range");
    t_.location = header_text(head, "location");
    t_.redirect = false;
    if (!t_.take_head(head.status)) return fail(refused());
    return !t_.redirect;
  }
  net::NetResult<Unit> piece(std::string_view bytes) override {
    if (!t_.take_piece(bytes)) return fail(refused());
    return Unit{};
  }

 private:
  // The transfer's own failure says why.
  static net::NetError refused() { return net::net_error(net::NetErrorKind::Network, "the transfer refused it"); }
  Transfer& t_;
};

DownloadError client_error_text(net::SendFailure::Kind failure) {
  switch (failure) {
    case net::SendFailure::Kind::Timeout: return error(Kind::Network, "the host stopped sending");
    case net::SendFailure::Kind::NoConnection: return error(Kind::Network, "no connection");
    default: return error(Kind::Network, "the connection failed");
  }
}

// Steps 10 to 15: the request, its redirects, and the body into the ".part" file.
Status<DownloadError> fetch_body(const std::string& address, Transfer& t, const SpeechSettings& settings,
                                 net::HttpClient& http) {
  std::string current = address;
  net::Outgoing get{"GET", {}, {}};
  // Built once and sent on every hop, as held does not change until an answer is accepted.
  if (t.held > 0) get.headers.emplace_back("range", "bytes=" + std::to_string(t.held) + "-");
  for (std::size_t visited = 1;; ++visited) {
    auto url = net::parse_url(current);
    if (!url) return fail(error(Kind::Refused, std::string(kRedirectRefused)));
    PackReader reader(t);
    net::SendFailure failure;
    auto head = http.send(*url, get, kLimits, &t.cancel, reader, &failure);
    // Comes first because a refusal by the reader also ends the send, and only the transfer knows
    // the real reason.
    if (t.failure) return fail(std::move(*t.failure));
    if (failure.kind == net::SendFailure::Kind::Cancelled)
      return fail(error(Kind::Stopped, "the download was stopped"));
    if (t.redirect) {
      const std::string next = resolved(*url, t.location);
      // Each hop is judged against the manifest's first address, not the hop before it, so a chain
      // cannot wander step by step to an unlisted host.
      if (redirect_refusal(visited, next, address, settings.hosts))
        return fail(error(Kind::Refused, std::string(kRedirectRefused)));
      current = next;
      t.redirect = false;
      continue;
    }
    // A body cut short is let through, so that the bytes received are synced below and the size
    // check can report how many came.
    if (!head && failure.kind != net::SendFailure::Kind::CutShort) return fail(client_error_text(failure.kind));
    if (!t.accepted) return fail(error(Kind::Network, "the connection failed"));
    if (::fsync(t.file.get()) != 0) return fail(disk(errno));
    // Closed by hand so that a late write error is seen; release first gives up ownership, so the
    // descriptor is not closed twice.
    if (::close(t.file.release()) != 0) return fail(disk(errno));
    // The short ".part" file stays on disk as the start of the next attempt.
    if (t.held != t.size)
      return fail(error(Kind::Network, "the host stopped after " + std::to_string(t.held) + " of " +
                                           std::to_string(t.size) + " bytes"));
    return Unit{};
  }
}

// Step 8: the held bytes of the ".part" file fed to the digest through one 1 MiB buffer.
Status<DownloadError> hash_held(const fs::path& part, uint64_t held, EVP_MD_CTX* digest) {
  if (held == 0) return Unit{};
  auto file = open_project_file(part, true);
  if (!file) return fail(error(Kind::Disk, file.error()));
  std::vector<char> block(kHashBlock);
  for (uint64_t left = held; left > 0;) {
    const ssize_t n = ::read(file->get(), block.data(), std::min<uint64_t>(left, block.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(disk(errno));
    // The file ended before the length measured earlier, so it changed meanwhile and the digest
    // would be wrong.
    if (n == 0) return fail(disk(EIO));
    EVP_DigestUpdate(digest, block.data(), std::size_t(n));
    left -= uint64_t(n);
  }
  return Unit{};
}

// The pack folder or a folder in it, each step below the models folder a real folder and no link; made when
// missing.
Result<fs::path, DownloadError> pack_subfolder(const fs::path& pack_folder, const fs::path& relative) {
  // The path starts with the pack folder's own name, so that folder is checked as well: for
  // models/p and vad the steps are p/vad below models.
  fs::path steps = pack_folder.filename();
  if (!relative.empty()) steps /= relative;
  auto folder = working_folder(pack_folder.parent_path(), steps.string(), true, kModelsFolder);
  if (!folder) return fail(error(Kind::Disk, folder.error().text()));
  return *folder;
}

}  // namespace

// Decides whether a model may be fetched from an address. Without a first address it must be on a
// listed host; with one, it is judged as a redirect from there. Either way it must be https and
// carry no user name or password.
bool model_address_allowed(std::string_view address, std::optional<std::string_view> first,
                           const std::vector<ModelHost>& hosts) {
  auto url = net::parse_url(address);
  if (!url || url->scheme != "https" || has_credentials(*url) || url->host_text().empty()) return false;
  if (!first) return listed_host(*url, hosts) != nullptr;
  auto origin = net::parse_url(*first);
  if (!origin) return false;
  // A redirect within the same host and port needs no rule.
  if (url->host == origin->host && url->port == origin->port) return true;
  const ModelHost* entry = listed_host(*origin, hosts);
  // Another host is accepted only without an explicit port, and only when a suffix rule of the
  // first host's entry covers it.
  if (!entry || url->port) return false;
  for (const std::string& rule : entry->suffixes)
    if (suffix_matches(url->host_text(), rule)) return true;
  return false;
}

std::optional<std::string> redirect_refusal(std::size_t visited, std::string_view address, std::string_view first,
                                            const std::vector<ModelHost>& hosts) {
  if (visited > kMaxVisited) return "too many redirects";
  if (!model_address_allowed(address, first, hosts)) return std::string(kRedirectRefused);
  return std::nullopt;
}

DownloadError no_room(uint64_t free, uint64_t need) {
  // Free space is rounded down and the need up, so the message cannot show enough room: 1999999
  // bytes free reads as 1 MB, and a need of 1000001 as 2 MB.
  return error(Kind::NoRoom, "the drive has " + std::to_string(free / 1000000) + " MB free, and this needs " +
                                 std::to_string((need + 999999) / 1000000) + " MB");
}

void FileProgress::operator()(uint64_t held, uint64_t size) {
  // Passes on the first call, the finished size and moves of at least 1 MiB; the rest is dropped.
  // The distance counts in both directions, so a restart from 5 MiB to 0 is reported.
  if (last_ && held != size && (held > *last_ ? held - *last_ : *last_ - held) < kProgressStep) return;
  last_ = held;
  send_(held);
}

Status<DownloadError> download_pack_file(const PackEntry& entry, const fs::path& target, net::CancelSignal& cancel,
                                         FileProgress& progress, const SpeechSettings& settings) {
  const ModelFile& manifest = entry.file;
  // The pack folder: the target without the steps of its relative path.
  const fs::path relative(entry.relative_path);
  fs::path pack_folder = target;
  // Climbs one folder for each step of the relative path: for vad/model.onnx it goes up twice from
  // the target.
  for (auto step = relative.begin(); step != relative.end(); ++step) pack_folder = pack_folder.parent_path();
  // A test's connection rewrites never go through a proxy, so they cannot reach the real hosts.
  auto http = net::HttpClient::build({settings.ca_file, settings.connect_to, !settings.connect_to.empty()});
  if (!http) return fail(error(Kind::Network, "no HTTP client: the HTTP library could not start"));
  const auto free = free_disk_bytes(pack_folder);
  // A file that is already in place reports itself as complete, so the pack's progress still
  // counts it, and no request is made.
  if (model_file_ready(manifest, target)) {
    progress(manifest.size_bytes, manifest.size_bytes);
    return Unit{};
  }
  if (cancel.cancelled()) return fail(error(Kind::Stopped, "the download was stopped"));
  auto url = net::parse_url(manifest.url);
  if (!url) return fail(error(Kind::Refused, manifest.url + " is not an address"));
  if (!model_address_allowed(manifest.url, std::nullopt, settings.hosts))
    return fail(error(Kind::Refused, "Durira does not download models from " +
                                         (url->host_text().empty() ? "that address" : url->host_text())));
  if (auto folder = pack_subfolder(pack_folder, relative.parent_path()); !folder)
    return fail(std::move(folder.error()));

  // A link or anything but a file at the ".part" name is refused rather than read or written through.
  const std::string part_name = entry.relative_path + ".part";
  auto checked = project_file(pack_folder.parent_path(), (pack_folder.filename() / part_name).string(), kModelsFolder);
  if (!checked) return fail(error(Kind::Disk, checked.error().text()));
  const fs::path part = pack_folder / part_name;
  std::error_code failed;
  uint64_t held = 0;
  // A ".part" file that is missing gives an error here and counts as nothing held.
  if (auto length = fs::file_size(part, failed); !failed) held = length;
  // Anything longer than the finished file cannot be its beginning, so it is dropped. After this
  // held is at most the full size, and the subtractions below cannot wrap.
  if (held > manifest.size_bytes) {
    if (!fs::remove(part, failed) && failed) return fail(disk(failed));
    held = 0;
  }
  // Only the bytes still to come need room, plus the margin: with 200 MB of 600 MB held that is
  // 400 MB and the margin. When the free space is unknown the check is skipped.
  if (free && *free < manifest.size_bytes - held + kRoomMargin)
    return fail(no_room(*free, manifest.size_bytes - held + kRoomMargin));
  Digest digest = new_digest();
  if (auto hashed = hash_held(part, held, digest.get()); !hashed) return hashed;
  // A ".part" file that is already complete skips the network and goes straight to the hash check.
  if (held != manifest.size_bytes) {
    Transfer transfer{part, manifest.size_bytes, held, digest.get(), cancel, progress};
    if (auto fetched = fetch_body(manifest.url, transfer, settings, **http); !fetched) return fetched;
  }
  const std::string hex = finish_hex(digest.get());
  if (hex != manifest.sha256) {
    // Removed so that the next attempt starts from zero instead of resuming bytes that can never
    // match.
    fs::remove(part, failed);
    return fail(error(Kind::BadFile, manifest.name + " is not the file its manifest names: its SHA-256 differs"));
  }
  fs::remove(target, failed);
  // Source and target lie in the same folder, so this is a plain rename, and the target name only
  // ever receives checked bytes from here.
  fs::rename(part, target, failed);
  if (failed) return fail(disk(failed));
  // The receipt comes last, after the checked file has its final name, and records that file's own
  // modified time.
  const Receipt receipt{hex, manifest.size_bytes, modified_nanoseconds(target).value_or(0)};
  if (auto written = write_atomically(receipt_path(target), receipt_json(receipt)); !written)
    return fail(error(Kind::Disk, written.error().text()));
  return Unit{};
}

void speech_download(app::App& app, Call call) {
  auto name = call.optional_text("pack");
  if (!name) return call.reject(name.error());
  auto channel = call.channel("progress");
  if (!channel) return call.reject(channel.error());
  auto pack = read_pack_name(*name);
  if (!pack) return call.reject(pack.error());
  Speech& speech = app.states.speech;
  auto cancel = std::make_shared<net::CancelSignal>();
  {
    std::lock_guard hold(speech.download_lock);
    // Test and claim happen under one lock, so two calls at once cannot both start a download.
    if (speech.download) return call.reject(command_error("busy", "a speech pack is already downloading"));
    speech.download = cancel;
  }
  // The cancel signal is shared with the slot, so setting it there stops this task. The speech
  // state is captured by reference and must outlive the task.
  app.blocking.post([&speech, pack = *pack, cancel, progress = std::move(*channel),
                     owned = std::make_shared<Call>(std::move(call))] {
    const std::string display(pack_display_name(pack));
    // Run at once as a lambda so that every early return lands below, where the slot is freed and
    // the call answered.
    auto outcome = [&]() -> Status<ipc::CodedError> {
      auto folders = speech_folders(pack, worker_program(speech));
      if (!folders) return fail(std::move(folders.error()));
      auto entries = pack_entries(pack);
      if (!entries) return fail(command_error("pack_missing", entries.error()));
      if (!pack_in_this_build(*entries))
        return fail(command_error("download", display + " cannot be downloaded in this build of Durira"));
      const uint64_t total = pack_total_bytes(*entries);
      std::error_code failed;
      // Made before the loop, because download_pack_file begins by asking for the free space at
      // this folder.
      fs::create_directories(folders->pack, failed);
      if (failed) return fail(command_error("download", "the models folder could not be made: " + failed.message()));
      uint64_t done = 0;
      for (const PackEntry& entry : *entries) {
        FileProgress file_progress([&](uint64_t held) {
          (void)progress.send(nlohmann::json{{"held", done + held}, {"total", total}});
        });
        auto fetched =
            download_pack_file(entry, folders->pack / entry.relative_path, *cancel, file_progress, speech_settings());
        if (!fetched) {
          if (fetched.error().kind == Kind::Stopped) return fail(command_error("stopped", "the download was stopped"));
          return fail(command_error("download", fetched.error().message));
        }
        done += entry.file.size_bytes;
      }
      return Unit{};
    }();
    {
      std::lock_guard hold(speech.download_lock);
      // The slot is freed before the call is answered, so a page that starts another download on
      // the answer is not told it is busy.
      speech.download.reset();
    }
    Call& call = *owned;
    if (outcome) {
      logging::write(logging::Level::Info, display + " was downloaded and checked");
      return call.resolve(nullptr);
    }
    // A stop is an expected end and logged as information; other failures are warnings. Both
    // reject the call.
    if (outcome.error().code == "stopped")
      logging::write(logging::Level::Info, display + "'s download was stopped");
    else
      logging::write(logging::Level::Warn, display + "'s download failed: " + outcome.error().message);
    call.reject(outcome.error());
  });
}

}  // namespace durira::speech
