// StandInBridge.dll: an in-process COM server for the ProgIDs of Notes and
// MindManager whose objects forward every call to the bridge server of the
// desktop (`rvdesk bridge`), where the Linux stand-ins answer them. It is
// what the Windows programs reach under Wine instead of the real
// applications; see docs/windows.md, "The stand-in bridge".

#include "platform/windows/win32.h"
// windows.h first
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/windows/wide.h"
#include "tools/windows/standin_bridge/bridge_connection.h"
#include "tools/windows/standin_bridge/bridge_proxy.h"

namespace rv::standin {

namespace {

// How long creating an object waits for a server that does not answer.
constexpr unsigned kConnectTimeoutMs = 2000;

HMODULE g_module = nullptr;
// IClassFactory references and LockServer locks (DllCanUnloadNow).
std::atomic<long> g_locks{0};

struct StandInClass {
  const wchar_t* prog_id;
  CLSID clsid;
  bool domino_session;  // answers the Domino session interface
};

const StandInClass kClasses[] = {
    {L"Notes.NotesSession",
     {0x8D70666F, 0x0812, 0x4129, {0xA7, 0x2C, 0xD3, 0xDD, 0xA3, 0x11, 0xB4, 0x32}},
     false},
    {L"Notes.NotesUIWorkspace",
     {0x5561F9DA, 0x68E2, 0x4568, {0x9E, 0x18, 0xEC, 0x0B, 0x21, 0x91, 0x49, 0x25}},
     false},
    {L"Lotus.NotesSession",
     {0x580DE83A, 0xCEF6, 0x4E5B, {0xA2, 0x16, 0x1A, 0x0E, 0x40, 0x5F, 0xB7, 0x9E}},
     true},
    {L"MindManager.Application",
     {0x826D1BEE, 0x2E2D, 0x43DE, {0x92, 0x09, 0x08, 0xEB, 0xB5, 0xD3, 0x43, 0x66}},
     false},
};

// ---------------------------------------------------------------- the connection

// One connection per process, made when the first object is created; a
// lost one is replaced by the next creation (objects of the lost one keep
// failing). It is never destroyed with the DLL's statics: Winsock must not
// be called while the process ends (the loader's lock is held then), and
// the system closes the socket anyway. DllCanUnloadNow closes it before an
// unload.
std::mutex g_connection_mutex;
std::shared_ptr<BridgeConnection>& Connection() {
  static auto* const connection = new std::shared_ptr<BridgeConnection>();
  return *connection;
}

std::shared_ptr<BridgeConnection> CurrentConnection() {
  std::lock_guard<std::mutex> lock(g_connection_mutex);
  std::shared_ptr<BridgeConnection>& connection = Connection();
  if (connection && !connection->Broken()) return connection;
  connection.reset();
  connection = BridgeConnection::Open(EndpointFromEnvironment(), kConnectTimeoutMs);
  return connection;
}

void DropConnection() {
  std::lock_guard<std::mutex> lock(g_connection_mutex);
  std::shared_ptr<BridgeConnection>& connection = Connection();
  if (connection) connection->Close();
  connection.reset();
}

// ---------------------------------------------------------------- the class factory

// COM interfaces have no virtual destructor; the factories live as long as the DLL.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const StandInClass& standin) : class_(standin) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++g_locks); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--g_locks); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // Created for the class's own interface (the Domino session's, as a
    // caller bound to it asks) or late-bound through IDispatch.
    bool bound = false;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      bound = false;
    } else if (class_.domino_session && iid == kDominoSessionInterface) {
      bound = true;
    } else {
      return E_NOINTERFACE;
    }
    try {
      std::shared_ptr<BridgeConnection> connection = CurrentConnection();
      bridge::Request create;
      create.op = bridge::Op::kCreate;
      create.text = win::Utf8(class_.prog_id);
      create.flag = bound;
      bridge::Reply reply = connection->Exchange(create);
      // Whatever the server's reason (an unknown ProgID, a stand-in that
      // cannot start), the client sees what Windows answers for an
      // application that cannot be created.
      if (!reply.ok || reply.value.GetKind() != bridge::Kind::kObject ||
          reply.value.AsObject().handle == 0) {
        return CO_E_SERVER_EXEC_FAILURE;
      }
      auto source = std::make_shared<const std::wstring>(class_.prog_id);
      auto* proxy = new BridgeProxy(connection, reply.value.AsObject().handle, std::move(source),
                                    class_.domino_session);
      HRESULT hr = proxy->QueryInterface(iid, out);
      proxy->Release();
      return hr;
    } catch (const BridgeUnavailable&) {
      return CO_E_SERVER_EXEC_FAILURE;
    } catch (const RequestTooLong&) {
      return CO_E_SERVER_EXEC_FAILURE;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ++g_locks;
    } else {
      --g_locks;
    }
    return S_OK;
  }

 private:
  const StandInClass& class_;
};
#pragma GCC diagnostic pop

