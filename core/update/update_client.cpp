/*
 * Accepts one service address, then sends GETs to it whose answers are consumed piece by piece
 * under a size limit while they arrive. update_client comes first, and its result is passed to the
 * other calls. Small files are gathered in memory and the installer is written straight to a
 * descriptor, each through its own reader. A reader that refuses a piece makes the request fail as
 * well, so both fetching functions look at what the reader recorded before they look at the
 * connection or the status; the other order would report a file too long or a full disk as a lost
 * connection.
 */
#include "core/update/update_client.h"

#include <optional>

#include "core/platform/files.h"
#include "core/update/update_url.h"

namespace durira::update {
namespace {

using net::SendFailure;
using Kind = SendFailure::Kind;

// 15 s to connect; 30 s for a whole small file, 900 s for the installer.
constexpr net::TimeLimits kFileLimits{15, 30, 30};
constexpr net::TimeLimits kDownloadLimits{15, 900, 900};

std::string trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

bool success_status(int status) { return status >= 200 && status <= 299; }

bool has_credentials(const net::Url& url) { return !url.username.empty() || !url.password.empty(); }

std::string transfer_cause(const SendFailure& failure) {
  switch (failure.kind) {
    case Kind::Timeout: return "it did not answer in time";
    case Kind::NoConnection: return "no connection";
    default: return "the connection failed";
  }
}

net::Outgoing get(std::string_view accept) { return {"GET", {{"accept", std::string(accept)}}, {}}; }

// The body of a successful answer under the file limit; other answers are judged by their status.
class FileReader final : public net::HopReader {
 public:
  // False is not a failure: it declines the body, and fetch_update_file judges the status
  // afterwards. A missing length counts as 0 and passes, which leaves the limit to the counting in
  // piece.
  net::NetResult<bool> head(const net::AnswerHead& head) override {
    if (!success_status(head.status)) return false;
    if (!body.announce(head.declared_length.value_or(0))) return fail(too_long());
    return true;
  }
  net::NetResult<Unit> piece(std::string_view bytes) override {
    if (!body.take(bytes)) return fail(too_long());
    return Unit{};
  }
  CappedBody body{kUpdateFileLimit};

 private:
  static net::NetError too_long() { return net::net_error(net::NetErrorKind::TooLarge, "it is too long"); }
};

// Each piece of the installer goes straight to its file under the limit; nothing of it is kept in memory.
class DownloadReader final : public net::HopReader {
 public:
  // The callback is held by reference and the descriptor is not owned, so both must outlive the
  // reader, which never closes the file.
  DownloadReader(const std::function<void(std::uint64_t, std::uint64_t)>& on_chunk, int fd, std::uint64_t limit)
      : on_chunk_(on_chunk), fd_(fd), limit_(limit) {}
  net::NetResult<bool> head(const net::AnswerHead& head) override {
    if (!success_status(head.status)) return false;
    total_ = head.declared_length.value_or(0);
    if (total_ > limit_) return fail(stop_too_long());
    return true;
  }
  net::NetResult<Unit> piece(std::string_view bytes) override {
    // Subtracting avoids a sum that could overflow, and the first test keeps the subtraction from
    // going below zero. With a limit of 10 and 8 received, a piece of 3 is more than the 2 left
    // and none of it is written.
    if (received > limit_ || bytes.size() > limit_ - received) return fail(stop_too_long());
    if (auto written = platform::write_all(fd_, bytes); !written) {
      // The system's error is kept here because the network error returned next carries only a
      // general text.
      write_failed = written.error();
      return fail(net::net_error(net::NetErrorKind::Network, "the installer could not be written"));
    }
    // Counted only after the write succeeded, so the total given to the callback and the caller is
    // what the file holds.
    received += bytes.size();
    on_chunk_(received, total_);
    return Unit{};
  }
  std::uint64_t received = 0;
  bool too_long = false;
  std::optional<platform::OsError> write_failed;

