#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/desktop/journal.h"
#include "platform/mindmanager/map.h"
#include "platform/mindmanager/mm_windows.h"
#include "platform/mindmanager/notes_text.h"
#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "shared/testing/run_process.h"

namespace rv::mm {
namespace {

using testing::DataDir;
using testing::ReadFile;
using testing::Snapshot;
using testing::TempDesktop;
using testing::WriteFile;

constexpr const char* kLink = "http://ravelin.example/30";
constexpr const char* kCategory = "http://ravelin.example/30cm";

// Icon bytes: the stand-in stores images as they are, without decoding them.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "icon-image-bytes";

std::string DocumentXmlOf(const std::filesystem::path& mmap) {
  return MmapArchive::FromBytes(ReadFile(mmap)).DocumentXml();
}

rv::testing::ProcessResult Validate(const std::filesystem::path& root, const std::string& xml) {
  std::filesystem::path file = root / "Document.xml";
  WriteFile(file, xml);
  return rv::testing::RunProcess(
      "xmllint",
      {"--noout", "--schema", (DataDir() / "MindManagerApplication.xsd").string(), file.string()});
}

class StandinTest : public ::testing::Test {
 protected:
  std::filesystem::path WorkingCopy(int id) const {
    return desktop_.Paths().MindManagerDocuments() / (std::to_string(id) + ".mmap");
  }
  TempDesktop desktop_;
};

// Everything the programs write through the interfaces, on one map.
void Fill(MindManagerDocument& document, const std::filesystem::path& scratch) {
  auto central = document.CentralTopic();
  central->SetText("Projects");
  auto child = central->AddSubTopic("Memo: budget");
  auto grandchild = child->AddSubTopic("Line one\r\nLine two");
  auto link = child->Attributes(kLink);
  link->Set("M6NType", "Notes");
  link->Set("Server", "CN=Mail01/O=Acme");
  link->Set("CMWithoutLinks", "0");
  child->Attributes(kCategory)->Set("CMOptions", "");
  auto task = child->Task();
  task->SetStartDate(DateTime{45352.0});  // 2024-03-01
  task->SetDueDate(DateTime{45355.75});   // 2024-03-04 18:00
  task->SetPriority(2);
  task->SetComplete(0);
  task->SetCategories("Budget,Review");
  task->SetResources("Ann Smith,Bob Jones");
  task->SetDuration(2);
  child->Icons()->AddStockIcon(3);
  child->Icons()->AddStockIcon(11);
  WriteFile(scratch / "smile.png", kPng);
  child->Icons()->AddCustomIcon((scratch / "smile.png").string());
  child->Notes()->SetXhtml("<p>Dear all,<br>the budget &nbsp;is <b>final</b>.</p><p>Regards</p>");
  child->Notes()->SetEditable(false);
  auto hyperlink = child->CreateHyperlink("notes://Mail01/85257A00//0123456789ABCDEF");
  grandchild->CreateHyperlink("Projects.mmap")->SetTargetTopicId(central->Guid());
  auto container = child->PropertyContainer();
  container->MakePropertyTable();
  container->SetShown(false);
  auto row = container->Table()->AddRow("Priority", "Priority", 0);
  row->SetValue("High");
  row->SetReadOnly(true);
  row->SetFlag(true);
  container->Table()->AddRow("Owner", "Owner", 0)->SetValue("Ann");
  WriteFile(scratch / "report.txt", "attached bytes");
  child->Attachments()->Add((scratch / "report.txt").string());
  child->Attachments()->SetFlag(true);
  child->Title()->SetFlag(true);
  child->SetStyle("style-a");
  child->SetTextStyle("text-b");
  document.Attributes(kLink)->Set("MapKind", "Notes");
  document.ResourceList()->Add("Ann Smith");
  document.ResourceList()->Add("Ann Smith");
  child->Select();
}

void ExpectFilled(MindManagerDocument& document) {
  auto central = document.CentralTopic();
  EXPECT_EQ(central->Text(), "Projects");
  ASSERT_EQ(central->SubTopicCount(), 1);
  auto child = central->SubTopic(1);
  EXPECT_EQ(child->Text(), "Memo: budget");
  EXPECT_EQ(child->SubTopic(1)->Text(), "Line one\r\nLine two");
  EXPECT_EQ(child->Parent()->Guid(), central->Guid());
  EXPECT_EQ(central->Parent(), nullptr);
  EXPECT_TRUE(child->HasAttributes(kLink));
  EXPECT_TRUE(child->HasAttributes(kCategory));
  EXPECT_FALSE(central->HasAttributes(kLink));
  EXPECT_EQ(child->Attributes(kLink)->Get("Server"), "CN=Mail01/O=Acme");
  EXPECT_EQ(child->Attributes(kLink)->Get("M6NType"), "Notes");
  EXPECT_EQ(child->Attributes(kLink)->Get("Absent"), "");
  EXPECT_EQ(child->Attributes(kCategory)->Get("CMOptions"), "");
  EXPECT_EQ(child->Attributes(kCategory)->Get("M6NType"), "") << "namespaces must not mix";
  auto task = child->Task();
  EXPECT_EQ(task->StartDate(), DateTime{45352.0});
  EXPECT_EQ(task->DueDate(), DateTime{45355.75});
  EXPECT_EQ(task->Priority(), 2);
  EXPECT_EQ(task->Complete(), 0);
  EXPECT_EQ(task->Categories(), "Budget,Review");
  EXPECT_EQ(task->Resources(), "Ann Smith,Bob Jones");
  EXPECT_EQ(task->Duration(), 2);
  EXPECT_EQ(central->Task()->StartDate(), std::nullopt);
  auto notes = child->Notes();
  EXPECT_EQ(notes->Text(), "Dear all,\r\nthe budget \xc2\xa0is final.\r\nRegards");
  EXPECT_NE(notes->Xhtml().find("<b>final</b>"), std::string::npos);
  EXPECT_FALSE(notes->Editable());
  EXPECT_TRUE(central->Notes()->Editable());
  ASSERT_TRUE(child->HasHyperlink());
  EXPECT_EQ(child->Hyperlink()->Address(), "notes://Mail01/85257A00//0123456789ABCDEF");
  EXPECT_EQ(child->Hyperlink()->TargetTopicId(), "");
  EXPECT_EQ(child->SubTopic(1)->Hyperlink()->Address(), "Projects.mmap");
  EXPECT_EQ(child->SubTopic(1)->Hyperlink()->TargetTopicId(), central->Guid());
  auto container = child->PropertyContainer();
  EXPECT_EQ(container->Kind(), 4);
  EXPECT_FALSE(container->Shown());
  auto table = container->Table();
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->Value("Priority"), "High");
  EXPECT_EQ(table->Row(1)->Name(), "Priority");
  EXPECT_TRUE(table->Row(1)->ReadOnly());
  EXPECT_TRUE(table->Row(1)->Flag());
  EXPECT_FALSE(table->Row(2)->Flag());
  EXPECT_EQ(central->PropertyContainer()->Kind(), 0);
  ASSERT_EQ(child->Attachments()->Count(), 1);
  EXPECT_EQ(child->Attachments()->Item(1)->FileName(), "report.txt");
  EXPECT_TRUE(child->Attachments()->Flag());
  EXPECT_TRUE(child->Title()->Flag());
  EXPECT_FALSE(central->Title()->Flag());
  EXPECT_EQ(child->Style(), "style-a");
  EXPECT_EQ(child->TextStyle(), "text-b");
  EXPECT_EQ(child->OutlineText(), "1");
  EXPECT_EQ(child->SubTopic(1)->OutlineText(), "1.1");
  EXPECT_TRUE(document.HasAttributes(kLink));
  EXPECT_EQ(document.Attributes(kLink)->Get("MapKind"), "Notes");
  EXPECT_EQ(document.ResourceList()->Count(), 1);
  EXPECT_EQ(document.ResourceList()->Item(1), "Ann Smith");
  ASSERT_NE(document.Selection()->PrimaryTopic(), nullptr);
  EXPECT_EQ(document.Selection()->PrimaryTopic()->Guid(), child->Guid());
  EXPECT_EQ(document.TopicByGuid(child->Guid())->Text(), "Memo: budget");
  EXPECT_EQ(document.TopicByGuid("AAAAAAAAAAAAAAAAAAAAAA=="), nullptr);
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

// A map's XML is saved in blocks of a megabyte: maps on both sides of a
// block's size, and across several, come back byte for byte.
TEST(MapSave, DocumentXmlOfAnySizeComesBackWhole) {
  for (std::size_t topics : {0u, 1u, 2500u, 9000u}) {
    SCOPED_TRACE(topics);
    Map map = Map::Create("Central");
    for (std::size_t i = 0; i < topics; ++i) {
      map.AddSubTopic(map.CentralTopic(), "Topic " + std::to_string(i) + std::string(300, 'x'));
    }
    std::string xml = map.DocumentXml();
    Map again = Map::Load(map.Save());
    EXPECT_EQ(again.DocumentXml(), xml);
    EXPECT_EQ(again.TopicCount(), topics + 1);
  }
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

std::string ZipOf(const std::string& document_xml) {
  MmapArchive archive = MmapArchive::FromBytes(ReadFile(DataDir() / "mmap2json-test.mmap"));
  archive.SetDocumentXml(document_xml);
  return archive.ToBytes();
}

std::string Patch32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A ZIP whose Document.xml claims to inflate to 300 MB.
std::string InflatingZip() {
  std::string zip = ZipOf(DocumentXmlOf(DataDir() / "mmap2json-test.mmap"));
  std::size_t local = zip.find("PK\x03\x04");
  std::size_t central = zip.find("PK\x01\x02");
  zip = Patch32(zip, local + 22, 300u * 1024u * 1024u);
  return Patch32(zip, central + 24, 300u * 1024u * 1024u);
}

TEST_F(StandinTest, HostileMapsAreRefusedAndChangeNothing) {
  const std::string map_head =
      "<ap:Map xmlns:ap=\"http://schemas.mindjet.com/MindManager/Application/2003\" "
      "xmlns:cor=\"http://schemas.mindjet.com/MindManager/Core/2003\" "
      "OId=\"ALpEt02GVk60QHkPQBbj/Q==\">";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a zip", "hello, this is text", "not a ZIP archive"},
      {"truncated zip", ReadFile(DataDir() / "mmap2json-test.mmap").substr(0, 500), "damaged"},
      {"bad xml", ZipOf("<ap:Map><unclosed>"), "not well-formed"},
      {"no map", ZipOf("<html/>"), "holds no MindManager map"},
      {"no central topic", ZipOf(map_head + "</ap:Map>"), "no central topic"},
      {"duplicate oid",
       ZipOf(map_head + "<ap:OneTopic><ap:Topic OId=\"XlaUStzrF0ylA9NSQDxBdw==\"><ap:SubTopics>"
                        "<ap:Topic OId=\"XlaUStzrF0ylA9NSQDxBdw==\"/></ap:SubTopics></ap:Topic>"
                        "</ap:OneTopic></ap:Map>"),
       "appears twice"},
      {"dangling reference",
       ZipOf(map_head +
             "<ap:OneTopic><ap:Topic OId=\"XlaUStzrF0ylA9NSQDxBdw==\"/></ap:OneTopic>"
             "<ap:Relationships><ap:Relationship OId=\"L7Q95aaMW0exH6iXKxkgwg==\">"
             "<ap:ObjectReference OIdRef=\"vDuhCArS2kSjOtZHcfOr2A==\"/></ap:Relationship>"
             "</ap:Relationships></ap:Map>"),
       "points to no object"},
      {"short oid", ZipOf(map_head + "<ap:OneTopic><ap:Topic OId=\"abc\"/></ap:OneTopic></ap:Map>"),
       "is invalid"},
      {"entry inflating past the limit", InflatingZip(), "too large"},
  };
  {
    StandinApplication app(desktop_.Paths());
    app.NewDocument("Map1");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = desktop_.Root() / "hostile.mmap";
    WriteFile(file, c.bytes);
    std::string before = Snapshot(desktop_.Paths().Root());
    StandinApplication app(desktop_.Paths());
    try {
      app.OpenFile(file, false);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(Snapshot(desktop_.Paths().Root()), before);
    EXPECT_EQ(app.Documents()->Count(), 1);
  }
}

TEST(ApplicationStateFile, IdentifiersWhoseSuccessorDoesNotFitAreRefused) {
  // Ids and the "MapN" counter are counted on from what the file holds.
  struct Case {
    const char* documents;
    const char* message;  // empty: read as written
  };
  const Case cases[] = {
      {"<documents next-id='2147483647' next-untitled='2147483647'/>", ""},
      {"<documents next-id='2147483648'/>",
       "'next-id' must be a whole number from 1 to 2147483647, not \"2147483648\""},
      {"<documents next-untitled='-1'/>", "'next-untitled' must be a whole number"},
      {"<documents><document id='2147483646' working-copy='a.mmap'/></documents>", ""},
      {"<documents><document id='2147483647' working-copy='a.mmap'/></documents>",
       "'id' must be a whole number from 1 to 2147483646"},
      {"<documents><document id='99999999999' working-copy='a.mmap'/></documents>",
       "'id' must be a whole number"},
      {"<documents><document id='-3' working-copy='a.mmap'/></documents>",
       "'id' must be a whole number"},
      {"<documents><document id='1x' working-copy='a.mmap'/></documents>", "not \"1x\""},
      {"<documents active='2147483647'/>", "'active' must be a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documents);
    std::string xml = std::string("<mindmanager>") + c.documents + "</mindmanager>";
    if (std::string(c.message).empty()) {
      ApplicationState state = ApplicationState::Parse(xml);
      EXPECT_EQ(ApplicationState::Parse(state.ToXml()).ToXml(), state.ToXml());
      continue;
    }
    try {
      ApplicationState::Parse(xml);
      ADD_FAILURE() << "parsed";
    } catch (const AutomationError& error) {
      EXPECT_THAT(error.Description(), ::testing::HasSubstr("application.xml is damaged"));
      EXPECT_THAT(error.Description(), ::testing::HasSubstr(c.message));
    }
  }
}

TEST_F(StandinTest, TheLastDocumentNumberIsNeverHandedOut) {
  UpdateApplicationState(desktop_.Paths(), [](ApplicationState& state) {
    state.next_id = kMaxDocumentId;
    state.next_untitled = kMaxDocumentId;
  });
  StandinApplication app(desktop_.Paths());
  auto last = app.NewDocument("");
  EXPECT_EQ(last->Name(), "Map2147483646");
  EXPECT_EQ(last->State()->entry.id, kMaxDocumentId);
  EXPECT_THROW(app.NewDocument(""), AutomationError);
  // What is written reads back: no counter went past 32 bits.
  ApplicationState state = ReadApplicationState(desktop_.Paths().MindManagerApplication());
  EXPECT_EQ(state.next_id, 2147483647);
  EXPECT_EQ(state.documents.size(), 1u);
}

TEST_F(StandinTest, BadCallsThrowAutomationErrors) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto central = document->CentralTopic();
  auto child = central->AddSubTopic("Child");
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"priority 10", [&] { child->Task()->SetPriority(10); }},
      {"percentage 101", [&] { child->Task()->SetComplete(101); }},
      {"unknown stock icon", [&] { child->Icons()->AddStockIcon(999); }},
      {"missing icon file", [&] { child->Icons()->AddCustomIcon("/nonexistent/x.ico"); }},
      {"attribute name with a blank", [&] { child->Attributes(kLink)->Set("two words", "x"); }},
      {"subtopic 0", [&] { central->SubTopic(0); }},
      {"subtopic past the end", [&] { central->SubTopic(2); }},
      {"delete the central topic", [&] { central->Delete(); }},
      {"table without property table", [&] { child->PropertyContainer()->Table(); }},
      {"attachment 1 of none", [&] { child->Attachments()->Remove(1); }},
      {"open a missing map", [&] { app.Documents()->Open("/nonexistent/map.mmap", "", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(), AutomationError);
  }
  // A deleted topic takes its subtree and its place in the selection along.
  auto grandchild = child->AddSubTopic("Grandchild");
  grandchild->Select();
  child->Delete();
  EXPECT_EQ(central->SubTopicCount(), 0);
  EXPECT_THROW(grandchild->Text(), AutomationError);
  EXPECT_EQ(document->Selection()->Count(), 0);
  EXPECT_EQ(document->Selection()->PrimaryTopic(), nullptr);
}

TEST_F(StandinTest, ReadOnlyRowRefusesValueUntilWritable) {
  StandinApplication app(desktop_.Paths());
  auto topic = app.NewDocument("Map1")->CentralTopic();
  auto container = topic->PropertyContainer();
  container->MakePropertyTable();
  auto row = container->Table()->AddRow("Priority", "Priority", 0);
  row->SetReadOnly(true);
  EXPECT_THROW(row->SetValue("x"), AutomationError);
  row->SetReadOnly(false);
  row->SetValue("x");
  EXPECT_EQ(container->Table()->Value("Priority"), "x");
}

TEST(NotesText, FormatsConvert) {
  struct Case {
    const char* name;
    std::string xhtml_in;
    std::string text;
  } cases[] = {
      {"template html", "<p>a<br>b</p><p>c &amp; d</p>", "a\r\nb\r\nc & d"},
      {"unclosed tags", "<div><p>one<p>two", "one\r\ntwo"},
      {"unknown entity kept", "<p>x &bogus; y</p>", "x &bogus; y"},
      {"whole page", "<html><head><title>T</title></head><body><p>Body</p></body></html>", "Body"},
      {"bare text", "just text", "just text"},
      {"table cells apart", "<table><tr><td><b>From</b></td><td>Jane</td></tr></table>",
       "From Jane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string xhtml = NormalizeXhtml(c.xhtml_in);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xhtml.c_str())) << xhtml;
    EXPECT_STREQ(doc.document_element().attribute("xmlns").value(), kXhtmlNamespace);
    EXPECT_EQ(XhtmlToText(doc.document_element()), c.text);
  }
  EXPECT_EQ(RtfToText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Hello\\par W\\'f6rld \\u8364?}"),
            "Hello\r\nW\xc3\xb6rld \xe2\x82\xac");
  EXPECT_EQ(RtfToText(TextToRtf("a {b}\r\nc\\d \xc3\xa4")), "a {b}\r\nc\\d \xc3\xa4");
}

// Notes are read straight into the map; what is stored must be exactly what
// parsing the normalised text gave.
TEST(NotesText, ReadIntoGivesTheTreeOfTheNormalisedText) {
  const std::string inputs[] = {
      "<p>a<br>b</p><p>c &amp; d</p>",
      "<div><p>one<p>two",
      "<p>x &bogus; y</p>",
      "<html lang=de><head><title>T</title></head><body><p>Body</p></body></html>",
      "just text",
      "line\r\nbreaks\rand\n\r\nmore\r",
      "<p>one</span>two</b>three</p>",
      "<p title='a\r\nb\tc'>x</p>\r\n<!-- note -->\r\n<p>y</p>",
      "<html xmlns='urn:other' class=c>t</html><html>second</html>",
      "a < b && c > d &#13; &#10; &#x41;",
      "<ul><li>1<li>2</ul><img src=x.png><hr/>",
      "",
      "   ",
      "\r\n",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    std::string normal = NormalizeXhtml(input);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(normal.data(), normal.size(),
                                   pugi::parse_default | pugi::parse_ws_pcdata));
    pugi::xml_document direct;
    ReadXhtmlInto(input, direct.append_child("html"));
    std::ostringstream want, got;
    parsed.document_element().print(want, "", pugi::format_raw);
    direct.document_element().print(got, "", pugi::format_raw);
    EXPECT_EQ(got.str(), want.str());
    // Node by node too: printing joins neighbouring text nodes.
    std::size_t want_nodes = 0, got_nodes = 0;
    struct Count : pugi::xml_tree_walker {
      std::size_t* count;
      explicit Count(std::size_t* n) : count(n) {}
      bool for_each(pugi::xml_node&) override {
        ++*count;
        return true;
      }
    } want_walk(&want_nodes), got_walk(&got_nodes);
    parsed.document_element().traverse(want_walk);
    direct.document_element().traverse(got_walk);
    EXPECT_EQ(got_nodes, want_nodes);
    EXPECT_EQ(XhtmlToText(direct.document_element()), XhtmlToText(parsed.document_element()));
  }
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Decoded DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Decoded out;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width * out.height * 3));
    while (info.output_scanline < info.output_height) {
      unsigned char* row =
          out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return out;
}

// The rows that hold ink (dark pixels) inside the box of a one-topic
// picture, away from its frame: the title's glyphs.
struct Ink {
  int top = -1, bottom = -1;
  long count = 0;
};

Ink TitleInk(const Decoded& image) {
  Ink ink;
  for (int y = kMargin + 3; y < image.height - kMargin - 3; ++y) {
    for (int x = kMargin + 4; x < image.width - kMargin - 4; ++x) {
      std::size_t at = static_cast<std::size_t>((y * image.width + x) * 3);
      if (image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] >= 3 * 110) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      ++ink.count;
    }
  }
  return ink;
}

TEST_F(StandinTest, PictureIsAJpegWithTitlesInARealFont) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto central = document->CentralTopic();
  auto exporter = document->ImageExporter();
  exporter->SetStartTopic(central);
  std::filesystem::path file = desktop_.Root() / "Map1.jpg";
  auto draw = [&](const std::string& title) {
    central->SetText(title);
    exporter->Export(file.string());
    return DecodeJpeg(ReadFile(file));
  };
  // Umlauts reach above the capitals, descenders below the baseline: the
  // font's own glyphs, not a stand-in mark.
  Decoded plain = draw("Ubersicht acme");
  Decoded umlaut = draw(
      "\xc3\x9c"
      "bersicht acme");
  Decoded descenders = draw("Ubersicht gjpqy");
  ASSERT_GT(plain.width, 0);
  Ink a = TitleInk(plain), b = TitleInk(umlaut), c = TitleInk(descenders);
  ASSERT_GT(a.count, 50) << "no title drawn";
  EXPECT_LT(b.top, a.top - 1) << "the umlaut's dots are missing";
  EXPECT_EQ(b.bottom, a.bottom);
  EXPECT_GT(c.bottom, a.bottom + 1) << "the descenders are missing";
  EXPECT_EQ(c.top, a.top);
  EXPECT_EQ(plain.height, descenders.height) << "a box is as high as the font's line";
  // A readable size: one box, a little larger than its text.
  EXPECT_GT(plain.width, 2 * kMargin + 60);
  EXPECT_LT(plain.width, 2 * kMargin + 300);
  EXPECT_GT(plain.height, 2 * kMargin + 12);
  EXPECT_LT(plain.height, 2 * kMargin + 60);
  // A long title is cut; bytes that are no UTF-8 still draw.
  Decoded long_title = draw(std::string(200, 'W'));
  EXPECT_LT(long_title.width, 2 * kMargin + 40 * 20);
  EXPECT_GT(TitleInk(draw("caf\xe9 \xff")).count, 20);
  // Starting from a subtopic leaves the rest of the map out.
  central->SetText("Central");
  auto child = central->AddSubTopic("Child");
  child->AddSubTopic("Leaf");
  exporter->SetStartTopic(child);
  exporter->Export(file.string());
  Decoded part = DecodeJpeg(ReadFile(file));
  Raster whole = RenderMap(std::dynamic_pointer_cast<StandinDocument>(document)->MapData(), "");
  EXPECT_GT(part.width, 0);
  EXPECT_LT(part.width, whole.width);
  EXPECT_EQ(whole.rgb.size(), static_cast<std::size_t>(whole.width * whole.height * 3));
}

