#pragma once

// Topics named on rvdesk's command line: by OId, or by the title path from
// the central topic ("Project Apollo/Meetings").

#include <string>

#include "platform/mindmanager/map.h"

namespace rv::rvdesk {

// The OId of the topic; throws AutomationError when there is none. A title
// that is no full path (just "Meetings") is answered with the full paths of
// the topics of that title.
std::string FindTopic(const mm::Map& map, const std::string& what);

// "Project Apollo/Meetings" for the topic Meetings below the central topic.
std::string TitlePath(const mm::Map& map, const std::string& oid);

}  // namespace rv::rvdesk
