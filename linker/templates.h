#pragma once

// Document summary templates: which descriptor, HTML page and formula file
// belong to a Notes document, where they are found below the installation's
// XHTML folder, the line syntax of the descriptor language and the values
// its lines compute.

#include <memory>
#include <string>
#include <string_view>

namespace rv {

struct LinkerContext;
class NotesDocument;
class MindManagerTopic;

// The three kinds of template file, told apart by their extension.
inline constexpr const char* kDescriptorExtension = ".tsr";
inline constexpr const char* kHtmlExtension = ".html";
inline constexpr const char* kFormulaExtension = ".tsrf";

// The profile document of a database that names the form item and the
// database's content template set.
inline constexpr const char* kTemplateProfile = "RavelinPro";

// The form name a document's templates are chosen by: the item the
// profile's "FormField" names (or its formula computes), "FormTessera",
// "Form"; "Reply" and the empty name become "Memo". `name_override`, when
// not empty, takes the place of the document's own name.
std::string TemplateFormName(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                             const std::string& name_override);

// The text of the document's template of that extension ("" when no file is
// found). The content template set of the map part (context.CMDocContentForm)
// comes first, then the database's set ("FormPath" of the profile), then the
// XHTML folder itself, each time the form's own file before "Default". A
// form or formula name that is not a plain file name ("Sales\\Quote") has no
// file of its own, so only the "Default" files apply to it.
std::string LoadTemplate(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                         const std::string& extension, const std::string& name_override);

// The value source F: the formula given after "@" in `source`, or
// the formula file it names, with its topic placeholders expanded and
// evaluated against the document's Domino twin; a list joined by
// `separator`. "" without the COM channel or when the evaluation fails.
std::string FormulaValue(LinkerContext& context, const std::string& source,
                         const std::string& separator,
                         const std::shared_ptr<NotesDocument>& document,
                         const std::shared_ptr<MindManagerTopic>& topic);

// One descriptor line, split into its five fields, with the source falling
// back to the name and "<space>" in the join separator made a blank.
struct DescriptorLine {
  std::string prefix;     // field 1: line kind and value source
  std::string name;       // field 2: placeholder, target, row, option or title
  std::string source;     // field 3 (field 2 when empty)
  std::string separator;  // field 4: joins multiple values
  std::string options;    // field 5: option letters
};

// Reads the lines of a descriptor template one after the other: lines end
// at CR LF (a lone LF ends one too), the first empty line ends the
// template, comments (";" first) are skipped, and a line that begins with
// the current field separator makes the rest of it from its second
// character on the separator (the line itself is then split with the new
// one). Works on a view of the text: nothing is copied but the fields.
class DescriptorReader {
 public:
  explicit DescriptorReader(std::string_view text) : rest_(text) {}
  // The next line to execute; false at the end of the template.
  bool Next(DescriptorLine& line);
  // The field separator in force (":" at the start).
  const std::string& Separator() const { return separator_; }

 private:
  std::string_view rest_;
  std::string separator_ = ":";
  bool ended_ = false;
};

// Field n (1-based) of a line: the text between the (n-1)-th and the n-th
// separator; "" when the line has fewer fields.
std::string DescriptorField(std::string_view line, std::string_view separator, int n);

// The value of an F, M, B or Z line by its value source (the whole prefix
// decides: "?F" formula, "?N" special value, "?L" placeholders, "?R" names,
// "MA" browser page, anything else item values). With `document_text`, every
// value read from the document (special values, names, item values, rich
// text paragraphs) is converted on its own before the values are joined by
// field 4; formula and placeholder results are the template author's and
// stay as they are.
std::string LineValue(LinkerContext& context, const DescriptorLine& line,
                      const std::shared_ptr<NotesDocument>& document,
                      const std::shared_ptr<MindManagerTopic>& topic,
                      std::string (*document_text)(const std::string&) = nullptr);

}  // namespace rv
