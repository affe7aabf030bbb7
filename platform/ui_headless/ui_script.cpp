#include "platform/ui_headless/ui_script.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ui_headless/renderer.h"

namespace rv::desktop {

namespace {

using nlohmann::json;

const std::set<std::string>& Verbs() {
  static const std::set<std::string> verbs = {"set",   "check", "choose", "select", "node",
                                              "leave", "click", "enter",  "escape", "close"};
  return verbs;
}

std::string Where(const std::string& source, int number) {
  return source + ": entry " + std::to_string(number);
}

void CheckAction(const json& action, const std::string& where) {
  if (!action.is_object()) throw UiScriptError(where + ": an action must be an object");
  std::string verb;
  for (const auto& [key, value] : action.items()) {
    if (Verbs().count(key) == 0) continue;
    if (!verb.empty()) throw UiScriptError(where + ": an action with both " + verb + " and " + key);
    verb = key;
  }
  if (verb.empty()) throw UiScriptError(where + ": an action without a verb: " + action.dump());
  bool whole_form = verb == "enter" || verb == "escape" || verb == "close";
  if (!whole_form && !action[verb].is_string()) {
    throw UiScriptError(where + ": \"" + verb + "\" names a control: " + action.dump());
  }
  if (verb == "set" && !(action.contains("text") && action["text"].is_string())) {
    throw UiScriptError(where + ": \"set\" needs a \"text\": " + action.dump());
  }
  if (verb == "check" && action.contains("value") && !action["value"].is_boolean()) {
    throw UiScriptError(where + ": \"value\" of \"check\" is true or false: " + action.dump());
  }
  if (verb == "select" && !((action.contains("index") && action["index"].is_number_integer()) ||
                            (action.contains("item") && action["item"].is_string()))) {
    throw UiScriptError(where + ": \"select\" needs an \"index\" or an \"item\": " + action.dump());
  }
  if (verb == "node" && !(action.contains("key") && action["key"].is_string())) {
    throw UiScriptError(where + ": \"node\" needs a \"key\": " + action.dump());
  }
}

ScriptEntry ReadEntry(const json& item, const std::string& where) {
  if (!item.is_object()) throw UiScriptError(where + ": an entry must be an object");
  ScriptEntry entry;
  int kinds = static_cast<int>(item.contains("form")) + static_cast<int>(item.contains("msgbox")) +
              static_cast<int>(item.contains("inputbox")) +
              static_cast<int>(item.contains("progress"));
  if (kinds != 1) {
    throw UiScriptError(where +
                        ": an entry has exactly one of \"form\", \"msgbox\", \"inputbox\", "
                        "\"progress\"");
  }
  if (item.contains("match")) {
    if (!item["match"].is_string()) throw UiScriptError(where + ": \"match\" must be a text");
    entry.match = item["match"].get<std::string>();
  }
  if (item.contains("form")) {
    entry.kind = ScriptEntry::Kind::kForm;
    if (!item["form"].is_string()) throw UiScriptError(where + ": \"form\" must be a form name");
    entry.form = item["form"].get<std::string>();
    entry.actions = item.value("actions", json::array());
    if (!entry.actions.is_array()) throw UiScriptError(where + ": \"actions\" must be an array");
    for (const json& action : entry.actions) CheckAction(action, where);
  } else if (item.contains("msgbox")) {
    entry.kind = ScriptEntry::Kind::kMessageBox;
    const json& answer = item["msgbox"];
    if (answer.is_string()) entry.answer = AnswerFromName(answer.get<std::string>());
    if (answer.is_number_integer()) entry.answer = answer.get<int>();
    if (entry.answer < answer::kOk || entry.answer > answer::kNo) {
      throw UiScriptError(where +
                          ": \"msgbox\" is one of ok, cancel, abort, retry, ignore, yes, "
                          "no or their numbers 1 to 7, not " +
                          answer.dump());
    }
  } else if (item.contains("progress")) {
    entry.kind = ScriptEntry::Kind::kProgress;
    if (item["progress"] != "cancel") {
      throw UiScriptError(where + ": \"progress\" is \"cancel\", not " + item["progress"].dump());
    }
    if (item.contains("after")) {
      const json& after = item["after"];
      if (!after.is_number_integer() || after.get<long long>() < 0 ||
          after.get<long long>() > 1000000000) {
        throw UiScriptError(where + ": \"after\" is a number of steps (0 or more), not " +
                            after.dump());
      }
      entry.after = after.get<int>();
    }
  } else {
    entry.kind = ScriptEntry::Kind::kInputBox;
    const json& answer = item["inputbox"];
    if (answer.is_null()) {
      entry.cancel = true;
    } else if (answer.is_string()) {
      entry.text = answer.get<std::string>();
    } else {
      throw UiScriptError(where + ": \"inputbox\" is a text, or null for cancel");
    }
  }
  return entry;
}

}  // namespace

UiScript UiScript::Parse(const std::string& text, const std::string& source) {
  UiScript script;
  script.source_ = source;
  std::vector<json> items;
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '[') {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw UiScriptError(source + ": not a valid JSON array");
    for (json& item : parsed) items.push_back(std::move(item));
  } else {
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    while (std::getline(lines, line)) {
      ++line_number;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      json parsed = json::parse(line, nullptr, false);
      if (parsed.is_discarded()) {
        throw UiScriptError(source + ": line " + std::to_string(line_number) +
                            " is not valid JSON");
      }
      items.push_back(std::move(parsed));
    }
  }
  for (const json& item : items) {
    int number = static_cast<int>(script.entries_.size()) + 1;
    ScriptEntry entry = ReadEntry(item, Where(source, number));
    entry.number = number;
    script.entries_.push_back(std::move(entry));
  }
  return script;
}

UiScript UiScript::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UiScriptError("the dialog script " + file.string() + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

UiScript UiScript::FromEnvironment() {
  const char* file = std::getenv("RAVELIN_UI_SCRIPT");
  if (file == nullptr || *file == '\0') return UiScript();
  return Load(file);
}

ScriptEntry* UiScript::Take(ScriptEntry::Kind kind, const std::string& form,
                            const std::string& text) {
  for (ScriptEntry& entry : entries_) {
    if (entry.used || entry.kind != kind) continue;
    if (kind == ScriptEntry::Kind::kForm && entry.form != form) continue;
    if (!entry.match.empty() && text.find(entry.match) == std::string::npos) continue;
    entry.used = true;
    return &entry;
  }
  return nullptr;
}

ScriptEntry* UiScript::TakeForm(const std::string& form, const std::string& caption) {
  return Take(ScriptEntry::Kind::kForm, form, caption);
}

ScriptEntry* UiScript::TakeMessageBox(const std::string& text) {
  return Take(ScriptEntry::Kind::kMessageBox, "", text);
}

ScriptEntry* UiScript::TakeInputBox(const std::string& prompt) {
  return Take(ScriptEntry::Kind::kInputBox, "", prompt);
}

ScriptEntry* UiScript::TakeProgress(const std::string& text) {
  return Take(ScriptEntry::Kind::kProgress, "", text);
}

std::vector<const ScriptEntry*> UiScript::Unused() const {
  std::vector<const ScriptEntry*> unused;
  for (const ScriptEntry& entry : entries_) {
    if (!entry.used) unused.push_back(&entry);
  }
  return unused;
}

}  // namespace rv::desktop
