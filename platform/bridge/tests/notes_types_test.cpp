// The Notes objects over the bridge, called as the Windows bindings call
// them, on the demo desktop's Notes stand-in: every member they call is
// there, a walk from the ProgIDs down to an attachment's bytes, and the
// errors a client must see.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bridge/bridge_server.h"
#include "platform/bridge/bridge_wire.h"
#include "platform/bridge/member_names.h"
#include "platform/bridge/notes_types.h"
#include "platform/desktop/desktop.h"
#include "platform/notes/client_state.h"
#include "platform/notes/dxl.h"
#include "platform/notes/notes_ini.h"
#include "platform/notes/notes_standin.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/temp_folder.h"

namespace rv::bridge {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemo = "0A1B2C3D4E5F60718293A4B5C6D7E801";
constexpr const char* kReply = "0A1B2C3D4E5F60718293A4B5C6D7E802";
constexpr const char* kUser = "CN=Anna Berger/OU=Projects/O=RavelinDemo";

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Windows paths of a program under Wine: "C:\Temp\..." is the test's folder.
class WindowsPaths : public PathMapper {
 public:
  explicit WindowsPaths(fs::path temp) : temp_(std::move(temp)) {}
  std::string ToServer(const std::string& client_path) const override {
    const std::string prefix = "C:\\Temp\\";
    if (client_path.rfind(prefix, 0) != 0) return client_path;
    std::string rest = client_path.substr(prefix.size());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return (temp_ / rest).string();
  }

 private:
  fs::path temp_;
};

// A client of one session: every request and reply crosses as bytes.
class NotesBridgeTest : public ::testing::Test {
 protected:
  NotesBridgeTest() {
    const char* source = std::getenv("RV_SOURCE_DIR");
    fs::copy(fs::path(source ? source : ".") / "examples" / "demo", desktop_.Root(),
             fs::copy_options::recursive);
    fs::create_directories(client_temp_);
    AddProfiles();
    notes::UpdateClientState(desktop_.NotesClient(), [](notes::ClientState& client) {
      client.current_view->selected = {kMemo, kReply};
      client.current_document =
          notes::ClientState::Document{{"", "mail\\aberger.nsf"},
                                       kMemo,
                                       notes::ClientState::Browser{"https://intra/x", "Intra"}};
    });
    RegisterNotesTypes(registry_, notes_);
    EXPECT_TRUE(Send(Request{Op::kHello, "token", 0, 0, CallKind::kGet, false, {}}).ok);
  }

  // Two profile documents of one name in the mail database: without and with a user key.
  void AddProfiles() {
    fs::path mail = desktop_.NotesData() / "mail" / "aberger.nsf";
    std::string dxl = ReadBytes(mail);
    std::string profiles =
        "<profiledocument name='BridgeSettings'><noteinfo noteid='a02' "
        "unid='7A000000000000000000000000000001'/><item name='Colour'><text>blue</text></item>"
        "</profiledocument>\n"
        "<profiledocument name='BridgeSettings' key='" +
        std::string(kUser) +
        "'><noteinfo noteid='a06' unid='7A000000000000000000000000000002'/>"
        "<item name='Colour'><text>green</text></item></profiledocument>\n";
    std::size_t end = dxl.rfind("</database>");
    ASSERT_NE(end, std::string::npos);
    WriteBytes(mail, dxl.insert(end, profiles));
  }

