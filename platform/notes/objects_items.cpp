// A document's items and attachments, the calls that make them, a form rendered into rich text.

#include "platform/notes/objects.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/notes/dxl.h"
#include "platform/notes/objects_shared.h"
#include "shared/files.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

// What plain and rich text items share: they refer to their item in the
// document object by its serial, so a removed item is noticed.
class ItemCore {
 public:
  ItemCore(std::shared_ptr<StandInDocument> document, std::size_t serial)
      : document_(std::move(document)), serial_(serial) {}

 protected:
  std::string CoreName() { return Item().name; }
  int CoreType() { return Item().type; }
  ValueList CoreValues() { return Item().Values(); }
  std::string CoreFormattedText(bool tabstrip, int line_length) {
    const ItemData& item = Item();
    if (const RichText* rich = item.Rich()) {
      std::string text;
      for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += rich->paragraphs[i];
      }
      return WrapText(text, line_length, tabstrip);
    }
    return WrapText(document_->ValueText(item.Values(), "; "), line_length, tabstrip);
  }
  void CoreRemove() {
    Item();
    document_->RemoveItem(serial_);
  }
  const ItemData& Item() const {
    const ItemData* item = document_->FindItem(serial_);
    if (!item) NotesFail(notes_error::kGeneral, "the item has been removed from its document");
    return *item;
  }
  ItemData& ItemToChange() {
    Item();
    return *document_->FindItemToChange(serial_);
  }

  std::shared_ptr<StandInDocument> document_;
  std::size_t serial_;
};

class StandInItem : public NotesItem, private ItemCore {
 public:
  using ItemCore::ItemCore;
  std::string Name() override { return CoreName(); }
  int Type() override { return CoreType(); }
  ValueList Values() override { return CoreValues(); }
  std::string GetFormattedText(bool tabstrip, int line_length) override {
    return CoreFormattedText(tabstrip, line_length);
  }
  void Remove() override { CoreRemove(); }
};

class StandInEmbeddedObject : public NotesEmbeddedObject {
 public:
  StandInEmbeddedObject(std::shared_ptr<StandInDocument> document, std::string name,
                        std::string source, int type)
      : document_(std::move(document)),
        name_(std::move(name)),
        source_(std::move(source)),
        type_(type) {}

  std::string Name() override { return name_; }
  std::string Source() override { return source_; }
  int Type() override { return type_; }
  void ExtractFile(const std::string& path) override {
    if (type_ != notes_object_type::kAttachment) {
      NotesFail(notes_error::kGeneral, "the object " + name_ + " is no file attachment");
    }
    const ItemData* item = document_->FindFileItem(name_);
    if (!item || !item->file) {
      NotesFail(notes_error::kGeneral, "the attachment " + name_ + " is missing from its document");
    }
    WriteFileBytes(SafeExtractPath(path), AttachmentBytes(*item->file));
  }
  void Remove() override {
    const ItemData* item = document_->FindFileItem(name_);
    if (item) document_->RemoveItem(item->serial);
  }

 private:
  // The caller joins a folder and the attachment's name; a name from the
  // document with path parts ("..\..\x.exe") must not pick another folder,
  // so only its last part is used.
  std::string SafeExtractPath(const std::string& path) const {
    for (const std::string& name : {source_, name_}) {
      if (name.empty() || IsPlainFileName(name)) continue;
      if (path.size() >= name.size() &&
          path.compare(path.size() - name.size(), name.size(), name) == 0) {
        std::string folder = path.substr(0, path.size() - name.size());
        std::string last = LastPathPart(name);
        if (last.empty() || last == "." || last == "..") {
          NotesFail(notes_error::kGeneral, "the attachment name \"" + name + "\" is no file name");
        }
        return folder + last;
      }
    }
    return path;
  }

  std::shared_ptr<StandInDocument> document_;
  std::string name_;
  std::string source_;
  int type_;
};

class StandInRichTextItem : public NotesRichTextItem, private ItemCore {
 public:
  using ItemCore::ItemCore;

