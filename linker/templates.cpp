#include "linker/templates.h"

#include <filesystem>
#include <optional>

#include "linker/automation_objects.h"
#include "linker/field_values.h"
#include "linker/linker_context.h"
#include "linker/notes_links.h"
#include "linker/placeholders.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/notes_component.h"
#include "shared/notes_sessions.h"
#include "shared/value.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

std::string FirstText(LinkerContext& context, NotesDocument& document, const std::string& item) {
  ValueList values = document.GetItemValue(item);
  return values.empty() ? std::string() : ToText(values.front(), context.locale());
}

std::string Joined(LinkerContext& context, const ValueList& values, const std::string& separator) {
  std::string result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) result += separator;
    result += ToText(values[i], context.locale());
  }
  return result;
}

// The database's profile "RavelinPro"; null when it cannot be had, which is
// no error: the lookup just goes on without it.
std::shared_ptr<NotesDocument> TemplateProfile(NotesDocument& document) {
  std::shared_ptr<NotesDocument> profile;
  IgnoreErrors([&] {
    std::shared_ptr<NotesDatabase> database = document.ParentDatabase();
    if (database) profile = database->GetProfileDocument(kTemplateProfile, "");
  });
  return profile;
}

std::string ProfileText(LinkerContext& context, const std::shared_ptr<NotesDocument>& profile,
                        const std::string& item) {
  std::string text;
  if (profile) IgnoreErrors([&] { text = FirstText(context, *profile, item); });
  return text;
}

// A name of the folder as Windows finds it: the exact spelling first, then
// any entry that differs only in case.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name,
                                     bool want_folder) {
  std::string exact = JoinPath(folder, name);
  if (want_folder ? DirectoryExists(exact) : FileExists(exact)) return exact;
  std::error_code ec;
  if (!fs::is_directory(PathFromUtf8(folder), ec)) return std::nullopt;
  for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    bool kind = want_folder ? it->is_directory(ec) : it->is_regular_file(ec);
    if (kind && EqualsIgnoreCase(Utf8FromPath(it->path().filename()), name)) {
      return Utf8FromPath(it->path());
    }
  }
  return std::nullopt;
}

// A template file `file` in the set `set` of the XHTML folder (set "" is
// the folder itself). Names that are no plain file names find nothing, so
// that a name from a document never leaves the template folder.
std::optional<std::string> TemplateFile(LinkerContext& context, const std::string& set,
                                        const std::string& file) {
  if (!IsPlainFileName(file)) return std::nullopt;
  std::optional<std::string> xhtml = InstallationPath(context.settings.MainDir, {"XHTML"});
  if (!xhtml) return std::nullopt;
  std::string folder = *xhtml;
  if (!set.empty()) {
    if (!IsPlainFileName(set)) return std::nullopt;
    std::optional<std::string> set_folder = FindEntry(folder, set, true);
    if (!set_folder) return std::nullopt;
    folder = *set_folder;
  }
  return FindEntry(folder, file, false);
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80         ? 1
                 : (byte >> 5) == 6  ? 2
                 : (byte >> 4) == 14 ? 3
                 : (byte >> 3) == 30 ? 4
                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// Template files are text: UTF-8 (with or without a byte-order mark) as
// written here, or Windows-1252 as an editor on Windows saves them.
std::string ReadTemplateText(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return IsValidUtf8(bytes) ? bytes : Win1252ToUtf8(bytes);
}

}  // namespace

std::string TemplateFormName(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                             const std::string& name_override) {
  std::string form = name_override;
  if (form.empty()) {
    NotesDocument& source = *Required(document);
    std::shared_ptr<NotesDocument> profile = TemplateProfile(source);
    std::string item = ProfileText(context, profile, "FormField");
    if (!item.empty() && item.front() == '@') {
      // The profile computes the name of the item that holds the form name.
      std::string formula = item.substr(1);
      item.clear();
      if (std::shared_ptr<NotesDocument> twin = OpenDocumentByUnid(context, document)) {
        ValueList result = Required(context.notes.com_session)->Evaluate(formula, twin.get());
        if (!result.empty()) item = ToText(result.front(), context.locale());
      }
    }
    if (!item.empty()) form = FirstText(context, source, item);
    if (form.empty()) form = FirstText(context, source, "FormTessera");
    if (form.empty()) form = FirstText(context, source, "Form");
  }
  if (form.empty() || form == "Reply") form = "Memo";
  return form;
}