TEST_F(StandinTest, PictureIntoAMissingFolderFailsAndCreatesNothing) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto exporter = document->ImageExporter();
  exporter->SetStartTopic(document->CentralTopic());
  std::filesystem::path file = desktop_.Root() / "missing" / "Map1.jpg";
  try {
    exporter->Export(file.string());
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kPathNotFound);
    EXPECT_EQ(error.Description(), "Path not found: " + file.string());
  }
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(StandinTest, NotInstalledMindManagerCannotBeCreated) {
  UpdateApplicationState(desktop_.Paths(),
                         [](ApplicationState& state) { state.installed = false; });
  StandinMindManagerFactory factory(desktop_.Paths());
  try {
    factory.CreateApplication();
    ADD_FAILURE() << "created";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kCannotCreateObject);
  }
}

TEST_F(StandinTest, MainWindowIsListedAndItsActivationRecorded) {
  MindManagerWindows windows(desktop_.Paths());
  EXPECT_TRUE(windows.EnumerateTopLevel().empty()) << "not running yet";
  StandinMindManagerFactory factory(desktop_.Paths());
  auto app = factory.CreateApplication();
  WindowHandle handle = app->MainWindowHandle();
  ASSERT_NE(handle, 0);
  std::vector<WindowInfo> listed = windows.EnumerateTopLevel();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].handle, handle);
  EXPECT_EQ(listed[0].class_name, kMainWindowClass);
  EXPECT_NE(app->WindowState(), MindManagerApplication::kWindowMaximized);
  EXPECT_FALSE(windows.ShowMaximized(handle + 1));
  EXPECT_TRUE(windows.ShowMaximized(handle));
  EXPECT_TRUE(windows.SetForeground(handle));
  EXPECT_EQ(app->WindowState(), MindManagerApplication::kWindowMaximized);
  std::vector<std::string> events;
  for (const auto& entry : desktop::Journal(desktop_.Paths().Journal()).Read()) {
    events.push_back(entry["event"].get<std::string>());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"mm.start", "window.maximize", "window.foreground"}));
}