  std::string Name() override { return CoreName(); }
  int Type() override { return CoreType(); }
  ValueList Values() override { return CoreValues(); }
  std::string GetFormattedText(bool tabstrip, int line_length) override {
    return CoreFormattedText(tabstrip, line_length);
  }
  void Remove() override { CoreRemove(); }

  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override {
    std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
    const RichText* rich = Item().Rich();
    if (!rich) return objects;
    for (const RichText::Reference& reference : rich->references) {
      if (reference.type == notes_object_type::kAttachment &&
          !document_->FindFileItem(reference.name)) {
        continue;  // removed in memory
      }
      objects.push_back(std::make_shared<StandInEmbeddedObject>(
          document_, reference.name, reference.display_name, reference.type));
    }
    return objects;
  }
  void AppendText(const std::string& text) override {
    auto rich = Editable();
    if (rich->paragraphs.empty()) rich->paragraphs.emplace_back();
    rich->paragraphs.back() += text;
    Commit(std::move(rich));
  }
  void AddNewLine(int count) override {
    auto rich = Editable();
    if (rich->paragraphs.empty()) rich->paragraphs.emplace_back();
    for (int i = 0; i < count; ++i) rich->paragraphs.emplace_back();
    Commit(std::move(rich));
  }
  // Replaces the item's paragraphs (what RenderToRTItem puts there).
  void SetParagraphs(std::vector<std::string> paragraphs) {
    auto rich = std::make_shared<RichText>();
    rich->paragraphs = std::move(paragraphs);
    Commit(std::move(rich));
  }
  StandInDocument& Owner() { return *document_; }

 private:
  std::shared_ptr<RichText> Editable() {
    const RichText* rich = Item().Rich();
    return rich ? std::make_shared<RichText>(*rich) : std::make_shared<RichText>();
  }
  void Commit(std::shared_ptr<RichText> rich) {
    ItemData& item = ItemToChange();
    std::string joined;
    for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
      if (i > 0) joined += "\r\n";
      joined += rich->paragraphs[i];
    }
    item.SetValues({Value(joined)});
    item.SetRich(std::move(rich));
    item.node = pugi::xml_node();
  }
};

// Deeper nesting than any form has is left out rather than followed.
constexpr int kMaxRenderDepth = 200;

void RenderText(pugi::xml_node node, StandInDocument& document, std::string* out, int depth) {
  if (depth > kMaxRenderDepth) return;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string_view value = child.value();
      std::size_t begin = 0, end = value.size();
      while (begin < end && (value[begin] == '\n' || value[begin] == '\r')) ++begin;
      while (end > begin && (value[end - 1] == '\n' || value[end - 1] == '\r')) --end;
      for (std::size_t i = begin; i < end; ++i) {
        if (value[i] != '\r') out->push_back(value[i] == '\n' ? ' ' : value[i]);
      }
    } else if (child.type() == pugi::node_element) {
      std::string_view name = child.name();
      if (name == "field") {
        std::string field = child.attribute("name").value();
        const ItemData* item = document.FindItem(field);
        if (const RichText* rich = item ? item->Rich() : nullptr) {
          for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
            if (i > 0) out->append("\r\n");
            out->append(rich->paragraphs[i]);
          }
        } else {
          out->append(document.ValueText(document.GetItemValue(field), ", "));
        }
      } else if (name == "break") {
        out->append("\r\n");
      } else if (name == "tab") {
        out->push_back('\t');
      } else if (name != "picture" && name != "attachmentref" && name != "objectref" &&
                 name != "pardef" && name != "code" && name != "imageref") {
        RenderText(child, document, out, depth + 1);
      }
    }
  }
}

void RenderParagraphs(pugi::xml_node node, StandInDocument& document,
                      std::vector<std::string>* paragraphs, int depth) {
  if (depth > kMaxRenderDepth) return;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "par") {
      std::string text;
      RenderText(child, document, &text, depth + 1);
      paragraphs->push_back(std::move(text));
    } else if (name == "table" || name == "tablerow" || name == "tablecell" || name == "section" ||
               name == "block") {
      RenderParagraphs(child, document, paragraphs, depth + 1);
    }
  }
}

}  // namespace

