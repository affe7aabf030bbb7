#include "linker/placeholders.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linker/tests/content_support.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"
#include "shared/settings.h"
#include "shared/testing/memory_registry.h"

namespace rv::linker_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Central "Map" > "Projects" (selected) > "Alpha" > "Beta" > "Gamma", and
// "Projects" > "Omega".
class PlaceholdersTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    map_->CentralTopic()->SetText("Map");
    alpha_ = target_->AddSubTopic("Alpha");
    beta_ = alpha_->AddSubTopic("Beta");
    gamma_ = beta_->AddSubTopic("Gamma");
    omega_ = target_->AddSubTopic("Omega");
    alpha_->Task()->SetResources("Ann,Bob");
    gamma_->Task()->SetPriority(3);
    gamma_->Task()->SetDueDate(MakeDate(2026, 12, 24));
    gamma_->CreateHyperlink("mailto:someone?subject=x");
    omega_->CreateHyperlink("https://example.com/");
    beta_->Attributes(context_.LinkNamespace)->Set("Doc", "D1");
  }

  std::string Expand(const std::string& text, const std::shared_ptr<MindManagerTopic>& topic) {
    return ExpandPlaceholders(context_, text, topic);
  }

  std::shared_ptr<MindManagerTopic> alpha_, beta_, gamma_, omega_;
};

TEST_F(PlaceholdersTest, CodesOnTheDeepestTopic) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"%0.M.SUBJECT%", "Gamma"},
      {"%1.M.SUBJECT%", "Beta"},
      {"%C.M.SUBJECT%", "Map"},
      {"%99.M.SUBJECT%", "Map"},
      {"%3.M.subject%", "Projects"},
      {"%C.M.SUBJECT.M.;%", "Map;Projects;Alpha;Beta;Gamma;Omega"},
      {"%1.M.SUBJECT.M%", "Beta,Gamma"},
      {"%1.M.HYPERLINK.M%", "mailto:someone?subject=x"},
      {"%3.M.MAILADDRESS.M.|%", "someone"},
      {"%C.P.SUBJECT.1.\\%", "Projects\\Alpha\\Beta"},
      {"%3.P.SUBJECT%", "Projects,Alpha,Beta"},
      {"%C.P.SUBJECT%", "Map,Projects,Alpha,Beta"},
      {"%0.P.SUBJECT%", ""},
      {"%C.P.SUBJECT.9%", ""},
      {"%2.P.RESOURCES%", "Ann,Bob"},
      {"%0.M.PRIORITY%", "3"},
      {"%0.M.DUEDATE%", "12/24/2026"},
      {"%0.M.STARTDATE%", ""},
      {"%0.M.MAILADDRESS%", "someone"},
      {"%0.M.HYPERLINK%", "mailto:someone?subject=x"},
      {"%0.M.OUTLINE%", "1.1.1.1"},
      {"%1.J.Doc%", "D1"},
      {"%1.A.Doc%", "D1"},
      {"%0.J.Doc%", ""},
      {"%0.D.NAME%", "Map1"},
      {"%0.D.FULLNAME%", ""},
      {"[%0.M.SUBJECT%] and [%1.M.SUBJECT%]", "[Gamma] and [Beta]"},
      // Not recognized: the placeholder stays.
      {"%0.A.Doc%", "%0.A.Doc%"},
      {"%0.C.Doc%", "%0.C.Doc%"},
      {"%0.B.Row%", "%0.B.Row%"},
      {"%0.X.Y%", "%0.X.Y%"},
      {"%X.M.SUBJECT%", "%X.M.SUBJECT%"},
      {"%0.MM.SUBJECT%", "%0.MM.SUBJECT%"},
      {"%0.M.NOPE%", "%0.M.NOPE%"},
      {"%0.M.NOPE.M%", "%0.M.NOPE.M%"},
      {"%0.D.NOPE%", "%0.D.NOPE%"},
      // The closing "%" of an unknown code opens the next placeholder.
      {"%5 off%0.M.SUBJECT%", "%5 offGamma"},
      {"100%", "100%"},
      {"no placeholder", "no placeholder"},
      {"%%0.M.SUBJECT%", "%%0.M.SUBJECT%"},
      {"a %0.M.SUBJECT% b %% %0.M.SUBJECT%", "a Gamma b %% %0.M.SUBJECT%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text, gamma_), c.expected);
  }
}