TEST_F(StandinTest, AddInHandlerBelongsToTopicsOfItsNamespaceAndRunIsJournaled) {
  UpdateApplicationState(desktop_.Paths(), [](ApplicationState& state) {
    state.handlers.push_back({"Ravelin.MapPart", kLink});
  });
  StandinApplication app(desktop_.Paths());
  auto central = app.NewDocument("Map1")->CentralTopic();
  EXPECT_EQ(app.AddInHandler(central), nullptr);
  central->Attributes(kLink)->Set("M6NType", "Notes");
  auto handler = app.AddInHandler(central);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->Name(), "Ravelin.MapPart");
  handler->Run(central);
  auto entries = desktop::Journal(desktop_.Paths().Journal()).Read();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["event"], "mm.addin.run");
  EXPECT_EQ(entries.back()["topic"], central->Guid());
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

namespace rv::mm {
namespace {

// Two programs on one map, each with its own application object: what one
// commits while the other still works is the other's live document too.
class LiveDocumentTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinApplication first(desktop_.Paths());
    auto document = first.NewDocument("Projects");
    document->CentralTopic()->SetText("Projects");
    document->CentralTopic()->AddSubTopic("Meetings");
    document->CentralTopic()->AddSubTopic("Planning");
  }
  static std::shared_ptr<MindManagerTopic> Child(MindManagerDocument& document,
                                                 const std::string& title) {
    auto central = document.CentralTopic();
    for (int i = 1; i <= central->SubTopicCount(); ++i) {
      if (central->SubTopic(i)->Text() == title) return central->SubTopic(i);
    }
    return nullptr;
  }
  std::vector<nlohmann::json> Journal(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& entry : desktop::Journal(desktop_.Paths().Journal()).Read()) {
      if (entry.value("event", "") == event) found.push_back(entry);
    }
    return found;
  }
};

