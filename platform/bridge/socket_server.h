#pragma once

// The bridge server on a loopback TCP port: every connection gets its own
// Session; requests of all connections are served one at a time on the
// calling thread (the stand-ins' objects are not shared between threads).

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/bridge/bridge_server.h"

namespace rv::bridge {

class SocketServer {
 public:
  // Listens on 127.0.0.1, on `port` (0: any free port). Throws
  // std::runtime_error when it cannot.
  SocketServer(const Registry& registry, std::string token, const PathMapper& paths,
               std::uint16_t port = 0);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Serves until `stop` is set (checked at least every 100 ms).
  void Run(const std::atomic<bool>& stop);

 private:
  const Registry& registry_;
  std::string token_;
  const PathMapper& paths_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

// A fresh token: 32 random bytes as 64 hexadecimal digits.
std::string NewToken();

}  // namespace rv::bridge
