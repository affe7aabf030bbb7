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
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rv::mm {

class Map;

// An immutable text that copies share. Not for sharing between threads.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT: implicit, as the std::string it stands for
      : rep_(new Rep{1, std::move(text)}) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT
  SharedText(const SharedText& other) : rep_(other.rep_) {
    if (rep_) ++rep_->refs;
  }
  SharedText(SharedText&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  SharedText& operator=(SharedText other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~SharedText() {
    if (rep_ && --rep_->refs == 0) delete rep_;
  }

  const std::string& str() const { return rep_ ? rep_->text : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.rep_ == b.rep_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.str();
  }

 private:
  struct Rep {
    std::size_t refs;
    std::string text;
  };
  friend class MapChangeLog;
  static const std::string& Empty();
  Rep* rep_ = nullptr;
};

// What a change does to a map; on the heap only when there is something to
// do, as most changes of an import keep their description alone.
class MapEdit {
 public:
  MapEdit() = default;
  MapEdit(std::function<void(Map&)> edit)  // NOLINT: implicit, as the function it holds
      : edit_(edit ? std::make_unique<std::function<void(Map&)>>(std::move(edit)) : nullptr) {}
  template <typename F>
  requires(std::is_invocable_v<F&, Map&> && !std::is_same_v<std::decay_t<F>, MapEdit> &&
           !std::is_same_v<std::decay_t<F>, std::function<void(Map&)>>) MapEdit(F edit)  // NOLINT
      : MapEdit(std::function<void(Map&)>(std::move(edit))) {}

  explicit operator bool() const { return edit_ != nullptr; }
  void operator()(Map& map) const { (*edit_)(map); }

 private:
  std::unique_ptr<std::function<void(Map&)>> edit_;
};

// One change a program made to a map's content, kept until it is committed.
// It is applied at once to the program's copy, and again to the newest
// working copy whenever another program changed the map meanwhile: so two
// programs on one map lose nothing, as both talk to one live document in
// MindManager. A change without an edit is one to a topic this program
// added since its last commit, which goes over whole.
struct MapChange {
  SharedText topic;  // the OId of the topic it changes; "" for the map itself
  SharedText what;   // what it does, for the report when it is dropped
  MapEdit apply;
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
  std::unordered_map<std::string_view, SharedText> descriptions_;
};

}  // namespace rv::mm
