#include "platform/mindmanager/map_change_log.h"

namespace rv::mm {

const std::string& SharedText::Empty() {
  static const std::string empty;
  return empty;
}

void MapChangeLog::push_back(MapChange change) {
  if (!changes_.empty() && change.topic.rep_) {
    const SharedText& last = changes_.back().topic;
    if (last.rep_ && last.rep_->text == change.topic.rep_->text) change.topic = last;
  }
  if (change.what.rep_) {
    auto [found, added] = descriptions_.try_emplace(change.what.str(), change.what);
    if (!added) change.what = found->second;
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