ClassFactory g_factories[] = {ClassFactory(kClasses[0]), ClassFactory(kClasses[1]),
                              ClassFactory(kClasses[2]), ClassFactory(kClasses[3])};
static_assert(std::size(g_factories) == std::size(kClasses));

// ---------------------------------------------------------------- registration

// Classes of the machine: Wine does not look under HKCU\Software\Classes.
const wchar_t kClassesRoot[] = L"Software\\Classes\\";

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  int length = ::StringFromGUID2(guid, text, 40);
  return std::wstring(text, length > 0 ? static_cast<std::size_t>(length - 1) : 0);
}

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool SetText(const std::wstring& key_path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status =
      ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A REG_SZ value; false when it is not there.
bool GetText(const std::wstring& key_path, const wchar_t* name, std::wstring* value) {
  wchar_t buffer[512];
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key_path.c_str(), name, RRF_RT_REG_SZ, &type, buffer,
                     &size) != ERROR_SUCCESS) {
    return false;
  }
  *value = buffer;
  return true;
}

// Removes a key that holds nothing (no values, no subkeys).
void RemoveIfEmpty(const std::wstring& key_path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return;
  }
  DWORD subkeys = 1;
  DWORD values = 1;
  LSTATUS status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                      &values, nullptr, nullptr, nullptr, nullptr);
  ::RegCloseKey(key);
  if (status == ERROR_SUCCESS && subkeys == 0 && values == 0) {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_path.c_str());
  }
}

void Unregister(const StandInClass& standin) {
  const std::wstring clsid = GuidText(standin.clsid);
  // The class key is ours alone (our own GUID).
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClassesRoot + std::wstring(L"CLSID\\") + clsid).c_str());
  // The ProgID only while it still names our class, and only what we wrote
  // there: another server registered since keeps its name.
  const std::wstring prog = kClassesRoot + std::wstring(standin.prog_id);
  std::wstring named;
  if (!GetText(prog + L"\\CLSID", nullptr, &named) ||
      ::_wcsicmp(named.c_str(), clsid.c_str()) != 0) {
    return;
  }
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (prog + L"\\CLSID").c_str(), 0, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    ::RegDeleteValueW(key, nullptr);
    ::RegCloseKey(key);
  }
  RemoveIfEmpty(prog + L"\\CLSID");
  std::wstring description;
  if (GetText(prog, nullptr, &description) && description == standin.prog_id &&
      ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, prog.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key, nullptr);
    ::RegCloseKey(key);
  }
  RemoveIfEmpty(prog);
}

bool Register(const StandInClass& standin, const std::wstring& module) {
  const std::wstring clsid = GuidText(standin.clsid);
  const std::wstring class_key = kClassesRoot + std::wstring(L"CLSID\\") + clsid;
  const std::wstring prog = kClassesRoot + std::wstring(standin.prog_id);
  return SetText(class_key, nullptr, standin.prog_id) &&
         SetText(class_key + L"\\InprocServer32", nullptr, module) &&
         SetText(class_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
         SetText(class_key + L"\\ProgID", nullptr, standin.prog_id) &&
         SetText(prog, nullptr, standin.prog_id) && SetText(prog + L"\\CLSID", nullptr, clsid);
}

}  // namespace

}  // namespace rv::standin

using rv::standin::g_factories;
using rv::standin::kClasses;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    rv::standin::g_module = module;
    ::DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (std::size_t i = 0; i < std::size(kClasses); ++i) {
    if (kClasses[i].clsid == clsid) return g_factories[i].QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
  if (rv::standin::LiveProxies() != 0 || rv::standin::g_locks.load() != 0) return S_FALSE;
  // Nothing uses the server any more: the connection goes before the DLL does.
  rv::standin::DropConnection();
  return S_OK;
}

STDAPI DllRegisterServer() {
  const std::wstring module = rv::standin::ModulePath();
  if (module.empty()) return SELFREG_E_CLASS;
  for (const auto& standin : kClasses) {
    if (!rv::standin::Register(standin, module)) {
      // Nothing half-written stays behind.
      for (const auto& written : kClasses) rv::standin::Unregister(written);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  for (const auto& standin : kClasses) rv::standin::Unregister(standin);
  return S_OK;
}
