// Bad input the stand-in refuses, changing nothing: damaged maps, application.xml, bad calls.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/mmap_archive.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

using testing::DataDir;
using testing::DocumentXmlOf;
using testing::kLink;
using testing::ReadFile;
using testing::Snapshot;
using testing::StandinTest;
using testing::WriteFile;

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

// A ZIP whose Document.xml has one byte of its compressed data changed: its
// checksum no longer holds.
std::string FlippedZip() {
  std::string zip = ZipOf(DocumentXmlOf(DataDir() / "mmap2json-test.mmap"));
  std::size_t local = zip.find("PK\x03\x04");
  auto at16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                    static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  std::size_t data = local + 30 + at16(local + 26) + at16(local + 28);
  zip[data + 40] = static_cast<char>(zip[data + 40] ^ 0x5A);
  return zip;
}

// A ZIP whose entries are marked encrypted (flag bit 0), in both headers.
std::string EncryptedZip() {
  std::string zip = ZipOf(DocumentXmlOf(DataDir() / "mmap2json-test.mmap"));
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
       at = zip.find("PK\x03\x04", at + 4)) {
    zip[at + 6] = static_cast<char>(zip[at + 6] | 1);
  }
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 4)) {
    zip[at + 8] = static_cast<char>(zip[at + 8] | 1);
  }
  return zip;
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
      {"compressed data changed", FlippedZip(), "corrupt"},
      {"encrypted entry", EncryptedZip(), "cannot be opened"},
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

}  // namespace
}  // namespace rv::mm
