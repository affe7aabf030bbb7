// notes:// addresses opened in the stand-in client.

#include "platform/notes/notes_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/desktop/journal.h"
#include "platform/notes/client_state.h"
#include "platform/notes/tests/notes_test_support.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

constexpr const char* kReplica = "85256A38005F8BFC";
constexpr const char* kUnsortedView = "33333333333333333333333333333333";
constexpr const char* kMemo = "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1";

class NotesUrlTest : public testing::NotesDesktopTest {
 protected:
  void SetUp() override {
    NotesDesktopTest::SetUp();
    RunningClient();
    Client([](ClientState& client) { client.servers = {"CN=Hub/O=Acme"}; });
    Import("mail.dxl", "mail/jdoe.nsf");
    Import("mail.dxl", "mail/jdoe.nsf", "CN=Hub/O=Acme");
  }

  ClientState State() { return ReadClientState(paths_->NotesClient()); }
};

TEST_F(NotesUrlTest, MakesTheViewOrDocumentOfTheAddressCurrent) {
  struct Row {
    std::string address;
    std::string server;  // of the database made current
    std::string view;    // empty: no current view
    std::string document;
  };
  const Row rows[] = {
      // A local database: the server part is empty, the view by its universal ID.
      {std::string("notes:///") + kReplica + "/" + kUnsortedView, "", "Unsorted", ""},
      // A server by its common name, the view by its alias, percent-encoded.
      {std::string("notes://Hub/") + kReplica + "/%28%24People%29", "CN=Hub/O=Acme", "People", ""},
      // Replica ID with a colon and in lower case, the view by name, a query after it.
      {"notes://hub/85256a38:005f8bfc/ByPriority?OpenView", "CN=Hub/O=Acme", "ByPriority", ""},
      {std::string("notes:///") + kReplica + "/" + kUnsortedView + "/" + kMemo, "", "Unsorted",
       kMemo},
      // The database alone.
      {std::string("notes:///") + kReplica, "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    Client([](ClientState& client) {
      client.current_view.reset();
      client.current_document.reset();
      client.current_database.reset();
    });
    ASSERT_TRUE(OpenNotesUrl(*paths_, row.address));
    ClientState client = State();
    ASSERT_TRUE(client.current_database);
    EXPECT_EQ(client.current_database->server, row.server);
    // The path as Notes spells it, as every other way of opening it gives it.
    EXPECT_EQ(client.current_database->path, "mail\\jdoe.nsf");
    EXPECT_EQ(CreateNotesSession(*FreshStandIn())->CurrentDatabase()->FilePath(), "mail\\jdoe.nsf");
    if (row.view.empty()) {
      EXPECT_FALSE(client.current_view);
    } else {
      ASSERT_TRUE(client.current_view);
      EXPECT_EQ(client.current_view->name, row.view);
      EXPECT_EQ(client.current_view->database.server, row.server);
    }
    if (row.document.empty()) {
      EXPECT_FALSE(client.current_document);
    } else {
      ASSERT_TRUE(client.current_document);
      EXPECT_EQ(client.current_document->unid, row.document);
    }
  }
  auto entries = desktop::Journal(paths_->Journal()).Read();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["event"], "notes url opened");
}

TEST_F(NotesUrlTest, TheViewAlreadyCurrentKeepsItsSelection) {
  const std::string address = std::string("notes:///") + kReplica + "/" + kUnsortedView;
  // The path as the data folder names it, and as a user types it.
  for (const char* path : {"mail/jdoe.nsf", "Mail\\JDoe.nsf"}) {
    SCOPED_TRACE(path);
    Client([&](ClientState& client) {
      client.current_database = DatabasePlace{"", path};
      client.current_view = ClientState::View{{"", path}, "unsorted", {kMemo}};
    });
    ASSERT_TRUE(OpenNotesUrl(*paths_, address));
    ASSERT_TRUE(State().current_view);
    EXPECT_THAT(State().current_view->selected, ::testing::ElementsAre(kMemo));
  }

  // The same view of another replica is another window: nothing is selected there.
  ASSERT_TRUE(OpenNotesUrl(*paths_, std::string("notes://Hub/") + kReplica + "/" + kUnsortedView));
  ASSERT_TRUE(State().current_view);
  EXPECT_TRUE(State().current_view->selected.empty());
}

TEST_F(NotesUrlTest, WhatTheClientCannotOpenLeavesItsStateAsItWas) {
  struct Row {
    std::string address;
    std::string reason;  // part of the journaled reason
  };
  const Row rows[] = {
      {"http://example.com/", "not a notes:// address"},
      {"notes://", "no database"},
      {"notes://Hub/", "no database"},
      {"notes:///XYZ/People", "no replica ID"},
      {"notes:///0123456789ABCDEF/People", "no database with the replica ID"},
      {std::string("notes:///") + kReplica + "/NoSuchView", "no view NoSuchView"},
      {std::string("notes:///") + kReplica + "/People/FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
       "no document"},
      {std::string("notes://../") + kReplica + "/People", "no valid server name"},
      {std::string("notes://Elsewhere/") + kReplica + "/People", "no database with the replica ID"},
  };
  Client([](ClientState& client) {
    client.current_view = ClientState::View{{"", "mail/jdoe.nsf"}, "Unsorted", {kMemo}};
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_FALSE(OpenNotesUrl(*paths_, row.address));
    ClientState client = State();
    ASSERT_TRUE(client.current_view);
    EXPECT_EQ(client.current_view->name, "Unsorted");
    auto entries = desktop::Journal(paths_->Journal()).Read();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back()["event"], "notes url failed");
    EXPECT_THAT(entries.back()["reason"].get<std::string>(), ::testing::HasSubstr(row.reason));
  }
}

TEST_F(NotesUrlTest, AClientThatDoesNotRunOpensNothing) {
  Client([](ClientState& client) { client.running = false; });
  EXPECT_FALSE(OpenNotesUrl(*paths_, std::string("notes:///") + kReplica + "/People"));
  EXPECT_FALSE(State().current_view);
}

TEST_F(NotesUrlTest, ADamagedDatabaseBesideTheWantedOneIsPassedOver) {
  testing::WriteFile(notes_->DatabaseFile("", "aaa.nsf"), "<database>not closed");
  EXPECT_TRUE(OpenNotesUrl(*paths_, std::string("notes:///") + kReplica + "/People"));
  ASSERT_TRUE(State().current_view);
  EXPECT_EQ(State().current_view->name, "People");
}

}  // namespace
}  // namespace rv::notes