  Reply Send(const Request& request) {
    Reply reply = session_.Handle(DecodeRequest(EncodeRequest(request)));
    return DecodeReply(EncodeReply(reply));
  }
  Reply Create(const std::string& prog_id, bool bound = false) {
    return Send(Request{Op::kCreate, prog_id, 0, 0, CallKind::kGet, bound, {}});
  }
  Reply Resolve(const BridgeValue& object, const std::string& member) {
    return Send(
        Request{Op::kResolve, member, object.AsObject().handle, 0, CallKind::kGet, false, {}});
  }
  // A call by name, as the client makes it: the name resolved, then invoked.
  Reply Try(const BridgeValue& object, const std::string& member, BridgeList args = {}) {
    Reply id = Resolve(object, member);
    if (!id.ok) return id;
    return Send(Request{Op::kInvoke, "", object.AsObject().handle, id.value.AsInteger(),
                        CallKind::kMethod, false, std::move(args)});
  }
  // A call that must succeed.
  BridgeValue Get(const BridgeValue& object, const std::string& member, BridgeList args = {}) {
    Reply reply = Try(object, member, std::move(args));
    EXPECT_TRUE(reply.ok) << member << ": " << reply.error_number << " " << reply.error_text;
    return reply.value;
  }
  // A call that must give an object (not Nothing).
  BridgeValue Object(const BridgeValue& object, const std::string& member, BridgeList args = {}) {
    BridgeValue value = Get(object, member, std::move(args));
    EXPECT_EQ(value.GetKind(), Kind::kObject) << member;
    if (value.GetKind() != Kind::kObject) return ObjectRef{};
    EXPECT_NE(value.AsObject().handle, 0u) << member << " gave Nothing";
    return value;
  }
  BridgeValue Created(const std::string& prog_id) {
    Reply reply = Create(prog_id);
    EXPECT_TRUE(reply.ok) << prog_id << ": " << reply.error_text;
    return reply.ok ? reply.value : BridgeValue(ObjectRef{});
  }
  BridgeValue Domino() {
    BridgeValue domino = Created("Lotus.NotesSession");
    Get(domino, "Initialize");
    return domino;
  }
  BridgeValue Memo() {
    BridgeValue view = Object(Created("Notes.NotesUIWorkspace"), "CURRENTVIEW");
    return Object(Object(view, "Documents"), "GetNthDocument", {1});
  }

