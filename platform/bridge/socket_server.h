#pragma once

// The bridge server on a loopback TCP port: every connection gets its own
// host (a Session and the stand-ins its objects live in, as one program run
// has them); requests of all connections are served one at a time on the
// calling thread (the stand-ins' objects are not shared between threads).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bridge/bridge_server.h"

namespace rv::bridge {

// What one connection is served by; destroyed when the connection ends,
// which is where the stand-ins write what they still hold.
class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  virtual Session& GetSession() = 0;
};
using HostFactory = std::function<std::unique_ptr<ConnectionHost>()>;

class SocketServer {
 public:
  // Listens on 127.0.0.1, on `port` (0: any free port). Throws
  // std::runtime_error when it cannot.
  explicit SocketServer(HostFactory hosts, std::uint16_t port = 0);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Serves until `stop` is set (checked at least every 100 ms).
  // `on_change` is called with the number of open connections whenever it
  // changed and every host of a closed connection is gone.
  void Run(const std::atomic<bool>& stop, const std::function<void(std::size_t)>& on_change = {});

 private:
  HostFactory hosts_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

// A fresh token: 32 random bytes as 64 hexadecimal digits.
std::string NewToken();

}  // namespace rv::bridge
