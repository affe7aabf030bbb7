// The current document: its items, identifiers and dates, @Author and @Abstract.

#include "platform/notes/formula/function_impls.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notes/formula/engine.h"
#include "platform/notes/formula/formula.h"
#include "platform/notes/formula/function_args.h"
#include "shared/value.h"

namespace rv::formula::internal {
namespace {

FormulaDocument& Document(Evaluator& ev) {
  if (!ev.context().document) Fail("The formula needs a document, and there is none");
  return *ev.context().document;
}

}  // namespace

List FnCreated(Evaluator& ev, const Node&) { return List::Time(Document(ev).Created().serial); }
List FnModified(Evaluator& ev, const Node&) { return List::Time(Document(ev).Modified().serial); }
List FnUniversalId(Evaluator& ev, const Node&) { return List::Text(Document(ev).UniversalId()); }

List FnNoteId(Evaluator& ev, const Node&) {
  std::string id = Document(ev).NoteId();
  if (id.size() >= 2 && (id.compare(0, 2, "NT") == 0 || id.compare(0, 2, "nt") == 0)) {
    return List::Text(UpperCase(id));
  }
  if (id.size() < 8) id = std::string(8 - id.size(), '0') + id;
  return List::Text("NT" + UpperCase(id));
}

List FnIsAvailable(Evaluator& ev, const Node& call) {
  return List::Bool(ev.FieldAvailable(call.children[0].slot));
}

List FnIsUnavailable(Evaluator& ev, const Node& call) {
  return List::Bool(!ev.FieldAvailable(call.children[0].slot));
}

List FnAbstract(Evaluator& ev, const Node& call) {
  List keywords = Arg(ev, call, 0);
  double size = Number1(Arg(ev, call, 1));
  std::string begin = Text1(Arg(ev, call, 2));
  List fields = Arg(ev, call, 3);
  bool text_only = false, trim_white = false, trim_words = false;
  for (std::size_t i = 0; i < keywords.Size(); ++i) {
    std::string keyword = Keyword(keywords, i);
    if (keyword == "[TEXTONLY]") text_only = true;
    if (keyword == "[TRIMWHITE]" || keyword == "[TRIMPARAGRAPH]") trim_white = true;
    if (keyword == "[TRIMWORDS]") trim_words = true;
  }
  (void)text_only;
  // The fields' text, one after the other, from the begin text on.
  std::string body;
  for (const std::string& field : Texts(fields)) {
    std::string name = Trim(field);
    if (name.empty()) continue;
    int slot = ev.SlotOf(UpperCase(name));
    List value;
    if (slot >= 0) {
      value = ev.ReadName(slot);
    } else if (ev.context().document) {
      if (auto values = ev.context().document->GetItem(name)) {
        value = FromValues(*values, ev.locale());
      } else {
        value = List::Text("");
      }
    } else {
      value = List::Text("");
    }
    std::string text;
    if (value.type == Type::kText) {
      for (std::size_t i = 0; i < value.texts.size(); ++i) {
        if (i > 0) text += "; ";
        text += value.texts[i];
      }
    } else if (value.type != Type::kError) {
      for (std::size_t i = 0; i < value.numbers.size(); ++i) {
        if (i > 0) text += "; ";
        text += value.type == Type::kTime ? ToText(Value(DateTime{value.numbers[i]}), ev.locale())
                                          : NumberToText(value.numbers[i], ev.locale());
      }
    }
    if (!body.empty() && !text.empty()) body += " ";
    body += text;
  }
  if (!begin.empty()) {
    std::size_t at = body.find(begin);
    body = at == std::string::npos ? std::string() : body.substr(at);
  }
  if (trim_white) {
    for (char& c : body) {
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    body = TrimBlanks(body);
  }
  std::size_t limit = Count(size);
  if (CharCount(body) > limit) {
    body = Substr(body, 0, limit);
    if (trim_words) {
      std::size_t blank = body.rfind(' ');
      if (blank != std::string::npos && blank > 0) body.resize(blank);
    }
  }
  ev.Charge(body.size());
  return List::Text(std::move(body));
}

List FnAbstractSimple(Evaluator& ev, const Node& call) {
  List fields = Arg(ev, call, 0);
  std::string body;
  for (const std::string& field : Texts(fields)) {
    std::optional<ValueList> values;
    if (ev.context().document) values = ev.context().document->GetItem(Trim(field));
    if (!values) continue;
    List value = FromValues(*values, ev.locale());
    if (value.type != Type::kText) continue;
    for (const std::string& text : value.texts) {
      if (!body.empty()) body += " ";
      body += text;
    }
  }
  // The first 100 characters, or two lines, whichever is shorter.
  std::size_t line = body.find('\n');
  if (line != std::string::npos) {
    std::size_t second = body.find('\n', line + 1);
    if (second != std::string::npos) body.resize(second);
  }
  for (char& c : body) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  body = TrimBlanks(body);
  if (CharCount(body) > 100) body = Substr(body, 0, 100);
  ev.Charge(body.size());
  return List::Text(std::move(body));
}

List FnGetField(Evaluator& ev, const Node& call) {
  std::string name = Trim(Text1(Arg(ev, call, 0)));
  int slot = ev.SlotOf(UpperCase(name));
  if (slot >= 0) return ev.ReadName(slot);
  if (!ev.context().document) return List::Text("");
  std::optional<ValueList> values = ev.context().document->GetItem(name);
  if (!values) return List::Text("");
  return ev.Checked(FromValues(*values, ev.locale()));
}

List FnSetField(Evaluator& ev, const Node& call) {
  std::string name = Trim(Text1(Arg(ev, call, 0)));
  List value = Arg(ev, call, 1);
  Document(ev).SetItem(name, ToValues(value));
  return value;
}

List FnSubject(Evaluator& ev, const Node&) {
  std::optional<ValueList> values = Document(ev).GetItem("Subject");
  if (!values || values->empty()) return List::Text("");
  return ev.Checked(FromValues(*values, ev.locale()));
}

List FnAuthor(Evaluator& ev, const Node&) {
  FormulaDocument& document = Document(ev);
  std::vector<std::string> names;
  auto texts_of = [&](const char* item) -> std::vector<std::string> {
    std::vector<std::string> out;
    if (auto values = document.GetItem(item)) {
      for (const Value& value : *values) {
        std::string text = ToText(value, ev.locale());
        if (!text.empty()) out.push_back(text);
      }
    }
    return out;
  };
  // An Authors item first, then From (with FromDomain), then $UpdatedBy.
  if (std::optional<ValueList> authors = document.FirstAuthorsItem()) {
    for (const Value& value : *authors) {
      std::string text = ToText(value, ev.locale());
      if (!text.empty()) names.push_back(NameAs("[ABBREVIATE]", text));
    }
    if (!names.empty()) return List::Texts(std::move(names));
  }
  names = texts_of("From");
  if (!names.empty()) {
    std::vector<std::string> domain = texts_of("FromDomain");
    if (!domain.empty()) {
      for (std::string& name : names) name = NameAs("[ABBREVIATE]", name) + "@" + domain[0];
      return List::Texts(std::move(names));
    }
  } else {
    names = texts_of("$UpdatedBy");
  }
  if (names.empty()) return List::Text("");
  for (std::string& name : names) name = NameAs("[ABBREVIATE]", name);
  return List::Texts(std::move(names));
}

// A response document names its parent in $Ref.
List FnIsResponseDoc(Evaluator& ev, const Node&) {
  return List::Bool(Document(ev).GetItem("$Ref").has_value());
}

List FnInheritedDocumentUniqueId(Evaluator& ev, const Node& call) {
  // The keywords ([NoDocument] and the like) change nothing without a user
  // interface; they are checked for type only.
  for (std::size_t i = 0; i < call.children.size(); ++i) Arg(ev, call, i);
  std::optional<ValueList> parent = Document(ev).GetItem("$Ref");
  if (!parent || parent->empty()) return List::Text("");
  return List::Text(ToText((*parent)[0], ev.locale()));
}

}  // namespace rv::formula::internal
