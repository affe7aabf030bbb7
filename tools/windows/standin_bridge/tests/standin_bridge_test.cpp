// StandInBridge.dll under Wine, as the Windows programs reach it: registered
// into the prefix, created by ProgID through COM and called through the
// programs' own IDispatch client (platform/windows/dispatch.h), against a
// bridge server on a thread of the test that serves a few fake types.

#include <winsock2.h>
// clang-format off
#include "platform/windows/win32.h"
// clang-format on
#include <gtest/gtest.h>
#include <oleauto.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/bridge_server.h"
#include "platform/windows/automation_factories.h"
#include "platform/windows/dispatch.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_system.h"
#include "shared/files.h"
#include "tools/windows/standin_bridge/tests/winsock_bridge_server.h"

namespace rv::standin {
namespace {

namespace fs = std::filesystem;
using bridge::BridgeValue;
using testing::WinsockBridgeServer;
using win::ComKind;
using win::ComList;
using win::ComMissing;
using win::ComNull;
using win::ComObject;
using win::ComValue;

const IID kDominoSessionInterface = {
    0x29131578, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};
const char* const kProgIds[] = {"Notes.NotesSession", "Notes.NotesUIWorkspace",
                                "Lotus.NotesSession", "MindManager.Application"};
const char kToken[] = "0123456789abcdef0123456789abcdef";
const char kCannotCreate[] = "ActiveX component can't create object";

// ---------------------------------------------------------------- the DLL

// The DLL as the test loaded it (the same module COM loads, by the path
// its registration names), registered for the whole run.
struct BridgeDll {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* register_server)() = nullptr;
  HRESULT(STDAPICALLTYPE* unregister_server)() = nullptr;
  HRESULT(STDAPICALLTYPE* can_unload_now)() = nullptr;
};
BridgeDll g_dll;

template <typename F>
void Bind(F* function, const char* name) {
  *function = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(g_dll.module, name)));
  ASSERT_NE(*function, nullptr) << name;
}

class BridgeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    fs::path dll =
        PathFromUtf8(win::WinEnvironment().Variable("RV_BINARY_DIR")) / "bin" / "StandInBridge.dll";
    g_dll.module = ::LoadLibraryW(dll.c_str());
    ASSERT_NE(g_dll.module, nullptr) << Utf8FromPath(dll);
    Bind(&g_dll.register_server, "DllRegisterServer");
    Bind(&g_dll.unregister_server, "DllUnregisterServer");
    Bind(&g_dll.can_unload_now, "DllCanUnloadNow");
    ASSERT_EQ(g_dll.register_server(), S_OK);
  }
  void TearDown() override {
    if (g_dll.unregister_server != nullptr) {
      EXPECT_EQ(g_dll.unregister_server(), S_OK);
    }
    if (g_dll.module != nullptr) ::FreeLibrary(g_dll.module);
    ::CoUninitialize();
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BridgeEnvironment);

// ---------------------------------------------------------------- the server's types

std::string Number(double d) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, d).ptr;
  return std::string(text, end);
}

// A value as the server received it, e.g. "Integer 5", "List(Text a, Empty)".
std::string Describe(const BridgeValue& value) {
  switch (value.GetKind()) {
    case bridge::Kind::kEmpty:
      return "Empty";
    case bridge::Kind::kNull:
      return "Null";
    case bridge::Kind::kMissing:
      return "Missing";
    case bridge::Kind::kBool:
      return value.AsBool() ? "True" : "False";
    case bridge::Kind::kInteger:
      return "Integer " + std::to_string(value.AsInteger());
    case bridge::Kind::kNumber:
      return "Number " + Number(value.AsNumber());
    case bridge::Kind::kDate:
      return "Date " + Number(value.AsDate().serial);
    case bridge::Kind::kText:
      return "Text \"" + value.AsText() + "\"";
    case bridge::Kind::kList: {
      std::string text = "List(";
      for (std::size_t i = 0; i < value.AsList().size(); ++i) {
        text += (i > 0 ? ", " : "") + Describe(value.AsList()[i]);
      }
      return text + ")";
    }
    case bridge::Kind::kObject:
      return value.AsObject().handle == 0 ? "Nothing" : "Object";
  }
  return "?";
}

// The same for a value the client received.
std::string Describe(const ComValue& value) {
  switch (value.Kind()) {
    case ComKind::kEmpty:
      return "Empty";
    case ComKind::kNull:
      return "Null";
    case ComKind::kMissing:
      return "Missing";
    case ComKind::kBool:
      return value.AsBool() ? "True" : "False";
    case ComKind::kInteger:
      return "Integer " + std::to_string(value.AsInteger());
    case ComKind::kNumber:
      return "Number " + Number(value.AsNumber());
    case ComKind::kDate:
      return "Date " + Number(value.AsDate().serial);
    case ComKind::kText:
      return "Text \"" + value.AsText() + "\"";
    case ComKind::kList: {
      std::string text = "List(";
      for (std::size_t i = 0; i < value.AsList().size(); ++i) {
        text += (i > 0 ? ", " : "") + Describe(value.AsList()[i]);
      }
      return text + ")";
    }
    case ComKind::kObject:
      return value.AsObject().IsNothing() ? "Nothing" : "Object";
  }
  return "?";
}

struct Item {
  std::string name;
};

struct Application {
  std::string prog_id;
  bool bound = false;
  std::string caption = "Stand-in";
  std::shared_ptr<Item> favourite;
  std::string favourite_set_by;
};