TEST_F(PlaceholdersTest, AncestorPathThreeLevelsBelowTheCentralTopic) {
  EXPECT_EQ(Expand("%C.P.SUBJECT.1.\\%", beta_), "Projects\\Alpha");
  EXPECT_EQ(Expand("%3.P.SUBJECT%", beta_), "Map,Projects,Alpha");
  EXPECT_EQ(Expand("%0.P.SUBJECT%", beta_), "");
}

TEST_F(PlaceholdersTest, PropertyTableAndMapAttributes) {
  std::shared_ptr<MindManagerPropertyContainer> container = beta_->PropertyContainer();
  container->MakePropertyTable();
  container->Table()->AddRow("Row", "Row")->SetValue("first");
  container->Table()->AddRow("Row", "Row")->SetValue("last");
  map_->Attributes(context_.LinkNamespace)->Set("Owner", "Jane");
  EXPECT_EQ(Expand("%1.B.Row%", gamma_), "last");
  EXPECT_EQ(Expand("%0.B.Row.M%", alpha_), "last");
  EXPECT_EQ(Expand("%0.C.Owner%", gamma_), "Jane");
}

TEST_F(PlaceholdersTest, ExportsWriteIntoTemp) {
  gamma_->Notes()->SetXhtml("<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hi</p></html>");
  std::string jpeg = Expand("%0.M.MAPJPEG%", gamma_);
  EXPECT_EQ(jpeg, (TempDir() / "Map1.jpg").string());
  std::string bytes = ReadAll(jpeg);
  ASSERT_GE(bytes.size(), 4U);
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");

  std::string html = Expand("%0.M.NOTESXHTML%", gamma_);
  EXPECT_EQ(html, (TempDir() / "Map1.html").string());
  std::string text = ReadAll(html);
  EXPECT_THAT(text, HasSubstr("<p>Hi</p>"));
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

  std::string rtf = Expand("%0.M.NOTESRTF%", gamma_);
  EXPECT_EQ(rtf, (TempDir() / "Map1.rtf").string());
  EXPECT_THAT(ReadAll(rtf), HasSubstr("{\\rtf1"));

  // A saved map: the name without its extension and the dot.
  SaveMap("Projects.mmap");
  EXPECT_EQ(Expand("%0.M.MAPJPEG%", gamma_), (TempDir() / "Projects.jpg").string());
  EXPECT_EQ(Expand("%0.D.FULLNAME%", gamma_), (root_ / "Documents" / "Projects.mmap").string());
  EXPECT_EQ(Expand("%0.D.PATH%", gamma_), (root_ / "Documents").string());
}

