#include "tools/windows/standin_bridge/bridge_connection.h"

// Winsock before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off
#include "platform/windows/win32.h"
// clang-format on

#include <algorithm>
#include <charconv>

namespace rv::standin {

namespace {

// The longest connection file that can hold the line.
constexpr DWORD kMaxFileSize = 4096;
// How long a reply may take: the stand-ins answer in milliseconds, a whole
// map import in seconds; a server that says nothing for this long is gone.
constexpr DWORD kReplyTimeoutMs = 60000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view NextField(std::string_view& rest) {
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

// Winsock for as long as a connection is open (counted by Windows).
class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data;
    ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (ok_) ::WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

void SetTimeout(SOCKET s, DWORD timeout_ms) {
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
               sizeof timeout_ms);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout_ms),
               sizeof timeout_ms);
}

SOCKET Connect(std::uint16_t port, unsigned timeout_ms) {
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) throw BridgeUnavailable("bridge: no socket");
  // Programs the client starts do not inherit the connection.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  auto give_up = [s](const char* what) -> BridgeUnavailable {
    ::closesocket(s);
    return BridgeUnavailable(what);
  };
  u_long non_blocking = 1;
  if (::ioctlsocket(s, FIONBIO, &non_blocking) != 0) throw give_up("bridge: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) throw give_up("bridge: the server is not running");
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval timeout{static_cast<long>(timeout_ms / 1000),
                    static_cast<long>((timeout_ms % 1000) * 1000)};
    int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    int error = 0;
    int size = sizeof error;
    if (ready <= 0 || FD_ISSET(s, &failed) ||
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0) {
      throw give_up("bridge: the server is not running");
    }
  }
  non_blocking = 0;
  if (::ioctlsocket(s, FIONBIO, &non_blocking) != 0) throw give_up("bridge: no socket");
  BOOL yes = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  // Until the server has greeted us, it must answer as quickly as it
  // accepts: a port held by another program may accept and say nothing.
  SetTimeout(s, timeout_ms);
  return s;
}

bool SendAll(SOCKET s, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, 1u << 20);
    int n = ::send(s, bytes.data() + sent, static_cast<int>(chunk), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(SOCKET s, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::size_t chunk = std::min<std::size_t>(size - got, 1u << 20);
    int n = ::recv(s, into + got, static_cast<int>(chunk), 0);
    if (n <= 0) return false;  // closed, failed or timed out
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Endpoint ParseConnectionLine(std::string_view text) {
  // One line; its line break (LF or CR LF) may follow.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      throw BridgeUnavailable("bridge: the connection file holds more than one line");
    }
    if (static_cast<unsigned char>(c) >= 0x7F) {
      throw BridgeUnavailable("bridge: the connection file is not plain text");
    }
  }
  std::string_view rest = text;
  std::string_view host = NextField(rest);
  std::string_view port_text = NextField(rest);
  std::string_view token = NextField(rest);
  if (!NextField(rest).empty() || token.empty()) {
    throw BridgeUnavailable("bridge: the connection file is not \"127.0.0.1 PORT TOKEN\"");
  }
  // The server listens on the loopback address only; another host would
  // send the token off this machine.
  if (host != "127.0.0.1") {
    throw BridgeUnavailable("bridge: the connection file names a host other than 127.0.0.1");
  }
  unsigned port = 0;
  auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (error != std::errc() || end != port_text.data() + port_text.size() || port == 0 ||
      port > 65535) {
    throw BridgeUnavailable("bridge: the connection file's port is no port");
  }
  Endpoint endpoint;
  endpoint.port = static_cast<std::uint16_t>(port);
  endpoint.token = std::string(token);
  return endpoint;
}

Endpoint EndpointFromEnvironment() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = ::GetEnvironmentVariableW(L"RAVELIN_BRIDGE", buffer, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) {
    throw BridgeUnavailable("bridge: RAVELIN_BRIDGE names no connection file");
  }
  HANDLE file =
      ::CreateFileW(buffer, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw BridgeUnavailable("bridge: the connection file cannot be read");
  }
  std::string text(kMaxFileSize + 1, '\0');
  DWORD read = 0;
  BOOL ok = ::ReadFile(file, text.data(), kMaxFileSize + 1, &read, nullptr);
  ::CloseHandle(file);
  if (!ok || read > kMaxFileSize) {
    throw BridgeUnavailable("bridge: the connection file cannot be read");
  }
  text.resize(read);
  return ParseConnectionLine(text);
}

// ---------------------------------------------------------------- connection

std::shared_ptr<BridgeConnection> BridgeConnection::Open(const Endpoint& endpoint,
                                                         unsigned connect_timeout_ms) {
  auto winsock = std::make_shared<WinsockUse>();
  if (!winsock->Ok()) throw BridgeUnavailable("bridge: Winsock is not available");
  std::shared_ptr<BridgeConnection> connection(new BridgeConnection());
  connection->socket_ = Connect(endpoint.port, connect_timeout_ms);
  connection->open_ = true;
  connection->winsock_ = std::move(winsock);
  bridge::Request hello;
  hello.op = bridge::Op::kHello;
  hello.text = endpoint.token;
  bridge::Reply reply = connection->Exchange(hello);
  if (!reply.ok) {
    connection->Close();
    throw BridgeUnavailable("bridge: the server refused the token");
  }
  SetTimeout(static_cast<SOCKET>(connection->socket_), kReplyTimeoutMs);
  return connection;
}

BridgeConnection::~BridgeConnection() { Close(); }

bool BridgeConnection::Broken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !open_;
}

void BridgeConnection::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_) ::closesocket(static_cast<SOCKET>(socket_));
  open_ = false;
}

void BridgeConnection::Fail(const std::string& what) {
  if (open_) ::closesocket(static_cast<SOCKET>(socket_));
  open_ = false;
  throw BridgeUnavailable("bridge: " + what);
}

bridge::Reply BridgeConnection::Exchange(const bridge::Request& request) {
  std::string payload = bridge::EncodeRequest(request);
  std::string frame;
  try {
    frame = bridge::FrameHeader(payload.size());
  } catch (const bridge::WireError& error) {
    throw RequestTooLong(error.what());
  }
  frame += payload;
  payload.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) throw BridgeUnavailable("bridge: the connection to the server is lost");
  SOCKET s = static_cast<SOCKET>(socket_);
  if (!SendAll(s, frame)) Fail("the server does not take the request");
  unsigned char header[4];
  if (!ReceiveAll(s, reinterpret_cast<char*>(header), sizeof header)) {
    Fail("the server does not answer");
  }
  try {
    std::uint32_t length = bridge::FrameLength(header);
    std::string bytes(length, '\0');
    if (!ReceiveAll(s, bytes.data(), length)) Fail("the server's answer is cut short");
    return bridge::DecodeReply(bytes);
  } catch (const bridge::WireError& error) {
    Fail(std::string("the server's answer is no reply: ") + error.what());
  }
}

}  // namespace rv::standin