WinsockBridgeServer* g_server = nullptr;

const bridge::Registry& TestRegistry() {
  static const bridge::Registry* const registry = [] {
    auto* r = new bridge::Registry();
    auto& item = r->Declare<Item>("Item");
    item.Get("Name", [](Item& i, bridge::Call&) { return BridgeValue(i.name); });
    item.Put("Name", [](Item& i, bridge::Call& call) { i.name = call.Text(0); });

    auto& app = r->Declare<Application>("Application");
    app.Get("ProgId", [](Application& a, bridge::Call&) { return BridgeValue(a.prog_id); });
    app.Get("Bound", [](Application& a, bridge::Call&) { return BridgeValue(a.bound); });
    app.Get("Caption", [](Application& a, bridge::Call&) { return BridgeValue(a.caption); });
    app.Put("Caption", [](Application& a, bridge::Call& call) { a.caption = call.Text(0); });
    // The argument as it came; an object comes back as a new reference.
    app.Get("Echo", [](Application&, bridge::Call& call) {
      const BridgeValue& value = call.Arg(0);
      if (value.GetKind() == bridge::Kind::kObject) {
        return call.Return(call.OptionalObject<Item>(0));
      }
      return value;
    });
    // Every argument up to the last one given, in order.
    app.Get("Describe", [](Application&, bridge::Call& call) {
      std::size_t count = 0;
      for (std::size_t i = 0; i < 32; ++i) {
        if (call.Has(i)) count = i + 1;
      }
      std::string text;
      for (std::size_t i = 0; i < count; ++i) {
        text += (i > 0 ? "; " : "") + (call.Has(i) ? Describe(call.Arg(i)) : "Missing");
      }
      return BridgeValue(text);
    });
    app.Get("Item", [](Application&, bridge::Call& call) {
      return call.Return(std::make_shared<Item>(Item{call.Text(0)}));
    });
    app.Get("Items", [](Application&, bridge::Call& call) {
      return call.ReturnList(std::vector<std::shared_ptr<Item>>{
          std::make_shared<Item>(Item{"first"}), std::make_shared<Item>(Item{"second"})});
    });
    app.Get("Nothing",
            [](Application&, bridge::Call& call) { return call.Return(std::shared_ptr<Item>()); });
    app.Get("NameOf", [](Application&, bridge::Call& call) {
      return BridgeValue(call.Object<Item>(0)->name);
    });
    app.Get("Same", [](Application&, bridge::Call& call) {
      return BridgeValue(call.Object<Item>(0) == call.Object<Item>(1));
    });
    app.Get("Favourite",
            [](Application& a, bridge::Call& call) { return call.Return(a.favourite); });
    app.Put("Favourite", [](Application& a, bridge::Call& call) {
      a.favourite = call.OptionalObject<Item>(0);
      a.favourite_set_by = call.Kind() == bridge::CallKind::kPutRef ? "PutRef" : "Put";
    });
    app.Get("FavouriteSetBy",
            [](Application& a, bridge::Call&) { return BridgeValue(a.favourite_set_by); });
    app.Get("Fail", [](Application&, bridge::Call& call) -> BridgeValue {
      throw AutomationError(call.Integer(0), call.Text(1));
    });
    app.Get("BreakWire", [](Application&, bridge::Call&) {
      g_server->GarbleCurrentReply();
      return BridgeValue(true);
    });
    for (const char* prog_id : kProgIds) {
      r->AddCreator(prog_id, [prog_id](bridge::Call& call, bool bound) {
        auto created = std::make_shared<Application>();
        created->prog_id = prog_id;
        created->bound = bound;
        return call.Return(created);
      });
    }
    return r;
  }();
  return *registry;
}

// An IDispatch that is none of the bridge's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ForeignObject final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  ULONG references = 1;
};
#pragma GCC diagnostic pop

// ---------------------------------------------------------------- the fixture

class StandInBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PathFromUtf8(win::WinEnvironment().TempDir()) /
           PathFromUtf8("rv standin bridge " + std::to_string(::GetCurrentProcessId()) + " " +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    server_ = std::make_unique<WinsockBridgeServer>(TestRegistry(), kToken);
    g_server = server_.get();
    ConnectionFile("127.0.0.1 " + std::to_string(server_->Port()) + " " + kToken + "\n");
  }
  void TearDown() override {
    // Every object the test made is gone by now: the server holds none, and
    // the DLL may be unloaded (which ends its connection).
    if (server_) {
      EXPECT_EQ(server_->HeldObjects(), 0u) << "a server object was not released";
    }
    if (g_dll.can_unload_now != nullptr) {
      EXPECT_EQ(g_dll.can_unload_now(), S_OK) << "a proxy is still alive";
    }
    g_server = nullptr;
    server_.reset();
    ::SetEnvironmentVariableW(L"RAVELIN_BRIDGE", nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes the connection file and names it in RAVELIN_BRIDGE.
  void ConnectionFile(const std::string& text) {
    fs::path file = dir_ / "connection";
    WriteFileBytes(Utf8FromPath(file), text);
    ::SetEnvironmentVariableW(L"RAVELIN_BRIDGE", file.c_str());
  }

  ComObject Create(const std::string& prog_id, const IID* interface_id = nullptr) {
    return win::CreateByProgId(prog_id, &channel_, "Application", interface_id);
  }

  // The raw Invoke of a member, for VARIANTs the client layer never sends.
  HRESULT Invoke(const ComObject& object, const std::string& member, std::vector<VARIANT> args,
                 VARIANT* result, WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                 UINT* bad_argument = nullptr, EXCEPINFO* info = nullptr) {
    std::wstring name = win::Wide(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    HRESULT hr = object.Get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    UINT ignored = 0;
    return object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, info,
                                bad_argument != nullptr ? bad_argument : &ignored);
  }

  std::string DescribeRaw(const ComObject& object, std::vector<VARIANT> args) {
    VARIANT result;
    ::VariantInit(&result);
    HRESULT hr = Invoke(object, "Describe", std::move(args), &result);
    std::string text = SUCCEEDED(hr) ? win::FromVariant(result, &channel_, "").AsText()
                                     : "failed " + std::to_string(hr);
    ::VariantClear(&result);
    return text;
  }

  fs::path dir_;
  std::unique_ptr<WinsockBridgeServer> server_;
  win::DispatchChannel channel_{"test"};
};

// The AutomationError a step raises (number 0 when none).
AutomationError ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const AutomationError& error) {
    return error;
  }
  return AutomationError(0, "no error");
}

