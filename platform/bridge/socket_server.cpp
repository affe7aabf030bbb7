#include "platform/bridge/socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace rv::bridge {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("bridge: " + what + ": " + std::strerror(errno));
}

// One client: its bytes read so far and its session.
struct Connection {
  int socket = -1;
  std::string pending;
  std::unique_ptr<ConnectionHost> host;
};

bool SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Answers every complete frame read so far; false when the connection ends.
bool Serve(Connection& connection) {
  while (connection.pending.size() >= 4) {
    std::uint32_t length = 0;
    try {
      length = FrameLength(reinterpret_cast<const unsigned char*>(connection.pending.data()));
    } catch (const WireError&) {
      return false;
    }
    if (connection.pending.size() < 4 + static_cast<std::size_t>(length)) return true;
    std::string_view payload(connection.pending.data() + 4, length);
    Reply reply;
    try {
      reply = connection.host->GetSession().Handle(DecodeRequest(payload));
    } catch (const WireError&) {
      return false;  // not our client: no answer
    }
    connection.pending.erase(0, 4 + static_cast<std::size_t>(length));
    std::string bytes = EncodeReply(reply);
    if (!SendAll(connection.socket, FrameHeader(bytes.size()) + bytes)) return false;
    if (connection.host->GetSession().Refused()) return false;
  }
  return true;
}

}  // namespace

SocketServer::SocketServer(HostFactory hosts, std::uint16_t port) : hosts_(std::move(hosts)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int saved = errno;
    ::close(listener_);
    errno = saved;
    Fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  if (::listen(listener_, 16) != 0) Fail("listen");
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
}

SocketServer::~SocketServer() {
  if (listener_ >= 0) ::close(listener_);
}

void SocketServer::Run(const std::atomic<bool>& stop,
                       const std::function<void(std::size_t)>& on_change) {
  std::vector<Connection> connections;
  while (!stop.load()) {
    std::size_t open_before = connections.size();
    std::vector<pollfd> polled;
    polled.push_back({listener_, POLLIN, 0});
    for (const Connection& connection : connections) {
      polled.push_back({connection.socket, POLLIN, 0});
    }
    int ready = ::poll(polled.data(), polled.size(), 100);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (ready == 0) continue;
    // Connections first (by index: accepting below appends).
    for (std::size_t i = connections.size(); i-- > 0;) {
      if ((polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Connection& connection = connections[i];
      char buffer[65536];
      ssize_t n = ::recv(connection.socket, buffer, sizeof buffer, 0);
      bool open = n > 0 || (n < 0 && errno == EINTR);
      if (n > 0) {
        connection.pending.append(buffer, static_cast<std::size_t>(n));
        open = Serve(connection);
      }
      if (!open) {
        ::close(connection.socket);
        // The host goes first: what its stand-ins hold is written now.
        connection.host.reset();
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if ((polled[0].revents & POLLIN) != 0) {
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Connection connection;
        connection.socket = client;
        try {
          connection.host = hosts_();
          connections.push_back(std::move(connection));
        } catch (const std::exception& error) {
          // No host, no service: the client sees the connection end.
          ::close(client);
        }
      }
    }
    if (on_change && connections.size() != open_before) on_change(connections.size());
  }
  for (Connection& connection : connections) ::close(connection.socket);
}

std::string NewToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("getrandom");
    got += static_cast<std::size_t>(n);
  }
  static const char* const kDigits = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(kDigits[b >> 4]);
    token.push_back(kDigits[b & 15]);
  }
  return token;
}

}  // namespace rv::bridge
