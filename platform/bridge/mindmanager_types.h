#pragma once

// The MindManager objects served over the object bridge: every type of
// shared/mindmanager_component.h the Windows binding calls, with its members
// under the names, arguments and results the binding uses.

#include "platform/bridge/bridge_server.h"
#include "shared/mindmanager_component.h"

namespace rv::bridge {

// Declares the MindManager types and the creator of "MindManager.Application"
// (which attaches through `factory`; the factory must outlive the registry).
void RegisterMindManagerTypes(Registry& registry, MindManagerFactory& factory);

}  // namespace rv::bridge
