#include "tools/windows/standin_bridge/bridge_proxy.h"

#include <oleauto.h>

#include <utility>

#include "platform/windows/dispatch.h"
#include "platform/windows/wide.h"
#include "shared/automation_error.h"

namespace rv::standin {

const IID kDominoSessionInterface = {
    0x29131578, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};
// {1CD0AC81-89AF-4F71-B925-81495C2B63C0}
const IID kBridgeProxyInterface = {
    0x1CD0AC81, 0x89AF, 0x4F71, {0xB9, 0x25, 0x81, 0x49, 0x5C, 0x2B, 0x63, 0xC0}};

namespace {

std::atomic<long> g_live_proxies{0};

// Lists inside lists deeper than the wire carries are refused here, before
// they would make the server drop the connection.
constexpr int kMaxListDepth = 16;

// The server's number for a name its object does not know.
constexpr long kNoSuchMember = 438;

[[noreturn]] void TypeMismatch() {
  throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
}

// A value of the client's side as the bridge carries it. Objects must be
// proxies of this connection: any other IDispatch means nothing to the server.
bridge::BridgeValue ToBridge(const win::ComValue& value, const BridgeConnection& connection,
                             int depth) {
  switch (value.Kind()) {
    case win::ComKind::kEmpty:
      return {};
    case win::ComKind::kNull:
      return bridge::Null{};
    case win::ComKind::kMissing:
      return bridge::Missing{};
    case win::ComKind::kBool:
      return value.AsBool();
    case win::ComKind::kInteger:
      return static_cast<int>(value.AsInteger());
    case win::ComKind::kNumber:
      return value.AsNumber();
    case win::ComKind::kDate:
      return value.AsDate();
    case win::ComKind::kText:
      return value.AsText();
    case win::ComKind::kList: {
      if (depth >= kMaxListDepth) TypeMismatch();
      bridge::BridgeList list;
      list.reserve(value.AsList().size());
      for (const win::ComValue& element : value.AsList()) {
        list.push_back(ToBridge(element, connection, depth + 1));
      }
      return list;
    }
    case win::ComKind::kObject: {
      IDispatch* object = value.AsObject().Get();
      if (object == nullptr) return bridge::ObjectRef{};
      BridgeProxy* proxy = nullptr;
      if (FAILED(object->QueryInterface(kBridgeProxyInterface, reinterpret_cast<void**>(&proxy))) ||
          proxy == nullptr) {
        TypeMismatch();
      }
      std::uint32_t handle = proxy->Handle();
      bool same_connection = proxy->Connection() == &connection;
      proxy->Release();
      if (!same_connection) TypeMismatch();  // a proxy of a connection since lost
      return bridge::ObjectRef{handle};
    }
  }
  TypeMismatch();
}

// A server's value for the client: every object handle becomes a proxy
// (owning the handle), handle 0 is Nothing.
win::ComValue FromBridge(const bridge::BridgeValue& value,
                         const std::shared_ptr<BridgeConnection>& connection,
                         const std::shared_ptr<const std::wstring>& source) {
  switch (value.GetKind()) {
    case bridge::Kind::kEmpty:
      return {};
    case bridge::Kind::kNull:
      return win::ComNull{};
    case bridge::Kind::kMissing:
      return win::ComMissing{};
    case bridge::Kind::kBool:
      return value.AsBool();
    case bridge::Kind::kInteger:
      return static_cast<int>(value.AsInteger());
    case bridge::Kind::kNumber:
      return value.AsNumber();
    case bridge::Kind::kDate:
      return value.AsDate();
    case bridge::Kind::kText:
      return value.AsText();
    case bridge::Kind::kList: {
      win::ComList list;
      list.reserve(value.AsList().size());
      for (const bridge::BridgeValue& element : value.AsList()) {
        list.push_back(FromBridge(element, connection, source));
      }
      return list;
    }
    case bridge::Kind::kObject: {
      std::uint32_t handle = value.AsObject().handle;
      if (handle == 0) return win::ComObject();
      return win::ComObject(new BridgeProxy(connection, handle, source, false), nullptr, "");
    }
  }
  return {};
}

// The HRESULT of Basic's error `number` (FACILITY_CONTROL, as a server
// written in Basic raises it); numbers beyond 16 bits are HRESULTs already.
HRESULT ScodeOf(long number) {
  if (number > 0 && number <= 0xFFFF) {
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<unsigned>(number));
  }
  return static_cast<HRESULT>(number);
}

// Hands an error with its number and text to the caller: DISP_E_EXCEPTION
// with EXCEPINFO, which the client reads back as the same number and text.
HRESULT Raise(EXCEPINFO* info, const std::wstring& source, long number, const std::string& text) {
  if (info == nullptr) {
    HRESULT scode = ScodeOf(number);
    return FAILED(scode) ? scode : DISP_E_EXCEPTION;
  }
  *info = EXCEPINFO{};
  std::wstring description = win::Wide(text);
  info->bstrSource = ::SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
  info->bstrDescription =
      ::SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
  info->scode = ScodeOf(number);
  return DISP_E_EXCEPTION;
}

}  // namespace

