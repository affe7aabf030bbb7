#include "shared/strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/files.h"
#include "shared/testing/temp_folder.h"
#include "shared/value.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// A plain resource file (Windows-1252 bytes) with the cases the lookup
// must get right.
const std::string kPlain =
    "RV3\r\n"
    "[msg]\r\n"
    "msgTitle=Ravelin Linker\r\n"
    "  msgIndented  =  padded value  \r\n"
    "msgLead=<space>one blank\r\n"
    "msgTwoLines=first<CRLF>second\r\n"
    "msgBracket=<bracket>x]\r\n"
    "msgEmpty=\r\n"
    "msgUmlaut=Gr\xFC\xDF"
    "e \x80\r\n"
    "FirstName=Given\r\n"
    "Name=Family\r\n"
    "[frmPassword]\r\n"
    "Caption=Password\r\n"
    "[last]\r\n"
    "Caption=never found\r\n";

class StringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.settings.MainDir = dir_.string() + "/";
    context_.settings.Language = 1031;
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) { return ReadFileBytes((dir_ / name).string()); }
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& default_text = "default") {
    return GetString(context_, section, key, 0, default_text);
  }

  testing::TempFolder folder_;
  fs::path dir_ = folder_.Path();
  SharedContext context_;
};

TEST(ResourceScrambling, KnownForms) {
  EXPECT_EQ(EncodeResourceText("abc"), "E4E4E4");
  EXPECT_EQ(DecodeResourceText("E4E4E4\r\n"), "abc");
  EXPECT_EQ(DecodeResourceText("e4e4e4\r\n"), "abc");
  EXPECT_EQ(EncodeResourceText(""), "");
  EXPECT_EQ(DecodeResourceText(""), "");
  EXPECT_EQ(DecodeResourceText("\r\n"), "");
  // Without its closing CR LF the text loses its first character.
  EXPECT_EQ(DecodeResourceText("E4E4E4"), "bc");
}

TEST(ResourceScrambling, EveryByteAndLongTextsRoundTrip) {
  std::string all;
  for (int round = 0; round < 3; ++round) {  // positions beyond 256 wrap
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  }
  std::string scrambled = EncodeResourceText(all);
  EXPECT_EQ(scrambled.size(), 2 * all.size());
  EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(DecodeResourceText(scrambled + "\r\n"), all);
}

TEST(ResourceScrambling, NonHexTextIsAnError) {
  EXPECT_THROW(DecodeResourceText("E4G4\r\n"), AutomationError);
}

TEST_F(StringsTest, LanguageFileThenFallbackThenDefaults) {
  struct Case {
    bool language_file;
    bool fallback_file;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, "German"},
      {true, false, "German"},
      {false, true, "Fallback"},
      {false, false, "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language_file ? "Res1031 " : "") + (c.fallback_file ? "Res" : ""));
    fs::remove(dir_ / "Res1031.rv3");
    fs::remove(dir_ / "Res.rv3");
    if (c.language_file) Write("Res1031.rv3", "RV3\r\n[msg]\r\nmsgA=German\r\n[end]\r\n");
    if (c.fallback_file) Write("Res.rv3", "RV3\r\n[msg]\r\nmsgA=Fallback\r\n[end]\r\n");
    context_.strings = {};
    EXPECT_EQ(Get("msg", "msgA"), c.expected);
  }
  EXPECT_EQ(context_.strings.text, ".");
}

TEST_F(StringsTest, ExplicitLanguageAndBothSeparatorsOfMainDir) {
  Write("Res1033.rv3", "RV3\r\n[msg]\r\nmsgA=English\r\n[end]\r\n");
  for (const std::string& main_dir : {dir_.string() + "/", dir_.string() + "\\", dir_.string()}) {
    SCOPED_TRACE(main_dir);
    context_.settings.MainDir = main_dir;
    context_.strings = {};
    EXPECT_EQ(GetString(context_, "msg", "msgA", 1033, "default"), "English");
  }
}

TEST_F(StringsTest, WithoutAnInstallationFolderNoFileOfTheCurrentFolderIsRead) {
  // Resource files in the current folder and in a folder below it.
  Write("Res1031.rv3", "RV3\r\n[msg]\r\nmsgA=from the current folder\r\n[end]\r\n");
  Write("Res.rv3", "RV3\r\n[msg]\r\nmsgA=from the current folder\r\n[end]\r\n");
  fs::create_directories(dir_ / "Ravelin3");
  Write("Ravelin3/Res.rv3", "RV3\r\n[msg]\r\nmsgA=from below it\r\n[end]\r\n");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  for (const std::string main_dir : {"", "Ravelin3/", "Ravelin3\\"}) {
    SCOPED_TRACE("MainDir '" + main_dir + "'");
    context_.settings.MainDir = main_dir;
    context_.strings = {};
    EXPECT_EQ(Get("msg", "msgA"), "default");
    EXPECT_EQ(context_.strings.text, ".");
  }
  fs::current_path(before);
}

