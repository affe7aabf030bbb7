// Outlines: their entries, moved and removed in memory, and saved back into the database.

#include "platform/notes/objects.h"

#include <memory>
#include <string>
#include <utility>

#include <pugixml.hpp>

#include "platform/notes/dxl.h"
#include "platform/notes/objects_shared.h"
#include "platform/notes/store.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

struct OutlineState {
  std::shared_ptr<StandInDatabase> database;
  std::string name;
  pugi::xml_document xml;
  pugi::xml_node outline;
};

int LevelOf(pugi::xml_node entry) { return entry.attribute("level").as_int(0); }

class StandInOutlineEntry : public NotesOutlineEntry {
 public:
  StandInOutlineEntry(std::shared_ptr<OutlineState> state, pugi::xml_node node)
      : state_(std::move(state)), node_(node) {}
  std::string Label() override { return node_.attribute("label").value(); }
  int Level() override { return LevelOf(node_); }

  const std::shared_ptr<OutlineState>& State() const { return state_; }
  pugi::xml_node Node() const { return node_; }

 private:
  std::shared_ptr<OutlineState> state_;
  pugi::xml_node node_;
};

class StandInOutline : public NotesOutline {
 public:
  explicit StandInOutline(std::shared_ptr<OutlineState> state) : state_(std::move(state)) {}

  std::string Name() override { return state_->name; }
  std::shared_ptr<NotesOutlineEntry> GetFirst() override {
    pugi::xml_node first = state_->outline.child("outlineentry");
    return first ? std::make_shared<StandInOutlineEntry>(state_, first) : nullptr;
  }
  std::shared_ptr<NotesOutlineEntry> GetNext(NotesOutlineEntry& entry) override {
    pugi::xml_node next = Own(entry).next_sibling("outlineentry");
    return next ? std::make_shared<StandInOutlineEntry>(state_, next) : nullptr;
  }
  void RemoveEntry(NotesOutlineEntry& entry) override {
    pugi::xml_node node = Own(entry);
    int level = LevelOf(node);
    pugi::xml_node next = node.next_sibling("outlineentry");
    while (next && LevelOf(next) > level) {
      pugi::xml_node after = next.next_sibling("outlineentry");
      state_->outline.remove_child(next);
      next = after;
    }
    state_->outline.remove_child(node);
  }
  void AddEntry(NotesOutlineEntry& entry, NotesOutlineEntry& reference, bool after,
                bool as_child) override {
    auto* source = dynamic_cast<StandInOutlineEntry*>(&entry);
    if (!source || !source->Node())
      NotesFail(notes_error::kGeneral, "the entry is no outline entry");
    pugi::xml_node at = Own(reference);
    int level = LevelOf(at) + (as_child ? 1 : 0);
    pugi::xml_node copy;
    if (!after) {
      copy = state_->outline.insert_copy_before(source->Node(), at);
    } else {
      pugi::xml_node last = at;
      if (!as_child) {
        // After the reference's children, so that they stay its children.
        for (pugi::xml_node next = at.next_sibling("outlineentry");
             next && LevelOf(next) > LevelOf(at); next = next.next_sibling("outlineentry")) {
          last = next;
        }
      }
      copy = state_->outline.insert_copy_after(source->Node(), last);
    }
    if (!copy.attribute("level")) copy.append_attribute("level");
    copy.attribute("level").set_value(level);
  }
  void Save() override {
    state_->database->store().SaveOutline(state_->database->File(), state_->name, state_->outline);
  }

 private:
  pugi::xml_node Own(NotesOutlineEntry& entry) {
    auto* own = dynamic_cast<StandInOutlineEntry*>(&entry);
    if (!own || own->State() != state_ || !own->Node().parent()) {
      NotesFail(notes_error::kGeneral, "the entry does not belong to the outline " + state_->name);
    }
    return own->Node();
  }
  std::shared_ptr<OutlineState> state_;
};

}  // namespace

std::shared_ptr<NotesOutline> StandInDatabase::GetOutline(const std::string& name) {
  auto data = Data();
  pugi::xml_node outline = data->FindOutline(name);
  if (!outline) return nullptr;
  auto state = std::make_shared<OutlineState>();
  state->database = shared_from_this();
  state->name = outline.attribute("name").value();
  state->outline = state->xml.append_copy(outline);
  return std::make_shared<StandInOutline>(std::move(state));
}

}  // namespace rv::notes
