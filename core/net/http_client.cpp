/*
 * Sends one HTTP request over libcurl and feeds the answer to a HopReader as it arrives. build
 * sets up libcurl and two Shares, one for proxied and one for direct traffic, which keep
 * connections, DNS results and TLS sessions between sends. send makes fresh handles and drives the
 * transfer in a loop; on_header, on_body and on_progress run inside that loop and record what
 * happened in a Transfer. Afterwards send turns that record, a cancel, a silence or libcurl's own
 * code into the answer's head or one NetError, in a fixed order of precedence.
 */
#include "core/net/http_client.h"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace durira::net {

// What sends have in common, with one mutex for each kind of shared data. The destructor's body
// runs before the members go, so the locks still exist while curl_share_cleanup uses them.
struct HttpClient::Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  bool direct = false;
  ~Share() {
    if (handle) curl_share_cleanup(handle);
  }
};

namespace {

using Clock = std::chrono::steady_clock;

// The access argument is ignored: a read takes the same exclusive lock as a write.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<HttpClient::Share*>(user)->locks[data].lock();
}
void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<HttpClient::Share*>(user)->locks[data].unlock();
}

std::unique_ptr<HttpClient::Share> make_share(bool direct) {
  auto share = std::make_unique<HttpClient::Share>();
  share->direct = direct;
  share->handle = curl_share_init();
  if (!share->handle) return nullptr;
  // libcurl keeps the raw Share pointer for its lock callbacks, so the Share lives on the heap and
  // must not move. If an option is refused, the destructor frees the handle.
  const bool set = curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, lock_share) == CURLSHE_OK &&
                   curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, unlock_share) == CURLSHE_OK &&
                   curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share.get()) == CURLSHE_OK &&
                   curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                   curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
                   curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!set) return nullptr;
  return share;
}

struct Transfer {
  Transfer(HopReader& r, const Url& u) : reader(r), url(u) {}
  HopReader& reader;
  const Url& url;
  AnswerHead head;
  bool head_done = false;
  bool dropped = false;  // the reader wanted no body
  std::optional<NetError> error;
  // Not reset by a new status line, so the limit covers interim heads and the final one together.
  std::size_t head_bytes = 0;
  Clock::time_point last_activity = Clock::now();
  curl_off_t uploaded = 0;
};

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::uint64_t> parse_length(const std::optional<std::string>& text) {
  // Nineteen digits at most stay below 2^64, so the sum cannot overflow. Anything but plain
  // digits, such as "12a", counts as no declared length.
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  return value;
}

NetError network_failure(const Url& url, std::string_view cause) {
  return net_error(NetErrorKind::Network, "the connection to " + address_text(url) + " failed: " + std::string(cause));
}

