#pragma once

// The MindManager objects over IDispatch, each operation one call by name.
// Member names are the interface's operation names; a setter SetX puts the
// property X. The probe (Ravelin3Check /PROBE) lists the names a running
// MindManager does not resolve.

#include <memory>
#include <vector>

#include "platform/bridge/member_names.h"
#include "platform/windows/dispatch.h"
#include "shared/mindmanager_component.h"

namespace rv::win {

// The ProgID of MindManager's application object.
inline constexpr const char* kProgIdMindManager = "MindManager.Application";

// The application object over a created (or attached) IDispatch.
std::shared_ptr<MindManagerApplication> WrapMindManagerApplication(ComObject application);

// The object names (type, member) the MindManager binding calls.
using bridge::MindManagerMemberNames;

}  // namespace rv::win
