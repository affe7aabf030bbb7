#pragma once

// The stand-in bridge's one connection to the bridge server: a loopback TCP
// socket carrying the frames of platform/bridge/bridge_wire.h, one request
// and its reply at a time. Found through the connection file the server
// writes (named by RAVELIN_BRIDGE): one line "127.0.0.1 PORT TOKEN".

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bridge/bridge_wire.h"

namespace rv::standin {

// No connection could be made (no file, a file that names no server of
// ours, nobody listening, the token refused) or an open one was lost.
class BridgeUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A request the wire cannot carry (longer than a frame may be); the
// connection stays usable.
class RequestTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Endpoint {
  std::uint16_t port = 0;
  std::string token;
};

// The connection file's line: only 127.0.0.1, a port 1..65535 and a token
// of printable characters; a line break after it is allowed.
Endpoint ParseConnectionLine(std::string_view text);
// The endpoint of the file RAVELIN_BRIDGE names.
Endpoint EndpointFromEnvironment();

class BridgeConnection {
 public:
  // Connects (giving up after `connect_timeout_ms`) and says hello with the
  // token; BridgeUnavailable when either fails.
  static std::shared_ptr<BridgeConnection> Open(const Endpoint& endpoint,
                                                unsigned connect_timeout_ms);
  ~BridgeConnection();
  BridgeConnection(const BridgeConnection&) = delete;
  BridgeConnection& operator=(const BridgeConnection&) = delete;

  // One request and its reply. A connection that breaks, times out or
  // answers with bytes that are no reply is closed for good and throws
  // BridgeUnavailable now and on every later call.
  bridge::Reply Exchange(const bridge::Request& request);
  bool Broken() const;
  void Close();

 private:
  BridgeConnection() = default;
  [[noreturn]] void Fail(const std::string& what);

  mutable std::mutex mutex_;
  std::uintptr_t socket_ = 0;  // a SOCKET
  bool open_ = false;
  std::shared_ptr<void> winsock_;  // Winsock started for this connection
};

}  // namespace rv::standin