TEST_F(PlaceholdersTest, AnUnsavedMapsNameNeverLeadsTheExportsOutsideTemp) {
  gamma_->Notes()->SetXhtml("<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hi</p></html>");
  struct Case {
    const char* map_name;
    const char* base;  // in TEMP; nullptr: refused
  };
  const Case cases[] = {
      {"../../x", "x."},
      {"..\\..\\y", "y."},
      {"C:z", "z."},
      {"..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map_name);
    map_->State()->entry.name = c.map_name;
    map_->State()->WriteEntry();
    for (const char* name : {"NOTESXHTML", "MAPJPEG"}) {
      std::string code = std::string("%0.M.") + name + "%";
      if (!c.base) {
        EXPECT_THROW(Expand(code, gamma_), AutomationError) << name;
        continue;
      }
      std::string file = Expand(code, gamma_);
      EXPECT_EQ(std::filesystem::path(file).parent_path(), TempDir()) << file;
      EXPECT_EQ(std::filesystem::path(file).filename().string().rfind(c.base, 0), 0u) << file;
      EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "x.jpg"));
  EXPECT_FALSE(std::filesystem::exists(root_.parent_path() / "x.jpg"));
}

TEST_F(PlaceholdersTest, ExportsIntoAMissingFolderFailAlikeAndCreateNothing) {
  gamma_->Notes()->SetXhtml("<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hi</p></html>");
  const std::filesystem::path missing = root_ / "missing";
  environment_.variables["TEMP"] = missing.string();
  for (const char* name : {"NOTESXHTML", "NOTESRTF", "MAPJPEG"}) {
    SCOPED_TRACE(name);
    try {
      Expand(std::string("%0.M.") + name + "%", gamma_);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 76);
      EXPECT_THAT(error.Description(), ::testing::StartsWith("Path not found: "));
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST_F(PlaceholdersTest, PromptAndPenInput) {
  ui_.input_answers.push_back("typed");
  context_.msgTitle = "Ravelin";
  EXPECT_EQ(Expand("<%0.Z.Your name?%>", gamma_), "<typed>");
  ASSERT_THAT(ui_.inputs, SizeIs(1));
  EXPECT_EQ(ui_.inputs[0].prompt, "Your name?");
  EXPECT_EQ(ui_.inputs[0].title, "Ravelin");
  EXPECT_EQ(ui_.inputs[0].default_text, "");

  testing::MemoryRegistry registry;
  context_.platform.registry = &registry;
  SetValueCreatingKey(registry, Hive::kCurrentUser, kKestrelKey, "RVSUBJECT", Value("Call Jane"));
  SetValueCreatingKey(registry, Hive::kCurrentUser, kKestrelKey, "RVSTARTDATE",
                      Value("2026-12-24"));
  SetValueCreatingKey(registry, Hive::kCurrentUser, kKestrelKey, "RVENDDATE", Value("later"));
  context_.settings.TabletPC = false;
  EXPECT_EQ(Expand("[%0.G.RVSUBJECT%]", gamma_), "[]");
  context_.settings.TabletPC = true;
  EXPECT_EQ(Expand("[%0.G.rvsubject%]", gamma_), "[Call Jane]");
  EXPECT_EQ(Expand("[%0.G.RVSTARTDATE%]", gamma_), "[12/24/2026]");
  EXPECT_EQ(Expand("[%0.G.RVENDDATE%]", gamma_), "[]");
}

TEST_F(PlaceholdersTest, SelectorsAndAncestorPath) {
  EXPECT_EQ(SelectTopic(gamma_, -1)->Guid(), map_->CentralTopic()->Guid());
  EXPECT_EQ(SelectTopic(gamma_, 0)->Guid(), gamma_->Guid());
  EXPECT_EQ(SelectTopic(gamma_, 2)->Guid(), alpha_->Guid());
  EXPECT_EQ(AncestorPath(context_, gamma_, -1, "SUBJECT", "2", "/"), "Alpha/Beta");
  EXPECT_EQ(AncestorPath(context_, gamma_, -1, "SUBJECT", "x", "/"), "Map/Projects/Alpha/Beta");
  EXPECT_EQ(AncestorPath(context_, gamma_, 2, "OTHER", "", "/"), "");
  // An empty first value is taken over by the next ancestor's.
  EXPECT_EQ(AncestorPath(context_, gamma_, 3, "RESOURCES", "", "/"), "/Ann,Bob");
  EXPECT_EQ(SubtreeValues(context_, "M", "NOPE", ",", gamma_), "0.M.NOPE");
}

TEST_F(PlaceholdersTest, LongTextsAndDeepMapsCostNoStack) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "%0.M.SUBJECT% %x.y% ";
  std::string expanded = Expand(text, gamma_);
  EXPECT_EQ(expanded.size(), 20000 * std::string("Gamma %x.y% ").size());

  std::shared_ptr<MindManagerTopic> deepest = omega_;
  for (int i = 0; i < 3000; ++i) deepest = deepest->AddSubTopic("d");
  std::string titles = Expand("%C.M.SUBJECT.M%", deepest);
  EXPECT_EQ(titles.size(), std::string("Map,Projects,Alpha,Beta,Gamma,Omega").size() + 3000 * 2);
  EXPECT_EQ(Expand("%C.P.SUBJECT.4%", deepest).size(), 2998 * 2 - 1);
}

}  // namespace
}  // namespace rv::linker_testing
