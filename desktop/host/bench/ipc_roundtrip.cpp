// IPC over the loopback host: the median round trip of a small JSON call, and 32 MiB raw bodies
// up and down, next to a bare loopback TCP copy of the same bytes.
//   build/bench_ipc_roundtrip            (add --benchmark_filter=... to pick)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/allocator.h"
#include "desktop/app/app.h"
#include "desktop/app/shell_commands.h"
#include "desktop/host/bench/loopback_client.h"
#include "desktop/host/server.h"
#include "desktop/ipc/dispatcher.h"

namespace {

using namespace durira;
using bench::Client;
using bench::connect_loopback;
using bench::kSecret;
using bench::read_exact;
using bench::write_all;

// 32 MiB is 33,554,432 bytes. The shift is done in std::size_t, and the same number sizes the
// buffers, the transfers and the throughput figures, so the host and the bare socket move equal
// amounts.
constexpr std::size_t kRawBytes = std::size_t(32) << 20;

// Built once, on first use. The initialisation of a function static is guarded, so the host's
// threads, the bare peer and the benchmarks can all ask for it and share one copy.
const std::string& raw_bytes() {
  static const std::string bytes = [] {
    std::string b(kRawBytes, '\0');
    // The product repeats every 256 bytes and the shifted part adds one per 4 KiB: byte 0 is 0 and
    // byte 4096 is 1, since 4096 * 131 is a multiple of 256. Neighbouring pages therefore differ,
    // and the pattern repeats after 1 MiB.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = char(i * 131 + (i >> 12));
    return b;
  }();
  return bytes;
}

// Filled by RatioReporter while the benchmarks run and read by main afterwards; the key is the
// full run name, with its options.
std::map<std::string, double> g_bytes_per_second;

struct NoPage : ipc::MessageSink {
  bool send(std::string) override { return false; }
};

// The real dispatcher and host, with two stand-in raw commands: export_write takes a body and
// answers its size, media_read answers 32 MiB.
class Host {
 public:
  // main_ is declared after loop_ and dispatcher_, so both exist before the thread runs the loop.
  // The server starts last, once the commands are registered.
  Host() : main_([this] { loop_.run(); }) {
    app::register_commands(dispatcher_);
    dispatcher_.handle(ipc::Command::export_write, [](app::App&, ipc::Call call) {
      // Only the size goes back, so the large transfer is in one direction and the figure is that
      // of the upload.
      const std::size_t size = call.body().size();
      call.resolve(size);
    });
    dispatcher_.handle(ipc::Command::media_read, [](app::App&, ipc::Call call) { call.resolve_bytes(raw_bytes()); });
    auto started = host::Server::start({.secret = kSecret, .calls = &dispatcher_});
    if (!started) throw std::runtime_error(started.error());
    server_ = std::move(*started);
  }
  ~Host() {
    // main_ stays in loop_.run() until the loop is told to exit; without this request the join
    // below would block.
    loop_.request_exit(0);
    main_.join();
    runtime_.stop();
    server_->stop();
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  app::MainLoop loop_;
  app::ThreadPool runtime_{2, 2};
  app::ThreadPool blocking_{0, 4};
  app::ThreadPool network_{0, 4};
  app::States states_;
  NoPage page_;
  app::App app_{loop_, runtime_, blocking_, network_, states_, page_};
  ipc::Dispatcher dispatcher_ = app::make_dispatcher(app_);
  std::thread main_;
  std::unique_ptr<host::Server> server_;
};

// Started by the first benchmark that needs it and shared by the later ones, so its start-up falls
// outside their timed loops.
Host& host_instance() {
  static Host host;
  return host;
}

// Times each call itself, because the library reports a mean and a few slow calls would shift it.
// The client connects before the loop, so no connection set-up is counted.
void BM_SmallJsonCall(benchmark::State& state) {
  Client client(host_instance().port());
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(client.post("update_status", "application/json", "{}"));
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // Puts just the middle sample in its place, without a full sort. With 5 samples that is index 2;
  // with 4 it is also index 2, the upper of the two middle ones.
  std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
}

void BM_RawBodyUp(benchmark::State& state) {
  Client client(host_instance().port());
  for (auto _ : state) benchmark::DoNotOptimize(client.post("export_write", "application/octet-stream", raw_bytes()));
  // This makes the library compute the bytes_per_second counter, which RatioReporter collects.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRawBytes));
}

void BM_RawBodyDown(benchmark::State& state) {
  Client client(host_instance().port());
  for (auto _ : state) {
    const std::string bytes = client.post("media_read", "application/json", "{}");
    if (bytes.size() != kRawBytes) state.SkipWithError("short answer");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRawBytes));
}

// The same bytes over a plain loopback socket: the peer reads them all and answers one byte, or
// writes them all after a one-byte request.
class BareLoopback {
 public:
  BareLoopback() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at zero, so the kernel picks a free one and getsockname reads it back.
    // Listening before the peer thread starts lets the connect below succeed even if accept has
    // not been reached yet.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0)
      throw std::runtime_error("could not listen");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    peer_ = std::thread([this] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      std::string buffer(kRawBytes, '\0');
      char op;
      // An exception that left the thread function would end the whole program, so a connection
      // broken in mid-transfer just ends the peer.
      try {
        // Serves one request per opcode byte: 'u' takes an upload and any other byte asks for a
        // download. A closed connection gives 0 and ends the loop.
        while (::recv(fd, &op, 1, MSG_WAITALL) == 1) {
          if (op == 'u') {
            read_exact(fd, buffer.data(), kRawBytes);
            write_all(fd, "k", 1);
          } else {
            write_all(fd, raw_bytes().data(), kRawBytes);
          }
        }
      } catch (const std::exception&) {
      }
      ::close(fd);
    });
    client_ = connect_loopback(port_);
  }
  // The shutdown makes the peer's recv return 0, which lets its thread finish; joining before it
  // would wait forever.
  ~BareLoopback() {
    ::shutdown(client_, SHUT_RDWR);
    ::close(client_);
    peer_.join();
    ::close(listener_);
  }
  void up() {
    write_all(client_, "u", 1);
    write_all(client_, raw_bytes().data(), kRawBytes);
    // send returns once the kernel holds the bytes. Waiting for the answer makes the time cover
    // the peer's reading too.
    char ack;
    read_exact(client_, &ack, 1);
  }
  // `into` must already hold kRawBytes bytes; the caller allocates it once, outside the timed
  // loop.
  void down(std::string& into) {
    write_all(client_, "d", 1);
    read_exact(client_, into.data(), kRawBytes);
  }

 private:
  int listener_ = -1, client_ = -1;
  std::uint16_t port_ = 0;
  std::thread peer_;
};