std::string WrapText(const std::string& text, int line_length, bool tabstrip) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tabstrip) line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string result;
  auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) result += "\r\n";
    std::string line = lines[n];
    if (line_length > 0) {
      // Lengths count characters, not bytes.
      while (true) {
        std::size_t count = 0, cut = 0;
        for (cut = 0; cut < line.size(); ++cut) {
          if (!is_continuation(line[cut])) {
            if (count == static_cast<std::size_t>(line_length)) break;
            ++count;
          }
        }
        if (cut >= line.size()) break;
        std::size_t blank = line.rfind(' ', cut);
        if (blank != std::string::npos && blank > 0) {
          result += line.substr(0, blank) + "\r\n";
          line.erase(0, blank + 1);
        } else {
          result += line.substr(0, cut) + "\r\n";
          line.erase(0, cut);
        }
      }
    }
    result += line;
  }
  return result;
}

std::shared_ptr<NotesItem> StandInDocument::MakeItem(const ItemData& item) {
  if (item.type == notes_item_type::kRichText) {
    return std::make_shared<StandInRichTextItem>(shared_from_this(), item.serial);
  }
  return std::make_shared<StandInItem>(shared_from_this(), item.serial);
}

std::vector<std::shared_ptr<NotesEmbeddedObject>> StandInDocument::EmbeddedObjects() {
  std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
  for (const ItemData& item : ItemList()) {
    const RichText* rich = item.Rich();
    if (!rich) continue;
    for (const RichText::Reference& reference : rich->references) {
      if (reference.type == notes_object_type::kAttachment) continue;
      objects.push_back(std::make_shared<StandInEmbeddedObject>(
          shared_from_this(), reference.name, reference.display_name, reference.type));
    }
  }
  return objects;
}

std::shared_ptr<NotesEmbeddedObject> StandInDocument::GetAttachment(const std::string& name) {
  const ItemData* item = FindFileItem(name);
  if (!item) return nullptr;
  std::string source = item->file->name;
  for (const ItemData& rich_item : ItemList()) {
    const RichText* rich = rich_item.Rich();
    if (!rich) continue;
    for (const RichText::Reference& reference : rich->references) {
      if (reference.type == notes_object_type::kAttachment && reference.name == item->file->name) {
        source = reference.display_name;
      }
    }
  }
  return std::make_shared<StandInEmbeddedObject>(shared_from_this(), item->file->name, source,
                                                 notes_object_type::kAttachment);
}

std::shared_ptr<NotesRichTextItem> StandInDocument::CreateRichTextItem(const std::string& name) {
  std::string trimmed = Trim(name);
  if (trimmed.empty()) NotesFail(notes_error::kGeneral, "an item needs a name");
  ItemData item;
  item.name = trimmed;
  item.type = notes_item_type::kRichText;
  item.SetValues({Value("")});
  item.SetRich(std::make_shared<RichText>());
  std::size_t serial = AddItem(std::move(item));
  return std::make_shared<StandInRichTextItem>(shared_from_this(), serial);
}

bool StandInDocument::RenderToRTItem(NotesRichTextItem& target) {
  auto* own = dynamic_cast<StandInRichTextItem*>(&target);
  if (!own) NotesFail(notes_error::kGeneral, "the target is no rich text item of this client");
  std::vector<std::string> paragraphs;
  std::string form_name = ValueText(GetItemValue("Form"), "");
  const FormData* form = data_->FindForm(form_name);
  if (form && form->body) {
    RenderParagraphs(form->body, *this, &paragraphs, 0);
  } else {
    // No form in the database: the document's visible items, one per paragraph.
    for (const ItemData& item : ItemList()) {
      if (item.name.empty() || item.name[0] == '$' || EqualsIgnoreCase(item.name, "Form")) continue;
      std::string text;
      if (const RichText* rich = item.Rich()) {
        for (std::size_t i = 0; i < rich->paragraphs.size(); ++i) {
          if (i > 0) text += "\r\n";
          text += rich->paragraphs[i];
        }
      } else {
        text = ValueText(item.Values(), ", ");
      }
      paragraphs.push_back(item.name + ": " + text);
    }
  }
  own->SetParagraphs(std::move(paragraphs));
  return true;
}

}  // namespace rv::notes
