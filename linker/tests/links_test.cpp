#include "linker/notes_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "linker/import.h"
#include "linker/mail_database.h"
#include "linker/notes_selection.h"
#include "linker/tests/desktop_support.h"
#include "shared/captions.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/notes_sessions.h"

namespace rv::linker_testing {
namespace {

class LinksTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    PutDatabase(
        kServer, kProjectsPath,
        {{"Memo", Unid(1), TextItem("Subject", "On the server")},
         {"Memo", Unid(2),
          TextItem("Subject", "Formulas") + TextItem("Icons", "") +
              TextListItem("IconList", {"3", "smile.png", "missing.png", "../secret.png"})}});
    PutDatabase("", "local.nsf", {{"Memo", Unid(3), TextItem("Subject", "Local")}},
                "0123456789ABCDEF");
    ASSERT_TRUE(OpenNotesSession(context_));
  }
  std::shared_ptr<NotesDocument> Document(const std::string& server, const std::string& path,
                                          int n) {
    return notes_->OpenDatabase(server, path)->GetDocumentByUNID(Unid(n));
  }
};

TEST_F(LinksTest, DocumentAddressesNameTheServerByItsCommonName) {
  EXPECT_EQ(DocumentUrl(context_, *Document(kServer, kProjectsPath, 1)),
            std::string("notes://Apps/") + kReplica + "//" + Unid(1));
  EXPECT_EQ(DocumentUrl(context_, *Document("", "local.nsf", 3)),
            "notes:///0123456789ABCDEF//" + Unid(3));
  EXPECT_EQ(ViewUrl("", "0123456789ABCDEF", "V"), "notes:///0123456789ABCDEF/V");
}

TEST_F(LinksTest, TheDominoTwinIsFoundAndAMissingDatabaseIsNeverCreated) {
  std::shared_ptr<NotesDocument> document = Document(kServer, kProjectsPath, 1);
  std::shared_ptr<NotesDocument> twin = OpenDocumentByUnid(context_, document);
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->UniversalID(), Unid(1));
  EXPECT_EQ(OpenDocumentByUnid(context_, nullptr), nullptr);

  // The database goes away while its document is still in hand.
  std::filesystem::path file = notes_->DatabaseFile("", "local.nsf");
  std::shared_ptr<NotesDocument> orphan = Document("", "local.nsf", 3);
  std::filesystem::remove(file);
  context_.notes.com_session.reset();
  context_.notes.com_initialised = false;
  std::unique_ptr<notes::NotesStandIn> fresh =
      std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  context_.platform.notes = fresh.get();
  EXPECT_EQ(OpenDocumentByUnid(context_, orphan), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  context_.platform.notes = notes_.get();
}

TEST_F(LinksTest, WithTheComChannelOffThereIsNoTwinAndFormulaFieldsStayUnset) {
  context_.settings.COM = true;
  std::shared_ptr<NotesDocument> document = Document(kServer, kProjectsPath, 1);
  EXPECT_EQ(OpenDocumentByUnid(context_, document), nullptr);

  std::shared_ptr<MindManagerTopic> topic = target_->AddSubTopic("Kept");
  context_.settings.Category.CMSubjectField = "@Subject + \"!\"";
  BuildDocumentTopic(context_, topic, document);
  EXPECT_EQ(topic->Text(), "Kept");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(LinksTest, FormulaFieldsRunAgainstTheDominoDocument) {
  std::shared_ptr<MindManagerTopic> topic = target_->AddSubTopic("Before");
  context_.settings.Category = CategorySettings{};
  context_.settings.Category.CMSubjectField = "@Subject + \" (\" + Form + \")\"";
  context_.settings.Category.CMPrioField = "@3";
  BuildDocumentTopic(context_, topic, Document(kServer, kProjectsPath, 1));
  EXPECT_EQ(topic->Text(), "On the server (Memo)");
  EXPECT_EQ(topic->Task()->Priority(), 3);
}

TEST_F(LinksTest, IconsComeFromStockNumbersAndFilesInsideTheIconsFolderOnly) {
  const std::string png_bytes = "\x89PNG\r\n\x1a\n";
  {
    std::ofstream(IconsDir() / "smile.png", std::ios::binary) << png_bytes;
    std::ofstream(IconsDir().parent_path() / "secret.png", std::ios::binary) << png_bytes;
  }
  std::shared_ptr<MindManagerTopic> topic = target_->AddSubTopic("Icons");
  context_.settings.Category = CategorySettings{};
  context_.settings.Category.CMSubjectField = "";
  context_.settings.Category.CMIconField = "IconList";
  BuildDocumentTopic(context_, topic, Document(kServer, kProjectsPath, 2));
  std::vector<std::string> icons = MapData().Icons(topic->Guid());
  // Stock icon 3 and smile.png; neither the missing file nor the one
  // outside the Icons folder.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[1].rfind("custom:", 0), 0u) << icons[1];
}

TEST_F(LinksTest, BrowserValueNeedsTheExactWord) {
  Client([](notes::ClientState& client) {
    client.current_document = notes::ClientState::Document{
        {kServer, kProjectsPath}, Unid(1), notes::ClientState::Browser{"https://x.example/", "X"}};
  });
  EXPECT_EQ(BrowserValue(context_, "URL"), "https://x.example/");
  EXPECT_EQ(BrowserValue(context_, "SUBJECT"), "X");
  EXPECT_EQ(BrowserValue(context_, "url"), "");
  Client([](notes::ClientState& client) { client.current_document->browser.reset(); });
  EXPECT_THROW(BrowserValue(context_, "URL"), AutomationError);
}

TEST_F(LinksTest, AFirstRunReadsTheBrowserOfTheDocumentShownBeforeTheCheck) {
  Client([](notes::ClientState& client) {
    client.current_document = notes::ClientState::Document{
        {kServer, kProjectsPath}, Unid(1), notes::ClientState::Browser{"https://x.example/", "X"}};
  });
  context_.recorded_selection = RecordNotesSelection(context_);
  ASSERT_TRUE(context_.recorded_selection.has_value());
  // The check's mail test leaves a new memo in the front window.
  Client([](notes::ClientState& client) {
    client.current_document = notes::ClientState::Document{{kServer, kProjectsPath}, Unid(2), {}};
  });
  EXPECT_EQ(BrowserValue(context_, "URL"), "https://x.example/");
}

TEST_F(LinksTest, NoCurrentViewMeansNoViewLinkAndNoMessage) {
  LinkCurrentView(context_);
  EXPECT_FALSE(MapData().HasAttributes(target_->Guid(), kLinkNamespaceUri));
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace rv::linker_testing
