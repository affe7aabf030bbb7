#include "platform/mindmanager/map_change_log.h"

namespace rv::mm {

const std::string& SharedText::Empty() {
  static const std::string empty;
  return empty;
}

void MapChangeLog::push_back(MapChange change) {
  if (!changes_.empty() && change.topic.text_) {
    const SharedText& last = changes_.back().topic;
    if (last.text_ && *last.text_ == *change.topic.text_) change.topic.text_ = last.text_;
  }
  if (change.what.text_) {
    auto [found, added] =
        descriptions_.try_emplace(std::string_view(*change.what.text_), change.what.text_);
    if (!added) change.what.text_ = found->second;
  }
  changes_.push_back(std::move(change));
}

void MapChangeLog::clear() {
  changes_.clear();
  descriptions_.clear();
}

MapChangeLog& MapChangeLog::operator=(std::vector<MapChange>&& kept) {
  clear();
  for (MapChange& change : kept) push_back(std::move(change));
  kept.clear();
  return *this;
}

}  // namespace rv::mm
