// The loopback host: serves the page and carries its IPC calls (POST /ipc/<command>) and its
// WebSocket (GET /ws) on 127.0.0.1. Only requests with the session secret, the host's own Host
// and its own origin get through.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "desktop/ipc/call.h"

namespace durira::host {

struct ServerOptions {
  std::string secret;
  std::uint16_t port = 0;  // tried first; 0 or a taken port: any free port
  std::size_t max_body = std::size_t(64) << 20;
  ipc::CallHandler* calls = nullptr;
  unsigned threads = 2;
  // A connection must send its first request's header within this time.
  std::chrono::milliseconds header_timeout{10000};
  // A connection that has sent a request with the session secret may wait this long for its next one.
  std::chrono::milliseconds idle_timeout{120000};
  // Connections that have not yet shown the session secret; past this the oldest of them is closed.
  std::size_t max_unproven = 64;
};

class Server : public ipc::MessageSink {
 public:
  static Result<std::unique_ptr<Server>> start(ServerOptions options);
  ~Server() override = default;

  virtual std::uint16_t port() const = 0;

  // Until the gate opens, a GET of the page's address without the session cookie is held; opening
  // answers each held request with a redirect to the same address. The window layer opens it once
  // the browser holds the cookie. Later cookieless requests are refused.
  virtual void open_gate() = 0;

  // Sends a text message on every open page socket; false when none is open.
  bool send(std::string text) override = 0;

  // Closes the listener and every connection, and joins the threads.
  virtual void stop() = 0;
};

}  // namespace durira::host