long LiveProxies() { return g_live_proxies.load(); }

BridgeProxy::BridgeProxy(std::shared_ptr<BridgeConnection> connection, std::uint32_t handle,
                         std::shared_ptr<const std::wstring> source, bool domino_session)
    : connection_(std::move(connection)),
      handle_(handle),
      source_(std::move(source)),
      domino_session_(domino_session) {
  ++g_live_proxies;
}

BridgeProxy::~BridgeProxy() {
  // The server's object goes with its last client reference; over a lost
  // connection there is nothing left to release.
  if (!connection_->Broken()) {
    try {
      bridge::Request release;
      release.op = bridge::Op::kRelease;
      release.handle = handle_;
      connection_->Exchange(release);
    } catch (...) {
      // Lost just now: the server drops the session's objects itself.
    }
  }
  --g_live_proxies;
}

HRESULT STDMETHODCALLTYPE BridgeProxy::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch ||
      (domino_session_ && iid == kDominoSessionInterface)) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == kBridgeProxyInterface) {
    *out = this;
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE BridgeProxy::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE BridgeProxy::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE BridgeProxy::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BridgeProxy::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE BridgeProxy::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                                     DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr || count == 0 || names[0] == nullptr) return E_INVALIDARG;
  // Named arguments are not known: the member's own id, DISPID_UNKNOWN for them.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  bridge::Request resolve;
  resolve.op = bridge::Op::kResolve;
  resolve.handle = handle_;
  resolve.text = win::Utf8(names[0]);
  bridge::Reply reply;
  try {
    reply = connection_->Exchange(resolve);
  } catch (const BridgeUnavailable&) {
    return RPC_E_DISCONNECTED;
  } catch (const RequestTooLong&) {
    return DISP_E_UNKNOWNNAME;  // no member has such a name
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!reply.ok) {
    if (reply.error_number == kNoSuchMember) return DISP_E_UNKNOWNNAME;
    HRESULT scode = ScodeOf(reply.error_number);
    return FAILED(scode) ? scode : E_FAIL;
  }
  if (reply.value.GetKind() != bridge::Kind::kInteger) return E_UNEXPECTED;
  ids[0] = reply.value.AsInteger();
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT STDMETHODCALLTYPE BridgeProxy::Invoke(DISPID id, REFIID iid, LCID, WORD flags,
                                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                                              UINT* bad_argument) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr) ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr)) {
    return E_INVALIDARG;
  }
  bridge::Request request;
  request.op = bridge::Op::kInvoke;
  request.handle = handle_;
  request.dispid = id;
  if ((flags & DISPATCH_PROPERTYPUTREF) != 0) {
    request.kind = bridge::CallKind::kPutRef;
  } else if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    request.kind = bridge::CallKind::kPut;
  } else if ((flags & DISPATCH_PROPERTYGET) != 0) {
    request.kind = bridge::CallKind::kGet;  // Basic's "method or get" included
  } else if ((flags & DISPATCH_METHOD) != 0) {
    request.kind = bridge::CallKind::kMethod;
  } else {
    return E_INVALIDARG;
  }
  const bool put =
      request.kind == bridge::CallKind::kPut || request.kind == bridge::CallKind::kPutRef;
  // The one named argument there is: the value a put assigns, passed first
  // (rgvarg[0]) and so last by position.
  if (params->cNamedArgs > 0 &&
      (!put || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
    return DISP_E_NONAMEDARGS;
  }
  try {
    // IDispatch passes the arguments last first.
    request.args.reserve(params->cArgs);
    for (UINT position = 0; position < params->cArgs; ++position) {
      UINT index = params->cArgs - 1 - position;
      try {
        const VARIANT& argument = params->rgvarg[index];
        // An error value other than "left out" is nothing the server knows.
        if (V_VT(&argument) == VT_ERROR && V_ERROR(&argument) != DISP_E_PARAMNOTFOUND) {
          TypeMismatch();
        }
        win::ComValue value = win::FromVariant(argument, nullptr, "");
        request.args.push_back(ToBridge(value, *connection_, 0));
      } catch (const AutomationError& error) {
        if (bad_argument != nullptr) *bad_argument = index;
        if (error.Number() == error_number::kTypeMismatch) return DISP_E_TYPEMISMATCH;
        return Raise(info, *source_, error.Number(), error.what());
      }
    }
    bridge::Reply reply;
    try {
      reply = connection_->Exchange(request);
    } catch (const BridgeUnavailable&) {
      return RPC_E_DISCONNECTED;
    } catch (const RequestTooLong&) {
      return E_OUTOFMEMORY;
    }
    if (!reply.ok) return Raise(info, *source_, reply.error_number, reply.error_text);
    // Objects in the answer are wrapped even when the caller wants no
    // result: their handles are released with the proxies.
    win::ComValue value = FromBridge(reply.value, connection_, source_);
    if (result != nullptr) win::ToVariant(value, result);
    return S_OK;
  } catch (const AutomationError& error) {
    return Raise(info, *source_, error.Number(), error.what());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace rv::standin
