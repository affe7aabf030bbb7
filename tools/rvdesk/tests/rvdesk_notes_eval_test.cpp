// Drives rvdesk notes eval as a user would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Result = rv::testing::ProcessResult;
using rv::testing::ReadWholeFile;

class NotesEvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("RV_BINARY_DIR"), nullptr) << "RV_BINARY_DIR is not set";
    fs::create_directories(root_ / "desktop" / "notes");
    ASSERT_EQ(RunRaw({"init"}).code, 0);
  }

  // rvdesk notes eval ARGS...
  Result Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), {"notes", "eval"});
    return RunRaw(std::move(args), std::move(env));
  }

  // Runs rvdesk without a shell, so the formula reaches it exactly.
  Result RunRaw(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), {"--desktop", (root_ / "desktop").string()});
    rv::testing::ProcessOptions options;
    options.env = std::move(env);
    return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args, options);
  }

  rv::testing::TempFolder folder_{std::string("notes-eval-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path root_ = folder_.Path();
};

TEST_F(NotesEvalTest, PrintsOneValueALine) {
  Result left = Run({"@Left(\"North Carolina\"; 5)"});
  EXPECT_EQ(left.code, 0) << left.err;
  EXPECT_EQ(left.out, "North\n");

  Result list = Run({"1:2:3 + 10"});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.out, "11\n12\n13\n");

  EXPECT_EQ(Run({"@Text(0.1 + 0.2) : @Text(7 / 2)"}).out, "0.3\n3.5\n");
  EXPECT_EQ(Run({"@Name([CN]; @UserName)", "--user", "CN=Judy Kaplan/O=Acme"}).out,
            "Judy Kaplan\n");
}

TEST_F(NotesEvalTest, SyntaxErrorsGoToStderrWithTheOffset) {
  Result result = Run({"@Left(\"x\""});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("Missing ) of @Left (at offset 9)"));

  Result runtime = Run({"1 + \"a\""});
  EXPECT_EQ(runtime.code, 1);
  EXPECT_THAT(runtime.err,
              HasSubstr("Incorrect data type for operator or @Function: Number expected"));
}

TEST_F(NotesEvalTest, DatesUseTheClockAndRegionalFormat) {
  Result result = Run({"@Now : @Today : [25.12.2026]"},
                      {{"RAVELIN_NOW", "2026-12-24T09:30:00"}, {"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "24.12.2026 09:30:00\n24.12.2026\n25.12.2026\n");
}

TEST_F(NotesEvalTest, EnvironmentIsTheUserVariablesOfNotesIni) {
  fs::path ini = root_ / "desktop" / "notes" / "notes.ini";
  std::ofstream(ini) << "[Notes]\n$Region=EMEA\n";
  EXPECT_EQ(Run({"@Environment(\"Region\")"}).out, "EMEA\n");
  Result set = Run({"@Environment(\"Region\"; \"APAC\")"});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(Run({"@Environment(\"Region\")"}).out, "APAC\n");
  EXPECT_THAT(ReadWholeFile(ini), HasSubstr("$Region=APAC"));
}

TEST_F(NotesEvalTest, EvaluatesAgainstADocumentOfADatabase) {
  const char* source_dir = std::getenv("RV_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  fs::path dxl = fs::path(source_dir) / "platform" / "notes" / "tests" / "data" / "mail.dxl";
  Result imported = RunRaw({"notes", "import", dxl.string(), "--as", "mail.nsf"});
  ASSERT_EQ(imported.code, 0) << imported.err;
  const std::string unid = "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1";

  Result items = Run({"Form : Subject : @DocumentUniqueID", "--db", "mail.nsf", "--unid", unid});
  EXPECT_EQ(items.code, 0) << items.err;
  EXPECT_EQ(items.out, "Memo\nQuarterly figures\n" + unid + "\n");

  // FIELD changes stay in memory: the next run reads the stored value.
  EXPECT_EQ(Run({"FIELD Subject := \"x\"; Subject", "--db", "mail.nsf", "--unid", unid}).out,
            "x\n");
  EXPECT_EQ(Run({"Subject", "--db", "mail.nsf", "--unid", unid}).out, "Quarterly figures\n");

  Result missing = Run({"Subject", "--db", "mail.nsf", "--unid", "FFFF"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_THAT(missing.err, HasSubstr("no document FFFF in mail.nsf"));
  Result no_database = Run({"Subject", "--db", "none.nsf", "--unid", unid});
  EXPECT_EQ(no_database.code, 1);
  EXPECT_THAT(no_database.err, HasSubstr("no database none.nsf"));
  Result outside = Run({"Subject", "--db", "../x.nsf", "--unid", unid});
  EXPECT_EQ(outside.code, 1);
  EXPECT_EQ(Run({"Subject", "--db", "mail.nsf"}).code, 2);
}

}  // namespace
