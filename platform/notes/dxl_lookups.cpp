// Look-ups in loaded data: documents by universal or note ID, profiles, views, forms, outlines.

#include "platform/notes/dxl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>  // hash
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/notes/dxl_shared.h"

namespace rv::notes {

std::uint32_t UnidIndex::HashOf(std::string_view unid) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(unid));
}

void UnidIndex::Reserve(std::size_t count) {
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

void UnidIndex::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.key.empty()) continue;
    std::size_t i = slot.hash & mask;
    while (!slots_[i].key.empty()) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool UnidIndex::Insert(std::string_view unid, std::size_t position) {
  if (unid.empty()) return false;
  if (2 * (size_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const std::uint32_t hash = HashOf(unid);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; !slots_[i].key.empty(); i = (i + 1) & mask) {
    if (slots_[i].hash == hash && slots_[i].key == unid) return false;
  }
  slots_[i] = Slot{unid, hash, static_cast<std::uint32_t>(position)};
  ++size_;
  return true;
}

std::size_t UnidIndex::Find(std::string_view unid) const {
  if (slots_.empty() || unid.empty()) return npos;
  const std::uint32_t hash = HashOf(unid);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; !slots_[i].key.empty(); i = (i + 1) & mask) {
    if (slots_[i].hash == hash && slots_[i].key == unid) return slots_[i].position;
  }
  return npos;
}

const NoteData* DatabaseData::FindDocument(std::string_view unid) const {
  // Universal IDs are kept in upper case; most callers already give them so.
  bool upper = std::none_of(unid.begin(), unid.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::size_t found = upper ? document_by_unid.Find(unid) : document_by_unid.Find(Upper(unid));
  return found == UnidIndex::npos ? nullptr : &notes[found];
}

const NoteData* DatabaseData::FindNoteById(std::string_view note_id) const {
  std::string wanted = Lower(note_id);
  while (wanted.size() > 1 && wanted[0] == '0') wanted.erase(0, 1);
  for (const NoteData& note : notes) {
    std::string id = note.note_id;
    while (id.size() > 1 && id[0] == '0') id.erase(0, 1);
    if (!id.empty() && id == wanted) return &note;
  }
  return nullptr;
}

const NoteData* DatabaseData::FindProfile(std::string_view name, std::string_view key) const {
  for (std::size_t index : profiles) {
    const NoteData& note = notes[index];
    if (SameName(note.profile_name, name) && SameName(note.profile_key, key)) return &note;
  }
  return nullptr;
}

const ViewData* DatabaseData::FindView(std::string_view name) const {
  std::string wanted = TrimBlanks(name);
  for (const ViewData& view : views) {
    for (const std::string& candidate : view.names) {
      if (SameName(candidate, wanted)) return &view;
    }
  }
  return nullptr;
}

const FormData* DatabaseData::FindForm(std::string_view name) const {
  std::string wanted = TrimBlanks(name);
  for (const FormData& form : forms) {
    for (const std::string& candidate : form.names) {
      if (SameName(candidate, wanted)) return &form;
    }
  }
  return nullptr;
}

pugi::xml_node DatabaseData::FindOutline(std::string_view name) const {
  for (pugi::xml_node outline : Root().children("outline")) {
    for (const std::string& candidate : DesignNames(outline.attribute("name").value())) {
      if (SameName(candidate, name)) return outline;
    }
  }
  return {};
}

}  // namespace rv::notes
