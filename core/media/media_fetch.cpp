/*
 * Downloads one clip into a staged file, following redirects hop by hop, and keeps it only if the
 * project open at the start is still open at the end. media_fetch stages the file, enters a cancel
 * signal in MediaFetches and runs download, which sends one request per hop with a fresh
 * FetchReader that either notes the next address or writes the body. Other threads reach a running
 * fetch through its signal, which is shared between the table and the fetch; the table itself is
 * guarded by lock_.
 */
#include "core/media/media_fetch.h"

#include <limits>
#include <vector>

#include "core/media/made_writes.h"
#include "core/platform/files.h"

namespace durira {
namespace {

using net::NetError;
using net::NetErrorKind;
using net::NetResult;

NetError sentence(std::string text) { return net::net_error(NetErrorKind::Network, std::move(text)); }

// Follows one answer: a redirect is noted and dropped; a final answer is checked and its body written.
class FetchReader final : public net::HopReader {
 public:
  FetchReader(const net::Url& current, std::uint64_t cap, PartFile& file, net::CancelSignal& cancelled,
              const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& report)
      : current_(current), cap_(cap), file_(file), cancelled_(cancelled), report_(report) {}

  // Returning false ends the hop with target_ set; returning true lets the body come in through
  // piece. Redirects are looked for first, because the status test below would refuse them as
  // outside 200 to 299.
  NetResult<bool> head(const net::AnswerHead& head) override {
    ASSIGN_OR_RETURN(auto target, net::redirect_target(current_, head.status, head.header("location")));
    if (target) {
      target_ = std::move(*target);
      return false;
    }
    if (head.status < 200 || head.status > 299)
      return fail(sentence(net::address_text(current_) + " answered HTTP " + std::to_string(head.status)));
    // A declared length over the cap is refused before a byte is written; an answer that declares
    // none is held to the cap piece by piece.
    if (head.declared_length && *head.declared_length > cap_) return fail(net::net_error_too_large(cap_));
    total_ = head.declared_length;
    report_(0, total_);
    return true;
  }

  NetResult<Unit> piece(std::string_view bytes) override {
    if (cancelled_.cancelled()) return fail(net::net_error_cancelled());
    // The sum stops at the largest 64-bit value instead of wrapping round to a small one that
    // would pass the cap test. A total equal to the cap is still accepted.
    held_ = bytes.size() > std::numeric_limits<std::uint64_t>::max() - held_ ? std::numeric_limits<std::uint64_t>::max()
                                                                             : held_ + bytes.size();
    if (held_ > cap_) return fail(net::net_error_too_large(cap_));
    if (auto written = file_.write_at(position_, bytes); !written)
      return fail(
          sentence("what " + net::address_text(current_) + " sent could not be written: " + written.error().text()));
    position_ += bytes.size();
    report_(held_, total_);
    return Unit{};
  }

  std::optional<net::Url> target_;

