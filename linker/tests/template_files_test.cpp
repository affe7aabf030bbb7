// Template files found by names outside ASCII: the form name, the template
// set of a map part and the file on disk in any letter case. Needs no Notes
// document (the form name is given), so it runs under Wine as well.

#include <gtest/gtest.h>

#include <filesystem>

#include "linker/linker_context.h"
#include "linker/templates.h"
#include "shared/files.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

class TemplateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = Utf8FromPath(
        fs::path(::testing::TempDir()) /
        ("templates_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(PathFromUtf8(main_));
    fs::create_directories(PathFromUtf8(JoinPath(JoinPath(main_, "XHTML"), "Größe")));
    context_.settings.MainDir = main_ + PathSeparator();
  }
  void TearDown() override { fs::remove_all(PathFromUtf8(main_)); }

  void Put(const std::string& set, const std::string& name, const std::string& text) {
    std::string folder = JoinPath(main_, "XHTML");
    if (!set.empty()) folder = JoinPath(folder, set);
    WriteFileBytes(JoinPath(folder, name), text);
  }

  std::string main_;
  LinkerContext context_;
};

// The template set of a map part comes first: with it found, no document
// is read (none is given here).
TEST_F(TemplateFilesTest, FormNamesAndSetsWithUmlautsFindTheirFiles) {
  Put("Größe", "Übersicht.tsr", "set descriptor");
  Put("Größe", "ÄNDERUNG.html", "upper-case file");
  Put("Größe", "Default.html", "set default");
  const struct {
    const char* set;
    const char* form;
    const char* extension;
    const char* text;
  } cases[] = {
      {"Größe", "Übersicht", ".tsr", "set descriptor"},
      // Windows finds a file whatever the letter case of its name.
      {"größe", "änderung", ".html", "upper-case file"},
      {"GRÖßE", "Änderung", ".html", "upper-case file"},
      {"Größe", "Bestätigung", ".html", "set default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.set) + "/" + c.form);
    context_.CMDocContentForm = c.set;
    EXPECT_EQ(LoadTemplate(context_, nullptr, c.extension, c.form), c.text);
  }
}

}  // namespace
}  // namespace rv
