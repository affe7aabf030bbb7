#pragma once

// A bridge server for the stand-in bridge's tests, on a Winsock loopback
// port and a thread of its own: the sessions of platform/bridge served one
// request at a time, as `rvdesk bridge` serves them on Linux, with a few
// ways to misbehave on purpose.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/bridge/bridge_server.h"

namespace rv::standin::testing {

class WinsockBridgeServer {
 public:
  // Listens on 127.0.0.1 (any free port) and serves until destroyed.
  WinsockBridgeServer(const bridge::Registry& registry, std::string token);
  ~WinsockBridgeServer();
  WinsockBridgeServer(const WinsockBridgeServer&) = delete;
  WinsockBridgeServer& operator=(const WinsockBridgeServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Connections accepted so far.
  int Connections() const { return accepted_.load(); }
  // Objects the open sessions hold for their clients.
  std::size_t HeldObjects() const;
  // Closes every client's connection (and session), and returns once they
  // are closed; the server keeps listening.
  void DropClients();
  // The reply to the request being served now goes out as bytes that are
  // no reply (called from a member of the registry while it runs).
  void GarbleCurrentReply() { garble_ = true; }

 private:
  void Run();

  const bridge::Registry& registry_;
  std::string token_;
  bridge::PathMapper paths_;
  std::uintptr_t listener_ = 0;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::atomic<bool> garble_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;  // the sessions, while a request is served
  struct State;
  State* state_ = nullptr;
  std::thread thread_;
};

}  // namespace rv::standin::testing
