#pragma once

// The member names the COM bindings call, by object type: the Windows
// bindings call exactly these, the probe resolves them against a running
// application's type library, and the bridge server must answer every one.

#include <vector>

namespace rv::bridge {

// One (type, member) a binding calls.
struct MemberName {
  const char* type;
  const char* member;
};

// The Notes bindings' names (OLE objects, UI workspace, Domino objects).
const std::vector<MemberName>& NotesMemberNames();
// The MindManager binding's names.
const std::vector<MemberName>& MindManagerMemberNames();

}  // namespace rv::bridge
