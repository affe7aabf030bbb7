// Programs that work on one map at the same time, as users start them: four
// imports onto one topic at once, and the settings tool's Category Manager
// dialog while an import runs. In MindManager both talk to one live
// document; nothing one of them does may be lost.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using rv::testing::ProcessResult;

constexpr int kPrograms = 4;
constexpr int kRounds = 5;
// The inbox documents each import takes: two memos with attachments, a task.
const std::vector<std::string> kDocuments = {"0A1B2C3D4E5F60718293A4B5C6D7E801",
                                             "0A1B2C3D4E5F60718293A4B5C6D7E803",
                                             "0A1B2C3D4E5F60718293A4B5C6D7E804"};

class ParallelMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Rvdesk({"init", "--example", "demo"}).code, 0);
    ASSERT_EQ(Rvdesk({"install"}).code, 0);
    // Not the first run, and the icons are installed: every run imports.
    ASSERT_EQ(
        Rvdesk({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "CheckFirst", "0"}).code, 0);
    ASSERT_EQ(
        Rvdesk({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "RVSymbols", "20090823"})
            .code,
        0);
    ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Meetings"}).code, 0);
    std::vector<std::string> select = {"notes", "select", "mail\\aberger.nsf", "($Inbox)"};
    select.insert(select.end(), kDocuments.begin(), kDocuments.end());
    ASSERT_EQ(Rvdesk(select).code, 0);
    ASSERT_EQ(Rvdesk({"journal", "--clear"}).code, 0);
    meetings_ = TopicId("Meetings");
    ASSERT_FALSE(meetings_.empty());
    before_ = Children(meetings_);
  }

  ProcessResult Run(const fs::path& program, const std::vector<std::string>& args,
                    const std::string& script = "") {
    rv::testing::ProcessOptions options;
    options.env["RAVELIN_DESKTOP"] = desktop_.string();
    options.env["RAVELIN_UI"] = "headless";
    options.env["RAVELIN_SECRET_KEY_FILE"] = (desktop_ / "secret.key").string();
    if (!script.empty()) {
      fs::path file = desktop_ / "script.json";
      std::ofstream(file, std::ios::binary) << script;
      options.env["RAVELIN_UI_SCRIPT"] = file.string();
    }
    return rv::testing::RunProcess(program, args, options);
  }
  ProcessResult Rvdesk(const std::vector<std::string>& args) {
    return Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
  }
  ProcessResult Ravelin() { return Run(rv::testing::BuiltFile("bin/Ravelin31"), {}); }

  nlohmann::json Map() {
    ProcessResult shown = Rvdesk({"mm", "show", "--json"});
    EXPECT_EQ(shown.code, 0) << shown.err;
    return nlohmann::json::parse(shown.out);
  }
  std::string TopicId(const std::string& title) {
    nlohmann::json map = Map();
    for (const nlohmann::json& topic : map["topics"]) {
      if (topic["title"] == title) return topic["id"];
    }
    return "";
  }
  std::vector<nlohmann::json> Children(const std::string& parent) {
    std::vector<nlohmann::json> children;
    nlohmann::json map = Map();
    for (const nlohmann::json& topic : map["topics"]) {
      if (topic["parent"] == parent) children.push_back(topic);
    }
    return children;
  }
  // Journal entries that tell of a failure: error message boxes, commits
  // that failed, changes that were dropped.
  std::vector<std::string> Failures() {
    std::vector<std::string> failures;
    std::ifstream in(desktop_ / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      nlohmann::json entry = nlohmann::json::parse(line);
      std::string event = entry.value("event", "");
      if ((event == "msgbox" && entry.value("style", 0) == 48) || event == "mm.commit-failed" ||
          event == "mm.change-dropped") {
        failures.push_back(line);
      }
    }
    return failures;
  }

  rv::testing::TempFolder folder_{std::string("parallel-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path desktop_ = folder_.Path();
  std::string meetings_;
  std::vector<nlohmann::json> before_;
};

TEST_F(ParallelMapTest, FourImportsAtOnceLoseNothing) {
  for (int round = 0; round < kRounds; ++round) {
    std::vector<ProcessResult> results(kPrograms);
    std::vector<std::thread> runs;
    for (int p = 0; p < kPrograms; ++p) runs.emplace_back([&, p] { results[p] = Ravelin(); });
    for (std::thread& run : runs) run.join();
    for (const ProcessResult& result : results) {
      EXPECT_EQ(result.code, 0) << result.out << result.err;
      EXPECT_EQ(result.err, "");
    }
  }
  std::vector<nlohmann::json> after = Children(meetings_);
  const int imports = kPrograms * kRounds;
  const int added = static_cast<int>(after.size() - before_.size());
  // Each import adds one topic per document; a lost import is missing all.
  const int lost = imports - added / static_cast<int>(kDocuments.size());
  std::cout << "parallel imports: " << lost << " of " << imports << " lost (" << added << " of "
            << imports * kDocuments.size() << " topics)\n";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(added, imports * static_cast<int>(kDocuments.size()));
  std::map<std::string, int> per_document;
  for (const nlohmann::json& topic : after) {
    for (const auto& [uri, values] : topic["attributes"].items()) {
      if (values.contains("Doc")) ++per_document[values["Doc"]];
    }
  }
  for (const std::string& unid : kDocuments) EXPECT_EQ(per_document[unid], imports) << unid;
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

TEST_F(ParallelMapTest, CategoryManagerSettingsDuringAnImportKeepBoth) {
  // The settings tool starts a little later each round, so that it reads
  // the map before, during and after the import's commit; each round stores
  // another field name.
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string field = "Field" + std::to_string(round);
    nlohmann::json actions =
        nlohmann::json::array({{{"set", "txtCMCategoryField"}, {"text", field}},
                               {{"check", "IsFormulaCat"}},
                               {{"click", "cmdOK"}}});
    const std::string script =
        nlohmann::json::array({{{"form", "frmOptionsCM"}, {"actions", actions}}}).dump();
    ProcessResult import, settings;
    std::thread importing([&] { import = Ravelin(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(25 * round));
    settings = Run(rv::testing::BuiltFile("bin/Kestrel31"), {"CMOPTIONS"}, script);
    importing.join();
    ASSERT_EQ(import.code, 0) << import.out << import.err;
    ASSERT_EQ(settings.code, 0) << settings.out << settings.err;

    EXPECT_EQ(Children(meetings_).size(), before_.size() + (round + 1) * kDocuments.size());
    nlohmann::json stored;
    nlohmann::json map = Map();
    for (const nlohmann::json& topic : map["topics"]) {
      if (topic["id"] != meetings_) continue;
      for (const auto& [uri, values] : topic["attributes"].items()) {
        if (uri.size() >= 5 && uri.compare(uri.size() - 5, 5, "/30cm") == 0) stored = values;
      }
    }
    EXPECT_EQ(stored["CMCategoryField"], "@" + field) << stored.dump();
    EXPECT_EQ(stored["CMOptions"], "X");
  }
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

}  // namespace
