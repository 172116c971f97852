#include "desktop/speech/pack_download.h"

#include <curl/curl.h>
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
#include "core/update/update_url.h"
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

constexpr std::size_t kMaxVisited = 5;
constexpr std::size_t kHashBlock = std::size_t(1) << 20;
constexpr uint64_t kProgressStep = uint64_t(1) << 20;
constexpr long kConnectMs = 15'000;
constexpr long kReadSeconds = 60;
constexpr const char* kUserAgent = "Durira/" DURIRA_VERSION;
constexpr std::string_view kModelsFolder = "the models folder";

DownloadError error(Kind kind, std::string message) { return {kind, std::move(message)}; }
DownloadError disk(int code) { return error(Kind::Disk, std::strerror(code)); }
DownloadError disk(const std::error_code& code) { return error(Kind::Disk, code.message()); }

bool suffix_matches(std::string_view host, std::string_view rule) {
  if (!rule.starts_with('.')) return host == rule;
  return host.size() > rule.size() && host.ends_with(rule);
}

const ModelHost* listed_host(const update::ParsedUrl& url, const std::vector<ModelHost>& hosts) {
  for (const ModelHost& h : hosts)
    if (url.host == h.host && url.port == h.port) return &h;
  return nullptr;
}

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;

Digest new_digest() {
  Digest digest(EVP_MD_CTX_new());
  EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
  return digest;
}

std::string finish_hex(EVP_MD_CTX* digest) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest, bytes, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) hex += {kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
  return hex;
}

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One file's transfer: the answer's checks, then its body into the ".part" file.
struct Transfer {
  CURL* easy;
  fs::path part;
  uint64_t size;
  uint64_t held;
  EVP_MD_CTX* digest;
  const std::atomic<bool>& cancel;
  FileProgress& progress;
  std::string content_range;
  std::string location;
  bool accepted = false;
  bool redirect = false;
  platform::UniqueFd file;
  std::optional<DownloadError> failure;

  // The answer's head is complete: accept it, starting over or resuming, or fail.
  bool take_head() {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return true;
    if (is_redirect(status) && !location.empty()) {
      redirect = true;
      return true;
    }
    const bool resuming = status == 206 && held > 0;
    if (!resuming && status != 200) {
      failure = error(Kind::Network, "the host answered HTTP " + std::to_string(status));
      return false;
    }
    if (resuming && !content_range.starts_with("bytes " + std::to_string(held) + "-")) {
      std::error_code ignored;
      fs::remove(part, ignored);
      failure = error(Kind::BadFile, "the host went on from another place in the file");
      return false;
    }
    if (!resuming && held > 0) {
      held = 0;
      EVP_DigestInit_ex(digest, EVP_sha256(), nullptr);
    }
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
    if (cancel) {
      failure = error(Kind::Stopped, "the download was stopped");
      return false;
    }
    if (held + piece.size() > size) {
      file.reset();
      std::error_code ignored;
      fs::remove(part, ignored);
      failure = error(Kind::BadFile, "the host sent more than the file's size");
      return false;
    }
    for (std::string_view rest = piece; !rest.empty();) {
      const ssize_t n = ::write(file.get(), rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = disk(n < 0 ? errno : ENOSPC);
        return false;
      }
      rest.remove_prefix(std::size_t(n));
    }
    EVP_DigestUpdate(digest, piece.data(), piece.size());
    held += piece.size();
    progress(held, size);
    return true;
  }
};

// The value of a header line of that name; a value with bytes outside visible ASCII and tab reads as empty.
std::optional<std::string> header_text(std::string_view line, std::string_view name) {
  if (line.size() < name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) return std::nullopt;
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  for (char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::string();
  return std::string(value);
}

// `location` resolved against `base`; empty when it is no address.
std::string resolved(const std::string& base, const std::string& location) {
  CURLU* url = curl_url();
  std::string out;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
    out = text;
  curl_free(text);
  curl_url_cleanup(url);
  return out;
}

size_t on_header(char* data, size_t size, size_t count, void* raw) {
  auto& t = *static_cast<Transfer*>(raw);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t.content_range.clear();
    t.location.clear();
    t.redirect = false;
  } else if (line == "\r\n" || line == "\n") {
    return t.take_head() ? size * count : 0;
  } else if (auto value = header_text(line, "content-range:")) {
    t.content_range = *value;
  } else if (auto value = header_text(line, "location:")) {
    t.location = *value;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* raw) {
  auto& t = *static_cast<Transfer*>(raw);
  if (!t.accepted) return size * count;  // a redirect's body
  return t.take_piece(std::string_view(data, size * count)) ? size * count : 0;
}

int on_progress(void* raw, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(raw);
  if (!t.cancel) return 0;
  t.failure = error(Kind::Stopped, "the download was stopped");
  return 1;
}

DownloadError client_error_text(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return error(Kind::Network, "the host stopped sending");
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return error(Kind::Network, "no connection");
    default: return error(Kind::Network, "the connection failed");
  }
}

