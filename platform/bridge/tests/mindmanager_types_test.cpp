#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bridge/bridge_server.h"
#include "platform/bridge/bridge_wire.h"
#include "platform/bridge/member_names.h"
#include "platform/bridge/mindmanager_types.h"
#include "platform/desktop/journal.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/standin.h"
#include "shared/testing/temp_folder.h"

namespace rv::bridge {
namespace {

constexpr const char* kLink = "http://ravelin.example/30";

std::filesystem::path FixtureMap() {
  const char* source = std::getenv("RV_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "platform" / "mindmanager" / "tests" /
         "data" / "mmap2json-test.mmap";
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Paths as a Windows program under Wine names them: "W:\maps\a.mmap" is
// ROOT/maps/a.mmap. Whatever else goes through is marked, so that a text
// that is no path, or a path the bridge failed to turn back, shows.
class DrivePaths : public PathMapper {
 public:
  explicit DrivePaths(const std::filesystem::path& root) : root_(root.string() + "/") {}
  std::string ToServer(const std::string& client_path) const override {
    if (client_path.rfind("W:\\", 0) != 0) return "unmapped:" + client_path;
    std::string rest = client_path.substr(3);
    for (char& c : rest) c = c == '\\' ? '/' : c;
    return root_ + rest;
  }
  std::string ToClient(const std::string& server_path) const override {
    if (server_path.rfind(root_, 0) != 0) return "unmapped:" + server_path;
    std::string rest = server_path.substr(root_.size());
    for (char& c : rest) c = c == '/' ? '\\' : c;
    return "W:\\" + rest;
  }

 private:
  std::string root_;
};

class MindManagerTypes : public ::testing::Test {
 protected:
  MindManagerTypes() {
    RegisterMindManagerTypes(registry_, factory_);
    mm::UpdateApplicationState(desktop_, [](mm::ApplicationState& state) {
      state.handlers.push_back({"Ravelin.MapPart", ""});
    });
  }

  // Every request and reply crosses as bytes, as over the socket.
  Reply Send(const Request& request) {
    return DecodeReply(EncodeReply(session_->Handle(DecodeRequest(EncodeRequest(request)))));
  }
  Reply Send(Op op, std::string text, std::uint32_t handle = 0, bool flag = false) {
    Request request;
    request.op = op;
    request.text = std::move(text);
    request.handle = handle;
    request.flag = flag;
    return Send(request);
  }
  std::uint32_t CreateApplication() {
    EXPECT_TRUE(Send(Op::kHello, "token").ok);
    Reply created = Send(Op::kCreate, "MindManager.Application");
    EXPECT_TRUE(created.ok) << created.error_text;
    return created.ok ? created.value.AsObject().handle : 0;
  }
  Reply Try(std::uint32_t handle, const std::string& member, CallKind kind, BridgeList args = {}) {
    Reply id = Send(Op::kResolve, member, handle);
    if (!id.ok) return id;
    return Send({Op::kInvoke, "", handle, id.value.AsInteger(), kind, false, std::move(args)});
  }
  // A method call or a property get, as the binding makes them.
  BridgeValue Get(std::uint32_t handle, const std::string& member, BridgeList args = {}) {
    Reply reply = Try(handle, member, CallKind(3), std::move(args));
    EXPECT_TRUE(reply.ok) << member << ": " << reply.error_number << " " << reply.error_text;
    return reply.value;
  }
  std::uint32_t Object(std::uint32_t handle, const std::string& member, BridgeList args = {}) {
    BridgeValue value = Get(handle, member, std::move(args));
    EXPECT_EQ(value.GetKind(), Kind::kObject) << member;
    EXPECT_NE(value.GetKind() == Kind::kObject ? value.AsObject().handle : 0u, 0u) << member;
    return value.GetKind() == Kind::kObject ? value.AsObject().handle : 0;
  }
  void Put(std::uint32_t handle, const std::string& member, BridgeValue value,
           CallKind kind = CallKind::kPut) {
    Reply reply = Try(handle, member, kind, {std::move(value)});
    EXPECT_TRUE(reply.ok) << member << ": " << reply.error_number << " " << reply.error_text;
  }
  void Release(std::uint32_t handle) { EXPECT_TRUE(Send(Op::kRelease, "", handle).ok); }
  // The client's name of a file in the temporary folder.
  static std::string Client(const std::string& relative) { return "W:\\" + relative; }
  // Opens a copy of the fixture map as W:\maps\Projects.mmap.
  std::uint32_t OpenProjects(std::uint32_t application) {
    std::filesystem::create_directories(temp_.Path() / "maps");
    std::filesystem::copy_file(FixtureMap(), temp_.Path() / "maps" / "Projects.mmap");
    std::uint32_t documents = Object(application, "Documents", {false});
    return Object(documents, "Open", {Client("maps\\Projects.mmap"), "", true});
  }

  // One object of every type, by the binding's type names, on the central
  // topic of a copy of the fixture map.
  std::map<std::string, std::uint32_t> OneOfEach() {
    WriteFile(temp_.Path() / "report.txt", "attached bytes");
    std::map<std::string, std::uint32_t> objects;
    objects["Application"] = CreateApplication();
    objects["Documents"] = Object(objects["Application"], "Documents");
    objects["Document"] = OpenProjects(objects["Application"]);
    std::uint32_t topic = objects["Topic"] = Object(objects["Document"], "CentralTopic");
    objects["Selection"] = Object(objects["Document"], "Selection");
    objects["ImageExporter"] = Object(objects["Document"], "ImageExporter");
    objects["ResourceList"] = Object(objects["Document"], "ResourceList");
    for (const char* part :
         {"Title", "Notes", "Icons", "Attachments", "Task", "PropertyContainer"}) {
      objects[part] = Object(topic, part);
    }
    objects["Hyperlink"] = Object(topic, "CreateHyperlink", {"mailto:ann@example.com"});
    objects["Attributes"] = Object(topic, "Attributes", {kLink});
    objects["Attachment"] = Object(objects["Attachments"], "Add", {Client("report.txt")});
    Get(objects["PropertyContainer"], "MakePropertyTable");
    objects["PropertyTable"] = Object(objects["PropertyContainer"], "Table");
    objects["PropertyRow"] = Object(objects["PropertyTable"], "AddRow", {"Owner", "Owner", 0});
    objects["AddInHandler"] = Object(objects["Application"], "AddInHandler", {ObjectRef{topic}});
    return objects;
  }

  rv::testing::TempFolder temp_;
  desktop::DesktopPaths desktop_{temp_.Path() / "desktop"};
  mm::StandinMindManagerFactory factory_{desktop_};
  Registry registry_;
  DrivePaths paths_{temp_.Path()};
  std::unique_ptr<Session> session_ = std::make_unique<Session>(registry_, "token", paths_);
};

struct Member {
  const char* type;
  const char* name;
};

// The properties the binding assigns (ImageExporter.StartTopic by reference).
const Member kAssigned[] = {
    {"Topic", "Text"},
    {"Topic", "Style"},
    {"Topic", "TextStyle"},
    {"Title", "Text"},
    {"Title", "Flag"},
    {"Notes", "Text"},
    {"Notes", "Rtf"},
    {"Notes", "Xhtml"},
    {"Notes", "Editable"},
    {"Hyperlink", "Address"},
    {"Hyperlink", "TargetTopicId"},
    {"Attachments", "Flag"},
    {"Task", "StartDate"},
    {"Task", "DueDate"},
    {"Task", "Priority"},
    {"Task", "Complete"},
    {"Task", "Categories"},
    {"Task", "Resources"},
    {"Task", "Duration"},
    {"PropertyContainer", "Shown"},
    {"PropertyRow", "Value"},
    {"PropertyRow", "ReadOnly"},
    {"PropertyRow", "Flag"},
    {"ImageExporter", "StartTopic"},
};

// Every name of the binding's list (member_names.h) on an object of its type.
TEST_F(MindManagerTypes, EveryMemberTheBindingCallsIsServedOnAnObjectOfItsType) {
  std::map<std::string, std::uint32_t> objects = OneOfEach();
  std::uint32_t topic = objects["Topic"];
  for (const MemberName& member : MindManagerMemberNames()) {
    SCOPED_TRACE(std::string(member.type) + "." + member.member);
    ASSERT_EQ(objects.count(member.type), 1u);
    Reply id = Send(Op::kResolve, member.member, objects[member.type]);
    EXPECT_TRUE(id.ok) << id.error_text;
  }
  // An assignment without its value reaches the member and asks for the
  // value; a member that cannot be assigned would answer 438.
  for (const Member& member : kAssigned) {
    SCOPED_TRACE(std::string(member.type) + "." + member.name);
    Reply reply = Try(objects[member.type], member.name, CallKind::kPut);
    EXPECT_EQ(reply.error_number, bridge_error::kArgumentNotOptional) << reply.error_text;
  }
  // Names as the binding spells them, or in any other case.
  EXPECT_TRUE(Send(Op::kResolve, "subtopiccount", topic).ok);
  EXPECT_EQ(Send(Op::kResolve, "Colour", topic).error_number, bridge_error::kNoSuchMember);
  EXPECT_EQ(Send(Op::kResolve, "Open", topic).error_number, bridge_error::kNoSuchMember);
}

// Each property the binding assigns reads back what was assigned (in the
// form its getter gives), so no put lands on another property.
TEST_F(MindManagerTypes, EveryAssignedPropertyReadsBackWhatItWasGiven) {
  std::map<std::string, std::uint32_t> objects = OneOfEach();
  struct Case {
    const char* type;
    const char* member;
    BridgeValue value;
    const char* read_as;  // the member that reads it back
    BridgeValue expected;
  };
  const Case cases[] = {
      {"Topic", "Text", "Central\r\ntwo lines", "Text", "Central\r\ntwo lines"},
      {"Topic", "Style", "style-a", "Style", "style-a"},
      {"Topic", "TextStyle", "text-b", "TextStyle", "text-b"},
      {"Title", "Text", "By the title", "", "By the title"},  // read as the topic's text
      {"Title", "Flag", true, "Flag", true},
      {"Notes", "Text", "Dear all,\r\nregards", "Text", "Dear all,\r\nregards"},
      {"Notes", "Rtf", "{\\rtf1\\ansi From RTF\\par}", "Text", "From RTF"},
      {"Notes", "Xhtml", "<p>From <b>XHTML</b></p>", "Text", "From XHTML"},
      {"Notes", "Editable", false, "Editable", false},
      {"Hyperlink", "Address", "notes://Mail01/85257A00", "Address", "notes://Mail01/85257A00"},
      {"Hyperlink", "TargetTopicId", "AAAAAAAAAAAAAAAAAAAAAA==", "TargetTopicId",
       "AAAAAAAAAAAAAAAAAAAAAA=="},
      {"Attachments", "Flag", false, "Flag", false},
      {"Task", "StartDate", DateTime{45352.5}, "StartDate", DateTime{45352.5}},
      {"Task", "DueDate", 45355, "DueDate", DateTime{45355.0}},
      {"Task", "Priority", 9, "Priority", 9},
      {"Task", "Complete", 100, "Complete", 100},
      {"Task", "Categories", "A,B", "Categories", "A,B"},
      {"Task", "Resources", "Ann,Bob", "Resources", "Ann,Bob"},
      {"Task", "Duration", 3.0, "Duration", 3},
      {"PropertyContainer", "Shown", false, "Shown", false},
      {"PropertyRow", "Value", "Ann", "Value", "Ann"},
      {"PropertyRow", "Flag", true, "Flag", true},
      {"PropertyRow", "ReadOnly", true, "ReadOnly", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.member);
    Put(objects[c.type], c.member, c.value);
    if (*c.read_as == '\0') {
      EXPECT_EQ(Get(objects["Topic"], "Text"), c.expected);
    } else {
      EXPECT_EQ(Get(objects[c.type], c.read_as), c.expected);
    }
  }
  // A read-only row refuses a value, with the stand-in's error.
  EXPECT_FALSE(Try(objects["PropertyRow"], "Value", CallKind::kPut, {"Bob"}).ok);
  EXPECT_EQ(Get(objects["PropertyRow"], "Value"), BridgeValue("Ann"));
}

// The members that act rather than hold a value.
TEST_F(MindManagerTypes, TheMethodsDoWhatTheBindingCallsThemFor) {
  std::map<std::string, std::uint32_t> objects = OneOfEach();
  std::uint32_t topic = objects["Topic"];
  std::uint32_t document = objects["Document"];
  int subtopics = Get(topic, "SubTopicCount").AsInteger();

  std::uint32_t added = Object(topic, "AddSubTopic", {"Gone soon"});
  Get(added, "Select");
  std::uint32_t selection = objects["Selection"];
  EXPECT_EQ(Get(Object(selection, "Item", {1}), "Guid"), Get(added, "Guid"));
  EXPECT_EQ(Get(Object(added, "Document"), "Name"), BridgeValue("Projects.mmap"));
  Get(added, "Delete");
  EXPECT_EQ(Get(topic, "SubTopicCount"), BridgeValue(subtopics));
  EXPECT_EQ(Get(selection, "Count"), BridgeValue(0));

  EXPECT_EQ(Get(topic, "HasHyperlink"), BridgeValue(true));
  Get(objects["Hyperlink"], "Delete");
  EXPECT_EQ(Get(topic, "HasHyperlink"), BridgeValue(false));
  EXPECT_EQ(Get(topic, "Hyperlink"), BridgeValue(ObjectRef{}));

  std::uint32_t attachments = objects["Attachments"];
  EXPECT_EQ(Get(attachments, "Count"), BridgeValue(1));
  Get(attachments, "Remove", {1});
  EXPECT_EQ(Get(attachments, "Count"), BridgeValue(0));

  std::uint32_t resources = objects["ResourceList"];
  int listed = Get(resources, "Count").AsInteger();
  Get(resources, "Add", {"Ann Smith"});
  Get(resources, "Add", {"Ann Smith"});
  EXPECT_EQ(Get(resources, "Count"), BridgeValue(listed + 1));
  EXPECT_EQ(Get(resources, "Item", {listed + 1}), BridgeValue("Ann Smith"));

  std::uint32_t table = objects["PropertyTable"];
  EXPECT_EQ(Get(table, "RowCount"), BridgeValue(1));
  EXPECT_EQ(Get(Object(table, "Row", {1}), "Name"), BridgeValue("Owner"));
  EXPECT_EQ(Get(objects["PropertyContainer"], "Kind"), BridgeValue(4));

  EXPECT_EQ(Get(document, "HasAttributes", {kLink}), BridgeValue(false));
  Get(Object(document, "Attributes", {kLink}), "Set", {"MapKind", "Notes"});
  EXPECT_EQ(Get(document, "HasAttributes", {kLink}), BridgeValue(true));
  EXPECT_EQ(Get(objects["Attributes"], "Get", {"MapKind"}), BridgeValue(""))
      << "the map's attributes are not the topic's";

  // The handler runs for the topic it is given.
  std::uint32_t handler = objects["AddInHandler"];
  EXPECT_EQ(Get(handler, "Name"), BridgeValue("Ravelin.MapPart"));
  Get(handler, "Run", {ObjectRef{topic}});
  bool ran = false;
  for (const auto& entry : desktop::Journal(desktop_.Journal()).Read()) {
    if (entry["event"] != "mm.addin.run") continue;
    ran = true;
    EXPECT_EQ(entry["topic"], Get(topic, "Guid").AsText());
    EXPECT_EQ(entry["map"], "Projects.mmap");
  }
  EXPECT_TRUE(ran);

  // The fixture map's document properties.
  EXPECT_EQ(Get(document, "Author"), BridgeValue("Mindjet"));
  EXPECT_EQ(Get(document, "Subject"), BridgeValue(""));
  EXPECT_EQ(Get(document, "VersionNumber"), BridgeValue(3));
  EXPECT_EQ(Get(topic, "BookmarkName"), BridgeValue(""));
}

TEST_F(MindManagerTypes, AWalkThroughAMapWritesWhatItSaysAndReadsItBack) {
  WriteFile(temp_.Path() / "files" / "report.txt", "attached bytes");
  WriteFile(temp_.Path() / "files" / "smile.png", std::string("\x89PNG\r\n\x1a\n", 8) + "image");
  std::uint32_t app = CreateApplication();
  std::uint32_t opened = OpenProjects(app);
  std::uint32_t central = Object(opened, "CentralTopic");
  Get(central, "Select");
  const BridgeValue central_guid = Get(central, "Guid");

  // The active document's selection leads to the topic just selected.
  std::uint32_t document = Object(app, "ActiveDocument");
  EXPECT_EQ(Get(document, "Name"), BridgeValue("Projects.mmap"));
  EXPECT_EQ(Get(document, "FullName"), BridgeValue(Client("maps\\Projects.mmap")));
  EXPECT_EQ(Get(document, "Path"), BridgeValue(Client("maps")));
  EXPECT_EQ(Get(document, "ReadOnly"), BridgeValue(false));
  std::uint32_t selection = Object(document, "Selection");
  EXPECT_EQ(Get(selection, "Count"), BridgeValue(1));
  std::uint32_t primary = Object(selection, "PrimaryTopic");
  EXPECT_EQ(Get(primary, "Guid"), central_guid);
  int subtopics = Get(primary, "SubTopicCount").AsInteger();

  std::uint32_t child = Object(primary, "AddSubTopic", {"Memo"});
  Put(child, "Text", "Memo: budget");
  Put(Object(child, "Title"), "Flag", true);
  std::uint32_t notes = Object(child, "Notes");
  Put(notes, "Xhtml", "<p>Dear all,</p><p>the budget is <b>final</b>.</p>");
  Put(notes, "Editable", false);
  std::uint32_t task = Object(child, "Task");
  Put(task, "StartDate", DateTime{45352.0});
  Put(task, "DueDate", 45355.75);  // a number of days is a date as well
  Put(task, "Priority", 2);
  Put(task, "Complete", 50.0);
  Put(task, "Categories", "Budget,Review");
  Put(task, "Resources", "Ann Smith");
  Put(task, "Duration", 2);
  Get(Object(child, "Attributes", {kLink}), "Set", {"Server", "CN=Mail01/O=Acme"});
  std::uint32_t link = Object(child, "CreateHyperlink", {"notes://Mail01/85257A00"});
  Put(link, "TargetTopicId", central_guid);
  std::uint32_t icons = Object(child, "Icons");
  Get(icons, "AddStockIcon", {3});
  Get(icons, "AddCustomIcon", {Client("files\\smile.png")});
  std::uint32_t attachments = Object(child, "Attachments");
  std::uint32_t attachment = Object(attachments, "Add", {Client("files\\report.txt")});
  EXPECT_EQ(Get(attachment, "FileName"), BridgeValue("report.txt"));
  std::uint32_t container = Object(child, "PropertyContainer");
  Get(container, "MakePropertyTable");
  std::uint32_t table = Object(container, "Table");
  Put(Object(table, "AddRow", {"Priority", "Priority"}), "Value", "High");
  Put(child, "Style", "style-a");

  // Read back, partly through objects found afresh.
  std::uint32_t found = Object(document, "TopicByGuid", {Get(child, "Guid")});
  EXPECT_EQ(Get(found, "Text"), BridgeValue("Memo: budget"));
  EXPECT_EQ(Get(Object(found, "Parent"), "Guid"), central_guid);
  EXPECT_EQ(Get(primary, "SubTopicCount"), BridgeValue(subtopics + 1));
  EXPECT_EQ(Get(Object(found, "Title"), "Flag"), BridgeValue(true));
  std::uint32_t found_notes = Object(found, "Notes");
  EXPECT_EQ(Get(found_notes, "Text"), BridgeValue("Dear all,\r\nthe budget is final."));
  EXPECT_EQ(Get(found_notes, "Editable"), BridgeValue(false));
  std::uint32_t found_task = Object(found, "Task");
  EXPECT_EQ(Get(found_task, "StartDate"), BridgeValue(DateTime{45352.0}));
  EXPECT_EQ(Get(found_task, "DueDate"), BridgeValue(DateTime{45355.75}));
  EXPECT_EQ(Get(found_task, "Priority"), BridgeValue(2));
  EXPECT_EQ(Get(found_task, "Complete"), BridgeValue(50));
  EXPECT_EQ(Get(found_task, "Categories"), BridgeValue("Budget,Review"));
  EXPECT_EQ(Get(found_task, "Resources"), BridgeValue("Ann Smith"));
  EXPECT_EQ(Get(found_task, "Duration"), BridgeValue(2));
  // A date that is not set is Empty, which the binding reads as none.
  std::uint32_t central_task = Object(central, "Task");
  EXPECT_EQ(Get(central_task, "StartDate"), BridgeValue());
  EXPECT_EQ(Get(central_task, "DueDate"), BridgeValue());
  EXPECT_EQ(Get(found, "HasAttributes", {kLink}), BridgeValue(true));
  EXPECT_EQ(Get(Object(found, "Attributes", {kLink}), "Get", {"Server"}),
            BridgeValue("CN=Mail01/O=Acme"));
  EXPECT_EQ(Get(found, "HasHyperlink"), BridgeValue(true));
  std::uint32_t found_link = Object(found, "Hyperlink");
  EXPECT_EQ(Get(found_link, "Address"), BridgeValue("notes://Mail01/85257A00"));
  EXPECT_EQ(Get(found_link, "TargetTopicId"), central_guid);
  std::uint32_t found_attachments = Object(found, "Attachments");
  EXPECT_EQ(Get(found_attachments, "Count"), BridgeValue(1));
  EXPECT_EQ(Get(Object(found_attachments, "Item", {1}), "FileName"), BridgeValue("report.txt"));
  std::uint32_t found_container = Object(found, "PropertyContainer");
  EXPECT_EQ(Get(found_container, "Kind"), BridgeValue(4));
  EXPECT_EQ(Get(Object(found_container, "Table"), "Value", {"Priority"}), BridgeValue("High"));
  EXPECT_EQ(Get(found, "Style"), BridgeValue("style-a"));
  EXPECT_EQ(Get(found, "OutlineText"), BridgeValue(std::to_string(subtopics + 1)));
  EXPECT_EQ(Get(Object(found, "Document"), "Name"), BridgeValue("Projects.mmap"));
  // The topics with an attribute: a list of topics, Empty for none.
  BridgeValue linked = Get(document, "TopicsWithAttribute", {kLink, "Server"});
  ASSERT_EQ(linked.GetKind(), Kind::kList);
  ASSERT_EQ(linked.AsList().size(), 1u);
  EXPECT_EQ(Get(linked.AsList()[0].AsObject().handle, "Guid"), Get(child, "Guid"));
  EXPECT_EQ(Get(document, "TopicsWithAttribute", {kLink, "Absent"}), BridgeValue());
  // Absent objects are Nothing.
  EXPECT_EQ(Get(central, "Parent"), BridgeValue(ObjectRef{}));
  EXPECT_EQ(Get(document, "TopicByGuid", {"AAAAAAAAAAAAAAAAAAAAAA=="}), BridgeValue(ObjectRef{}));
  // The picture goes to the file the client names.
  std::uint32_t exporter = Object(document, "ImageExporter");
  Put(exporter, "StartTopic", ObjectRef{child}, CallKind::kPutRef);
  Get(exporter, "Export", {Client("maps\\Projects.jpg")});
  EXPECT_TRUE(std::filesystem::is_regular_file(temp_.Path() / "maps" / "Projects.jpg"));

  // The application writes the map when the client lets go of everything.
  std::string child_guid = Get(child, "Guid").AsText();
  session_.reset();
  mm::StandinApplication standin(desktop_);
  auto written = standin.ActiveDocument();
  ASSERT_NE(written, nullptr);
  auto topic = written->TopicByGuid(child_guid);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->Text(), "Memo: budget");
  EXPECT_EQ(topic->Task()->DueDate(), DateTime{45355.75});
  EXPECT_EQ(topic->Attributes(kLink)->Get("Server"), "CN=Mail01/O=Acme");
  EXPECT_EQ(std::dynamic_pointer_cast<mm::StandinDocument>(written)->MapData().AttachmentBytes(
                child_guid, 0),
            "attached bytes");
}

TEST_F(MindManagerTypes, TheApplicationAnswersAsTheBindingReadsIt) {
  struct Case {
    const char* name;
    WindowHandle handle;
    BridgeValue expected;
  };
  const Case cases[] = {
      {"a handle of 32 bits is an integer", mm::kDefaultWindowHandle,
       BridgeValue(static_cast<int>(mm::kDefaultWindowHandle))},
      {"a longer one keeps its bits as a number", WindowHandle{0x100000001},
       BridgeValue(4294967297.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mm::UpdateApplicationState(desktop_, [&](mm::ApplicationState& state) {
      state.window_handle = c.handle;
      state.settings_property = -7;
    });
    session_ = std::make_unique<Session>(registry_, "token", paths_);
    std::uint32_t app = CreateApplication();
    EXPECT_EQ(Get(app, "MainWindowHandle"), c.expected);
    EXPECT_EQ(Get(app, "Version"), BridgeValue(mm::kDefaultVersion));
    EXPECT_EQ(Get(app, "SettingsProperty"), BridgeValue(-7));
    EXPECT_EQ(Get(app, "WindowState"), BridgeValue(1));
  }
  // No map open: no active document.
  std::uint32_t app = CreateApplication();
  EXPECT_EQ(Get(app, "ActiveDocument"), BridgeValue(ObjectRef{}));
  EXPECT_EQ(Get(Object(app, "Documents"), "Count"), BridgeValue(0));
  // The ProgID in any case; created bound or not.
  EXPECT_TRUE(Send(Op::kCreate, "mindmanager.application", 0, true).ok);
}

TEST_F(MindManagerTypes, AMapNeverSavedHasNoPathToTranslate) {
  {
    mm::StandinApplication standin(desktop_);
    standin.NewDocument("Map1");
  }
  std::uint32_t document = Object(CreateApplication(), "ActiveDocument");
  EXPECT_EQ(Get(document, "Name"), BridgeValue("Map1"));
  EXPECT_EQ(Get(document, "FullName"), BridgeValue("Map1"));
  EXPECT_EQ(Get(document, "Path"), BridgeValue(""));
}

// A client may let go of the application and the collections first and keep
// working on a topic: its changes are still written, and nothing it holds
// points into an object that is gone.
TEST_F(MindManagerTypes, ObjectsKeepWhatTheyCameFromAlive) {
  std::uint32_t app = CreateApplication();
  std::uint32_t documents = Object(app, "Documents");
  std::uint32_t document = OpenProjects(app);
  std::uint32_t central = Object(document, "CentralTopic");
  std::string central_guid = Get(central, "Guid").AsText();
  Release(app);
  EXPECT_EQ(Get(documents, "Count"), BridgeValue(1));
  Release(documents);
  Release(document);
  Release(Object(central, "AddSubTopic", {"Added late"}));
  session_.reset();

  mm::StandinApplication standin(desktop_);
  auto topic = standin.ActiveDocument()->TopicByGuid(central_guid);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->SubTopic(topic->SubTopicCount())->Text(), "Added late");
}

TEST_F(MindManagerTypes, FailedCallsGiveTheirErrorAndChangeNothing) {
  {
    mm::StandinApplication standin(desktop_);
    standin.NewDocument("Map1");
  }
  std::uint32_t app = CreateApplication();
  std::uint32_t document = Object(app, "ActiveDocument");
  std::uint32_t central = Object(document, "CentralTopic");
  std::uint32_t task = Object(central, "Task");
  Put(task, "Priority", 3);
  std::uint32_t container = Object(central, "PropertyContainer");
  Get(container, "MakePropertyTable");
  std::uint32_t handler = Object(app, "AddInHandler", {ObjectRef{central}});
  std::uint32_t exporter = Object(document, "ImageExporter");
  const std::string missing = (temp_.Path() / "maps" / "Missing.mmap").string();

  struct Case {
    const char* what;
    std::uint32_t object;
    const char* member;
    CallKind kind;
    BridgeList args;
    long number;
    std::string text;  // "" when only the number is checked
  };
  const CallKind call = CallKind(3);
  const CallKind put = CallKind::kPut;
  const Case cases[] = {
      // The stand-in's own errors cross with its number and text.
      {"a priority beyond 9", task, "Priority", put, {12}, 5, "Invalid priority 12"},
      {"an unknown stock icon",
       Object(central, "Icons"),
       "AddStockIcon",
       call,
       {999},
       5,
       "There is no stock icon number 999"},
      {"a percentage beyond 100",
       task,
       "Complete",
       put,
       {150},
       5,
       "Invalid percentage complete 150"},
      {"attributes without a namespace",
       central,
       "Attributes",
       call,
       {""},
       5,
       "An attribute namespace must not be empty"},
      {"a map that is not there",
       Object(app, "Documents"),
       "Open",
       call,
       {Client("maps\\Missing.mmap")},
       53,
       "File not found: '" + missing + "'"},
      // Collections count from 1.
      {"subtopic 0", central, "SubTopic", call, {0}, 5, "There is no subtopic 0"},
      {"a subtopic past the last", central, "SubTopic", call, {1}, 5, "There is no subtopic 1"},
      {"a selected topic past the last",
       Object(document, "Selection"),
       "Item",
       call,
       {2},
       5,
       "There is no selected topic 2"},
      {"attachment 0",
       Object(central, "Attachments"),
       "Item",
       call,
       {0},
       5,
       "There is no attachment 0"},
      {"a resource past the last",
       Object(document, "ResourceList"),
       "Item",
       call,
       {1},
       5,
       "There is no resource 1"},
      {"a property row past the last",
       Object(container, "Table"),
       "Row",
       call,
       {1},
       5,
       "There is no property row 1"},
      // Nothing where a topic is needed, as the binding raises it.
      {"the add-in handler of Nothing", app, "AddInHandler", call, {ObjectRef{}}, 91, ""},
      {"running a handler on Nothing", handler, "Run", call, {ObjectRef{}}, 91, ""},
      {"a picture from Nothing", exporter, "StartTopic", CallKind::kPutRef, {ObjectRef{}}, 91, ""},
      {"the add-in handler of no topic at all", app, "AddInHandler", call, {}, 449, ""},
      // Arguments of the wrong type.
      {"a subtopic by name", central, "SubTopic", call, {"1"}, 13, "Type mismatch"},
      {"a picture from a map",
       exporter,
       "StartTopic",
       CallKind::kPutRef,
       {ObjectRef{document}},
       13,
       "Type mismatch"},
      {"a start date in words", task, "StartDate", put, {"tomorrow"}, 13, "Type mismatch"},
      {"a priority of 2.5", task, "Priority", put, {2.5}, 13, "Type mismatch"},
      {"a title flag in words",
       Object(central, "Title"),
       "Flag",
       put,
       {"yes"},
       13,
       "Type mismatch"},
      {"an attachment by number",
       Object(central, "Attachments"),
       "Add",
       call,
       {5},
       13,
       "Type mismatch"},
      {"a topic as a handler's argument",
       app,
       "AddInHandler",
       call,
       {"Central"},
       13,
       "Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply reply = Try(c.object, c.member, c.kind, c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_number, c.number) << reply.error_text;
    if (!c.text.empty()) {
      EXPECT_EQ(reply.error_text, c.text);
    }
  }
  // Nothing of it reached the map.
  EXPECT_EQ(Get(task, "Priority"), BridgeValue(3));
  EXPECT_EQ(Get(task, "StartDate"), BridgeValue());
  EXPECT_EQ(Get(central, "SubTopicCount"), BridgeValue(0));
  EXPECT_EQ(Get(Object(central, "Attachments"), "Count"), BridgeValue(0));
  EXPECT_EQ(Get(task, "Complete"), BridgeValue(0));
  EXPECT_EQ(Get(Object(app, "Documents"), "Count"), BridgeValue(1));
}

TEST_F(MindManagerTypes, AMindManagerThatIsNotInstalledCannotBeCreated) {
  mm::UpdateApplicationState(desktop_,
                             [](mm::ApplicationState& state) { state.installed = false; });
  EXPECT_TRUE(Send(Op::kHello, "token").ok);
  Reply created = Send(Op::kCreate, "MindManager.Application");
  EXPECT_EQ(created.error_number, error_number::kCannotCreateObject);
  EXPECT_EQ(created.error_text,
            "ActiveX component can't create object (MindManager is not installed)");
  EXPECT_EQ(session_->ObjectCount(), 0u);
}

}  // namespace
}  // namespace rv::bridge