TEST_F(LiveDocumentTest, EveryKindOfChangeIsAppliedAgainOnTheNewestCopy) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  // Another program commits while this one has all of its changes pending.
  {
    StandinApplication other(desktop_.Paths());
    auto theirs = other.ActiveDocument();
    theirs->CentralTopic()->Attributes("urn:other")->Set("Mark", "theirs");
    Child(*theirs, "Planning")->Delete();
  }
  Child(*document, "Meetings")->Delete();
  Fill(*document, desktop_.Root());
  program.Commit();

  StandinApplication reader(desktop_.Paths());
  auto result = reader.ActiveDocument();
  ExpectFilled(*result);
  EXPECT_EQ(result->CentralTopic()->Attributes("urn:other")->Get("Mark"), "theirs");
  EXPECT_TRUE(Journal("mm.change-dropped").empty());
}

TEST_F(LiveDocumentTest, ParallelImportsOntoOneTopicAllArrive) {
  // Four programs take turns: each adds its subtopics while the others
  // commit theirs in between.
  std::vector<std::unique_ptr<StandinApplication>> programs;
  for (int p = 0; p < 4; ++p) {
    programs.push_back(std::make_unique<StandinApplication>(desktop_.Paths()));
  }
  for (int round = 0; round < 3; ++round) {
    for (int p = 0; p < 4; ++p) {
      auto meetings = Child(*programs[p]->ActiveDocument(), "Meetings");
      auto topic =
          meetings->AddSubTopic("import " + std::to_string(p) + "." + std::to_string(round));
      topic->Attributes(kLink)->Set("Doc", std::to_string(p * 10 + round));
      topic->Task()->SetPriority(p + 1);
      if (p % 2 == round % 2) programs[p]->Commit();
    }
  }
  programs.clear();  // the rest commit as their programs end

  StandinApplication reader(desktop_.Paths());
  auto meetings = Child(*reader.ActiveDocument(), "Meetings");
  ASSERT_EQ(meetings->SubTopicCount(), 12);
  std::set<std::string> titles;
  for (int i = 1; i <= 12; ++i) {
    auto topic = meetings->SubTopic(i);
    titles.insert(topic->Text());
    int p = topic->Text()[7] - '0', round = topic->Text()[9] - '0';
    EXPECT_EQ(topic->Attributes(kLink)->Get("Doc"), std::to_string(p * 10 + round));
    EXPECT_EQ(topic->Task()->Priority(), p + 1);
  }
  EXPECT_EQ(titles.size(), 12u);
}

