// The attribute namespaces the programs write, as the add-in in MindManager
// finds them: one host, and exactly the paths "/30" and "/30cm".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;

// "scheme://host/path" split into host and path ("" for a URI of another form).
struct UriParts {
  std::string host;
  std::string path;
};

UriParts SplitUri(const std::string& uri) {
  std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return {};
  std::size_t path = uri.find('/', scheme + 3);
  if (path == std::string::npos) return {uri.substr(scheme + 3), ""};
  return {uri.substr(scheme + 3, path - scheme - 3), uri.substr(path)};
}

class NamespacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Rvdesk({"init", "--example", "demo"}), 0) << output_;
    ASSERT_EQ(Rvdesk({"install"}), 0) << output_;
    ASSERT_EQ(Rvdesk({"reg", "set", "HKCU", "Software\\Ravelin3\\Settings", "CheckFirst", "0"}), 0);
  }

  int Run(const fs::path& program, const std::vector<std::string>& args,
          std::map<std::string, std::string> env = {}) {
    rv::testing::ProcessOptions options;
    options.env = std::move(env);
    options.env["RAVELIN_DESKTOP"] = desktop_.string();
    options.env["RAVELIN_SECRET_KEY_FILE"] = (desktop_ / "secret.key").string();
    options.env["RAVELIN_UI"] = "headless";
    options.stderr_to_stdout = true;
    rv::testing::ProcessResult run = rv::testing::RunProcess(program, args, options);
    output_ = run.out;
    return run.code;
  }
  int Rvdesk(const std::vector<std::string>& args) {
    return Run(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
  }
  int Kestrel(const std::string& word, const std::string& script) {
    fs::path file = desktop_ / "script.json";
    std::ofstream(file, std::ios::binary) << script;
    return Run(rv::testing::BuiltFile("bin/Kestrel31"), {word},
               {{"RAVELIN_UI_SCRIPT", file.string()}});
  }

  // Every namespace URI that carries attributes, with the titles of its topics.
  std::map<std::string, std::set<std::string>> Namespaces() {
    std::map<std::string, std::set<std::string>> found;
    EXPECT_EQ(Rvdesk({"mm", "show", "--json"}), 0);
    nlohmann::json map = nlohmann::json::parse(output_);
    for (const nlohmann::json& topic : map["topics"]) {
      for (const auto& [uri, values] : topic["attributes"].items()) {
        found[uri].insert(topic["title"].get<std::string>());
      }
    }
    return found;
  }

  rv::testing::TempFolder folder_{std::string("namespaces-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path desktop_ = folder_.Path();
  std::string output_;
};

TEST_F(NamespacesTest, TheLinkerAndTheSettingsToolWriteThePathsTheAddInReads) {
  // The linker's import, the Category Manager settings and the search settings.
  ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Planning"}), 0);
  ASSERT_EQ(Rvdesk({"notes", "select", "mail\\aberger.nsf", "($Inbox)",
                    "0A1B2C3D4E5F60718293A4B5C6D7E805"}),
            0)
      << output_;
  ASSERT_EQ(Run(rv::testing::BuiltFile("bin/Ravelin31"), {}), 0) << output_;
  ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Meetings"}), 0);
  ASSERT_EQ(Kestrel("CMOPTIONS", R"([{"form": "frmOptionsCM", "actions": [{"click": "cmdOK"}]}])"),
            0)
      << output_;
  ASSERT_EQ(Rvdesk({"mm", "select", "Project Apollo/Team"}), 0);
  ASSERT_EQ(
      Kestrel("SEARCH", R"([{"form": "frmOptionsSearch", "actions": [{"click": "cmdCancel"}]}])"),
      0)
      << output_;

  std::map<std::string, std::set<std::string>> found = Namespaces();
  std::map<std::string, std::set<std::string>> by_path;
  std::set<std::string> hosts;
  for (const auto& [uri, titles] : found) {
    UriParts parts = SplitUri(uri);
    EXPECT_FALSE(parts.host.empty()) << uri;
    hosts.insert(parts.host);
    by_path[parts.path].insert(titles.begin(), titles.end());
  }
  EXPECT_EQ(hosts.size(), 1u) << nlohmann::json(found).dump();
  ASSERT_EQ(by_path.size(), 2u) << nlohmann::json(found).dump();
  ASSERT_EQ(by_path.count("/30"), 1u) << nlohmann::json(found).dump();
  ASSERT_EQ(by_path.count("/30cm"), 1u) << nlohmann::json(found).dump();
  // The imported topic and the search map part in the link namespace, the
  // Category Manager map part in its own.
  EXPECT_EQ(by_path["/30cm"], std::set<std::string>{"Meetings"});
  EXPECT_EQ(by_path["/30"].count("Team"), 1u);
  EXPECT_EQ(by_path["/30"].size(), 2u) << nlohmann::json(found).dump();
}

}  // namespace
