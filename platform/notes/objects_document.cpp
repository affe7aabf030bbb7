// The document object: its items in memory, their values, and saving it into a database.

#include "platform/notes/objects.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/notes/dxl.h"
#include "platform/notes/objects_shared.h"
#include "platform/notes/store.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

int TypeOfValues(const ValueList& values) {
  bool numbers = !values.empty(), dates = !values.empty();
  for (const Value& value : values) {
    numbers = numbers && (value.IsNumberValue() || value.Kind() == ValueKind::kBool);
    dates = dates && value.IsDateValue();
  }
  return numbers ? notes_item_type::kNumbers
         : dates ? notes_item_type::kDateTimes
                 : notes_item_type::kText;
}

ValueList NormalisedValues(const ValueList& values) {
  ValueList result;
  result.reserve(values.size());
  for (const Value& value : values) {
    switch (value.Kind()) {
      case ValueKind::kBool:
        result.emplace_back(value.AsBool() ? 1.0 : 0.0);
        break;
      case ValueKind::kInteger:
        result.emplace_back(static_cast<double>(value.AsInteger()));
        break;
      case ValueKind::kEmpty:
        result.emplace_back("");
        break;
      default:
        result.push_back(value);
    }
  }
  if (result.empty()) result.emplace_back("");
  return result;
}

}  // namespace

StandInDocument::StandInDocument(std::shared_ptr<StandInDatabase> database,
                                 std::shared_ptr<const DatabaseData> data,
                                 std::shared_ptr<const NoteData> note)
    : database_(std::move(database)), data_(std::move(data)), note_(std::move(note)) {
  if (note_->kind == NoteKind::kDesign && note_->items.empty() && note_->node) {
    // Design notes keep their items unparsed in the loaded data.
    own_items_.emplace();
    for (ItemData& item : ParseItems(note_->node, data_->file)) AddItem(std::move(item));
  } else {
    // Loaded items are numbered 1, 2, ... in their order (the load numbers
    // them so); new ones follow. Counted, not looked at: a document object
    // is made for every document a caller finds.
    next_serial_ = note_->items.size() + 1;
  }
}

std::vector<ItemData>& StandInDocument::ChangeItems() {
  if (!own_items_) own_items_ = note_->items;
  return *own_items_;
}

std::size_t StandInDocument::AddItem(ItemData item) {
  item.serial = next_serial_++;
  std::vector<ItemData>& items = ChangeItems();
  items.push_back(std::move(item));
  return items.back().serial;
}

const ItemData* StandInDocument::FindItem(std::size_t serial) const {
  for (const ItemData& item : ItemList()) {
    if (item.serial == serial) return &item;
  }
  return nullptr;
}

ItemData* StandInDocument::FindItemToChange(std::size_t serial) {
  for (ItemData& item : ChangeItems()) {
    if (item.serial == serial) return &item;
  }
  return nullptr;
}

const ItemData* StandInDocument::FindItem(const std::string& name) const {
  std::string wanted = Trim(name);
  for (const ItemData& item : ItemList()) {
    if (EqualsIgnoreCase(item.name, wanted)) return &item;
  }
  return nullptr;
}

void StandInDocument::RemoveItem(std::size_t serial) {
  if (!FindItem(serial)) return;
  std::vector<ItemData>& items = ChangeItems();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const ItemData& item) { return item.serial == serial; }),
              items.end());
}

const ItemData* StandInDocument::FindFileItem(const std::string& file_name) {
  const ItemData* loose = nullptr;
  for (const ItemData& item : ItemList()) {
    if (!item.file || !EqualsIgnoreCase(item.name, "$FILE")) continue;
    if (item.file->name == file_name) return &item;
    if (!loose && EqualsIgnoreCase(item.file->name, file_name)) loose = &item;
  }
  return loose;
}

ValueList StandInDocument::GetItemValue(const std::string& name) {
  const ItemData* item = FindItem(name);
  if (!item || item->Values().empty()) return {Value("")};
  return item->Values();
}

std::shared_ptr<NotesItem> StandInDocument::ReplaceItemValue(const std::string& name,
                                                             const ValueList& values) {
  std::string trimmed = Trim(name);
  if (trimmed.empty()) NotesFail(notes_error::kGeneral, "an item needs a name");
  std::vector<ItemData>& items = ChangeItems();
  items.erase(
      std::remove_if(items.begin(), items.end(),
                     [&](const ItemData& item) { return EqualsIgnoreCase(item.name, trimmed); }),
      items.end());
  ItemData item;
  item.name = trimmed;
  item.SetValues(NormalisedValues(values));
  item.type = TypeOfValues(item.Values());
  item.summary = true;
  std::size_t serial = AddItem(std::move(item));
  return MakeItem(*FindItem(serial));
}

bool StandInDocument::HasItem(const std::string& name) { return FindItem(name) != nullptr; }

std::shared_ptr<NotesItem> StandInDocument::GetFirstItem(const std::string& name) {
  const ItemData* item = FindItem(name);
  return item ? MakeItem(*item) : nullptr;
}

std::vector<std::shared_ptr<NotesItem>> StandInDocument::Items() {
  std::vector<std::shared_ptr<NotesItem>> items;
  for (const ItemData& item : ItemList()) items.push_back(MakeItem(item));
  return items;
}

bool StandInDocument::HasEmbedded() {
  for (const ItemData& item : ItemList()) {
    if (item.file) return true;
    if (const RichText* rich = item.Rich()) {
      for (const RichText::Reference& reference : rich->references) {
        if (reference.type != notes_object_type::kAttachment) return true;
      }
    }
  }
  return false;
}

std::shared_ptr<NotesDatabase> StandInDocument::ParentDatabase() { return database_; }
std::string StandInDocument::UniversalID() { return note_->unid; }

std::string StandInDocument::NoteID() {
  std::string id = UpperCase(note_->note_id);
  while (id.size() > 1 && id[0] == '0') id.erase(0, 1);
  return id.empty() ? "0" : id;
}

std::string StandInDocument::ValueText(const ValueList& values, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += ToText(values[i], store().locale());
  }
  return text;
}

std::string StandInDocument::SaveInto(StandInDatabase& target) {
  target.Data();  // must be open
  NoteData note = *note_;
  note.items.clear();
  note.SetModified(store().clock().Now());
  if (note.Created() == DateTime{}) note.SetCreated(note.Modified());
  return target.store().SaveNote(target.File(), std::move(note), ItemList());
}

std::shared_ptr<NotesDocument> StandInDocument::CopyToDatabase(NotesDatabase& target) {
  auto* own = dynamic_cast<StandInDatabase*>(&target);
  if (!own) NotesFail(notes_error::kGeneral, "the target is no database of this client");
  std::string unid = SaveInto(*own);
  return own->GetDocumentByUNID(unid);
}

}  // namespace rv::notes
