// The Notes and MindManager bindings against a scripted in-process server:
// which member each operation calls, with which arguments, and how the
// answers become our objects and values.

#include "platform/windows/win32.h"
// windows.h first
#include <gtest/gtest.h>
#include <oleauto.h>

#include <cwchar>  // wcslen
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/automation_factories.h"
#include "platform/windows/dispatch.h"
#include "platform/windows/mindmanager_com.h"
#include "platform/windows/notes_com.h"
#include "platform/windows/tests/fake_dispatch.h"
#include "platform/windows/wide.h"

namespace rv::win {
namespace {

const auto* const g_com = ::testing::AddGlobalTestEnvironment(new testing::ComEnvironment);

int g_live = 0;
class Scripted;

// What the server answers: by "Type.Member", given the arguments; an
// unknown call answers Empty. An answer may be a new object of a type.
struct Answer {
  ComValue value;
  std::string object_type;  // non-empty: a new object of this type
  HRESULT failure = S_OK;
};
using Script = std::map<std::string, std::function<Answer(const ComList&)>>;

// Every call as "Type.Member(arg,arg)"; objects as "<Type>", omitted as "-".
std::vector<std::string> g_log;

std::string Describe(const ComValue& value) {
  switch (value.Kind()) {
    case ComKind::kEmpty:
      return "Empty";
    case ComKind::kBool:
      return value.AsBool() ? "True" : "False";
    case ComKind::kInteger:
      return std::to_string(value.AsInteger());
    case ComKind::kNumber:
      return std::to_string(value.AsNumber());
    case ComKind::kText:
      return "\"" + value.AsText() + "\"";
    case ComKind::kObject:
      return value.AsObject().IsNothing() ? "Nothing" : "<object>";
    case ComKind::kMissing:
      return "-";
    default:
      return "?";
  }
}

class Scripted final : public testing::FakeDispatch {
 public:
  Scripted(std::string type, const Script* script) : type_(std::move(type)), script_(script) {
    ++g_live;
  }
  ~Scripted() { --g_live; }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                          DISPID* ids) override {
    std::string name = Utf8(names[0]);
    auto& table = Names();
    auto found = table.find(name);
    if (found == table.end())
      found = table.emplace(name, static_cast<DISPID>(table.size() + 1)).first;
    ids[0] = found->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    std::string member;
    for (const auto& [name, dispid] : Names()) {
      if (dispid == id) member = name;
    }
    ComList args;
    for (UINT i = params->cArgs; i > 0; --i) {
      args.push_back(FromVariant(params->rgvarg[i - 1], nullptr, ""));
    }
    std::string call = type_ + "." + member;
    std::string line =
        call + ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? "=" : "(");
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + Describe(args[i]);
    if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) line += ")";
    g_log.push_back(line);
    auto handler = script_->find(call);
    if (handler == script_->end()) return S_OK;
    Answer answer = handler->second(args);
    if (FAILED(answer.failure)) return answer.failure;
    if (result == nullptr) return S_OK;
    if (!answer.object_type.empty()) {
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = new Scripted(answer.object_type, script_);
      V_DISPATCH(result)->AddRef();
      return S_OK;
    }
    ToVariant(answer.value, result);
    return S_OK;
  }

 private:
  static std::map<std::string, DISPID>& Names() {
    static std::map<std::string, DISPID> names;
    return names;
  }
  std::string type_;
  const Script* script_;
};

Answer Object(const char* type) { return Answer{ComValue(), type}; }
Answer Of(ComValue value) { return Answer{std::move(value), ""}; }

class ComBindingsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(g_live, 0) << "an object reference was not released"; }

  ComObject Root(const char* type) {
    auto* root = new Scripted(type, &script_);
    root->AddRef();
    return ComObject(root, &channel_, "");
  }

  Script script_;
  DispatchChannel channel_{"test"};
};

TEST_F(ComBindingsTest, OleSessionCallsByNameWithTheArgumentsTheClientTakes) {
  script_["Session.UserName"] = [](const ComList&) { return Of("CN=Anna Berger/O=Demo"); };
  script_["Session.GetDatabase"] = [](const ComList&) { return Object("Database"); };
  script_["Database.FilePath"] = [](const ComList&) { return Of("mail\\aberger.nsf"); };
  script_["Session.CurrentDatabase"] = [](const ComList&) { return Of(ComObject()); };
  g_log.clear();
  {
    auto session = std::dynamic_pointer_cast<NotesSession>(
        WrapNotesObject(kProgIdNotesSession, Root("Session")));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->UserName(), "CN=Anna Berger/O=Demo");
    session->SetEnvironmentVar("RVCommand", "");
    EXPECT_EQ(session->GetDatabase("", "mail\\aberger.nsf")->FilePath(), "mail\\aberger.nsf");
    EXPECT_EQ(session->CurrentDatabase(), nullptr);  // Nothing is null
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "Session.UserName()",
                       "Session.SetEnvironmentVar(\"RVCommand\",\"\")",
                       "Session.GetDatabase(\"\",\"mail\\aberger.nsf\")",
                       "Database.FilePath()",
                       "Session.CurrentDatabase()",
                   }));
}