void BM_BareLoopbackUp(benchmark::State& state) {
  BareLoopback loopback;
  for (auto _ : state) loopback.up();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRawBytes));
}

void BM_BareLoopbackDown(benchmark::State& state) {
  BareLoopback loopback;
  std::string into(kRawBytes, '\0');
  for (auto _ : state) loopback.down(into);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRawBytes));
}

// Much of the work happens on other threads, so wall time is measured rather than this thread's
// CPU time. MinTime and UseRealTime both become part of the run name, and the suffix in main has
// to match them.
BENCHMARK(BM_SmallJsonCall)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawBodyUp)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareLoopbackUp)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawBodyDown)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareLoopbackDown)->MinTime(2.0)->UseRealTime();

// Prints the raw-body throughput as a share of the bare loopback copy after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) g_bytes_per_second[run.benchmark_name()] = found->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  app::keep_large_blocks_on_the_heap();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* direction : {"Up", "Down"}) {
    const std::string suffix = "/min_time:2.000/real_time";
    // A benchmark left out by the filter has no entry, so operator[] gives 0 and the line is
    // skipped. With 3,221,225,472 bytes per second raw and 4,294,967,296 bare it prints 3072 and
    // 4096 MiB/s, and 75%.
    const double raw = g_bytes_per_second["BM_RawBody" + std::string(direction) + suffix];
    const double bare = g_bytes_per_second["BM_BareLoopback" + std::string(direction) + suffix];
    if (raw > 0 && bare > 0)
      std::printf("32 MiB raw body %s: %.0f MiB/s through the host, %.0f MiB/s bare loopback: %.0f%%\n", direction,
                  raw / (1 << 20), bare / (1 << 20), 100 * raw / bare);
  }
  return 0;
}
