#include <winsock2.h>
// clang-format off
#include "tools/windows/standin_bridge/tests/winsock_bridge_server.h"
// clang-format on

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace rv::standin::testing {

namespace {

struct Client {
  SOCKET socket = INVALID_SOCKET;
  std::string pending;
  std::unique_ptr<bridge::Session> session;
};

bool SendAll(SOCKET s, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

struct WinsockBridgeServer::State {
  std::vector<Client> clients;
};

WinsockBridgeServer::WinsockBridgeServer(const bridge::Registry& registry, std::string token)
    : registry_(registry), token_(std::move(token)), state_(new State) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::closesocket(listener);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  listener_ = listener;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

WinsockBridgeServer::~WinsockBridgeServer() {
  stop_ = true;
  thread_.join();
  for (Client& client : state_->clients) ::closesocket(client.socket);
  ::closesocket(static_cast<SOCKET>(listener_));
  delete state_;
  ::WSACleanup();
}

std::size_t WinsockBridgeServer::HeldObjects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t held = 0;
  for (const Client& client : state_->clients) held += client.session->ObjectCount();
  return held;
}

void WinsockBridgeServer::DropClients() {
  drop_ = true;
  for (int waited = 0; drop_ && waited < 5000; ++waited) ::Sleep(1);
}

void WinsockBridgeServer::Run() {
  SOCKET listener = static_cast<SOCKET>(listener_);
  std::vector<Client>& clients = state_->clients;
  while (!stop_) {
    if (drop_) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Client& client : clients) ::closesocket(client.socket);
      clients.clear();
      drop_ = false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    for (const Client& client : clients) FD_SET(client.socket, &readable);
    timeval timeout{0, 20000};
    if (::select(0, &readable, nullptr, nullptr, &timeout) <= 0) continue;
    if (FD_ISSET(listener, &readable)) {
      SOCKET accepted = ::accept(listener, nullptr, nullptr);
      if (accepted != INVALID_SOCKET) {
        BOOL yes = TRUE;
        ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                     sizeof yes);
        std::lock_guard<std::mutex> lock(mutex_);
        Client client;
        client.socket = accepted;
        client.session = std::make_unique<bridge::Session>(registry_, token_, paths_);
        clients.push_back(std::move(client));
        ++accepted_;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = clients.size(); i-- > 0;) {
      Client& client = clients[i];
      if (!FD_ISSET(client.socket, &readable)) continue;
      char buffer[65536];
      int n = ::recv(client.socket, buffer, sizeof buffer, 0);
      bool open = n > 0;
      if (open) client.pending.append(buffer, static_cast<std::size_t>(n));
      // Every complete frame gets its reply.
      while (open && client.pending.size() >= 4) {
        std::uint32_t length = 0;
        try {
          length =
              bridge::FrameLength(reinterpret_cast<const unsigned char*>(client.pending.data()));
        } catch (const bridge::WireError&) {
          open = false;
          break;
        }
        if (client.pending.size() < 4 + static_cast<std::size_t>(length)) break;
        bridge::Reply reply;
        try {
          reply = client.session->Handle(
              bridge::DecodeRequest(std::string_view(client.pending).substr(4, length)));
        } catch (const bridge::WireError&) {
          open = false;
          break;
        }
        client.pending.erase(0, 4 + static_cast<std::size_t>(length));
        std::string bytes = bridge::EncodeReply(reply);
        if (garble_.exchange(false)) bytes = std::string("\x07garbage", 8);
        if (!SendAll(client.socket, bridge::FrameHeader(bytes.size()) + bytes) ||
            client.session->Refused()) {
          open = false;
        }
      }
      if (!open) {
        ::closesocket(client.socket);
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace rv::standin::testing