TEST_F(ComBindingsTest, DominoSessionPassesThreeArgumentsAndInitializeWithNoneWhenAskedTo) {
  g_log.clear();
  {
    auto session = std::dynamic_pointer_cast<DominoSession>(
        WrapNotesObject(kProgIdDominoSession, Root("Domino")));
    ASSERT_TRUE(session);
    session->InitializeWithoutArguments();
    session->Initialize("");
    session->SetEnvironmentVar("RV_HOME", "C:\\Ravelin\\", false);
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "Domino.Initialize()",
                       "Domino.Initialize(\"\")",
                       "Domino.SetEnvironmentVar(\"RV_HOME\",\"C:\\Ravelin\\\",False)",
                   }));
}

TEST_F(ComBindingsTest, DocumentValuesItemsAndRichTextComeBackAsOurTypes) {
  script_["Session.CurrentDatabase"] = [](const ComList&) { return Object("Database"); };
  script_["Database.CreateDocument"] = [](const ComList&) { return Object("Document"); };
  script_["Document.GetItemValue"] = [](const ComList& args) {
    if (args[0].AsText() == "Subject") return Of(ComList{ComValue("Apollo")});
    return Of(ComList{ComValue(1.5), ComValue(DateTime{46000})});
  };
  // A document without items answers Empty; the first item asked for is
  // a text item, the second a rich text item.
  int item = 0;
  script_["Item.Type"] = [&item](const ComList&) { return Of(++item == 1 ? 1280 : 1); };
  script_["Document.GetFirstItem"] = [](const ComList&) { return Object("Item"); };
  g_log.clear();
  {
    auto session = std::dynamic_pointer_cast<NotesSession>(
        WrapNotesObject(kProgIdNotesSession, Root("Session")));
    auto document = session->CurrentDatabase()->CreateDocument();
    EXPECT_EQ(document->GetItemValue("Subject"), ValueList{Value("Apollo")});
    EXPECT_EQ(document->GetItemValue("Numbers"), (ValueList{Value(1.5), Value(DateTime{46000})}));
    EXPECT_TRUE(document->Items().empty());  // Empty: no items
    auto text = document->GetFirstItem("Subject");
    EXPECT_EQ(std::dynamic_pointer_cast<NotesRichTextItem>(text), nullptr);
    auto body = document->GetFirstItem("Body");
    EXPECT_NE(std::dynamic_pointer_cast<NotesRichTextItem>(body), nullptr);
    document->ReplaceItemValue("Categories", {Value("a"), Value("b")});
    document->ReplaceItemValue("Subject", {Value("one")});
  }
  EXPECT_EQ(g_log.back(), "Document.ReplaceItemValue(\"Subject\",\"one\")");
}

TEST_F(ComBindingsTest, ApplicationErrorsAndNothingReachThePartsAsAutomationErrors) {
  script_["Database.GetDocumentByUNID"] = [](const ComList&) {
    Answer answer;
    answer.failure = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 4091);
    return answer;
  };
  script_["Database.GetView"] = [](const ComList&) { return Of(ComObject()); };
  script_["Application.ActiveDocument"] = [](const ComList&) { return Object("Document"); };
  script_["Document.CentralTopic"] = [](const ComList&) { return Of(ComObject()); };
  {
    auto session = std::dynamic_pointer_cast<NotesSession>(
        WrapNotesObject(kProgIdNotesSession, Root("Session")));
    script_["Session.CurrentDatabase"] = [](const ComList&) { return Object("Database"); };
    auto database = session->CurrentDatabase();
    try {
      database->GetDocumentByUNID("0A1B");
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 4091);
    }
    EXPECT_EQ(database->GetView("($Inbox)"), nullptr);
    auto application = WrapMindManagerApplication(Root("Application"));
    try {
      application->ActiveDocument()->CentralTopic();
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 91);
    }
  }
}

