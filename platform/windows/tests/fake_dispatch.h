#pragma once

// What the tests' in-process IDispatch servers have alike: COM for the test
// thread, as the programs have it, and IUnknown with a reference count (an
// object ends with its last Release) and no type information.

#include "platform/windows/win32.h"
// windows.h first
#include <gtest/gtest.h>
#include <oaidl.h>
#include <objbase.h>

namespace rv::win::testing {

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { ::CoUninitialize(); }
};

// COM's interfaces have no virtual destructor; this base has one, so that the
// last Release ends the whole object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FakeDispatch : public IDispatch {
 public:
  virtual ~FakeDispatch() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

 private:
  ULONG references_ = 0;
};
#pragma GCC diagnostic pop

}  // namespace rv::win::testing