 private:
  net::NetError stop_too_long() {
    too_long = true;
    return net::net_error(net::NetErrorKind::TooLarge, "it is too long");
  }
  const std::function<void(std::uint64_t, std::uint64_t)>& on_chunk_;
  int fd_;
  std::uint64_t limit_;
  std::uint64_t total_ = 0;
};

}  // namespace

UpdateResult<UpdateClient> update_client(std::string_view base, std::string_view service_address, std::string ca_file) {
  const std::string trimmed = trim_trailing_slashes(base);
  auto parsed = net::parse_url(trimmed);
  if (!parsed)
    return fail(UpdateError{UpdateError::Kind::BadAddress, trimmed + " is not an address: it is not a web address"});
  auto service = net::parse_url(trim_trailing_slashes(service_address));
  // Both sides are compared in normalised form. If the service address itself cannot be parsed,
  // only loopback http can still pass.
  const bool is_service = service && parsed->href() == service->href();
  // The credentials test stands outside the alternatives, so it applies to the service and to
  // loopback alike.
  if (!(is_service || is_loopback_http(*parsed)) || has_credentials(*parsed))
    return fail(
        UpdateError{UpdateError::Kind::BadAddress,
                    "Durira takes updates only from " + std::string(service_address) + ", not " + std::string(base)});
  auto http = net::HttpClient::build({std::move(ca_file), {}});
  if (!http) return fail(unreachable("no HTTP client: the HTTP library could not start"));
  return UpdateClient{parsed->href(), is_loopback_http(*parsed), std::move(*http)};
}

std::string manifest_url(const UpdateClient& client, UpdateChannel channel) {
  return trim_trailing_slashes(client.address) + "/" + std::string(channel_name(channel)) + "/latest.json";
}

bool CappedBody::announce(std::uint64_t length) {
  // The flag is only ever set, so a later, smaller length does not lift a refusal.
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
  auto url = net::parse_url(address);
  if (!url) return fail(unreachable("no HTTP client: " + address + " is not an address"));
  FileReader reader;
  SendFailure failure;
  auto head = client.http->send(*url, get(accept), kFileLimits, nullptr, reader, &failure);
  // Checked even when the request succeeded, and before the failure below, whose cause would blame
  // the connection.
  if (reader.body.too_long()) return fail(unreadable("it is too long"));
  if (!head) return fail(unreachable(transfer_cause(failure)));
  if (head->status == 404) return fail(UpdateError{UpdateError::Kind::NotPublished, {}});
  if (!success_status(head->status)) return fail(unreachable("it answered HTTP " + std::to_string(head->status)));
  return std::move(reader.body.bytes());
}

// The descriptor stays open for the caller. After a failure the file may hold part of the
// installer, so its contents count only when this returns a byte count.
Result<std::uint64_t, DownloadFailure> download_installer(
    const UpdateClient& client, const std::string& address, int fd,
    const std::function<void(std::uint64_t, std::uint64_t)>& on_chunk, std::uint64_t limit) {
  auto url = net::parse_url(address);
  if (!url) return fail(DownloadFailure{"the request failed: " + address + " is not an address"});
  DownloadReader reader(on_chunk, fd, limit);
  SendFailure failure;
  auto head = client.http->send(*url, get("application/octet-stream"), kDownloadLimits, nullptr, reader, &failure);
  // A limit of whole MiB is shown as such: 1 << 30 gives "1024 MiB", while 1000 gives "1000
  // bytes".
  if (reader.too_long)
    return fail(
        DownloadFailure{"the installer is larger than " + (limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                                                  : std::to_string(limit) + " bytes")});
  // The true marks a fault of this computer's disk, so the caller can tell it from a failed
  // transfer.
  if (reader.write_failed)
    return fail(DownloadFailure{"the installer could not be written: " + reader.write_failed->text(), true});
  if (!head) return fail(DownloadFailure{"the request failed: " + failure.client_text});
  if (!success_status(head->status))
    return fail(DownloadFailure{"the server answered HTTP " + std::to_string(head->status)});
  // Some write errors appear only when the data is flushed, so success is reported after this step
  // and not before.
  if (auto flushed = platform::flush(fd); !flushed)
    return fail(DownloadFailure{"the installer could not be written: " + flushed.error().text(), true});
  return reader.received;
}

}  // namespace durira::update