// Steps 10 to 15: the request, its redirects, and the body into the ".part" file.
Status<DownloadError> fetch_body(const std::string& address, Transfer& t, const SpeechSettings& settings) {
  std::string current = address;
  const std::string range = "Range: bytes=" + std::to_string(t.held) + "-";
  std::unique_ptr<curl_slist, ListFree> headers(t.held > 0 ? curl_slist_append(nullptr, range.c_str()) : nullptr);
  for (std::size_t visited = 1;; ++visited) {
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_URL, current.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    CURLcode code = curl_easy_perform(easy);
    if (t.failure) return fail(std::move(*t.failure));
    if (t.redirect) {
      const std::string next = resolved(current, t.location);
      if (redirect_refusal(visited, next, address, settings.hosts))
        return fail(error(Kind::Refused, std::string(kRedirectRefused)));
      current = next;
      t.redirect = false;
      continue;
    }
    if (code != CURLE_OK && code != CURLE_PARTIAL_FILE) return fail(client_error_text(code));
    if (!t.accepted) return fail(error(Kind::Network, "the connection failed"));
    if (::fsync(t.file.get()) != 0) return fail(disk(errno));
    if (::close(t.file.release()) != 0) return fail(disk(errno));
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
    if (n == 0) return fail(disk(EIO));
    EVP_DigestUpdate(digest, block.data(), std::size_t(n));
    left -= uint64_t(n);
  }
  return Unit{};
}

std::optional<CURL*> configured(CURL* easy, Transfer& t, const SpeechSettings& settings, curl_slist* connect_to) {
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectMs);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kReadSeconds);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  if (!settings.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file.c_str());
  if (connect_to) {
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  return easy;
}

// The pack folder or a folder in it, each step below the models folder a real folder and no link; made when
// missing.
Result<fs::path, DownloadError> pack_subfolder(const fs::path& pack_folder, const fs::path& relative) {
  fs::path steps = pack_folder.filename();
  if (!relative.empty()) steps /= relative;
  auto folder = working_folder(pack_folder.parent_path(), steps.string(), true, kModelsFolder);
  if (!folder) return fail(error(Kind::Disk, folder.error().text()));
  return *folder;
}

}  // namespace

bool model_address_allowed(std::string_view address, std::optional<std::string_view> first,
                           const std::vector<ModelHost>& hosts) {
  auto url = update::parse_url(address);
  if (!url || url->scheme != "https" || url->has_credentials || url->host.empty()) return false;
  if (!first) return listed_host(*url, hosts) != nullptr;
  auto origin = update::parse_url(*first);
  if (!origin) return false;
  if (url->host == origin->host && url->port == origin->port) return true;
  const ModelHost* entry = listed_host(*origin, hosts);
  if (!entry || url->port) return false;
  for (const std::string& rule : entry->suffixes)
    if (suffix_matches(url->host, rule)) return true;
  return false;
}

std::optional<std::string> redirect_refusal(std::size_t visited, std::string_view address, std::string_view first,
                                            const std::vector<ModelHost>& hosts) {
  if (visited > kMaxVisited) return "too many redirects";
  if (!model_address_allowed(address, first, hosts)) return std::string(kRedirectRefused);
  return std::nullopt;
}

DownloadError no_room(uint64_t free, uint64_t need) {
  return error(Kind::NoRoom, "the drive has " + std::to_string(free / 1000000) + " MB free, and this needs " +
                                 std::to_string((need + 999999) / 1000000) + " MB");
}

void FileProgress::operator()(uint64_t held, uint64_t size) {
  if (last_ && held != size && (held > *last_ ? held - *last_ : *last_ - held) < kProgressStep) return;
  last_ = held;
  send_(held);
}

