#pragma once

// The program's message title, the two attribute namespaces and the command
// captions.

#include <string>

namespace rv {

struct SharedContext;

// The two attribute namespaces: our host, and exactly the paths "/30" and
// "/30cm", which the add-in in MindManager reads as well.
inline constexpr const char* kNamespaceBase = "http://schemas.ravelin.example";
inline constexpr const char* kLinkNamespaceUri = "http://schemas.ravelin.example/30";
inline constexpr const char* kCategoryManagerNamespaceUri = "http://schemas.ravelin.example/30cm";
// The namespace in which the planning add-in keeps its calendar on the
// central topic; the path "/PTMAddin" is the add-in's, the host part ours.
inline constexpr const char* kPlannerNamespaceUri = "http://schemas.ravelin.example/PTMAddin";

// Sets LinkNamespace, CategoryManagerNamespace, msgTitle and CommandCaptions.
void InitCaptions(SharedContext& context);

}  // namespace rv