// libcurl calls this once for each whole header line. Returning anything but the line's length
// aborts the transfer, so the reason is stored first, in error or dropped, for send to find.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  t.last_activity = Clock::now();
  if (t.head_done) return length;  // trailers
  t.head_bytes += length;
  if (t.head_bytes > kMaxAnswerHeadBytes) {
    t.error = network_failure(t.url,
                              "the answer's headers are longer than " + std::to_string(kMaxAnswerHeadBytes) + " bytes");
    return 0;
  }
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // Each status line starts a fresh head, which discards the headers of an interim answer before
    // it.
    t.head = AnswerHead{};
    const std::size_t space = line.find(' ');
    // Needs three characters after the space: in "HTTP/1.1 200 OK" the space is at 8, and the
    // digits build up as 2, 20, 200.
    if (space != std::string_view::npos && space + 4 <= line.size()) {
      int status = 0;
      for (char c : line.substr(space + 1, 3)) status = status * 10 + (c - '0');
      t.head.status = status;
    }
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    // head_done stays false after a 1xx answer, so the status line that follows is still read.
    if (t.head.status >= 100 && t.head.status < 200) return length;  // an interim answer
    t.head_done = true;
    t.head.declared_length = parse_length(t.head.header("content-length"));
    auto wanted = t.reader.head(t.head);
    if (!wanted) {
      t.error = std::move(wanted).error();
      return 0;
    }
    // Returning 0 stops the transfer before the body; send sees dropped and treats this as a
    // success.
    if (!*wanted) {
      t.dropped = true;
      return 0;
    }
    return length;
  }
  // A folded line continues the value before it: "one" followed by an indented "two" becomes "one
  // two".
  if ((line.front() == ' ' || line.front() == '\t') && !t.head.headers.empty()) {
    t.head.headers.back().second += " " + trim(line);
    return length;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name(line.substr(0, colon));
  // Lower case is what header() and the callers compare against, byte for byte.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  t.head.headers.emplace_back(std::move(name), trim(line.substr(colon + 1)));
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  t.last_activity = Clock::now();
  auto taken = t.reader.piece(std::string_view(data, length));
  if (!taken) {
    t.error = std::move(taken).error();
    return 0;
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& t = *static_cast<Transfer*>(user);
  // libcurl calls this regularly even when nothing moves, so only a changed count is activity.
  // Without it a long upload would look like silence, and counting every call would keep the read
  // limit from ever being reached.
  if (uploaded != t.uploaded) {
    t.uploaded = uploaded;
    t.last_activity = Clock::now();
  }
  return 0;
}

// Owns a libcurl list. curl_slist_append copies the text, but the options set from the list only
// point to it, so it must live until the transfer is over.
struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// The cause texts, each kept once, with the address's path and query taken out.
std::string cause_text(CURLcode code, const char* buffer, const Url& url) {
  std::vector<std::string> kept;
  for (std::string text : {std::string(buffer), std::string(curl_easy_strerror(code))}) {
    for (const std::string& secret : {url.href(), url.path_text() + (url.query ? "?" + *url.query : "")}) {
      // A path of just "/" is skipped, as erasing it would take every slash out of the text.
      if (secret.size() < 2) continue;
      for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret))
        text.erase(at, secret.size());
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) continue;
    bool contained = false;
    // The detailed text comes first, so a general one that it already contains is not added again.
    for (const std::string& other : kept) contained = contained || other.find(text) != std::string::npos;
    if (!contained) kept.push_back(text);
  }
  std::string joined;
  for (const std::string& text : kept) joined += (joined.empty() ? "" : ": ") + text;
  return joined;
}

}  // namespace