Status<DownloadError> download_pack_file(const PackEntry& entry, const fs::path& target,
                                         const std::atomic<bool>& cancel, FileProgress& progress,
                                         const SpeechSettings& settings) {
  const ModelFile& manifest = entry.file;
  // The pack folder: the target without the steps of its relative path.
  const fs::path relative(entry.relative_path);
  fs::path pack_folder = target;
  for (auto step = relative.begin(); step != relative.end(); ++step) pack_folder = pack_folder.parent_path();
  if (!curl_ready()) return fail(error(Kind::Network, "no HTTP client: the HTTP library could not start"));
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return fail(error(Kind::Network, "no HTTP client: the HTTP library could not start"));
  const auto free = free_disk_bytes(pack_folder);
  if (model_file_ready(manifest, target)) {
    progress(manifest.size_bytes, manifest.size_bytes);
    return Unit{};
  }
  if (cancel) return fail(error(Kind::Stopped, "the download was stopped"));
  auto url = update::parse_url(manifest.url);
  if (!url) return fail(error(Kind::Refused, manifest.url + " is not an address"));
  if (!model_address_allowed(manifest.url, std::nullopt, settings.hosts))
    return fail(error(Kind::Refused,
                      "Durira does not download models from " + (url->host.empty() ? "that address" : url->host)));
  if (auto folder = pack_subfolder(pack_folder, relative.parent_path()); !folder)
    return fail(std::move(folder.error()));

  // A link or anything but a file at the ".part" name is refused rather than read or written through.
  const std::string part_name = entry.relative_path + ".part";
  auto checked = project_file(pack_folder.parent_path(), (pack_folder.filename() / part_name).string(), kModelsFolder);
  if (!checked) return fail(error(Kind::Disk, checked.error().text()));
  const fs::path part = pack_folder / part_name;
  std::error_code failed;
  uint64_t held = 0;
  if (auto length = fs::file_size(part, failed); !failed) held = length;
  if (held > manifest.size_bytes) {
    if (!fs::remove(part, failed) && failed) return fail(disk(failed));
    held = 0;
  }
  if (free && *free < manifest.size_bytes - held + kRoomMargin)
    return fail(no_room(*free, manifest.size_bytes - held + kRoomMargin));
  Digest digest = new_digest();
  if (auto hashed = hash_held(part, held, digest.get()); !hashed) return hashed;
  if (held != manifest.size_bytes) {
    Transfer transfer{easy.get(), part, manifest.size_bytes, held, digest.get(), cancel, progress};
    std::unique_ptr<curl_slist, ListFree> connect_to;
    for (const std::string& rule : settings.connect_to)
      connect_to.reset(curl_slist_append(connect_to.release(), rule.c_str()));
    configured(easy.get(), transfer, settings, connect_to.get());
    if (auto fetched = fetch_body(manifest.url, transfer, settings); !fetched) return fetched;
  }
  const std::string hex = finish_hex(digest.get());
  if (hex != manifest.sha256) {
    fs::remove(part, failed);
    return fail(error(Kind::BadFile, manifest.name + " is not the file its manifest names: its SHA-256 differs"));
  }
  fs::remove(target, failed);
  fs::rename(part, target, failed);
  if (failed) return fail(disk(failed));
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
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard hold(speech.download_lock);
    if (speech.download) return call.reject(command_error("busy", "a speech pack is already downloading"));
    speech.download = cancel;
  }
  app.blocking.post([&speech, pack = *pack, cancel, progress = std::move(*channel),
                     owned = std::make_shared<Call>(std::move(call))] {
    const std::string display(pack_display_name(pack));
    auto outcome = [&]() -> Status<ipc::CodedError> {
      auto folders = speech_folders(pack, worker_program(speech));
      if (!folders) return fail(std::move(folders.error()));
      auto entries = pack_entries(pack);
      if (!entries) return fail(command_error("pack_missing", entries.error()));
      if (!pack_in_this_build(*entries))
        return fail(command_error("download", display + " cannot be downloaded in this build of Durira"));
      const uint64_t total = pack_total_bytes(*entries);
      std::error_code failed;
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
      speech.download.reset();
    }
    Call& call = *owned;
    if (outcome) {
      logging::write(logging::Level::Info, display + " was downloaded and checked");
      return call.resolve(nullptr);
    }
    if (outcome.error().code == "stopped")
      logging::write(logging::Level::Info, display + "'s download was stopped");
    else
      logging::write(logging::Level::Warn, display + "'s download failed: " + outcome.error().message);
    call.reject(outcome.error());
  });
}

}  // namespace durira::speech
