#include "platform/windows/com_probe.h"

#include <oleauto.h>

#include <map>

#include "platform/windows/wide.h"
#include "shared/value.h"  // EqualsIgnoreCase

namespace rv::win {

namespace {

// The type info of a type name: an interface (or dispinterface) as it is, a
// class through its default interface. The caller releases it.
ITypeInfo* FindType(ITypeLib& library, const std::string& name) {
  const UINT count = library.GetTypeInfoCount();
  for (const std::string& candidate : {name, "I" + name}) {
    for (UINT i = 0; i < count; ++i) {
      BSTR type_name = nullptr;
      if (FAILED(library.GetDocumentation(static_cast<INT>(i), &type_name, nullptr, nullptr,
                                          nullptr))) {
        continue;
      }
      bool match = type_name != nullptr &&
                   EqualsIgnoreCase(Utf8(std::wstring_view(type_name, ::SysStringLen(type_name))),
                                    candidate);
      ::SysFreeString(type_name);
      if (!match) continue;
      ITypeInfo* info = nullptr;
      if (FAILED(library.GetTypeInfo(i, &info))) continue;
      TYPEATTR* attributes = nullptr;
      if (FAILED(info->GetTypeAttr(&attributes))) {
        info->Release();
        continue;
      }
      TYPEKIND kind = attributes->typekind;
      WORD interfaces = attributes->cImplTypes;
      info->ReleaseTypeAttr(attributes);
      if (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH) return info;
      if (kind == TKIND_COCLASS) {
        for (UINT k = 0; k < interfaces; ++k) {
          INT flags = 0;
          HREFTYPE reference = 0;
          ITypeInfo* implemented = nullptr;
          if (SUCCEEDED(info->GetImplTypeFlags(k, &flags)) && (flags & IMPLTYPEFLAG_FDEFAULT) &&
              SUCCEEDED(info->GetRefTypeOfImplType(k, &reference)) &&
              SUCCEEDED(info->GetRefTypeInfo(reference, &implemented))) {
            info->Release();
            return implemented;
          }
        }
      }
      info->Release();
    }
  }
  return nullptr;
}

}  // namespace

std::vector<ProbeResult> ProbeNames(ITypeLib& library, const std::vector<MemberName>& names) {
  std::vector<ProbeResult> results;
  std::map<std::string, ITypeInfo*> types;
  for (const MemberName& name : names) {
    auto found = types.find(name.type);
    if (found == types.end()) found = types.emplace(name.type, FindType(library, name.type)).first;
    ProbeResult result{name.type, name.member, ""};
    if (found->second == nullptr) {
      result.problem = "no such type";
    } else {
      std::wstring member = Wide(name.member);
      LPOLESTR members[] = {member.data()};
      MEMBERID id = MEMBERID_NIL;
      if (FAILED(found->second->GetIDsOfNames(members, 1, &id))) result.problem = "no such member";
    }
    results.push_back(std::move(result));
  }
  for (auto& [type, info] : types) {
    if (info != nullptr) info->Release();
  }
  return results;
}

ITypeLib* TypeLibraryOf(IDispatch& object) {
  ITypeInfo* info = nullptr;
  if (FAILED(object.GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || info == nullptr) return nullptr;
  ITypeLib* library = nullptr;
  UINT index = 0;
  HRESULT hr = info->GetContainingTypeLib(&library, &index);
  info->Release();
  return SUCCEEDED(hr) ? library : nullptr;
}

}  // namespace rv::win