// ---------------------------------------------------------------- registration

std::string ReadMachineText(const std::string& key, const char* name) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  std::wstring wide_name = name != nullptr ? win::Wide(name) : L"";
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, win::Wide(key).c_str(),
                     name != nullptr ? wide_name.c_str() : nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS) {
    return "<none>";
  }
  return win::Utf8(buffer);
}

std::string ClassIdOf(const char* prog_id) {
  CLSID clsid;
  if (FAILED(::CLSIDFromProgID(win::Wide(prog_id).c_str(), &clsid))) return "<none>";
  wchar_t text[40];
  ::StringFromGUID2(clsid, text, 40);
  return win::Utf8(text);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST_F(StandInBridgeTest, RegistrationWritesTheFourClassesAndUnregisteringRemovesExactlyThat) {
  std::vector<std::string> classes;
  for (const char* prog_id : kProgIds) {
    SCOPED_TRACE(prog_id);
    std::string clsid = ClassIdOf(prog_id);
    ASSERT_NE(clsid, "<none>");
    classes.push_back(clsid);
    const std::string key = "Software\\Classes\\CLSID\\" + clsid;
    std::string server = Lower(ReadMachineText(key + "\\InprocServer32", nullptr));
    EXPECT_GE(server.size(), 18u);
    EXPECT_EQ(server.substr(server.size() - 18), "\\standinbridge.dll") << server;
    EXPECT_EQ(ReadMachineText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadMachineText(key + "\\ProgID", nullptr), prog_id);
  }
  for (std::size_t i = 0; i < classes.size(); ++i) {
    for (std::size_t j = i + 1; j < classes.size(); ++j) EXPECT_NE(classes[i], classes[j]);
  }

  // Another server took one of the names since: unregistering leaves it be.
  const std::string taken = "Software\\Classes\\Notes.NotesUIWorkspace";
  const std::wstring foreign = L"{6A3F0E55-7C1B-4D2E-9F80-112233445566}";
  ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, win::Wide(taken + "\\CLSID").c_str(), nullptr,
                              REG_SZ, foreign.c_str(),
                              static_cast<DWORD>((foreign.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ASSERT_EQ(g_dll.unregister_server(), S_OK);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    SCOPED_TRACE(kProgIds[i]);
    EXPECT_EQ(
        ReadMachineText("Software\\Classes\\CLSID\\" + classes[i] + "\\InprocServer32", nullptr),
        "<none>");
    HKEY key = nullptr;
    LSTATUS prog_key = ::RegOpenKeyExW(
        HKEY_LOCAL_MACHINE, win::Wide(std::string("Software\\Classes\\") + kProgIds[i]).c_str(), 0,
        KEY_READ, &key);
    if (prog_key == ERROR_SUCCESS) ::RegCloseKey(key);
    EXPECT_EQ(prog_key == ERROR_SUCCESS, i == 1) << "only the name another server took is left";
  }
  EXPECT_EQ(ReadMachineText(taken + "\\CLSID", nullptr), win::Utf8(foreign));
  EXPECT_EQ(ErrorOf([&] { Create("Notes.NotesSession"); }).Number(), 429);

  // Registered again for the other tests.
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, win::Wide(taken).c_str());
  ASSERT_EQ(g_dll.register_server(), S_OK);
  for (std::size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(ClassIdOf(kProgIds[i]), classes[i]);
}

// ---------------------------------------------------------------- creation

TEST_F(StandInBridgeTest, WithoutAServerToReachEveryProgIdFailsWith429) {
  std::uint16_t stopped_port = 0;
  {
    WinsockBridgeServer gone(TestRegistry(), kToken);
    stopped_port = gone.Port();
  }
  const std::string port = std::to_string(server_->Port());
  struct Row {
    const char* name;
    std::function<void()> setup;
  };
  const Row rows[] = {
      {"RAVELIN_BRIDGE unset", [] { ::SetEnvironmentVariableW(L"RAVELIN_BRIDGE", nullptr); }},
      {"a missing file",
       [&] { ::SetEnvironmentVariableW(L"RAVELIN_BRIDGE", (dir_ / "no such file").c_str()); }},
      {"a folder", [&] { ::SetEnvironmentVariableW(L"RAVELIN_BRIDGE", dir_.c_str()); }},
      {"an empty file", [&] { ConnectionFile(""); }},
      {"another host", [&] { ConnectionFile("10.11.12.13 " + port + " " + kToken + "\n"); }},
      {"a host name", [&] { ConnectionFile("localhost " + port + " " + kToken + "\n"); }},
      {"no port", [&] { ConnectionFile(std::string("127.0.0.1 x ") + kToken); }},
      {"port 0", [&] { ConnectionFile(std::string("127.0.0.1 0 ") + kToken); }},
      {"port 65536", [&] { ConnectionFile(std::string("127.0.0.1 65536 ") + kToken); }},
      {"no token", [&] { ConnectionFile("127.0.0.1 " + port + "\n"); }},
      {"a second line",
       [&] { ConnectionFile("127.0.0.1 " + port + " " + kToken + "\n127.0.0.1 1 x\n"); }},
      {"a server that is not running",
       [&] { ConnectionFile("127.0.0.1 " + std::to_string(stopped_port) + " " + kToken); }},
      {"a file longer than any connection line",
       [&] { ConnectionFile("127.0.0.1 " + port + " " + kToken + std::string(5000, ' ')); }},
      {"a wrong token", [&] { ConnectionFile("127.0.0.1 " + port + " wrong-token\n"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.setup();
    for (const char* prog_id : kProgIds) {
      AutomationError error = ErrorOf([&] { Create(prog_id); });
      EXPECT_EQ(error.Number(), 429) << prog_id;
      EXPECT_EQ(error.Description(), kCannotCreate) << prog_id;
    }
    // The programs' factory reports the same, for the Domino session bound too.
    EXPECT_EQ(
        ErrorOf([] { win::WindowsNotesFactory().CreateBound("Lotus.NotesSession"); }).Number(),
        429);
  }
  // Only the rows that name this server reached it: once per creation with the wrong token.
  EXPECT_EQ(server_->Connections(), 5);
  EXPECT_EQ(server_->HeldObjects(), 0u);
  // A port where something accepts and never answers: given up after the
  // connection's own wait, not the reply's.
  {
    SOCKET silent = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    ConnectionFile("127.0.0.1 " + std::to_string(ntohs(address.sin_port)) + " " + kToken);
    EXPECT_EQ(ErrorOf([&] { Create("Lotus.NotesSession"); }).Number(), 429);
    ::closesocket(silent);
  }
  // Nothing of a failure stays behind: the right file is used at once.
  ConnectionFile("127.0.0.1 " + port + " " + kToken + "\r\n");
  EXPECT_EQ(Call(Create("Notes.NotesSession"), "ProgId").AsText(), "Notes.NotesSession");
}

TEST_F(StandInBridgeTest, OneConnectionServesEveryObjectOfTheProcess) {
  std::vector<ComObject> objects;
  for (const char* prog_id : kProgIds) {
    objects.push_back(Create(prog_id));
    EXPECT_EQ(Call(objects.back(), "ProgId").AsText(), prog_id);
    EXPECT_FALSE(Call(objects.back(), "Bound").AsBool()) << prog_id;
  }
  EXPECT_EQ(server_->Connections(), 1);
  EXPECT_EQ(server_->HeldObjects(), 4u);
  // An object keeps the DLL loaded.
  EXPECT_EQ(g_dll.can_unload_now(), S_FALSE);
  objects.clear();
  EXPECT_EQ(server_->HeldObjects(), 0u);
  // MindManager is looked for running first (none is), then created. (Asking
  // for the running one takes Wine about 10 s in a fresh prefix, whose RpcSs
  // does not start: once is enough.)
  win::WindowsMindManagerFactory mindmanager;
  EXPECT_NE(mindmanager.CreateApplication(), nullptr);
  EXPECT_EQ(server_->Connections(), 1);
}

TEST_F(StandInBridgeTest, TheDominoSessionIsCreatedForItsOwnInterface) {
  ComObject bound = Create("Lotus.NotesSession", &kDominoSessionInterface);
  EXPECT_TRUE(Call(bound, "Bound").AsBool());
  EXPECT_EQ(Call(bound, "ProgId").AsText(), "Lotus.NotesSession");
  ComObject late = Create("Lotus.NotesSession");
  EXPECT_FALSE(Call(late, "Bound").AsBool());
  // The session answers its interface either way; the objects it returns do not.
  for (const ComObject* session : {&bound, &late}) {
    IUnknown* domino = nullptr;
    EXPECT_EQ(
        session->Get()->QueryInterface(kDominoSessionInterface, reinterpret_cast<void**>(&domino)),
        S_OK);
    if (domino != nullptr) domino->Release();
  }
  ComObject item = RequireObject(bound, "Item", "Item", {ComValue("x")});
  IUnknown* none = nullptr;
  EXPECT_EQ(item.Get()->QueryInterface(kDominoSessionInterface, reinterpret_cast<void**>(&none)),
            E_NOINTERFACE);
  // The OLE classes have no such interface: 429, and nothing made on the server.
  std::size_t held = server_->HeldObjects();
  EXPECT_EQ(ErrorOf([&] { Create("Notes.NotesSession", &kDominoSessionInterface); }).Number(), 429);
  EXPECT_EQ(server_->HeldObjects(), held);
  // The programs' factory takes the same way.
  win::WindowsNotesFactory notes;
  EXPECT_NE(notes.CreateBound("Lotus.NotesSession"), nullptr);
  EXPECT_NE(notes.CreateObject("Notes.NotesUIWorkspace"), nullptr);
}

// ---------------------------------------------------------------- values

ComList Nested(int levels) {
  ComValue value = ComList{};
  for (int i = 1; i < levels; ++i) value = ComList{value};
  return value.AsList();
}

TEST_F(StandInBridgeTest, EveryKindOfValueCrossesBothWays) {
  ComObject app = Create("Notes.NotesSession");
  struct Row {
    const char* name;
    ComValue value;
    const char* server_sees;
  };
  const Row rows[] = {
      {"empty", ComValue(), "Empty"},
      {"null", ComValue(ComNull{}), "Null"},
      {"true", ComValue(true), "True"},
      {"false", ComValue(false), "False"},
      {"integer", ComValue(-2147483647 - 1), "Integer -2147483648"},
      {"number", ComValue(0.1), "Number 0.1"},
      {"whole number", ComValue(3.0), "Number 3"},
      {"date", ComValue(DateTime{46034.75}), "Date 46034.75"},
      {"text", ComValue("Grüße € \xF0\x9F\x98\x80"), "Text \"Grüße € \xF0\x9F\x98\x80\""},
      {"empty text", ComValue(""), "Text \"\""},
      {"list", ComValue(ComList{ComValue("x"), ComValue(2), ComValue(DateTime{1.5}), ComValue()}),
       "List(Text \"x\", Integer 2, Date 1.5, Empty)"},
      {"empty list", ComValue(ComList{}), "List()"},
      {"nested list", ComValue(ComList{ComValue(ComList{ComValue(1.5)}), ComValue(true)}),
       "List(List(Number 1.5), True)"},
      {"nothing", ComValue(ComObject()), "Nothing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Call(app, "Describe", {row.value}).AsText(), row.server_sees);
    EXPECT_EQ(Describe(Call(app, "Echo", {row.value})), row.server_sees);
  }
  // A zero inside a text is kept.
  EXPECT_EQ(Call(app, "Echo", {ComValue(std::string("a\0b", 3))}).AsText(), std::string("a\0b", 3));
  // Arguments keep their order; one left out in the middle is Missing.
  EXPECT_EQ(Call(app, "Describe", {ComValue(1), ComValue(ComMissing{}), ComValue("x")}).AsText(),
            "Integer 1; Missing; Text \"x\"");
  // Lists as deep as the wire carries come back whole; deeper ones are
  // refused before they leave, and the connection stays.
  EXPECT_EQ(Call(app, "Echo", {ComValue(Nested(16))}).AsList().size(), 1u);
  EXPECT_EQ(ErrorOf([&] { Call(app, "Echo", {ComValue(Nested(17))}); }).Number(), 13);
  EXPECT_EQ(Call(app, "ProgId").AsText(), "Notes.NotesSession");
  EXPECT_EQ(server_->Connections(), 1);
}

// VARIANT builders for the kinds Basic and other clients pass.
VARIANT Of(VARTYPE type, const std::function<void(VARIANT*)>& fill) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = type;
  fill(&v);
  return v;
}

SAFEARRAY* Vector(VARTYPE type, LONG lower, const std::vector<std::function<void(void*)>>& put) {
  SAFEARRAY* array = ::SafeArrayCreateVector(type, lower, static_cast<ULONG>(put.size()));
  for (std::size_t i = 0; i < put.size(); ++i) {
    void* data = nullptr;
    LONG index = lower + static_cast<LONG>(i);
    ::SafeArrayPtrOfIndex(array, &index, &data);
    put[i](data);
  }
  return array;
}

TEST_F(StandInBridgeTest, NativeVariantKindsArriveAsTheBridgesKindsAndComeBackAsBasicsOwn) {
  ComObject app = Create("MindManager.Application");
  LONG by_ref_integer = 42;
  BSTR by_ref_text = ::SysAllocString(L"über");
  VARIANT inner = Of(VT_R8, [](VARIANT* v) { V_R8(v) = 2.75; });
  struct Row {
    const char* name;
    VARIANT value;
    const char* server_sees;
    VARTYPE comes_back_as;
  };
  std::vector<Row> rows = {
      {"VT_I1", Of(VT_I1, [](VARIANT* v) { V_I1(v) = -5; }), "Integer -5", VT_I4},
      {"VT_UI1", Of(VT_UI1, [](VARIANT* v) { V_UI1(v) = 200; }), "Integer 200", VT_I4},
      {"VT_I2", Of(VT_I2, [](VARIANT* v) { V_I2(v) = -300; }), "Integer -300", VT_I4},
      {"VT_UI2", Of(VT_UI2, [](VARIANT* v) { V_UI2(v) = 60000; }), "Integer 60000", VT_I4},
      {"VT_INT", Of(VT_INT, [](VARIANT* v) { V_INT(v) = 7; }), "Integer 7", VT_I4},
      {"VT_UI4", Of(VT_UI4, [](VARIANT* v) { V_UI4(v) = 9; }), "Integer 9", VT_I4},
      {"VT_UI4 beyond 31 bits", Of(VT_UI4, [](VARIANT* v) { V_UI4(v) = 4000000000u; }),
       "Number 4e+09", VT_R8},
      {"VT_I8", Of(VT_I8, [](VARIANT* v) { V_I8(v) = 193; }), "Integer 193", VT_I4},
      {"VT_R4", Of(VT_R4, [](VARIANT* v) { V_R4(v) = 0.5f; }), "Number 0.5", VT_R8},
      {"VT_R8", Of(VT_R8, [](VARIANT* v) { V_R8(v) = -1e300; }), "Number -1e+300", VT_R8},
      {"VT_CY", Of(VT_CY, [](VARIANT* v) { V_CY(v).int64 = 12345; }), "Number 1.2345", VT_R8},
      {"VT_DECIMAL",
       Of(VT_R8,
          [](VARIANT* v) {
            V_R8(v) = 2.5;
            ::VariantChangeType(v, v, 0, VT_DECIMAL);
          }),
       "Number 2.5", VT_R8},
      {"VT_BOOL", Of(VT_BOOL, [](VARIANT* v) { V_BOOL(v) = VARIANT_TRUE; }), "True", VT_BOOL},
      {"VT_DATE", Of(VT_DATE, [](VARIANT* v) { V_DATE(v) = 2.25; }), "Date 2.25", VT_DATE},
      {"VT_BSTR", Of(VT_BSTR, [](VARIANT* v) { V_BSTR(v) = ::SysAllocString(L"\u00e4\u20ac"); }),
       "Text \"ä€\"", VT_BSTR},
      {"VT_BSTR null", Of(VT_BSTR, [](VARIANT* v) { V_BSTR(v) = nullptr; }), "Text \"\"", VT_BSTR},
      {"VT_NULL", Of(VT_NULL, [](VARIANT*) {}), "Null", VT_NULL},
      {"VT_EMPTY", Of(VT_EMPTY, [](VARIANT*) {}), "Empty", VT_EMPTY},
      {"VT_DISPATCH null", Of(VT_DISPATCH, [](VARIANT* v) { V_DISPATCH(v) = nullptr; }), "Nothing",
       VT_DISPATCH},
      {"VT_UNKNOWN null", Of(VT_UNKNOWN, [](VARIANT* v) { V_UNKNOWN(v) = nullptr; }), "Nothing",
       VT_DISPATCH},
      {"VT_BYREF VT_I4", Of(VT_BYREF | VT_I4, [&](VARIANT* v) { V_I4REF(v) = &by_ref_integer; }),
       "Integer 42", VT_I4},
      {"VT_BYREF VT_BSTR", Of(VT_BYREF | VT_BSTR, [&](VARIANT* v) { V_BSTRREF(v) = &by_ref_text; }),
       "Text \"über\"", VT_BSTR},
      {"VT_BYREF VT_VARIANT",
       Of(VT_BYREF | VT_VARIANT, [&](VARIANT* v) { V_VARIANTREF(v) = &inner; }), "Number 2.75",
       VT_R8},
      {"SAFEARRAY of BSTR from 1",
       Of(VT_ARRAY | VT_BSTR,
          [](VARIANT* v) {
            V_ARRAY(v) = Vector(
                VT_BSTR, 1,
                {[](void* p) { *static_cast<BSTR*>(p) = ::SysAllocString(L"a"); }, [](void*) {}});
          }),
       "List(Text \"a\", Text \"\")", VT_ARRAY | VT_VARIANT},
      {"SAFEARRAY of I4",
       Of(VT_ARRAY | VT_I4,
          [](VARIANT* v) {
            V_ARRAY(v) = Vector(VT_I4, 0,
                                {[](void* p) { *static_cast<LONG*>(p) = 1; },
                                 [](void* p) { *static_cast<LONG*>(p) = -2; }});
          }),
       "List(Integer 1, Integer -2)", VT_ARRAY | VT_VARIANT},
      {"SAFEARRAY of R8",
       Of(VT_ARRAY | VT_R8,
          [](VARIANT* v) {
            V_ARRAY(v) = Vector(VT_R8, 0, {[](void* p) { *static_cast<double*>(p) = 0.25; }});
          }),
       "List(Number 0.25)", VT_ARRAY | VT_VARIANT},
      {"SAFEARRAY of VARIANT",
       Of(VT_ARRAY | VT_VARIANT,
          [](VARIANT* v) {
            V_ARRAY(v) = Vector(VT_VARIANT, 0,
                                {[](void* p) {
                                   V_VT(static_cast<VARIANT*>(p)) = VT_BSTR;
                                   V_BSTR(static_cast<VARIANT*>(p)) = ::SysAllocString(L"t");
                                 },
                                 [](void* p) {
                                   V_VT(static_cast<VARIANT*>(p)) = VT_BOOL;
                                   V_BOOL(static_cast<VARIANT*>(p)) = VARIANT_FALSE;
                                 }});
          }),
       "List(Text \"t\", False)", VT_ARRAY | VT_VARIANT},
      {"SAFEARRAY empty",
       Of(VT_ARRAY | VT_VARIANT, [](VARIANT* v) { V_ARRAY(v) = Vector(VT_VARIANT, 0, {}); }),
       "List()", VT_ARRAY | VT_VARIANT},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DescribeRaw(app, {row.value}), row.server_sees);
    VARIANT back;
    ::VariantInit(&back);
    ASSERT_EQ(Invoke(app, "Echo", {row.value}, &back), S_OK);
    EXPECT_EQ(V_VT(&back), row.comes_back_as);
    if ((V_VT(&back) & VT_ARRAY) != 0) {
      LONG lower = -1;
      ::SafeArrayGetLBound(V_ARRAY(&back), 1, &lower);
      EXPECT_EQ(lower, 0);
    }
    EXPECT_EQ(Describe(win::FromVariant(back, &channel_, "")), row.server_sees);
    ::VariantClear(&back);
    if ((V_VT(&row.value) & VT_BYREF) == 0) ::VariantClear(&row.value);
  }
  ::SysFreeString(by_ref_text);
  // Left out in the middle, as Basic passes it.
  VARIANT missing = Of(VT_ERROR, [](VARIANT* v) { V_ERROR(v) = DISP_E_PARAMNOTFOUND; });
  VARIANT one = Of(VT_I4, [](VARIANT* v) { V_I4(v) = 1; });
  EXPECT_EQ(DescribeRaw(app, {missing, one}), "Missing; Integer 1");
}

TEST_F(StandInBridgeTest, ArgumentsTheServerCannotTakeAreRefusedAndTheConnectionStays) {
  ComObject app = Create("Notes.NotesSession");
  ForeignObject foreign;
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  struct Row {
    const char* name;
    VARIANT value;
  };
  std::vector<Row> rows = {
      {"an IDispatch that is not the bridge's",
       Of(VT_DISPATCH, [&](VARIANT* v) { V_DISPATCH(v) = &foreign; })},
      {"an IUnknown that is not the bridge's",
       Of(VT_UNKNOWN, [&](VARIANT* v) { V_UNKNOWN(v) = &foreign; })},
      {"a two-dimensional array",
       Of(VT_ARRAY | VT_VARIANT,
          [&](VARIANT* v) { V_ARRAY(v) = ::SafeArrayCreate(VT_VARIANT, 2, bounds); })},
      {"an error value", Of(VT_ERROR, [](VARIANT* v) { V_ERROR(v) = E_FAIL; })},
      {"a kind no VARIANT value has", Of(VT_VOID, [](VARIANT*) {})},
  };
  VARIANT good = Of(VT_I4, [](VARIANT* v) { V_I4(v) = 1; });
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    VARIANT result;
    ::VariantInit(&result);
    UINT bad = 99;
    // The bad one second: IDispatch passes it first, at index 0.
    EXPECT_EQ(Invoke(app, "Describe", {good, row.value}, &result,
                     DISPATCH_METHOD | DISPATCH_PROPERTYGET, &bad),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
    if (V_VT(&row.value) == (VT_ARRAY | VT_VARIANT)) ::VariantClear(&row.value);
  }
  EXPECT_EQ(foreign.references, 1u) << "every reference taken was given back";
  // Named arguments are only the value of a put; the interface id must be null.
  std::wstring name = L"Describe";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  ASSERT_EQ(app.Get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  DISPID named = 5;
  DISPPARAMS params{&good, &named, 1, 1};
  EXPECT_EQ(app.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                              nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  DISPPARAMS plain{&good, nullptr, 1, 0};
  EXPECT_EQ(app.Get()->Invoke(id, IID_IDispatch, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &plain,
                              nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // A call without a result still releases the objects it returned.
  ASSERT_EQ(Invoke(app, "Items", {}, nullptr), S_OK);
  EXPECT_EQ(server_->HeldObjects(), 1u);
  EXPECT_EQ(Call(app, "Describe", {ComValue(1)}).AsText(), "Integer 1");
  EXPECT_EQ(server_->Connections(), 1);
}

// ---------------------------------------------------------------- objects

TEST_F(StandInBridgeTest, ObjectsComeBackAsObjectsAndGoBackAsArguments) {
  ComObject app = Create("Notes.NotesUIWorkspace");
  ComObject a = RequireObject(app, "Item", "Item", {ComValue("a")});
  ComObject b = RequireObject(app, "Item", "Item", {ComValue("b")});
  EXPECT_EQ(Call(a, "Name").AsText(), "a");
  EXPECT_EQ(Call(app, "NameOf", {ComValue(b)}).AsText(), "b");
  EXPECT_TRUE(Call(app, "Same", {ComValue(a), ComValue(a)}).AsBool());
  EXPECT_FALSE(Call(app, "Same", {ComValue(a), ComValue(b)}).AsBool());
  // An object that comes back is a reference of its own.
  ComObject again = CallObject(app, "Echo", "Item", {ComValue(a)});
  EXPECT_TRUE(Call(app, "Same", {ComValue(a), ComValue(again)}).AsBool());
  again = ComObject();
  EXPECT_EQ(Call(a, "Name").AsText(), "a");
  // A list of objects.
  ComList items = Call(app, "Items", {}, "Item").AsList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Call(items[1].AsObject(), "Name").AsText(), "second");
  EXPECT_EQ(server_->HeldObjects(), 5u);
  items.clear();
  // Nothing.
  EXPECT_TRUE(CallObject(app, "Nothing", "Item").IsNothing());
  EXPECT_EQ(ErrorOf([&] { RequireObject(app, "Nothing", "Item"); }).Number(), 91);
  // Nothing where the server needs an object: its own error.
  AutomationError not_set = ErrorOf([&] { Call(app, "NameOf", {ComValue(ComObject())}); });
  EXPECT_EQ(not_set.Number(), 91);
  EXPECT_EQ(not_set.Description(), "Object variable or With block variable not set");
  // Every object released gives the server's object back.
  a = ComObject();
  b = ComObject();
  EXPECT_EQ(server_->HeldObjects(), 1u);
}

TEST_F(StandInBridgeTest, APutAndAPutByReferenceAssign) {
  ComObject app = Create("Lotus.NotesSession");
  Put(app, "Caption", ComValue("Größe"));
  EXPECT_EQ(Call(app, "Caption").AsText(), "Größe");
  ComObject item = RequireObject(app, "Item", "Item", {ComValue("liked")});
  PutRef(app, "Favourite", item);
  EXPECT_EQ(Call(app, "FavouriteSetBy").AsText(), "PutRef");
  EXPECT_EQ(Call(RequireObject(app, "Favourite", "Item"), "Name").AsText(), "liked");
  Put(RequireObject(app, "Favourite", "Item"), "Name", ComValue("renamed"));
  EXPECT_EQ(Call(item, "Name").AsText(), "renamed");
  PutRef(app, "Favourite", ComObject());
  EXPECT_TRUE(CallObject(app, "Favourite", "Item").IsNothing());
  // A put of a member that only reads: the server's 438.
  AutomationError read_only = ErrorOf([&] { Put(app, "ProgId", ComValue("x")); });
  EXPECT_EQ(read_only.Number(), 438);
}

// ---------------------------------------------------------------- errors

TEST_F(StandInBridgeTest, TheServersErrorsKeepTheirNumberAndText) {
  ComObject app = Create("Notes.NotesSession");
  struct Row {
    int number;
    const char* text;
    const char* client_text;  // what the client shows
  };
  const Row rows[] = {
      {4005, "Notes error: the database is not open", "Notes error: the database is not open"},
      {4091, "Ungültige Kennung „Größe“", "Ungültige Kennung „Größe“"},
      {13, "Type mismatch", "Type mismatch"},
      {65535, "The largest of Basic's numbers", "The largest of Basic's numbers"},
      {70000, "Beyond sixteen bits", "Beyond sixteen bits"},
      {-2147217504, "An HRESULT of the server", "An HRESULT of the server"},
      // Without a text the client shows Basic's own for the number.
      {91, "", "Object variable or With block variable not set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    AutomationError error = ErrorOf([&] {
      Call(app, "Fail", {ComValue(row.number), ComValue(row.text)});
    });
    EXPECT_EQ(error.Number(), row.number);
    EXPECT_EQ(error.Description(), row.client_text);
  }
  // Without EXCEPINFO the number is in the HRESULT.
  VARIANT number = Of(VT_I4, [](VARIANT* v) { V_I4(v) = 4005; });
  VARIANT text = Of(VT_BSTR, [](VARIANT* v) { V_BSTR(v) = ::SysAllocString(L"x"); });
  EXPECT_EQ(Invoke(app, "Fail", {number, text}, nullptr, DISPATCH_METHOD, nullptr, nullptr),
            MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 4005));
  ::VariantClear(&text);
  // The bridge's own: an unknown name, an argument left out, the wrong kind.
  AutomationError unknown = ErrorOf([&] { Call(app, "NoSuchMember"); });
  EXPECT_EQ(unknown.Number(), 438);
  EXPECT_EQ(unknown.Description(), "Object doesn't support this property or method");
  AutomationError left_out = ErrorOf([&] { Call(app, "NameOf"); });
  EXPECT_EQ(left_out.Number(), 449);
  EXPECT_EQ(left_out.Description(), "Argument not optional");
  EXPECT_EQ(ErrorOf([&] { Call(app, "NameOf", {ComValue("not an object")}); }).Number(), 13);
  // Failures leave the connection as it was.
  EXPECT_EQ(Call(app, "ProgId").AsText(), "Notes.NotesSession");
  EXPECT_EQ(server_->Connections(), 1);
}

// ---------------------------------------------------------------- a lost connection

TEST_F(StandInBridgeTest, ALostConnectionFailsEveryLaterCallAndTheNextObjectConnectsAgain) {
  ComObject app = Create("Notes.NotesSession");
  ComObject item = RequireObject(app, "Item", "Item", {ComValue("a")});
  EXPECT_EQ(Call(app, "Caption").AsText(), "Stand-in");
  server_->DropClients();
  for (const char* member : {"Caption", "Caption", "NotResolvedYet"}) {
    SCOPED_TRACE(member);
    AutomationError error = ErrorOf([&] { Call(app, member); });
    EXPECT_EQ(error.Number(), 462);
    EXPECT_EQ(error.Description(), "The remote server machine does not exist or is unavailable");
  }
  EXPECT_EQ(ErrorOf([&] { Call(item, "Name"); }).Number(), 462);

  // The next object connects anew; objects of the lost connection mean
  // nothing there.
  ComObject fresh = Create("Notes.NotesSession");
  EXPECT_EQ(server_->Connections(), 2);
  EXPECT_EQ(Call(fresh, "Caption").AsText(), "Stand-in");
  EXPECT_EQ(ErrorOf([&] { Call(fresh, "NameOf", {ComValue(item)}); }).Number(), 13);
  EXPECT_EQ(ErrorOf([&] { Call(app, "Caption"); }).Number(), 462);
  // Released over the lost connection: nothing to send, nothing held.
  app = ComObject();
  item = ComObject();
  EXPECT_EQ(server_->HeldObjects(), 1u);
}

TEST_F(StandInBridgeTest, AnAnswerThatIsNoReplyEndsTheConnection) {
  ComObject app = Create("MindManager.Application");
  AutomationError garbled = ErrorOf([&] { Call(app, "BreakWire"); });
  EXPECT_EQ(garbled.Number(), 462);
  EXPECT_EQ(ErrorOf([&] { Call(app, "ProgId"); }).Number(), 462);
  // And a server that is gone altogether: calls fail, creation is 429.
  ComObject second = Create("MindManager.Application");
  g_server = nullptr;
  server_.reset();
  EXPECT_EQ(ErrorOf([&] { Call(second, "ProgId"); }).Number(), 462);
  EXPECT_EQ(ErrorOf([&] { Create("MindManager.Application"); }).Number(), 429);
}

}  // namespace
}  // namespace rv::standin
