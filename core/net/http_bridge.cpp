#include "core/net/http_bridge.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>

namespace durira::net {

struct HttpBridge::Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  bool direct = false;
  ~Share() {
    if (handle) curl_share_cleanup(handle);
  }
};

namespace {

using Clock = std::chrono::steady_clock;

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<HttpBridge::Share*>(user)->locks[data].lock();
}
void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<HttpBridge::Share*>(user)->locks[data].unlock();
}

std::unique_ptr<HttpBridge::Share> make_share(bool direct) {
  auto share = std::make_unique<HttpBridge::Share>();
  share->direct = direct;
  share->handle = curl_share_init();
  if (!share->handle) return nullptr;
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
    t.head = AnswerHead{};
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos && space + 4 <= line.size()) {
      int status = 0;
      for (char c : line.substr(space + 1, 3)) status = status * 10 + (c - '0');
      t.head.status = status;
    }
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    if (t.head.status >= 100 && t.head.status < 200) return length;  // an interim answer
    t.head_done = true;
    t.head.declared_length = parse_length(t.head.header("content-length"));
    auto wanted = t.reader.head(t.head);
    if (!wanted) {
      t.error = std::move(wanted).error();
      return 0;
    }
    if (!*wanted) {
      t.dropped = true;
      return 0;
    }
    return length;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !t.head.headers.empty()) {
    t.head.headers.back().second += " " + trim(line);
    return length;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name(line.substr(0, colon));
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
  if (uploaded != t.uploaded) {
    t.uploaded = uploaded;
    t.last_activity = Clock::now();
  }
  return 0;
}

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
      if (secret.size() < 2) continue;
      for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret))
        text.erase(at, secret.size());
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) continue;
    bool contained = false;
    for (const std::string& other : kept) contained = contained || other.find(text) != std::string::npos;
    if (!contained) kept.push_back(text);
  }
  std::string joined;
  for (const std::string& text : kept) joined += (joined.empty() ? "" : ": ") + text;
  return joined;
}

}  // namespace

std::optional<std::string> AnswerHead::header(std::string_view name) const {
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

NetResult<std::shared_ptr<HttpBridge>> HttpBridge::build(BridgeOptions options) {
  const NetError failed = net_error(NetErrorKind::Network, "the network bridge could not start its HTTP client");
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) return fail(failed);
  std::shared_ptr<HttpBridge> bridge(new HttpBridge(std::move(options)));
  bridge->proxied_ = make_share(false);
  bridge->direct_ = make_share(true);
  if (!bridge->proxied_ || !bridge->direct_) return fail(failed);
  return bridge;
}

HttpBridge::HttpBridge(BridgeOptions options) : options_(std::move(options)) {}
HttpBridge::~HttpBridge() = default;

NetResult<AnswerHead> HttpBridge::send(const Url& url, const Outgoing& request, CancelSignal* cancel,
                                       HopReader& reader) {
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!easy || !multi) return fail(network_failure(url, "the HTTP client could not start a request"));
  CURL* e = easy.get();
  Transfer transfer(reader, url);
  char errors[CURL_ERROR_SIZE] = {};

  Url target = url;
  target.fragment.reset();
  const std::string href = target.href();
  Share& share = is_this_computer(url) ? *direct_ : *proxied_;
  curl_easy_setopt(e, CURLOPT_URL, href.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, share.handle);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 262144L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connect_seconds) * 1000);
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
    headers.add(value.empty() ? name + ";" : name + ": " + value);
  }
  headers.add("Expect:");
  const std::string& method = request.method;
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "DELETE" && request.body.empty()) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
  } else {
    // POSTFIELDS sends the body with its length (0 for an empty one) and no form type of its own.
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    if (!has_content_type) headers.add("Content-Type:");
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.list);

  curl_multi_add_handle(multi.get(), e);
  CURLM* waker = multi.get();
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
    if (done) break;
    if (cancel && cancel->cancelled()) {
      cancelled = true;
      break;
    }
    if (!connected) {
      curl_off_t ready = 0;
      curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &ready);
      if (ready > 0) {
        connected = true;
        transfer.last_activity = Clock::now();
      }
    } else if (Clock::now() - transfer.last_activity > std::chrono::seconds(options_.read_seconds)) {
      read_timed_out = true;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  if (cancel) cancel->on_cancel({});
  curl_multi_remove_handle(multi.get(), e);

  if (cancelled) return fail(net_error_cancelled());
  if (transfer.error) return fail(std::move(*transfer.error));
  if (transfer.dropped) return transfer.head;
  if (read_timed_out) return fail(net_error_timeout_read(url, options_.read_seconds));
  if (result == CURLE_OK) return transfer.head;
  if (result == CURLE_OPERATION_TIMEDOUT) {
    if (!connected && transfer.head_bytes == 0) return fail(net_error_timeout_connect(url, options_.connect_seconds));
    return fail(net_error_timeout_read(url, options_.read_seconds));
  }
  const std::string cause = cause_text(result, errors, url);
  if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST ||
      result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_SSL_CONNECT_ERROR ||
      result == CURLE_PEER_FAILED_VERIFICATION)
    return fail(net_error(NetErrorKind::Connect, "could not connect to " + address_text(url) + ": " + cause));
  return fail(network_failure(url, cause));
}

