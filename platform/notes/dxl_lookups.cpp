// Look-ups in loaded data: documents by universal or note ID, profiles, views, forms, outlines.

#include "platform/notes/dxl.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/notes/dxl_shared.h"

namespace rv::notes {

const NoteData* DatabaseData::FindDocument(std::string_view unid) const {
  // Universal IDs are kept in upper case; most callers already give them so.
  bool upper = std::none_of(unid.begin(), unid.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  auto found = upper ? document_by_unid.find(unid) : document_by_unid.find(Upper(unid));
  return found == document_by_unid.end() ? nullptr : &notes[found->second];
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