std::string LoadTemplate(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                         const std::string& extension, const std::string& name_override) {
  std::string form = TemplateFormName(context, document, name_override);
  // A name from a document or a template never reaches outside the folder:
  // one that is no plain file name ("Sales\\Quote", a cascaded form) has no
  // file of its own, and the set's Default stands in for it.
  const std::string own = form + extension;
  const std::string fallback = std::string("Default") + extension;

  std::optional<std::string> file;
  if (const std::string& set = context.CMDocContentForm; !set.empty()) {
    file = TemplateFile(context, set, own);
    if (!file) file = TemplateFile(context, set, fallback);
  }
  if (!file) {
    std::string set = ProfileText(context, TemplateProfile(*Required(document)), "FormPath");
    if (!set.empty()) {
      file = TemplateFile(context, set, own);
      if (!file) file = TemplateFile(context, set, fallback);
    }
    if (!file) file = TemplateFile(context, "", own);
  }
  if (!file) file = TemplateFile(context, "", fallback);
  return file ? context.template_texts.Text(*file, ReadTemplateText) : "";
}

std::string FormulaValue(LinkerContext& context, const std::string& source,
                         const std::string& separator,
                         const std::shared_ptr<NotesDocument>& document,
                         const std::shared_ptr<MindManagerTopic>& topic) {
  if (!OpenComSession(context)) return "";
  std::string field = Trim(source);
  std::string formula;
  if (!field.empty() && field.front() == '@') {
    formula = field.substr(1);
  } else {
    formula = LoadTemplate(context, document, kFormulaExtension, field);
  }
  if (formula.empty()) return "";
  ValueList result;
  bool evaluated = IgnoreErrors([&] {
    std::string expanded = ExpandPlaceholders(context, formula, topic);
    std::shared_ptr<NotesDocument> twin = OpenDocumentByUnid(context, document);
    result = Required(context.notes.com_session)->Evaluate(expanded, twin.get());
  });
  if (!evaluated) return "";
  return Joined(context, result, separator);
}

std::string DescriptorField(std::string_view line, std::string_view separator, int n) {
  if (n < 1) return "";
  if (separator.empty()) return n == 1 ? std::string(line) : "";
  std::size_t start = 0;
  for (int field = 1; field < n; ++field) {
    std::size_t at = line.find(separator, start);
    if (at == std::string_view::npos) return "";
    start = at + separator.size();
  }
  std::size_t end = line.find(separator, start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

bool DescriptorReader::Next(DescriptorLine& line) {
  while (!ended_) {
    std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (end == std::string_view::npos) ended_ = true;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) {
      // The first empty line ends the template (a trailing line end too).
      ended_ = true;
      return false;
    }
    if (text.front() == ';') continue;
    if (text.substr(0, separator_.size()) == separator_) {
      // An empty separator would leave nothing to split by: keep the old one.
      if (text.size() > 1) separator_ = std::string(text.substr(1));
    }
    line.prefix = DescriptorField(text, separator_, 1);
    line.name = DescriptorField(text, separator_, 2);
    line.source = DescriptorField(text, separator_, 3);
    if (line.source.empty()) line.source = line.name;
    line.separator = ReplaceAll(DescriptorField(text, separator_, 4), "<space>", " ");
    line.options = DescriptorField(text, separator_, 5);
    return true;
  }
  return false;
}

std::string LineValue(LinkerContext& context, const DescriptorLine& line,
                      const std::shared_ptr<NotesDocument>& document,
                      const std::shared_ptr<MindManagerTopic>& topic,
                      std::string (*document_text)(const std::string&)) {
  const std::string& prefix = line.prefix;
  auto from_document = [&](std::string text) { return document_text ? document_text(text) : text; };
  auto is = [&](const char* f, const char* m, const char* b, const char* z) {
    return prefix == f || prefix == m || prefix == b || prefix == z;
  };
  if (is("FF", "MF", "BF", "ZF")) {
    return FormulaValue(context, line.source, line.separator, document, topic);
  }
  if (is("FN", "MN", "BN", "ZN")) {
    return from_document(
        SpecialFieldValue(context, line.source, line.separator, *Required(document)));
  }
  if (is("FL", "ML", "BL", "ZL")) return ExpandPlaceholders(context, line.source, topic);
  if (is("FR", "MR", "BR", "ZR")) {
    // Joined by a fixed ",", not by field 4: the list is converted whole.
    return from_document(RecipientNames(context, *Required(document), line.source));
  }
  if (prefix == "MA") return BrowserValue(context, line.source);
  return FieldText(context, line.source, line.separator, *Required(document), document_text);
}

}  // namespace rv
