// Opening a DXL database of 10,000 documents and reading one item of each:
// DXL megabytes per second and documents per second. Walking a view with
// GetFirstDocument / GetNextDocument at 1,000 and 10,000 documents: the
// time per document stays the same when a step costs the same.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>  // istreambuf_iterator
#include <random>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/notes/notes_standin.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace {

class BenchLocale : public rv::Locale {
 public:
  rv::DateOrder Order() const override { return rv::DateOrder::kMonthDayYear; }
  std::string DateSeparator() const override { return "/"; }
  bool LeadingZeros() const override { return true; }
  std::string TimeSeparator() const override { return ":"; }
  std::string DecimalSeparator() const override { return "."; }
};

class BenchClock : public rv::Clock {
 public:
  rv::DateTime Now() override { return rv::MakeDate(2026, 12, 24); }
};

std::string Unid(std::size_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "%016zX%016zX", n * 2654435761u, n);
  return text;
}

// A mail database as Domino exports it: memos with names, numbers,
// date-times and a rich text body.
std::string GenerateDxl(std::size_t documents) {
  std::mt19937 random(42);
  std::string dxl =
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<database xmlns='http://www.lotus.com/dxl' version='8.5' path='mail/bench.nsf' "
      "title='Bench'>\n<databaseinfo replicaid='85256A38005F8BFC'/>\n"
      "<view name='By Subject'><noteinfo noteid='11e' unid='11111111111111111111111111111111'/>"
      "<code event='selection'><formula>SELECT Form = \"Memo\"</formula></code>"
      "<column itemname='Subject' sort='ascending'/></view>\n";
  for (std::size_t i = 0; i < documents; ++i) {
    dxl += "<document form='Memo'>\n<noteinfo noteid='" + std::to_string(0x900 + i * 4) +
           "' unid='" + Unid(i) +
           "' sequence='1'>\n"
           "<created><datetime dst='true'>20261220T080000,00+01</datetime></created>\n"
           "<modified><datetime dst='true'>20261221T080000,00+01</datetime></modified>\n"
           "</noteinfo>\n<updatedby><name>CN=John Doe/OU=Sales/O=Acme</name></updatedby>\n"
           "<item name='Subject' summary='true'><text>Quarterly figures number " +
           std::to_string(i) +
           "</text></item>\n"
           "<item name='From' names='true'><text>CN=Jane Roe/O=Acme</text></item>\n"
           "<item name='SendTo' names='true'><textlist><text>CN=John Doe/OU=Sales/O=Acme</text>"
           "<text>CN=Mary Major/OU=Finance/O=Acme</text></textlist></item>\n"
           "<item name='Priority'><number>" +
           std::to_string(random() % 5) +
           "</number></item>\n"
           "<item name='DueDate'><datetime>20261224T093000,00+01</datetime></item>\n"
           "<item name='Body'><richtext>\n<pardef id='1'/>\n"
           "<par def='1'>Dear colleagues, please find the figures of the fourth quarter below."
           "</par>\n<par def='1'><run><font style='bold'/>Revenue</run> rose by " +
           std::to_string(random() % 100) +
           " percent.<break/>Costs stayed flat.</par>\n"
           "<par def='1'>Kind regards, Jane</par>\n</richtext></item>\n</document>\n";
  }
  dxl += "</database>\n";
  return dxl;
}

void BM_OpenAndReadOneItemEach(benchmark::State& state) {
  const std::size_t documents = static_cast<std::size_t>(state.range(0));
  std::filesystem::path root = std::filesystem::temp_directory_path() / "rv_dxl_bench";
  std::filesystem::remove_all(root);
  rv::desktop::DesktopPaths paths(root);
  std::string dxl = GenerateDxl(documents);
  std::filesystem::create_directories(paths.NotesData() / "mail");
  std::ofstream(paths.NotesData() / "mail" / "bench.nsf", std::ios::binary) << dxl;
  BenchLocale locale;
  BenchClock clock;
  std::size_t read = 0;
  for (auto _ : state) {
    // A new stand-in each time: the database is loaded afresh, as by a new program.
    rv::notes::NotesStandIn notes(paths, locale, clock);
    auto database = notes.OpenDatabase("", "mail/bench.nsf");
    for (std::size_t i = 0; i < documents; ++i) {
      auto values = database->GetDocumentByUNID(Unid(i))->GetItemValue("Subject");
      read += values.size();
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dxl.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents));
  state.counters["dxl_MB"] = static_cast<double>(dxl.size()) / 1e6;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_OpenAndReadOneItemEach)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor of the load above: the same file read and parsed by pugixml with
// the stand-in's options, nothing built over it. The ratio of the two is what
// the stand-in adds.
void BM_FloorPugixmlParse(benchmark::State& state) {
  const std::size_t documents = static_cast<std::size_t>(state.range(0));
  std::filesystem::path root = std::filesystem::temp_directory_path() / "rv_dxl_floor_bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::filesystem::path file = root / "bench.nsf";
  std::string dxl = GenerateDxl(documents);
  std::ofstream(file, std::ios::binary) << dxl;
  std::size_t notes = 0;
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pugi::xml_document xml;
    xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    for (pugi::xml_node child = xml.document_element().first_child(); child;
         child = child.next_sibling()) {
      notes += child.type() == pugi::node_element ? 1 : 0;
    }
    benchmark::DoNotOptimize(notes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dxl.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents));
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_FloorPugixmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// A desktop with one generated mail database, removed at the end.
class BenchDesktop {
 public:
  explicit BenchDesktop(std::size_t documents)
      : root_(std::filesystem::temp_directory_path() /
              ("rv_view_bench_" + std::to_string(documents))),
        paths_(root_) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(paths_.NotesData() / "mail");
    std::ofstream(paths_.NotesData() / "mail" / "bench.nsf", std::ios::binary)
        << GenerateDxl(documents);
  }
  ~BenchDesktop() { std::filesystem::remove_all(root_); }
  const rv::desktop::DesktopPaths& paths() const { return paths_; }

 private:
  std::filesystem::path root_;
  rv::desktop::DesktopPaths paths_;
};

std::size_t Walk(rv::NotesView& view) {
  std::size_t walked = 0;
  for (auto document = view.GetFirstDocument(); document;
       document = view.GetNextDocument(*document)) {
    ++walked;
  }
  return walked;
}

// The walk alone: the view is built (selected and sorted) before timing.
void BM_ViewWalk(benchmark::State& state) {
  const std::size_t documents = static_cast<std::size_t>(state.range(0));
  BenchDesktop desktop(documents);
  BenchLocale locale;
  BenchClock clock;
  rv::notes::NotesStandIn notes(desktop.paths(), locale, clock);
  auto view = notes.OpenDatabase("", "mail/bench.nsf")->GetView("By Subject");
  if (Walk(*view) != documents) state.SkipWithError("the view lacks documents");
  for (auto _ : state) benchmark::DoNotOptimize(Walk(*view));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents));
}
BENCHMARK(BM_ViewWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a caller meets: a view got afresh, built on first use, then walked.
void BM_ViewBuildAndWalk(benchmark::State& state) {
  const std::size_t documents = static_cast<std::size_t>(state.range(0));
  BenchDesktop desktop(documents);
  BenchLocale locale;
  BenchClock clock;
  rv::notes::NotesStandIn notes(desktop.paths(), locale, clock);
  auto database = notes.OpenDatabase("", "mail/bench.nsf");
  for (auto _ : state) benchmark::DoNotOptimize(Walk(*database->GetView("By Subject")));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents));
}
BENCHMARK(BM_ViewBuildAndWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
