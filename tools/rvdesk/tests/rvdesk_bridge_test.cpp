// Drives rvdesk bridge as a COM client of the stand-ins would: over its
// loopback port, with the token of its connection file.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/bridge_wire.h"
#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using namespace rv::bridge;
using ::testing::HasSubstr;

// One client connection to the bridge.
class Client {
 public:
  explicit Client(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { Close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

  // Sends a request; the reply, or nothing when the connection ended.
  std::optional<Reply> Send(const Request& request) {
    std::string bytes = EncodeRequest(request);
    bytes.insert(0, FrameHeader(bytes.size()));
    if (::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
      return std::nullopt;
    }
    unsigned char header[4];
    if (!Receive(reinterpret_cast<char*>(header), 4)) return std::nullopt;
    std::string payload(FrameLength(header), '\0');
    if (!Receive(payload.data(), payload.size())) return std::nullopt;
    return DecodeReply(payload);
  }
  // The value of a request that must succeed.
  BridgeValue Ok(const Request& request) {
    std::optional<Reply> reply = Send(request);
    EXPECT_TRUE(reply && reply->ok) << (reply ? reply->error_text : "the connection ended");
    return reply && reply->ok ? reply->value : BridgeValue();
  }
  std::uint32_t Create(const std::string& prog_id) {
    Request request;
    request.op = Op::kCreate;
    request.text = prog_id;
    BridgeValue value = Ok(request);
    return value.GetKind() == Kind::kObject ? value.AsObject().handle : 0;
  }
  // Calls a member (a get, or a method with arguments).
  BridgeValue Call(std::uint32_t object, const std::string& member, BridgeList args = {}) {
    Request resolve;
    resolve.op = Op::kResolve;
    resolve.handle = object;
    resolve.text = member;
    BridgeValue id = Ok(resolve);
    Request invoke;
    invoke.op = Op::kInvoke;
    invoke.handle = object;
    invoke.dispid = id.GetKind() == Kind::kInteger ? id.AsInteger() : 0;
    invoke.kind = args.empty() ? CallKind::kGet : CallKind::kMethod;
    invoke.args = std::move(args);
    return Ok(invoke);
  }

 private:
  bool Receive(char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = ::recv(socket_, out + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  int socket_ = -1;
  bool connected_ = false;
};

Request Hello(const std::string& token) {
  Request request;
  request.op = Op::kHello;
  request.text = token;
  return request;
}

class BridgeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("RV_BINARY_DIR"), nullptr) << "RV_BINARY_DIR is not set";
    ASSERT_EQ(Rvdesk({"init", "--example", "demo"}).code, 0);
    Start();
  }
  void TearDown() override { Stop(); }

  rv::testing::ProcessResult Rvdesk(std::vector<std::string> args) {
    args.insert(args.begin(), {"--desktop", desk_.string()});
    return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args, {});
  }

  void Start() {
    const std::string program = rv::testing::BuiltFile("tools/rvdesk/rvdesk").string();
    const std::string desktop = desk_.string();
    const std::string status = status_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      ::execl(program.c_str(), program.c_str(), "--desktop", desktop.c_str(), "bridge", "--status",
              status.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(Connection()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream file(Connection());
    std::string host;
    file >> host >> port_ >> token_;
    ASSERT_EQ(host, "127.0.0.1");
    ASSERT_GT(port_, 0);
    ASSERT_EQ(token_.size(), 64u);
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  fs::path Connection() const { return desk_ / "bridge" / "connection"; }
  // Waits until the bridge says no connection is open (the maps are written then).
  bool Idle() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream file(status_);
      std::string count;
      if (file >> count && count == "0") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  rv::testing::TempFolder folder_{std::string("rvdesk-bridge-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path desk_ = folder_.Path() / "desktop";
  fs::path status_ = folder_.Path() / "bridge.status";
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

TEST_F(BridgeCommandTest, OnlyItsOwnerReadsTheConnectionAndItGoesWithTheBridge) {
  struct stat info {};
  ASSERT_EQ(::stat(Connection().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  Stop();
  EXPECT_FALSE(fs::exists(Connection()));
}

TEST_F(BridgeCommandTest, AClientWithoutTheTokenIsRefusedAndDisconnected) {
  Client stranger(port_);
  ASSERT_TRUE(stranger.Connected());
  std::string wrong = token_;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  std::optional<Reply> refused = stranger.Send(Hello(wrong));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  Request create;
  create.op = Op::kCreate;
  create.text = "MindManager.Application";
  EXPECT_FALSE(stranger.Send(create)) << "the connection stays open";
  // Skipping the greeting is no way in either.
  Client rude(port_);
  std::optional<Reply> skipped = rude.Send(create);
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->ok);
}

TEST_F(BridgeCommandTest, ServesTheDesktopAndWritesTheMapWhenTheRunEnds) {
  {
    Client client(port_);
    ASSERT_TRUE(client.Ok(Hello(token_)).IsEmpty());
    std::uint32_t app = client.Create("MindManager.Application");
    ASSERT_NE(app, 0u);
    BridgeValue document = client.Call(app, "ActiveDocument");
    ASSERT_EQ(document.GetKind(), Kind::kObject);
    BridgeValue central = client.Call(document.AsObject().handle, "CentralTopic");
    ASSERT_EQ(central.GetKind(), Kind::kObject);
    client.Call(central.AsObject().handle, "AddSubTopic", {BridgeValue("Über die Brücke")});
    // Notes in the same run: the demo user's mail file from notes.ini.
    std::uint32_t session = client.Create("Notes.NotesSession");
    ASSERT_NE(session, 0u);
    EXPECT_EQ(
        client.Call(session, "GetEnvironmentString", {BridgeValue("MailFile"), BridgeValue(true)}),
        BridgeValue("mail\\aberger.nsf"));
    // Unknown ProgIDs get what a missing COM class gives.
    Request unknown;
    unknown.op = Op::kCreate;
    unknown.text = "Word.Application";
    std::optional<Reply> none = client.Send(unknown);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->error_number, 429);
  }
  ASSERT_TRUE(Idle());
  rv::testing::ProcessResult shown = Rvdesk({"mm", "outline"});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("Über die Brücke"));
}

}  // namespace
