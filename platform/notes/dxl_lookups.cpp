// Look-ups in loaded data: documents by universal or note ID, profiles, views, forms, outlines.

#include "platform/notes/dxl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/notes/dxl_shared.h"

namespace rv::notes {

namespace {

// The value of each hexadecimal digit, either case; 16 for any other character.
struct HexDigits {
  unsigned char value[256];
  constexpr HexDigits() : value() {
    for (unsigned char& v : value) v = 16;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) {
      value['A' + c] = value['a' + c] = static_cast<unsigned char>(10 + c);
    }
  }
};
constexpr HexDigits kHexDigits;

}  // namespace

bool UnidIndex::KeyOf(std::string_view unid, Key* key) {
  if (unid.size() != 32) return false;
  // Without a branch per digit: IDs mix digits and letters at random.
  unsigned invalid = 0;
  auto half = [&](std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + 16; ++i) {
      unsigned digit = kHexDigits.value[static_cast<unsigned char>(unid[i])];
      invalid |= digit;
      value = (value << 4) | (digit & 15u);
    }
    return value;
  };
  key->high = half(0);
  key->low = half(16);
  return (invalid & 16u) == 0;
}

std::size_t UnidIndex::HashOf(const Key& key) {
  // IDs made by hand ("0000...0001") differ in few bits: mix them all in.
  std::uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^ key.low;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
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
    if (slot.position == kFree) continue;
    std::size_t i = HashOf(slot.key) & mask;
    while (slots_[i].position != kFree) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool UnidIndex::Insert(std::string_view unid, std::size_t position) {
  Key key;
  if (!KeyOf(unid, &key)) return false;
  if (2 * (size_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = HashOf(key) & mask;
  for (; slots_[i].position != kFree; i = (i + 1) & mask) {
    if (slots_[i].key == key) return false;
  }
  slots_[i] = Slot{key, static_cast<std::uint32_t>(position)};
  ++size_;
  return true;
}

std::size_t UnidIndex::Find(std::string_view unid) const {
  Key key;
  if (slots_.empty() || !KeyOf(unid, &key)) return npos;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = HashOf(key) & mask; slots_[i].position != kFree; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].position;
  }
  return npos;
}

const NoteData* DatabaseData::FindDocument(std::string_view unid) const {
  // The index reads either case.
  std::size_t found = document_by_unid.Find(unid);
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