TEST_F(LiveDocumentTest, SettingsOfOneProgramAndAnImportOfAnotherBothStay) {
  // The settings tool reads the topic, an import adds to it meanwhile; who
  // ends first does not matter.
  for (bool settings_first : {true, false}) {
    SCOPED_TRACE(settings_first ? "settings end first" : "import ends first");
    auto settings = std::make_unique<StandinApplication>(desktop_.Paths());
    auto import = std::make_unique<StandinApplication>(desktop_.Paths());
    auto topic = Child(*settings->ActiveDocument(), "Planning");
    EXPECT_EQ(topic->Attributes(kCategory)->Get("CMCategoryField"), settings_first ? "" : "@A");
    auto target = Child(*import->ActiveDocument(), "Planning");
    target->AddSubTopic(settings_first ? "Memo A" : "Memo B")
        ->Attributes(kLink)
        ->Set("M6NType", "Notes");
    topic->Attributes(kCategory)->Set("CMCategoryField", settings_first ? "@A" : "@B");
    topic->Attributes(kCategory)->Set("CMOptions", "X");
    if (settings_first) {
      settings.reset();
      import.reset();
    } else {
      import.reset();
      settings.reset();
    }
  }
  StandinApplication reader(desktop_.Paths());
  auto planning = Child(*reader.ActiveDocument(), "Planning");
  ASSERT_EQ(planning->SubTopicCount(), 2);
  EXPECT_EQ(planning->SubTopic(1)->Text(), "Memo A");
  EXPECT_EQ(planning->SubTopic(2)->Text(), "Memo B");
  EXPECT_EQ(planning->SubTopic(2)->Attributes(kLink)->Get("M6NType"), "Notes");
  EXPECT_EQ(planning->Attributes(kCategory)->Get("CMCategoryField"), "@B");
  EXPECT_EQ(planning->Attributes(kCategory)->Get("CMOptions"), "X");
}

