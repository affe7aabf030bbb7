#pragma once

// The objects the stand-in bridge hands to COM clients: each one an
// IDispatch for one object of the bridge server (its handle), forwarding
// every name lookup and call as one request and giving the handle back when
// its last reference goes.

#include "platform/windows/win32.h"
// windows.h first
#include <oaidl.h>

#include <atomic>
#include <memory>
#include <string>

#include "tools/windows/standin_bridge/bridge_connection.h"

namespace rv::standin {

// The Domino objects' session interface; "Lotus.NotesSession" answers it
// with its IDispatch.
extern const IID kDominoSessionInterface;
// Asked of an IDispatch to learn whether it is one of ours (never handed
// out to anyone else): the answer is the BridgeProxy itself, AddRef'ed.
extern const IID kBridgeProxyInterface;

// Proxies alive in this process (DllCanUnloadNow).
long LiveProxies();

// COM interfaces have no virtual destructor: proxies end through Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class BridgeProxy final : public IDispatch {
 public:
  // Takes over the server's handle: released when the last reference goes.
  // `source` names the ProgID the object came from (EXCEPINFO's source).
  BridgeProxy(std::shared_ptr<BridgeConnection> connection, std::uint32_t handle,
              std::shared_ptr<const std::wstring> source, bool domino_session);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                                   UINT* bad_argument) override;

  const BridgeConnection* Connection() const { return connection_.get(); }
  std::uint32_t Handle() const { return handle_; }

 private:
  ~BridgeProxy();

  std::atomic<ULONG> references_{1};
  std::shared_ptr<BridgeConnection> connection_;
  std::uint32_t handle_;
  std::shared_ptr<const std::wstring> source_;
  bool domino_session_;
};
#pragma GCC diagnostic pop

}  // namespace rv::standin