std::optional<std::string> AnswerHead::header(std::string_view name) const {
  // The first of several headers with the same name wins.
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

NetError net_error_timeout_connect(const Url& url, int seconds) {
  return net_error(NetErrorKind::Timeout,
                   address_text(url) + " did not accept a connection within " + std::to_string(seconds) + " seconds");
}
NetError net_error_timeout_read(const Url& url, int seconds) {
  return net_error(NetErrorKind::Timeout,
                   address_text(url) + " stopped answering for " + std::to_string(seconds) + " seconds");
}

std::string_view user_agent() { return "Durira/" DURIRA_VERSION; }

NetResult<std::shared_ptr<HttpClient>> HttpClient::build(ClientOptions options) {
  const NetError failed = net_error(NetErrorKind::Network, "the HTTP client could not start");
  // Runs once in the process, even when several threads build clients at the same time. The result
  // is kept, so a failure here fails later builds too.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) return fail(failed);
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  client->proxied_ = make_share(false);
  client->direct_ = make_share(true);
  if (!client->proxied_ || !client->direct_) return fail(failed);
  return client;
}

HttpClient::HttpClient(ClientOptions options) : options_(std::move(options)) {}
HttpClient::~HttpClient() = default;

NetResult<AnswerHead> HttpClient::send(const Url& url, const Outgoing& request, const TimeLimits& limits,
                                       CancelSignal* cancel, HopReader& reader, SendFailure* failure) {
  SendFailure ignored;
  SendFailure& why = failure ? *failure : ignored;
  // Clears what an earlier send may have left in the caller's struct.
  why = SendFailure{};
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!easy || !multi) return fail(network_failure(url, "the HTTP client could not start a request"));
  CURL* e = easy.get();
  Transfer transfer(reader, url);
  char errors[CURL_ERROR_SIZE] = {};

  Url target = url;
  // A fragment is for the client's own use and is not part of an HTTP request.
  target.fragment.reset();
  const std::string href = target.href();
  Share& share = is_this_computer(url) || options_.no_proxy ? *direct_ : *proxied_;
  curl_easy_setopt(e, CURLOPT_URL, href.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from resolving "/../" and "/./" itself, so the path goes out as the Url holds
  // it.
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, share.handle);
  // Keeps libcurl from using signals for its timeouts, which would not work well with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 262144L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  const std::string agent(user_agent());
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connect_seconds) * 1000);
  if (limits.total_seconds) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(*limits.total_seconds) * 1000);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  if (share.direct) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  }
  if (!options_.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
  CurlList connect_to;
  for (const std::string& rule : options_.connect_to) connect_to.add(rule);
  if (connect_to.list) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connect_to.list);

  CurlList headers;
  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    has_content_type = has_content_type || name == "content-type";
    // To libcurl, a name with a colon and no value means removing that header; the semicolon form
    // sends it with an empty value.
    headers.add(value.empty() ? name + ";" : name + ": " + value);
  }
  // Removes the "Expect: 100-continue" that libcurl may add to larger bodies, along with the wait
  // for the server's reply to it.
  headers.add("Expect:");
  const std::string& method = request.method;
  if (method == "HEAD") {
    // Tells libcurl that no body follows; with only the method's name changed it would wait for
    // the declared length.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "DELETE" && request.body.empty()) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
  } else {
    // POSTFIELDS sends the body with its length (0 for an empty one) and no form type of its own.
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The explicit size lets a body contain zero bytes. libcurl does not copy the data, so
    // request.body must stay unchanged until the transfer ends.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    if (!has_content_type) headers.add("Content-Type:");
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.list);

  curl_multi_add_handle(multi.get(), e);
  CURLM* waker = multi.get();
  // curl_multi_wakeup may be called from another thread and ends the poll below early. It only
  // wakes the loop; the cancelled() check there decides, which also catches a cancel that came
  // before this line.
  if (cancel) cancel->on_cancel([waker] { curl_multi_wakeup(waker); });
  CURLcode result = CURLE_OK;
  bool cancelled = false, read_timed_out = false, connected = false;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    bool done = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    // Tested before the cancel, so a transfer that has already finished keeps its result.
    if (done) break;
    if (cancel && cancel->cancelled()) {
      cancelled = true;
      break;
    }
    // Until the connection is ready, TLS included, libcurl's connect limit applies. The silence
    // clock starts from that moment, so slow connecting does not use up read_seconds.
    if (!connected) {
      curl_off_t ready = 0;
      curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &ready);
      if (ready > 0) {
        connected = true;
        transfer.last_activity = Clock::now();
      }
    } else if (Clock::now() - transfer.last_activity > std::chrono::seconds(limits.read_seconds)) {
      read_timed_out = true;
      break;
    }
    // Waits a second at most, so a silence is noticed soon after its limit even when no socket
    // stirs.
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  // The callback holds the raw multi handle, which is freed when this method returns, so it has to
  // be taken back first.
  if (cancel) cancel->on_cancel({});
  curl_multi_remove_handle(multi.get(), e);

  using Kind = SendFailure::Kind;
  if (cancelled) {
    why.kind = Kind::Cancelled;
    return fail(net_error_cancelled());
  }
  // Comes before libcurl's result, which for a callback that stopped the transfer is just a
  // general write error.
  if (transfer.error) {
    why.kind = Kind::Reader;
    return fail(std::move(*transfer.error));
  }
  if (transfer.dropped) return transfer.head;
  if (read_timed_out) {
    why = {Kind::Timeout, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)};
    return fail(net_error_timeout_read(url, limits.read_seconds));
  }
  if (result == CURLE_OK) return transfer.head;
  why.client_text = curl_easy_strerror(result);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    why.kind = Kind::Timeout;
    // A short exchange can pass between two checks of connected, so head bytes also prove that a
    // connection was made.
    if (!connected && transfer.head_bytes == 0) return fail(net_error_timeout_connect(url, limits.connect_seconds));
    return fail(net_error_timeout_read(url, limits.read_seconds));
  }
  const bool no_connection =
      result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY;
  why.kind = no_connection ? Kind::NoConnection : result == CURLE_PARTIAL_FILE ? Kind::CutShort : Kind::Other;
  const std::string cause = cause_text(result, errors, url);
  // TLS failures are worded as failed connections too, though why.kind stays Other for them.
  if (no_connection || result == CURLE_SSL_CONNECT_ERROR || result == CURLE_PEER_FAILED_VERIFICATION)
    return fail(net_error(NetErrorKind::Connect, "could not connect to " + address_text(url) + ": " + cause));
  return fail(network_failure(url, cause));
}

}  // namespace durira::net
