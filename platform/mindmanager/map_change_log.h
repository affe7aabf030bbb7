#pragma once

// The changes a program made to a map and has not committed yet. An import
// makes some forty of them per document, all to the topic it just added, so
// the log keeps each topic and each description once (a change to the
// topic of the change before it shares that one's OId; descriptions repeat
// for every document) and grows in blocks, never copied into a twice as
// large array.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rv::mm {

class Map;

// An immutable text that copies share.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT: implicit, as the std::string it stands for
      : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.str();
  }

 private:
  friend class MapChangeLog;
  static const std::string& Empty();
  std::shared_ptr<const std::string> text_;
};

// One change a program made to a map's content, kept until it is committed.
// It is applied at once to the program's copy, and again to the newest
// working copy whenever another program changed the map meanwhile: so two
// programs on one map lose nothing, as both talk to one live document in
// MindManager.
struct MapChange {
  SharedText topic;  // the OId of the topic it changes; "" for the map itself
  SharedText what;   // what it does, for the report when it is dropped
  std::function<void(Map&)> apply;
};

class MapChangeLog {
 public:
  using iterator = std::deque<MapChange>::iterator;
  using const_iterator = std::deque<MapChange>::const_iterator;

  MapChangeLog() = default;
  MapChangeLog(MapChangeLog&&) = default;
  MapChangeLog& operator=(MapChangeLog&&) = default;
  // The changes kept after a rebase, in their order.
  MapChangeLog& operator=(std::vector<MapChange>&& kept);

  void push_back(MapChange change);
  void clear();
  bool empty() const { return changes_.empty(); }
  std::size_t size() const { return changes_.size(); }
  iterator begin() { return changes_.begin(); }
  iterator end() { return changes_.end(); }
  const_iterator begin() const { return changes_.begin(); }
  const_iterator end() const { return changes_.end(); }
  const MapChange& back() const { return changes_.back(); }

 private:
  std::deque<MapChange> changes_;
  std::unordered_map<std::string_view, std::shared_ptr<const std::string>> descriptions_;
};

}  // namespace rv::mm
