#include "core/update/update_client.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "core/platform/files.h"
#include "core/update/update_url.h"

namespace durira::update {
namespace {

constexpr long kConnectMs = 15'000;
constexpr long kRequestMs = 30'000;
constexpr long kDownloadMs = 900'000;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

// One configured GET; the caller adds its write callback.
struct Request {
  Easy easy;
  std::unique_ptr<curl_slist, ListFree> headers;
};

Result<Request> request_for(const UpdateClient& client, const std::string& address, std::string_view accept,
                            long whole_ms) {
  if (!curl_ready()) return fail("the HTTP library could not start");
  Request request{Easy(curl_easy_init()), nullptr};
  if (!request.easy) return fail("the HTTP library could not start");
  CURL* easy = request.easy.get();
  const std::string accept_header = "Accept: " + std::string(accept);
  request.headers.reset(curl_slist_append(nullptr, accept_header.c_str()));
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers.get());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, client.user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, whole_ms);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (client.loopback) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  if (!client.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, client.ca_file.c_str());
  return request;
}

std::string transfer_cause(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return "it did not answer in time";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "no connection";
    default: return "the connection failed";
  }
}

long status_of(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::uint64_t announced_length(CURL* easy) {
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length > 0 ? std::uint64_t(length) : 0;
}

bool success_status(long status) { return status >= 200 && status <= 299; }

struct FetchSink {
  CURL* easy;
  CappedBody body{kUpdateFileLimit};
  bool started = false;
};

size_t fetch_write(char* data, size_t size, size_t count, void* raw) {
  auto& sink = *static_cast<FetchSink*>(raw);
  // Only a successful answer's body is read; the others are judged by their status.
  if (!success_status(status_of(sink.easy))) return size * count;
  if (!sink.started) {
    sink.started = true;
    if (!sink.body.announce(announced_length(sink.easy))) return 0;
  }
  return sink.body.take(std::string_view(data, size * count)) ? size * count : 0;
}

struct DownloadSink {
  CURL* easy;
  const std::function<void(std::uint64_t, std::uint64_t)>* on_chunk;
  int fd;
  std::uint64_t limit;
  std::uint64_t received = 0;
  bool too_long = false;
  std::optional<platform::OsError> write_failed;
};

// Each chunk goes straight to the file; nothing of the body is kept in memory.
size_t download_write(char* data, size_t size, size_t count, void* raw) {
  auto& sink = *static_cast<DownloadSink*>(raw);
  if (!success_status(status_of(sink.easy))) return size * count;
  const std::uint64_t total = announced_length(sink.easy);
  if (total > sink.limit || sink.received + size * count > sink.limit) {
    sink.too_long = true;
    return 0;
  }
  if (auto written = platform::write_all(sink.fd, std::string_view(data, size * count)); !written) {
    sink.write_failed = written.error();
    return 0;
  }
  sink.received += size * count;
  (*sink.on_chunk)(sink.received, total);
  return size * count;
}

}  // namespace

UpdateResult<UpdateClient> update_client(std::string_view base, std::string_view service_address,
                                         std::string_view user_agent, std::string ca_file) {
  const std::string trimmed = trim_trailing_slashes(base);
  auto parsed = parse_url(trimmed);
  if (!parsed)
    return fail(UpdateError{UpdateError::Kind::BadAddress, trimmed + " is not an address: " + parsed.error()});
  auto service = parse_url(trim_trailing_slashes(service_address));
  const bool is_service = service && parsed->text == service->text;
  if (!(is_service || is_loopback_http(*parsed)) || parsed->has_credentials)
    return fail(
        UpdateError{UpdateError::Kind::BadAddress,
                    "Durira takes updates only from " + std::string(service_address) + ", not " + std::string(base)});
  if (!curl_ready()) return fail(unreachable("no HTTP client: the HTTP library could not start"));
  return UpdateClient{parsed->text, is_loopback_http(*parsed), std::string(user_agent), std::move(ca_file)};
}

std::string manifest_url(const UpdateClient& client, UpdateChannel channel) {
  return trim_trailing_slashes(client.address) + "/" + std::string(channel_name(channel)) + "/latest.json";
}

bool CappedBody::announce(std::uint64_t length) {
  if (length > limit_) too_long_ = true;
  return !too_long_;
}

bool CappedBody::take(std::string_view chunk) {
  if (too_long_) return false;
  if (bytes_.size() + chunk.size() > limit_) {
    too_long_ = true;
    return false;
  }
  bytes_.append(chunk);
  return true;
}

UpdateResult<std::string> fetch_update_file(const UpdateClient& client, const std::string& address,
                                            std::string_view accept) {
  auto request = request_for(client, address, accept, kRequestMs);
  if (!request) return fail(unreachable("no HTTP client: " + request.error()));
  CURL* easy = request->easy.get();
  FetchSink sink{easy};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, fetch_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(easy);
  if (sink.body.too_long()) return fail(unreadable("it is too long"));
  const long status = status_of(easy);
  if (code != CURLE_OK && (status == 0 || code != CURLE_WRITE_ERROR)) {
    // A failure before any answer is the transfer's; one while reading the body is the body's.
    return fail(unreachable(transfer_cause(code)));
  }
  if (status == 404) return fail(UpdateError{UpdateError::Kind::NotPublished, {}});
  if (!success_status(status)) return fail(unreachable("it answered HTTP " + std::to_string(status)));
  return std::move(sink.body.bytes());
}

Result<std::uint64_t, DownloadFailure> download_installer(
    const UpdateClient& client, const std::string& address, int fd,
    const std::function<void(std::uint64_t, std::uint64_t)>& on_chunk, std::uint64_t limit) {
  auto request = request_for(client, address, "application/octet-stream", kDownloadMs);
  if (!request) return fail(DownloadFailure{request.error()});
  CURL* easy = request->easy.get();
  DownloadSink sink{easy, &on_chunk, fd, limit};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, download_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(easy);
  if (sink.too_long)
    return fail(
        DownloadFailure{"the installer is larger than " + (limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                                                  : std::to_string(limit) + " bytes")});
  if (sink.write_failed)
    return fail(DownloadFailure{"the installer could not be written: " + sink.write_failed->text(), true});
  if (code != CURLE_OK) return fail(DownloadFailure{std::string("the request failed: ") + curl_easy_strerror(code)});
  if (const long status = status_of(easy); !success_status(status))
    return fail(DownloadFailure{"the server answered HTTP " + std::to_string(status)});
  if (auto flushed = platform::flush(fd); !flushed)
    return fail(DownloadFailure{"the installer could not be written: " + flushed.error().text(), true});
  return sink.received;
}

}  // namespace durira::update
