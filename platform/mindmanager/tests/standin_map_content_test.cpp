// What programs write through the interfaces is in the map, validates and comes back after a save.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/mindmanager/map.h"
#include "platform/mindmanager/mmap_archive.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/testing/run_process.h"

namespace rv::mm {
namespace {

using testing::DataDir;
using testing::DocumentXmlOf;
using testing::ExpectFilled;
using testing::Fill;
using testing::kCategory;
using testing::kLink;
using testing::ReadFile;
using testing::StandinTest;
using testing::TempDesktop;
using testing::WriteFile;

rv::testing::ProcessResult Validate(const std::filesystem::path& root, const std::string& xml) {
  std::filesystem::path file = root / "Document.xml";
  WriteFile(file, xml);
  return rv::testing::RunProcess(
      "xmllint",
      {"--noout", "--schema", (DataDir() / "MindManagerApplication.xsd").string(), file.string()});
}

TEST_F(StandinTest, ChangedMapValidatesAgainstTheSchemaAndReadsBackEqual) {
  int id = 0;
  {
    StandinApplication app(desktop_.Paths());
    auto document = app.NewDocument("Map1");
    id = document->State()->entry.id;
    Fill(*document, desktop_.Root());
    document->SetAuthor("Ann Smith");
    document->SetSubject("Budget 2024");
    document->SetVersionNumber(3);
    ExpectFilled(*document);
  }  // the application writes the working copy when it goes
  std::string xml = DocumentXmlOf(WorkingCopy(id));
  rv::testing::ProcessResult validated = Validate(desktop_.Root(), xml);
  EXPECT_EQ(validated.code, 0) << validated.err << xml;
  EXPECT_NE(xml.find("urn:mindjet:SmileySad"), std::string::npos);
  EXPECT_NE(xml.find("urn:mindjet:Megaphone"), std::string::npos);

  StandinApplication again(desktop_.Paths());
  auto document = again.ActiveDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Name(), "Map1");
  EXPECT_EQ(document->FullName(), "Map1");
  EXPECT_EQ(document->Path(), "");
  EXPECT_EQ(document->Author(), "Ann Smith");
  EXPECT_EQ(document->Subject(), "Budget 2024");
  EXPECT_EQ(document->VersionNumber(), 3);
  ExpectFilled(*document);
  auto standin = std::dynamic_pointer_cast<StandinDocument>(document);
  EXPECT_EQ(standin->MapData().AttachmentBytes(document->CentralTopic()->SubTopic(1)->Guid(), 0),
            "attached bytes");
}

TEST_F(StandinTest, SavedMapReopensWithItsContent) {
  std::filesystem::path file = desktop_.Root() / "out" / "Projects.mmap";
  {
    StandinApplication app(desktop_.Paths());
    auto document = app.NewDocument("");
    EXPECT_EQ(document->Name(), "Map1");
    Fill(*document, desktop_.Root());
    app.SaveAs(document, file);
    EXPECT_EQ(document->Name(), "Projects.mmap");
    EXPECT_EQ(document->FullName(), file.string());
    EXPECT_EQ(document->Path(), file.parent_path().string());
  }
  TempDesktop other;
  StandinApplication app(other.Paths());
  auto document = app.Documents()->Open(file.string(), "", true);
  EXPECT_EQ(app.Documents()->Count(), 1);
  // The selection lives in application.xml, not in the file.
  document->CentralTopic()->SubTopic(1)->Select();
  ExpectFilled(*document);
  // Opening it again activates the open map instead of a second copy.
  app.Documents()->Open(file.string(), "", true);
  EXPECT_EQ(app.Documents()->Count(), 1);
}

TEST_F(StandinTest, FixtureMapsKeepTheirContentThroughASave) {
  for (const char* name : {"blumind-MindManagerMaps.mmap", "mmap2json-test.mmap"}) {
    SCOPED_TRACE(name);
    std::filesystem::path source = DataDir() / name;
    MmapArchive original = MmapArchive::FromBytes(ReadFile(source));
    pugi::xml_document before;
    ASSERT_TRUE(before.load_string(original.DocumentXml().c_str()));
    int id = 0;
    std::string central;
    {
      StandinApplication app(desktop_.Paths());
      auto document = app.OpenFile(source, false);
      id = document->State()->entry.id;
      auto topic = document->CentralTopic();
      central = topic->Guid();
      topic->Attributes(kLink)->Set("M6NType", "View");
      topic->AddSubTopic("Added");
    }
    MmapArchive saved = MmapArchive::FromBytes(ReadFile(WorkingCopy(id)));
    for (const ArchiveEntry& entry : original.Entries()) {
      const ArchiveEntry* kept = saved.Find(entry.name);
      ASSERT_NE(kept, nullptr) << entry.name;
      EXPECT_EQ(kept->bytes, entry.bytes) << entry.name;
    }
    pugi::xml_document after;
    ASSERT_TRUE(after.load_string(saved.DocumentXml().c_str()));
    // Every element and attribute of the original is still there.
    std::multiset<std::string> old_items, new_items;
    auto collect = [](pugi::xml_node root, std::multiset<std::string>& items) {
      std::vector<pugi::xml_node> stack{root};
      while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        for (pugi::xml_attribute a : n.attributes()) {
          items.insert(std::string(n.name()) + "@" + a.name() + "=" + a.value());
        }
        for (pugi::xml_node c : n.children()) {
          if (c.type() == pugi::node_element) stack.push_back(c);
        }
      }
    };
    collect(before.document_element(), old_items);
    collect(after.document_element(), new_items);
    for (const std::string& item : old_items) {
      EXPECT_TRUE(new_items.count(item) >= old_items.count(item)) << item;
    }
    StandinApplication app(desktop_.Paths());
    auto reopened = app.OpenDocuments();
    bool found = false;
    for (auto& document : reopened) {
      if (document->State()->entry.id != id) continue;
      found = true;
      auto topic = document->TopicByGuid(central);
      ASSERT_NE(topic, nullptr);
      EXPECT_EQ(topic->Attributes(kLink)->Get("M6NType"), "View");
      EXPECT_EQ(topic->SubTopic(topic->SubTopicCount())->Text(), "Added");
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(StandinTest, TopicsWithAnAttributeComeInMapOrder) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto central = document->CentralTopic();
  auto first = central->AddSubTopic("First");
  auto deep = first->AddSubTopic("Deep");
  auto second = central->AddSubTopic("Second");
  for (const auto& topic : {second, deep, central}) topic->Attributes(kLink)->Set("Doc", "A1");
  first->Attributes(kLink)->Set("Doc", "");        // cleared, as attributes are
  first->Attributes(kCategory)->Set("Doc", "A1");  // in a namespace of its own
  first->AddSubTopic("Unbound")->Attributes(kLink)->Set("Other", "A1");

  std::vector<std::string> found;
  for (const auto& topic : document->TopicsWithAttribute(kLink, "Doc")) {
    found.push_back(topic->Text());
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Central Topic", "Deep", "Second"}));
  EXPECT_TRUE(document->TopicsWithAttribute(kLink, "Missing").empty());
}

}  // namespace
}  // namespace rv::mm
