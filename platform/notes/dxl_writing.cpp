// Writing DXL: notes and their items, attachments as base64, new IDs and the database's folder.

#include "platform/notes/dxl.h"

#include <sodium.h>

#include <cstddef>
#include <cstring>  // strlen
#include <filesystem>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/notes/dxl_shared.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"
#include "shared/value.h"

namespace rv::notes {
namespace {

void AppendValue(pugi::xml_node parent, const char* kind, const Value& value) {
  pugi::xml_node node = parent.append_child(kind);
  std::string text;
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      break;
    case ValueKind::kBool:
      text = value.AsBool() ? "1" : "0";
      break;
    case ValueKind::kInteger:
      text = std::to_string(value.AsInteger());
      break;
    case ValueKind::kNumber: {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out.precision(15);
      out << value.AsNumber();
      text = out.str();
      break;
    }
    case ValueKind::kDate:
      text = FormatDxlDateTime(value.AsDate());
      break;
    case ValueKind::kText:
      text = value.AsText();
      break;
  }
  node.text().set(text.c_str());
}

void AppendItem(pugi::xml_node parent, const ItemData& item) {
  if (item.node) {
    parent.append_copy(item.node);
    return;
  }
  pugi::xml_node node = parent.append_child("item");
  node.append_attribute("name") = item.name.c_str();
  if (item.summary) node.append_attribute("summary") = "true";
  if (item.type == notes_item_type::kNames) node.append_attribute("names") = "true";
  if (item.type == notes_item_type::kReaders) node.append_attribute("readers") = "true";
  if (item.type == notes_item_type::kAuthors) node.append_attribute("authors") = "true";
  if (item.type == notes_item_type::kRichText) {
    pugi::xml_node rich = node.append_child("richtext");
    if (const RichText* rich_text = item.Rich()) {
      for (const std::string& paragraph : rich_text->paragraphs) {
        pugi::xml_node par = rich.append_child("par");
        std::size_t start = 0;
        while (true) {
          std::size_t brk = paragraph.find("\r\n", start);
          std::string piece =
              paragraph.substr(start, brk == std::string::npos ? std::string::npos : brk - start);
          if (!piece.empty()) par.append_child(pugi::node_pcdata).set_value(piece.c_str());
          if (brk == std::string::npos) break;
          par.append_child("break");
          start = brk + 2;
        }
      }
    }
    return;
  }
  if (item.type == notes_item_type::kAttachment && item.file) {
    pugi::xml_node file = node.append_child("object").append_child("file");
    file.append_attribute("hosttype") = "msdos";
    file.append_attribute("compression") = "none";
    file.append_attribute("flags") = "storedindoc";
    file.append_attribute("name") = item.file->name.c_str();
    std::string bytes = AttachmentBytes(*item.file);
    std::string base64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                       '\0');
    sodium_bin2base64(base64.data(), base64.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    base64.resize(std::strlen(base64.c_str()));
    file.append_child("filedata").text().set(base64.c_str());
    return;
  }
  const ValueList& values = item.Values();
  bool all_numbers = !values.empty(), all_dates = !values.empty();
  for (const Value& value : values) {
    all_numbers = all_numbers && value.IsNumberValue();
    all_dates = all_dates && value.IsDateValue();
  }
  const char* scalar = all_numbers ? "number" : all_dates ? "datetime" : "text";
  if (values.size() == 1) {
    AppendValue(node, scalar, values[0]);
  } else {
    std::string list_name = std::string(scalar) + "list";
    pugi::xml_node list = node.append_child(list_name.c_str());
    for (const Value& value : values) {
      AppendValue(list, scalar, value);
    }
  }
}

}  // namespace

pugi::xml_node AppendNote(pugi::xml_node parent, const NoteData& note,
                          const std::vector<ItemData>& items) {
  pugi::xml_node node;
  // A note whose items are all as loaded is copied whole, in its own order.
  bool unchanged = false;
  if (note.node) {
    std::size_t loaded_items = 0, kept = 0;
    for (pugi::xml_node item : note.node.children("item")) {
      (void)item;
      ++loaded_items;
    }
    for (const ItemData& item : items) kept += item.node || item.from_form_attribute ? 1 : 0;
    std::size_t own = 0;
    for (const ItemData& item : items) own += item.from_form_attribute ? 0 : 1;
    unchanged = kept == items.size() && own == loaded_items;
  }
  if (note.node && unchanged) {
    node = parent.append_copy(note.node);
  } else if (note.node) {
    node = parent.append_copy(note.node);
    while (pugi::xml_node item = node.child("item")) node.remove_child(item);
  } else {
    node = parent.append_child(note.element.empty() ? "document" : note.element.c_str());
    pugi::xml_node info = node.append_child("noteinfo");
    info.append_attribute("noteid") = note.note_id.c_str();
    info.append_attribute("unid") = note.unid.c_str();
    info.append_attribute("sequence") = "1";
    info.append_child("created")
        .append_child("datetime")
        .text()
        .set(FormatDxlDateTime(note.Created()).c_str());
    info.append_child("modified")
        .append_child("datetime")
        .text()
        .set(FormatDxlDateTime(note.Modified()).c_str());
  }
  pugi::xml_node info = node.child("noteinfo");
  if (!info) info = node.prepend_child("noteinfo");
  if (!info.attribute("unid")) info.append_attribute("unid");
  info.attribute("unid").set_value(note.unid.c_str());
  if (!info.attribute("noteid")) info.append_attribute("noteid");
  info.attribute("noteid").set_value(note.note_id.c_str());
  if (note.kind == NoteKind::kProfile && std::string_view(node.name()) == "profiledocument") {
    if (!node.attribute("name")) node.append_attribute("name");
    node.attribute("name").set_value(note.profile_name.c_str());
  }
  for (const ItemData& item : items) {
    if (unchanged) break;
    if (item.from_form_attribute || SameName(item.name, "Form")) {
      if (std::string_view(node.name()) == "document") {
        if (!node.attribute("form")) node.append_attribute("form");
        const ValueList& values = item.Values();
        node.attribute("form").set_value(
            !values.empty() && values[0].IsText() ? values[0].AsText().c_str() : "");
      }
      if (item.from_form_attribute) continue;
    }
    AppendItem(node, item);
  }
  return node;
}

std::string SaveDxl(const pugi::xml_document& xml) {
  std::ostringstream out;
  xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::string AttachmentBytes(const Attachment& attachment) {
  if (attachment.in_memory) return attachment.decoded_bytes;
  std::string_view base64 = attachment.filedata.text().get();
  std::string bytes(base64.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(),
                        base64.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw AutomationError(notes_error::kGeneral,
                          "Notes error: the attachment " + attachment.name + " is damaged");
  }
  bytes.resize(length);
  return bytes;
}

std::string NewUniversalId() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char* digits = "0123456789ABCDEF";
  std::string id(32, '0');
  for (char& c : id) c = digits[random() % 16];
  return id;
}

std::string NewReplicaId() { return NewUniversalId().substr(0, 16); }

void EnsureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw AutomationError(error_number::kPathNotFound,
                          "Cannot create the folder " + folder.string() + ": " + error.message());
  }
}

}  // namespace rv::notes