TEST_F(ComBindingsTest, MindManagerSettersPutPropertiesAndObjectsPassAsReferences) {
  script_["Application.ActiveDocument"] = [](const ComList&) { return Object("Document"); };
  script_["Document.CentralTopic"] = [](const ComList&) { return Object("Topic"); };
  script_["Topic.AddSubTopic"] = [](const ComList&) { return Object("Topic"); };
  script_["Topic.Task"] = [](const ComList&) { return Object("Task"); };
  script_["Task.StartDate"] = [](const ComList&) { return Of(DateTime{0}); };
  script_["Task.DueDate"] = [](const ComList&) { return Of(DateTime{46034}); };
  script_["Document.ImageExporter"] = [](const ComList&) { return Object("ImageExporter"); };
  script_["Application.AddInHandler"] = [](const ComList&) { return Of(ComObject()); };
  g_log.clear();
  {
    auto application = WrapMindManagerApplication(Root("Application"));
    auto document = application->ActiveDocument();
    auto topic = document->CentralTopic()->AddSubTopic("Apollo");
    topic->SetText("Apollo: plan");
    auto task = topic->Task();
    EXPECT_EQ(task->StartDate(), std::nullopt);  // 0 is no date
    EXPECT_EQ(task->DueDate(), DateTime{46034});
    task->SetPriority(1);
    auto exporter = document->ImageExporter();
    exporter->SetStartTopic(topic);
    exporter->Export("C:\\map.jpg");
    EXPECT_EQ(application->AddInHandler(topic), nullptr);
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "Application.ActiveDocument()",
                       "Document.CentralTopic()",
                       "Topic.AddSubTopic(\"Apollo\")",
                       "Topic.Text=\"Apollo: plan\"",
                       "Topic.Task()",
                       "Task.StartDate()",
                       "Task.DueDate()",
                       "Task.Priority=1",
                       "Document.ImageExporter()",
                       "ImageExporter.StartTopic=<object>",
                       "ImageExporter.Export(\"C:\\map.jpg\")",
                       "Application.AddInHandler(<object>)",
                   }));
}

TEST(ComFactories, UnregisteredApplicationsAreError429AndUnknownProgIdsToo) {
  WindowsNotesFactory notes;
  WindowsMindManagerFactory mindmanager;
  for (const char* prog_id : {"Notes.NotesSession", "notes.notesuiworkspace", "Lotus.NotesSession",
                              "Excel.Application"}) {
    SCOPED_TRACE(prog_id);
    try {
      notes.CreateObject(prog_id);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 429);
      EXPECT_EQ(error.Description(), "ActiveX component can't create object");
    }
  }
  EXPECT_THROW(notes.CreateBound("Lotus.NotesSession"), AutomationError);
  try {
    mindmanager.CreateApplication();
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), 429);
  }
  WindowsCallCount count(notes, mindmanager);
  EXPECT_EQ(count.NotesCalls(), 0);
  EXPECT_EQ(count.MindManagerCalls(), 0);
}

// A class of this process, registered for in-process creation under a
// ProgID of HKLM (as the applications' classes are), made by the factories'
// own creation calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ScriptedFactory final : public IClassFactory {
 public:
  explicit ScriptedFactory(const Script* script) : script_(script) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* object = new Scripted("Application", script_);
    object->AddRef();
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  const Script* script_;
};
#pragma GCC diagnostic pop

constexpr wchar_t kTestProgId[] = L"Ravelin.ComBindingsTest.Server";
const CLSID kTestClass = {
    0x6b1f0c2e, 0x3a4d, 0x4f10, {0x9a, 0x55, 0x2c, 0x7e, 0x11, 0x90, 0x42, 0x0d}};

class RegisteredClassTest : public ComBindingsTest {
 protected:
  void SetUp() override {
    script_["Application.Version"] = [](const ComList&) { return Of("6.2.399"); };
    std::wstring key = std::wstring(L"Software\\Classes\\") + kTestProgId + L"\\CLSID";
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &handle, nullptr),
              ERROR_SUCCESS);
    wchar_t text[64];
    ::StringFromGUID2(kTestClass, text, 64);
    ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
    ASSERT_TRUE(SUCCEEDED(::CoRegisterClassObject(kTestClass, &factory_, CLSCTX_INPROC_SERVER,
                                                  REGCLS_MULTIPLEUSE, &cookie_)));
  }
  void TearDown() override {
    ::CoRevokeClassObject(cookie_);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                     (std::wstring(L"Software\\Classes\\") + kTestProgId).c_str());
    ComBindingsTest::TearDown();
  }

  ScriptedFactory factory_{&script_};
  DWORD cookie_ = 0;
};

TEST_F(RegisteredClassTest, ARegisteredClassIsCreatedByProgIdAndFoundOnceItRuns) {
  const std::string prog_id = Utf8(kTestProgId);
  {
    ComObject created = CreateByProgId(prog_id, &channel_, "Application");
    EXPECT_EQ(WrapMindManagerApplication(created)->Version(), "6.2.399");
    // Asked for an interface the class lacks: it cannot be created either.
    const IID other = {
        0x29131578, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};
    try {
      CreateByProgId(prog_id, &channel_, "Application", &other);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), 429);
    }
    EXPECT_TRUE(ActiveByProgId(prog_id, &channel_, "Application").IsNothing());
    DWORD running = 0;
    ASSERT_TRUE(SUCCEEDED(
        ::RegisterActiveObject(created.Get(), kTestClass, ACTIVEOBJECT_STRONG, &running)));
    ComObject attached = ActiveByProgId(prog_id, &channel_, "Application");
    EXPECT_FALSE(attached.IsNothing());
    ::RevokeActiveObject(running, nullptr);
  }
  EXPECT_EQ(channel_.Invokes(), 1);
}

}  // namespace
}  // namespace rv::win