TEST_F(LiveDocumentTest, AChangeToATopicAnotherProgramDeletedIsDroppedAndReported) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  auto meetings = Child(*document, "Meetings");
  const std::string gone = meetings->Guid();
  meetings->SetText("Weekly meetings");
  meetings->AddSubTopic("Minutes")->Attributes(kLink)->Set("Doc", "1");
  document->CentralTopic()->Attributes(kLink)->Set("MapKind", "Notes");
  {
    StandinApplication other(desktop_.Paths());
    Child(*other.ActiveDocument(), "Meetings")->Delete();
  }
  ::testing::internal::CaptureStderr();
  program.Commit();
  std::string errors = ::testing::internal::GetCapturedStderr();

  StandinApplication reader(desktop_.Paths());
  auto result = reader.ActiveDocument();
  EXPECT_EQ(result->CentralTopic()->SubTopicCount(), 1);  // Meetings is not brought back
  EXPECT_EQ(Child(*result, "Weekly meetings"), nullptr);
  EXPECT_EQ(result->CentralTopic()->Attributes(kLink)->Get("MapKind"), "Notes");
  std::vector<nlohmann::json> dropped = Journal("mm.change-dropped");
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0]["topic"], gone);
  EXPECT_EQ(dropped[0]["reason"], "another program deleted the topic");
  ASSERT_EQ(dropped[0]["changes"].size(), 2u);
  EXPECT_EQ(dropped[0]["changes"][0], "title");
  // The new subtopic's own changes go with it.
  EXPECT_EQ(dropped[1]["changes"], nlohmann::json({"attribute Doc"}));
  EXPECT_EQ(dropped[0]["map"], "Projects");
  EXPECT_THAT(errors, ::testing::HasSubstr("2 changes to topic " + gone +
                                           " of 'Projects' dropped: another program deleted "
                                           "the topic"));
  // This program goes on with the map as it is now.
  EXPECT_EQ(document->CentralTopic()->SubTopicCount(), 1);
  EXPECT_EQ(document->TopicByGuid(gone), nullptr);
  EXPECT_THROW(meetings->SetText("again"), AutomationError);
}