HeaderList answer_headers(const HeaderList& received) {
  HeaderList pairs;
  std::vector<std::string> names;
  for (const auto& header : received)
    if (header.first != "set-cookie" && std::find(names.begin(), names.end(), header.first) == names.end())
      names.push_back(header.first);
  for (const std::string& name : names) {
    for (const auto& [key, value] : received) {
      if (key != name) continue;
      std::string text;
      for (unsigned char c : value) {
        if (c < 0x80) {
          text += char(c);
        } else {
          text += char(0xC0 | (c >> 6));
          text += char(0x80 | (c & 0x3F));
        }
      }
      pairs.emplace_back(name, std::move(text));
    }
  }
  return pairs;
}

namespace {

// Reads the final answer under the cap, or notes where a redirect leads.
class ExchangeReader final : public HopReader {
 public:
  ExchangeReader(const Url& current, const std::string& method, std::uint64_t cap, std::string& body)
      : current_(current), method_(method), cap_(cap), body_(body) {}

  NetResult<bool> head(const AnswerHead& head) override {
    status_ = head.status;
    ASSIGN_OR_RETURN(auto target, redirect_target(current_, head.status, head.header("location")));
    if (target) {
      target_ = std::move(*target);
      return false;
    }
    if (method_ != "HEAD" && head.declared_length && *head.declared_length > cap_)
      return fail(net_error_too_large(cap_));
    body_.clear();
    body_.reserve(std::size_t(std::min<std::uint64_t>(head.declared_length.value_or(0), kMaxReservedBody)));
    return true;
  }
  NetResult<Unit> piece(std::string_view bytes) override {
    if (body_.size() + bytes.size() > cap_) return fail(net_error_too_large(cap_));
    body_.append(bytes);
    return Unit{};
  }

  std::optional<Url> target_;
  int status_ = 0;

 private:
  const Url& current_;
  const std::string& method_;
  std::uint64_t cap_;
  std::string& body_;
};

}  // namespace

NetResult<NetAnswer> exchange(HttpBridge& bridge, const NetRequest& request, CancelSignal& cancel) {
  Outgoing outgoing{request.method, request.headers, request.body};
  Url current = request.url;
  int redirects = 0;
  NetAnswer answer;
  for (;;) {
    if (cancel.cancelled()) return fail(net_error_cancelled());
    if (auto allowed = check_address(current); !allowed) return fail(std::move(allowed).error());
    ExchangeReader reader(current, outgoing.method, request.cap, answer.body);
    ASSIGN_OR_RETURN(auto head, bridge.send(current, outgoing, &cancel, reader));
    if (reader.target_) {
      if (++redirects > kMaxRedirects) return fail(too_many_redirects(current));
      Url target = std::move(*reader.target_);
      if (auto allowed = check_address(target); !allowed) return fail(std::move(allowed).error());
      if (auto moved = redirect_request(current, target, reader.status_, outgoing); !moved)
        return fail(std::move(moved).error());
      current = std::move(target);
      continue;
    }
    answer.status = std::uint16_t(head.status);
    answer.headers = answer_headers(head.headers);
    return answer;
  }
}

}  // namespace durira::net