 private:
  const net::Url& current_;
  std::uint64_t cap_;
  PartFile& file_;
  net::CancelSignal& cancelled_;
  const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& report_;
  std::uint64_t held_ = 0;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> total_;
};

// Steps 6 to 13: the download into the staged file; the error's sentence on failure.
Result<Unit> download(const BridgeSource& bridge_source, const MediaFetchRequest& request, PartFile& file,
                      net::CancelSignal& cancelled, const FetchProgressSink& progress) {
  auto bridge = bridge_source();
  if (!bridge) return fail(bridge.error().message);
  // The request can lower the limit but not raise it: one asking for 2 GiB is held to 1 GiB.
  const std::uint64_t cap = std::min(request.max_bytes, kMaxFetchBytes);
  auto parsed = net::parse_url(request.url);
  if (!parsed) return fail("that is not a web address");
  std::uint64_t last_reported = 0;
  const std::function<void(std::uint64_t, std::optional<std::uint64_t>)> report =
      [&](std::uint64_t held, std::optional<std::uint64_t> total) {
        const std::uint64_t step = held >= last_reported ? held - last_reported : 0;
        // With the last report at 0, 500000 bytes stay silent and 530000 are reported; the next
        // report then waits for 1054288 bytes or the declared total. A count of 0 always passes,
        // so the start of the answer is reported too.
        if (held == 0 || step >= kFetchProgressStep || (total && held == *total)) {
          last_reported = held;
          progress({request.id, held, total});
        }
      };
  net::Url current = std::move(*parsed);
  const net::Outgoing get{"GET", {}, {}};
  for (int redirects = 0;;) {
    if (auto allowed = net::check_address(current); !allowed) return fail(allowed.error().message);
    if (cancelled.cancelled()) return fail(std::string(net::kCancelled));
    // Each hop's reader counts from zero, and a redirect writes nothing, so the final body starts
    // at position 0 of the staged file.
    FetchReader reader(current, cap, file, cancelled, report);
    auto head = (*bridge)->send(current, get, &cancelled, reader);
    if (!head) return fail(head.error().message);
    if (!reader.target_) return Unit{};
    // The count grows before the test, so exactly kMaxRedirects redirects are followed and the
    // next one fails.
    if (++redirects > net::kMaxRedirects) return fail(net::too_many_redirects(current).message);
    if (auto allowed = net::check_address(*reader.target_); !allowed) return fail(allowed.error().message);
    current = std::move(*reader.target_);
  }
}

}  // namespace

std::shared_ptr<net::CancelSignal> MediaFetches::begin(std::uint32_t id) {
  auto signal = std::make_shared<net::CancelSignal>();
  std::lock_guard held(lock_);
  // A fetch begun after close gets a signal that is already cancelled, so download gives up before
  // its first request.
  if (closed_) signal->cancel();
  running_[id] = signal;
  return signal;
}

void MediaFetches::end(std::uint32_t id) {
  std::lock_guard held(lock_);
  running_.erase(id);
}

void MediaFetches::cancel(std::uint32_t id) {
  std::shared_ptr<net::CancelSignal> signal;
  {
    std::lock_guard held(lock_);
    if (auto found = running_.find(id); found != running_.end()) signal = found->second;
  }
  // The signal is cancelled outside the lock; the shared pointer copied above keeps it alive even
  // if end erases the entry in between.
  if (signal) signal->cancel();
}

void MediaFetches::cancel_all() {
  std::vector<std::shared_ptr<net::CancelSignal>> signals;
  {
    std::lock_guard held(lock_);
    for (const auto& [id, signal] : running_) signals.push_back(signal);
  }
  for (const auto& signal : signals) signal->cancel();
}

// The flag is set before the running signals are gathered, each step under the lock, so a begin at
// the same moment either sees the flag or has its signal in the gathered list.
void MediaFetches::close() {
  {
    std::lock_guard held(lock_);
    closed_ = true;
  }
  cancel_all();
}

std::size_t MediaFetches::size() {
  std::lock_guard held(lock_);
  return running_.size();
}

Result<ImportedFile> media_fetch(Projects& projects, MediaFetches& fetches, const BridgeSource& bridge,
                                 const MediaFetchRequest& request, const FetchProgressSink& progress) {
  if (auto checked = check_made_name(request.name); !checked) return fail(std::move(checked).error());
  ASSIGN_OR_RETURN(auto root, projects.open_project_root());
  ASSIGN_OR_RETURN(auto target, incoming_path(root, request.name), as_text);
  ASSIGN_OR_RETURN(auto created, PartFile::create(target), as_text);
  PartFile file = std::move(created);

  auto cancelled = fetches.begin(request.id);
  auto downloaded = download(bridge, request, file, *cancelled, progress);
  // Runs before the result is looked at, so a failed download leaves the table just as a finished
  // one does.
  fetches.end(request.id);
  if (!downloaded) {
    (void)file.abandon();
    // A fetch stopped because its project was closed says so.
    if (cancelled->cancelled()) {
      auto now_open = projects.open_project_root();
      if (!now_open || *now_open != root) return fail(std::string(kFetchProjectClosed));
    }
    return fail(std::move(downloaded).error());
  }

  auto now_open = projects.open_project_root();
  if (!now_open) {
    (void)file.abandon();
    return fail(std::move(now_open).error());
  }
  // A download can outlast its project, so the root is compared once more before the file leaves
  // staging.
  if (*now_open != root) {
    (void)file.abandon();
    return fail(std::string(kFetchProjectClosed));
  }
  if (auto finished = file.finish(); !finished) return fail(finished.error().text());
  auto placed = keep_incoming(root, file.target(), request.name);
  if (!placed) {
    (void)platform::remove_file_if_present(file.target());
    return fail(placed.error().text());
  }
  ImportedFile kept;
  kept.original_name = std::string(request.name);
  kept.path = placed->path;
  kept.bytes = placed->bytes;
  kept.already_present = placed->already_present;
  return kept;
}

}  // namespace durira