  rv::testing::TempFolder temp_;
  desktop::DesktopPaths desktop_{temp_.Path() / "desktop"};
  fs::path client_temp_ = temp_.Path() / "client";
  rv::testing::FixedLocale locale_ = rv::testing::FixedLocale::Mdy();
  rv::testing::FixedClock clock_;
  notes::NotesStandIn notes_{desktop_, locale_, clock_};
  Registry registry_;
  WindowsPaths paths_{client_temp_};
  Session session_{registry_, "token", paths_};
};

TEST_F(NotesBridgeTest, EveryMemberTheBindingsCallResolvesOnItsType) {
  // One object of each type the Notes bindings call, reached as they reach it.
  BridgeValue ole = Created("Notes.NotesSession");
  BridgeValue domino = Domino();
  BridgeValue workspace = Created("Notes.NotesUIWorkspace");
  BridgeValue ui_view = Object(workspace, "CURRENTVIEW");
  BridgeValue collection = Object(ui_view, "Documents");
  BridgeValue memo = Object(collection, "GetNthDocument", {1});
  BridgeValue body = Object(memo, "GetFirstItem", {"Body"});
  BridgeValue subject = Object(memo, "GetFirstItem", {"Subject"});
  BridgeValue ui_document = Object(workspace, "CURRENTDOCUMENT");
  BridgeValue browser = Object(ui_document, "GetObject", {"Browser"});
  BridgeValue bookmarks = Object(ole, "GetDatabase", {"", "bookmark.nsf"});
  BridgeValue outline = Object(bookmarks, "GetOutline", {"UserToolbar"});
  const std::map<std::string, std::vector<BridgeValue>> objects = {
      {"NotesUIWorkspace", {workspace}},
      {"NotesUIView", {ui_view}},
      {"NotesUIDocument", {ui_document}},
      {"NotesEmbeddedBrowser", {browser}},
      {"NotesBrowserPage", {Object(browser, "Document")}},
      {"NotesDocumentCollection", {collection}},
      {"NotesView", {Object(ui_view, "View")}},
      {"NotesDatabase", {Object(ole, "CurrentDatabase"), bookmarks}},
      {"NotesDocument", {memo, Object(Object(ole, "CurrentDatabase"), "CreateDocument")}},
      // The binding asks every item for its type, rich text items included.
      {"NotesItem", {subject, body}},
      {"NotesRichTextItem", {body}},
      {"NotesEmbeddedObject", {Object(memo, "GetAttachment", {"agenda.txt"})}},
      {"NotesName", {Object(ole, "CreateName", {kUser})}},
      {"NotesDateTime", {Object(ole, "CreateDateTime", {"12/24/2026"})}},
      {"NotesDbDirectory", {Object(domino, "GetDbDirectory", {""})}},
      {"NotesOutline", {outline}},
      {"NotesOutlineEntry", {Object(outline, "GetFirst")}},
  };
  // The two sessions share the type name; each binding calls its own members.
  struct SessionRow {
    const char* member;
    bool ole, domino;
  };
  const SessionRow sessions[] = {
      {"CurrentDatabase", true, false},
      {"GetDatabase", true, true},
      {"GetEnvironmentString", true, true},
      {"SetEnvironmentVar", true, true},
      {"CreateName", true, false},
      {"CreateDateTime", true, false},
      {"UserName", true, true},
      {"Initialize", false, true},
      {"NotesBuildVersion", false, true},
      {"GetDbDirectory", false, true},
      {"Evaluate", false, true},
  };
  std::set<std::string> session_members;
  for (const SessionRow& row : sessions) {
    SCOPED_TRACE(row.member);
    session_members.insert(row.member);
    EXPECT_EQ(Resolve(ole, row.member).ok, row.ole);
    EXPECT_EQ(Resolve(domino, row.member).ok, row.domino);
  }

  for (const MemberName& name : NotesMemberNames()) {
    SCOPED_TRACE(std::string(name.type) + "." + name.member);
    if (std::string(name.type) == "NotesSession") {
      EXPECT_EQ(session_members.count(name.member), 1u) << "a session member of neither binding";
      continue;
    }
    auto found = objects.find(name.type);
    ASSERT_NE(found, objects.end()) << "no object of this type";
    for (const BridgeValue& object : found->second) {
      Reply reply = Resolve(object, name.member);
      EXPECT_TRUE(reply.ok) << reply.error_number << " " << reply.error_text;
    }
  }
  // A member of another type is not there.
  EXPECT_EQ(Resolve(subject, "EmbeddedObjects").error_number, 438);
  EXPECT_EQ(Resolve(memo, "LSLocalTime").error_number, 438);
}

TEST_F(NotesBridgeTest, WalksFromTheWorkspaceToAnAttachmentsBytes) {
  BridgeValue view = Object(Created("Notes.NotesUIWorkspace"), "CURRENTVIEW");
  EXPECT_EQ(Get(view, "VIEWNAME"), BridgeValue("($Inbox)"));
  BridgeValue documents = Object(view, "Documents");
  EXPECT_EQ(Get(documents, "Count"), BridgeValue(2));
  BridgeValue memo = Object(documents, "GetNthDocument", {1.0});  // a whole double is a count
  EXPECT_EQ(Get(memo, "UniversalID"), BridgeValue(kMemo));
  EXPECT_EQ(Get(memo, "GetItemValue", {"subject"}),
            BridgeValue(BridgeList{"Apollo kick-off: agenda and room"}));
  EXPECT_EQ(Get(memo, "GetItemValue", {"PostedDate"}),
            BridgeValue(BridgeList{MakeDateTime({2027, 1, 11, 10, 15, 0})}))
      << "09:15 at +01 is 10:15 in Kyiv";
  BridgeValue next = Object(documents, "GetNextDocument", {memo});
  EXPECT_EQ(Get(next, "UniversalID"), BridgeValue(kReply));
  EXPECT_EQ(Get(documents, "GetNextDocument", {next}), BridgeValue(ObjectRef{}));

  // The items as a list, the rich text one typed as such.
  BridgeValue items = Get(memo, "Items");
  ASSERT_EQ(items.GetKind(), Kind::kList);
  int rich = 0;
  for (const BridgeValue& item : items.AsList()) {
    bool is_rich = Get(item, "Type") == BridgeValue(1);
    EXPECT_EQ(Resolve(item, "EmbeddedObjects").ok, is_rich) << Get(item, "Name").AsText();
    rich += is_rich ? 1 : 0;
  }
  EXPECT_EQ(rich, 1);

  BridgeValue body = Object(memo, "GetFirstItem", {"Body"});
  BridgeValue embedded = Get(body, "EmbeddedObjects");
  ASSERT_EQ(embedded.GetKind(), Kind::kList);
  ASSERT_EQ(embedded.AsList().size(), 1u);
  BridgeValue agenda = embedded.AsList()[0];
  EXPECT_EQ(Get(agenda, "Source"), BridgeValue("agenda.txt"));
  EXPECT_EQ(Get(agenda, "Type"), BridgeValue(1454));
  // The client names the file in its own terms.
  EXPECT_EQ(Get(agenda, "ExtractFile", {"C:\\Temp\\agenda.txt"}), BridgeValue());
  std::string bytes = ReadBytes(client_temp_ / "agenda.txt");
  EXPECT_EQ(bytes.rfind("Project Apollo - kick-off agenda\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("5. Next steps\r\n"), std::string::npos);
  // The document's embedded OLE objects leave out file attachments: none here.
  EXPECT_EQ(Get(memo, "EmbeddedObjects"), BridgeValue());
}

TEST_F(NotesBridgeTest, ValuesCrossAsNotesHoldsThem) {
  BridgeValue database = Object(Created("Notes.NotesSession"), "CurrentDatabase");
  BridgeValue document = Object(database, "CreateDocument");
  const DateTime christmas = MakeDateTime({2026, 12, 24, 18, 0, 0});
  struct Row {
    const char* name;
    BridgeValue given;
    BridgeValue read;
  };
  const Row rows[] = {
      {"Text", "Grüße €", BridgeList{"Grüße €"}},
      {"Number", 2.5, BridgeList{2.5}},
      {"Whole", 3, BridgeList{3.0}},
      {"Flag", true, BridgeList{-1.0}},
      {"Date", christmas, BridgeList{christmas}},
      {"Texts", BridgeList{"a", "b", ""}, BridgeList{"a", "b", ""}},
      {"Mixed", BridgeList{1, 2.5}, BridgeList{1.0, 2.5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BridgeValue item = Object(document, "ReplaceItemValue", {row.name, row.given});
    EXPECT_EQ(Get(item, "Values"), row.read);
    EXPECT_EQ(Get(document, "GetItemValue", {row.name}), row.read);
  }
  EXPECT_EQ(Get(document, "GetItemValue", {"Nothing here"}), BridgeValue(BridgeList{""}));
  EXPECT_EQ(Get(document, "HasItem", {"texts"}), BridgeValue(true));

  // A rich text item made over the bridge takes another document rendered into it.
  BridgeValue target = Object(document, "CreateRichTextItem", {"Copy"});
  EXPECT_TRUE(Resolve(target, "AppendText").ok);
  Get(target, "AppendText", {"Before: "});
  EXPECT_EQ(Get(Memo(), "RenderToRTItem", {target}), BridgeValue(true));
  EXPECT_NE(Get(target, "GetFormattedText", {false, 0}).AsText().find("Apollo"), std::string::npos);
  EXPECT_EQ(Get(document, "HasEmbedded"), BridgeValue(false));
}

TEST_F(NotesBridgeTest, ProfilesFormulasAndTheEnvironment) {
  BridgeValue ole = Created("Notes.NotesSession");
  BridgeValue database = Object(ole, "CurrentDatabase");
  // The key left out, and given.
  EXPECT_EQ(
      Get(Object(database, "GetProfileDocument", {"BridgeSettings"}), "GetItemValue", {"Colour"}),
      BridgeValue(BridgeList{"blue"}));
  EXPECT_EQ(Get(Object(database, "GetProfileDocument", {"bridgesettings", kUser}), "GetItemValue",
                {"Colour"}),
            BridgeValue(BridgeList{"green"}));
  EXPECT_EQ(
      Get(Object(database, "GetProfileDocument", {"BridgeSettings", Missing{}}), "UniversalID"),
      BridgeValue("7A000000000000000000000000000001"));

  BridgeValue domino = Created("Lotus.NotesSession");
  EXPECT_EQ(Get(domino, "UserName"), BridgeValue(""));
  EXPECT_EQ(Get(domino, "Initialize"), BridgeValue());  // no argument at all
  EXPECT_EQ(Get(domino, "UserName"), BridgeValue(kUser));
  EXPECT_EQ(Get(domino, "NotesBuildVersion"), BridgeValue(405));
  BridgeValue memo = Memo();
  EXPECT_EQ(Get(domino, "Evaluate", {"@Uppercase(Subject)", memo}),
            BridgeValue(BridgeList{"APOLLO KICK-OFF: AGENDA AND ROOM"}));
  EXPECT_EQ(Get(domino, "Evaluate", {"@Elements(SendTo) + 1", memo}), BridgeValue(BridgeList{2.0}));
  EXPECT_EQ(Get(domino, "Evaluate", {"1 : 2 : 3"}), BridgeValue(BridgeList{1.0, 2.0, 3.0}));
  EXPECT_EQ(Get(domino, "Evaluate", {"@Text(40 + 2)", ObjectRef{}}), BridgeValue(BridgeList{"42"}));
  BridgeValue mail = Object(Object(domino, "GetDbDirectory", {""}), "OpenMailDatabase");
  EXPECT_EQ(Get(mail, "ReplicaID"), BridgeValue("C1257A11002B3C50"));
  EXPECT_EQ(Get(domino, "GetDatabase", {"", "nowhere.nsf", false}), BridgeValue(ObjectRef{}));

  // Variables of both sessions, with the "$" of user variables.
  Get(ole, "SetEnvironmentVar", {"RVOle", "1"});
  Get(domino, "SetEnvironmentVar", {"RVUser", "2"});
  Get(domino, "SetEnvironmentVar", {"RVSystem", "3", true});
  struct Row {
    BridgeList args;
    const char* value;
  };
  const Row rows[] = {
      {{"RVOle"}, "1"},
      {{"RVOle", false}, "1"},
      {{"$RVOle", true}, "1"},
      {{"RVUser", false}, "2"},
      {{"RVSystem", true}, "3"},
      {{"RVSystem"}, ""},
      {{"MailFile", true}, "mail\\aberger.nsf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0].AsText());
    EXPECT_EQ(Get(ole, "GetEnvironmentString", row.args), BridgeValue(row.value));
    EXPECT_EQ(Get(domino, "GetEnvironmentString", row.args), BridgeValue(row.value));
  }
  notes::NotesIni ini(desktop_.NotesIni());
  EXPECT_EQ(ini.Get("$RVOle"), "1");
  EXPECT_EQ(ini.Get("$RVUser"), "2");
  EXPECT_EQ(ini.Get("RVSystem"), "3");

  BridgeValue date = Object(ole, "CreateDateTime", {"12/24/2026 18:30"});
  EXPECT_EQ(Get(date, "LSLocalTime"), BridgeValue(MakeDateTime({2026, 12, 24, 18, 30, 0})));
  EXPECT_EQ(Get(Object(ole, "CreateName", {kUser}), "Abbreviated"),
            BridgeValue("Anna Berger/Projects/RavelinDemo"));
}

TEST_F(NotesBridgeTest, CreatesTheThreeProgIdsWhileTheirProgramsAreThere) {
  for (const char* prog_id :
       {"Notes.NotesSession", "notes.notesuiworkspace", "Lotus.NotesSession"}) {
    SCOPED_TRACE(prog_id);
    for (bool bound : {false, true}) {
      Reply created = Create(prog_id, bound);
      EXPECT_TRUE(created.ok) << created.error_text;
    }
  }
  notes::UpdateClientState(desktop_.NotesClient(), [](notes::ClientState& client) {
    client.running = false;
    client.com_installed = false;
  });
  for (const char* prog_id : {"Notes.NotesSession", "Notes.NotesUIWorkspace", "Lotus.NotesSession",
                              "Notes.NotesDatabase", "MindManager.Application"}) {
    SCOPED_TRACE(prog_id);
    Reply refused = Create(prog_id);
    EXPECT_EQ(refused.error_number, 429);
    EXPECT_EQ(refused.error_text, "ActiveX component can't create object");
  }
}

TEST_F(NotesBridgeTest, ClientsSeeTheErrorsABasicClientSees) {
  BridgeValue ole = Created("Notes.NotesSession");
  BridgeValue database = Object(ole, "CurrentDatabase");
  BridgeValue memo = Memo();
  BridgeValue subject = Object(memo, "GetFirstItem", {"Subject"});
  BridgeValue documents =
      Object(Object(Created("Notes.NotesUIWorkspace"), "CURRENTVIEW"), "Documents");
  BridgeValue uninitialized = Created("Lotus.NotesSession");
  BridgeValue domino = Domino();
  struct Row {
    const char* what;
    BridgeValue object;
    const char* member;
    BridgeList args;
    long number;
    const char* text;  // nullptr: any text
  };
  const Row rows[] = {
      // The stand-in's own errors, with their numbers and texts.
      {"unknown document",
       database,
       "GetDocumentByUNID",
       {std::string(32, 'F')},
       notes::notes_error::kInvalidUnid,
       nullptr},
      {"no date",
       ole,
       "CreateDateTime",
       {"someday"},
       notes::notes_error::kGeneral,
       "Notes error: Unable to interpret time or date \"someday\""},
      {"bad formula", domino, "Evaluate", {"@Left(", memo}, notes::notes_error::kFormula, nullptr},
      {"not initialised",
       uninitialized,
       "NotesBuildVersion",
       {},
       notes::notes_error::kNotInitialized,
       "Notes error: the session has not been initialized"},
      // Nothing where an object is needed.
      {"next of Nothing",
       documents,
       "GetNextDocument",
       {ObjectRef{}},
       91,
       "Object variable or With block variable not set"},
      {"render into Nothing", memo, "RenderToRTItem", {ObjectRef{}}, 91, nullptr},
      {"copy to Nothing", memo, "CopyToDatabase", {ObjectRef{}}, 91, nullptr},
      // Arguments of the wrong type.
      {"count as text", documents, "GetNthDocument", {"one"}, 13, "Type mismatch"},
      {"name as a list", memo, "GetItemValue", {BridgeValue(BridgeList{"Subject"})}, 13, nullptr},
      {"plain item as rich text", memo, "RenderToRTItem", {subject}, 13, nullptr},
      {"document as database", memo, "CopyToDatabase", {memo}, 13, nullptr},
      {"object as a value", memo, "ReplaceItemValue", {"X", memo}, 13, nullptr},
      // Arguments left out that Notes needs.
      {"no item name", memo, "GetItemValue", {}, 449, "Argument not optional"},
      {"create on fail left out", domino, "GetDatabase", {"", "x.nsf"}, 449, nullptr},
      {"no values", memo, "ReplaceItemValue", {"X", Missing{}}, 449, nullptr},
      // The client's session keeps user variables only.
      {"system variable", ole, "SetEnvironmentVar", {"Sys", "1", true}, 5, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Reply reply = Try(row.object, row.member, row.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_number, row.number) << reply.error_text;
    if (row.text != nullptr) {
      EXPECT_EQ(reply.error_text, row.text);
    }
  }
  // Nothing was written where a call failed.
  EXPECT_EQ(Get(memo, "HasItem", {"X"}), BridgeValue(false));
  EXPECT_EQ(Get(ole, "GetEnvironmentString", {"Sys", true}), BridgeValue(""));
  EXPECT_FALSE(fs::exists(desktop_.NotesData() / "x.nsf"));
}

}  // namespace
}  // namespace rv::bridge
