// Whole imports on the stand-in desktop: n documents selected in a view,
// imported under one topic of a new map. Reports the time per import and
// the peak resident memory of the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>  // getenv
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "linker/import.h"
#include "linker/linker_context.h"
#include "platform/mindmanager/standin.h"
#include "platform/notes/client_state.h"
#include "platform/notes/notes_standin.h"
#include "shared/captions.h"
#include "shared/mindmanager_component.h"
#include "shared/testing/fake_platform.h"

namespace {

constexpr const char* kServer = "CN=Apps/O=Acme";
constexpr const char* kPath = "apps\\projects.nsf";

std::string Unid(int n) {
  char buffer[33];
  std::snprintf(buffer, sizeof buffer, "%032X", n);
  return buffer;
}

std::string Database(int count) {
  std::string dxl =
      "<?xml version='1.0' encoding='utf-8'?>\n<database xmlns='http://www.lotus.com/dxl' "
      "path='apps\\projects.nsf' title='Bench'>\n<databaseinfo replicaid='C1257A2B003D4E5F'/>\n"
      "<view name='Projects'><noteinfo noteid='11e' unid='AAAA0000AAAA0000AAAA0000AAAA0001'/>"
      "<code event='selection'><formula>SELECT @All</formula></code>"
      "<column itemname='Subject' sort='ascending'/></view>\n";
  for (int i = 1; i <= count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%x", 0x1000 + 4 * i);
    dxl += "<document form='Memo'><noteinfo noteid='" + std::string(id) + "' unid='" + Unid(i) +
           "'/><item name='Subject'><text>Document " + std::to_string(i) +
           "</text></item><item name='Categories'><textlist><text>A</text><text>B</text>"
           "</textlist></item><item name='Priority'><number>" +
           std::to_string(1 + i % 9) +
           "</number></item><item name='StartDate'><datetime>20261201</datetime></item>"
           "<item name='DueDate'><datetime>20261215</datetime></item></document>\n";
  }
  return dxl + "</database>\n";
}

struct Desktop {
  explicit Desktop(int count) {
    std::random_device random;
    root = std::filesystem::temp_directory_path() / ("rv_import_bench_" + std::to_string(random()));
    std::filesystem::create_directories(root);
    paths = std::make_unique<rv::desktop::DesktopPaths>(root);
    std::vector<std::string> selected;
    for (int i = 1; i <= count; ++i) selected.push_back(Unid(i));
    rv::notes::UpdateClientState(paths->NotesClient(), [&](rv::notes::ClientState& client) {
      client.running = true;
      client.com_installed = true;
      client.user = "CN=John Doe/O=Acme";
      client.current_database = rv::notes::DatabasePlace{kServer, kPath};
      client.current_view = rv::notes::ClientState::View{{kServer, kPath}, "Projects", selected};
    });
    std::filesystem::create_directories(paths->NotesDir());
    std::ofstream(paths->NotesIni()) << "[Notes]\r\nLocation=Office,1\r\n";
    notes = std::make_unique<rv::notes::NotesStandIn>(*paths, locale, clock);
    std::filesystem::path file = notes->DatabaseFile(kServer, kPath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Database(count);
  }
  ~Desktop() {
    notes.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path root;
  std::unique_ptr<rv::desktop::DesktopPaths> paths;
  rv::testing::FixedLocale locale = rv::testing::FixedLocale::Mdy();
  rv::testing::FixedClock clock;
  rv::testing::FakeUi ui;
  rv::testing::FakeWindows windows;
  std::unique_ptr<rv::notes::NotesStandIn> notes;
};

// The installation data of the source tree (the content templates).
std::string InstallationDir() {
  if (const char* dir = std::getenv("RV_INSTALLATION_DIR"); dir && *dir) return dir;
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
          "installation")
             .string() +
         "/";
}

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Import(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool content = state.range(1) != 0;
  Desktop desktop(count);
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh run each time: a new map, a new program context.
    auto app = std::make_shared<rv::mm::StandinApplication>(*desktop.paths);
    auto map = app->NewDocument("");
    auto target = map->CentralTopic()->AddSubTopic("Projects");
    target->Select();
    rv::LinkerContext context;
    context.platform.notes = desktop.notes.get();
    context.platform.ui = &desktop.ui;
    context.platform.windows = &desktop.windows;
    context.platform.locale = &desktop.locale;
    context.platform.clock = &desktop.clock;
    context.MindManagerApp = app;
    context.strings.text = ".";
    context.LinkNamespace = rv::kLinkNamespaceUri;
    context.settings.DocContent = content;
    context.settings.MainDir = InstallationDir();
    context.LineBreak = "\r\n";
    state.ResumeTiming();

    bool imported = rv::ImportNotesDocuments(context);

    state.PauseTiming();
    if (!imported || target->SubTopicCount() != count) state.SkipWithError("import incomplete");
    context = rv::LinkerContext();
    target.reset();
    map.reset();
    app.reset();  // writes the working copy: not part of the import
    state.ResumeTiming();
  }
  state.counters["documents"] = count;
  state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
}

// The same documents imported a second time with "Update topics already
// imported" on: every document finds its topic and refreshes it.
void BM_Refresh(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Desktop desktop(count);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_shared<rv::mm::StandinApplication>(*desktop.paths);
    auto map = app->NewDocument("");
    auto target = map->CentralTopic()->AddSubTopic("Projects");
    target->Select();
    rv::LinkerContext context;
    context.platform.notes = desktop.notes.get();
    context.platform.ui = &desktop.ui;
    context.platform.windows = &desktop.windows;
    context.platform.locale = &desktop.locale;
    context.platform.clock = &desktop.clock;
    context.MindManagerApp = app;
    context.strings.text = ".";
    context.LinkNamespace = rv::kLinkNamespaceUri;
    context.settings.DocContent = false;
    context.settings.MainDir = InstallationDir();
    context.settings.LNRefresh = true;
    context.LineBreak = "\r\n";
    bool first = rv::ImportNotesDocuments(context);
    state.ResumeTiming();

    bool again = rv::ImportNotesDocuments(context);

    state.PauseTiming();
    if (!first || !again || target->SubTopicCount() != count) {
      state.SkipWithError("refresh incomplete");
    }
    context = rv::LinkerContext();
    target.reset();
    map.reset();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["documents"] = count;
  state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
}

BENCHMARK(BM_Refresh)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK(BM_Import)
    ->ArgsProduct({{20, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