TEST_F(StringsTest, Lookups) {
  Write("Res1031.rv3", kPlain);
  struct Case {
    const char* section;
    const char* key;
    const char* default_text;
    const char* expected;
  };
  const Case cases[] = {
      {"msg", "msgTitle", "Ravelin", "Ravelin Linker"},
      {"msg", "msgIndented", "", "padded value"},
      {"msg", "msgLead", "", " one blank"},
      {"msg", "msgTwoLines", "", "first\r\nsecond"},
      {"msg", "msgBracket", "", "[x]"},
      {"msg", "msgEmpty", "fallback<CRLF>text", "fallback\r\ntext"},
      {"msg", "msgMissing", "<space>a<bracket>", " a["},
      {"msg", "msgUmlaut", "", "Grüße €"},
      // The key is found anywhere in the body: FirstName= holds "Name=".
      {"msg", "Name", "", "Given"},
      {"frmPassword", "Caption", "Password?", "Password"},
      {"frmPassword", "msgTitle", "own default", "own default"},
      {"MSG", "msgTitle", "case matters", "case matters"},
      {"nosection", "Caption", "none", "none"},
      // No "[" after the last section: its body is empty.
      {"last", "Caption", "the default", "the default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, c.default_text), c.expected);
  }
}

TEST_F(StringsTest, BlanksAroundEqualsAreNormalisedOnLoad) {
  Write("Res1031.rv3", "RV3\r\n[msg]\r\nmsgA = value\r\nmsgB=value\r\n    msgC   =   value\r\n[e]");
  LoadStringTable(context_, 0);
  EXPECT_EQ(context_.strings.text, "RV3\r\n[msg]\r\nmsgA=value\r\nmsgB=value\r\nmsgC=value\r\n[e]");
  EXPECT_EQ(Get("msg", "msgA"), Get("msg", "msgB"));
}

TEST_F(StringsTest, ScrambledFileIsDecodedAndThePlainOneIsNot) {
  Write("Res1031.rv3", EncodeResourceText(kPlain) + "\r\n");
  EXPECT_EQ(Get("msg", "msgUmlaut"), "Grüße €");
  context_.strings = {};
  // Starting with "rv3" is not the plain form (the test is case-sensitive):
  // the text is not hexadecimal either, so the file counts as unusable.
  Write("Res1031.rv3", "rv3\r\n[msg]\r\nmsgTitle=lower\r\n[e]\r\n");
  EXPECT_EQ(Get("msg", "msgTitle"), "default");
}

TEST_F(StringsTest, LoadedOncePerRun) {
  Write("Res1031.rv3", kPlain);
  EXPECT_EQ(Get("msg", "msgTitle"), "Ravelin Linker");
  fs::remove(dir_ / "Res1031.rv3");
  Write("Res1033.rv3", "RV3\r\n[msg]\r\nmsgTitle=Other\r\n[e]\r\n");
  EXPECT_EQ(GetString(context_, "msg", "msgTitle", 1033, "d"), "Ravelin Linker");
}

TEST_F(StringsTest, EncryptThenLoadGivesTheSameTable) {
  Write("Res.rv3", kPlain);
  LoadStringTable(context_, 0);
  const std::string table = context_.strings.text;
  ConvertStringFile(context_, "encrypt", 0);

  // With the fallback present the language file is written.
  std::string written = Read("Res1031.rv3");
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  std::string hex = written.substr(0, written.size() - 2);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // "ü", "ß" and "€" are one 1252 byte each, so two digits each.
  EXPECT_EQ(hex.size(), 2 * Utf8ToWin1252(table).size());
  EXPECT_EQ(Read("Res.rv3"), kPlain);

  SharedContext fresh;
  fresh.settings = context_.settings;
  LoadStringTable(fresh, 0);
  EXPECT_EQ(fresh.strings.text, table);
  EXPECT_EQ(GetString(fresh, "msg", "msgUmlaut", 0, ""), "Grüße €");
}

TEST_F(StringsTest, DecryptWritesThePlainTextAsAnsi) {
  // Only the language file exists, scrambled: the target is the fallback.
  Write("Res1031.rv3", EncodeResourceText(kPlain) + "\r\n");
  ConvertStringFile(context_, "DECRYPT", 0);
  // The prepared table is written: indentation and blanks around "=" gone.
  std::string written = Read("Res.rv3");
  EXPECT_EQ(written, Utf8ToWin1252(context_.strings.text) + "\r\n");
  EXPECT_EQ(
      written.rfind("RV3\r\n[msg]\r\nmsgTitle=Ravelin Linker\r\nmsgIndented=padded value\r\n", 0),
      0u);
  EXPECT_NE(written.find("msgUmlaut=Gr\xFC\xDF"
                         "e \x80\r\n"),
            std::string::npos);
}

TEST_F(StringsTest, ConvertWithoutResourceFileWritesNothing) {
  try {
    ConvertStringFile(context_, "ENCRYPT", 0);
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), error_number::kFileNotFound);
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(StringsTest, ConvertPassesFileErrorsOn) {
  Write("Res1031.rv3", kPlain);
  LoadStringTable(context_, 0);
  context_.settings.MainDir = (dir_ / "missing" / "").string();
  EXPECT_THROW(ConvertStringFile(context_, "ENCRYPT", 0), AutomationError);
}

}  // namespace
}  // namespace rv