TEST_F(LiveDocumentTest, ASelectionDoesNotUndoAnotherProgramsSave) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  std::filesystem::path file = desktop_.Root() / "Projects.mmap";
  {
    StandinApplication saver(desktop_.Paths());
    auto theirs = std::dynamic_pointer_cast<StandinDocument>(saver.ActiveDocument());
    saver.SaveAs(theirs, file);
  }
  Child(*document, "Planning")->Select();
  ApplicationState state = ReadApplicationState(desktop_.Paths().MindManagerApplication());
  ASSERT_EQ(state.documents.size(), 1u);
  EXPECT_EQ(state.documents[0].name, "Projects.mmap");
  EXPECT_EQ(state.documents[0].full_name, file.string());
  EXPECT_EQ(state.documents[0].selection.size(), 1u);
}

TEST_F(LiveDocumentTest, AProgramSeesWhatAnotherCommittedWhileKeepingItsOwnChanges) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  Child(*document, "Planning")->SetText("Plan");
  {
    StandinApplication other(desktop_.Paths());
    other.ActiveDocument()->CentralTopic()->AddSubTopic("Budget");
  }
  EXPECT_NE(Child(*document, "Budget"), nullptr);
  EXPECT_NE(Child(*document, "Plan"), nullptr);
  EXPECT_EQ(document->CentralTopic()->SubTopicCount(), 3);
}

}  // namespace
}  // namespace rv::mm
