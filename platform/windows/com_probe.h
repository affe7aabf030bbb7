#pragma once

// Resolves the member names the COM bindings call against the type library
// of a running application, so that a trial on a real machine lists every
// name the application does not know before any import runs.

#include "platform/windows/win32.h"
// windows.h first
#include <oaidl.h>

#include <string>
#include <vector>

#include "platform/bridge/member_names.h"

namespace rv::win {

using bridge::MemberName;

struct ProbeResult {
  std::string type;
  std::string member;
  // "" when the name resolves; otherwise why not ("no such type", "no such member").
  std::string problem;
};

// Looks every (type, member) up in `library`: the type by its name, or by
// "I" + name (an interface behind a class of that name); a class's default
// interface is searched. Returns one result per name, in order.
std::vector<ProbeResult> ProbeNames(ITypeLib& library, const std::vector<MemberName>& names);

// The type library behind a live object (through IDispatch::GetTypeInfo);
// null when the object gives none. The caller releases it.
ITypeLib* TypeLibraryOf(IDispatch& object);

}  // namespace rv::win
