// rvdesk bridge: the desktop's Notes and MindManager served to COM clients
// (the Windows programs under Wine) through the object bridge.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/bridge/mindmanager_types.h"
#include "platform/bridge/notes_types.h"
#include "platform/bridge/socket_server.h"
#include "platform/bridge/wine_paths.h"
#include "platform/desktop/system.h"
#include "platform/mindmanager/standin.h"
#include "platform/notes/notes_standin.h"
#include "shared/automation_error.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

std::atomic<bool> stop_requested{false};

extern "C" void RequestStop(int) { stop_requested.store(true); }

// The stand-in MindManager of one connection: the applications it made live
// as long as the connection (a client may release the application before
// the objects it got from it), and are committed when it ends.
class HeldMindManager : public MindManagerFactory {
 public:
  explicit HeldMindManager(desktop::DesktopPaths paths) : factory_(std::move(paths)) {}
  std::shared_ptr<MindManagerApplication> CreateApplication() override {
    made_.push_back(factory_.CreateApplication());
    return made_.back();
  }
  void Commit() {
    for (const auto& app : made_) {
      if (auto* standin = dynamic_cast<mm::StandinApplication*>(app.get())) standin->Commit();
    }
  }

 private:
  mm::StandinMindManagerFactory factory_;
  std::vector<std::shared_ptr<MindManagerApplication>> made_;
};

// One connection: one program run's Notes and MindManager, as the program
// would have them in-process. What the maps hold is written when it ends.
class DesktopHost : public bridge::ConnectionHost {
 public:
  DesktopHost(const desktop::DesktopPaths& paths, const std::string& token,
              const bridge::PathMapper& mapper)
      : locale_(desktop::DesktopLocale::FromEnvironment()),
        notes_(paths, locale_, clock_),
        mindmanager_(paths),
        session_(registry_, token, mapper) {
    bridge::RegisterNotesTypes(registry_, notes_);
    bridge::RegisterMindManagerTypes(registry_, mindmanager_);
  }
  ~DesktopHost() override {
    try {
      mindmanager_.Commit();
    } catch (const AutomationError& error) {
      std::cerr << "rvdesk bridge: the maps could not be written: " << error.what() << "\n";
    }
  }
  bridge::Session& GetSession() override { return session_; }

 private:
  desktop::DesktopClock clock_;
  desktop::DesktopLocale locale_;
  notes::NotesStandIn notes_;
  HeldMindManager mindmanager_;
  bridge::Registry registry_;
  bridge::Session session_;
};

// Writes `text` to `file` readable by its owner only, replacing it whole.
void WritePrivately(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw AutomationError(error_number::kPathNotFound, "cannot write " + file.string());
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = ::fsync(fd) == 0 && written;
  ::close(fd);
  std::error_code error;
  if (written) std::filesystem::rename(temporary, file, error);
  if (!written || error) {
    std::filesystem::remove(temporary, error);
    throw AutomationError(error_number::kFileAccess, "cannot write " + file.string());
  }
}

struct BridgeOptions {
  std::string connection;
  std::string status;
  std::string wine_prefix;
  void Declare(CLI::App& app) {
    AddText(app, "--connection", connection, "FILE",
            "where to write the connection (127.0.0.1 PORT TOKEN; default bridge/connection)");
    AddText(app, "--status", status, "FILE",
            "a file that holds the number of open connections (written after each change, "
            "once every closed connection's maps are written)");
    AddText(app, "--wine-prefix", wine_prefix, "DIR",
            "map the file paths of Windows programs in this Wine prefix to Linux paths");
  }
};

int Serve(Invocation& call, BridgeOptions& options) {
  const desktop::DesktopPaths paths = call.desktop;
  std::filesystem::path connection = options.connection.empty()
                                         ? paths.Root() / "bridge" / "connection"
                                         : std::filesystem::path(options.connection);
  std::filesystem::create_directories(connection.parent_path());
  std::unique_ptr<bridge::PathMapper> mapper =
      options.wine_prefix.empty() ? std::make_unique<bridge::PathMapper>()
                                  : std::make_unique<bridge::WinePathMapper>(options.wine_prefix);
  const std::string token = bridge::NewToken();
  bridge::SocketServer server([&] { return std::make_unique<DesktopHost>(paths, token, *mapper); });
  auto write_status = [&](std::size_t open) {
    if (!options.status.empty()) WritePrivately(options.status, std::to_string(open) + "\n");
  };
  write_status(0);
  WritePrivately(connection, "127.0.0.1 " + std::to_string(server.Port()) + " " + token + "\n");
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  call.out << "bridge: serving " << paths.Root().string() << " on 127.0.0.1:" << server.Port()
           << " (connection in " << connection.string() << ")" << std::endl;
  server.Run(stop_requested, write_status);
  std::error_code error;
  std::filesystem::remove(connection, error);
  return 0;
}

}  // namespace

RVDESK_COMMAND("bridge",
               "serve the desktop's Notes and MindManager to COM clients (the Windows programs "
               "under Wine) until stopped",
               "rvdesk bridge --wine-prefix ~/.wine --status bridge.status &", Parsed(Serve));

}  // namespace rv::rvdesk
