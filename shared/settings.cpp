#include "shared/settings.h"

#include <string>

#include "shared/automation_error.h"

namespace rv {

bool KeyExists(Registry& registry, Hive hive, const std::string& key_path) {
  return registry.KeyExists(hive, key_path);
}

long CreateKey(Registry& registry, Hive hive, const std::string& key_path) {
  bool created = false;
  if (registry.CreateKey(hive, key_path, &created) != registry_error::kSuccess) return 0;
  registry.Flush(hive);
  return created ? 1 : 2;
}

long SetValue(Registry& registry, Hive hive, const std::string& key_path,
              const std::string& value_name, const Value& value) {
  // The key is opened before the kind of value is looked at, so a missing
  // key is reported whatever the value.
  if (!registry.KeyExists(hive, key_path)) return registry_error::kFileNotFound;
  RegistryValue data;
  switch (value.Kind()) {
    case ValueKind::kInteger:
      data.type = RegistryType::kDword;
      data.dword = static_cast<std::uint32_t>(value.AsInteger());
      break;
    case ValueKind::kText:
      data.type = RegistryType::kSz;
      data.text = value.AsText();
      break;
    default:
      return registry_error::kSuccess;  // nothing is written for other kinds
  }
  return registry.SetValue(hive, key_path, value_name, data);
}

long SetValueCreatingKey(Registry& registry, Hive hive, const std::string& key_path,
                         const std::string& value_name, const Value& value) {
  if (!KeyExists(registry, hive, key_path)) CreateKey(registry, hive, key_path);
  return SetValue(registry, hive, key_path, value_name, value);
}

long QueryValue(Registry& registry, Hive hive, const std::string& key_path,
                const std::string& value_name, Value& value) {
  RegistryValue data;
  long result = registry.QueryValue(hive, key_path, value_name, &data);
  if (result != registry_error::kSuccess) return result;
  if (data.type == RegistryType::kSz) {
    std::string text = Trim(data.text);
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    value = Value(std::move(text));
  } else if (data.type == RegistryType::kDword) {
    value = Value(static_cast<int>(static_cast<std::int32_t>(data.dword)));
  }
  return result;
}

long DeleteKey(Registry& registry, Hive hive, const std::string& key_path) {
  return registry.DeleteKey(hive, key_path);
}

RegistryWriteBatch::RegistryWriteBatch(Registry& registry, Hive hive)
    : registry_(registry), hive_(hive) {
  open_ = IgnoreErrors([&] { registry_.BeginWriteBatch(hive_); });
}

RegistryWriteBatch::~RegistryWriteBatch() {
  if (open_) registry_.EndWriteBatch(hive_, false);
}

void RegistryWriteBatch::Commit() {
  if (!open_) return;
  open_ = false;
  registry_.EndWriteBatch(hive_, true);
}

namespace {

// One loading run: every read starts from an empty text or 0 and converts
// what comes back the way the stored form is compared.
class Loader {
 public:
  Loader(Registry& registry, const Locale& locale) : registry_(registry), locale_(locale) {}

  // The stored text; a number read where a text is expected counts as its
  // decimal text.
  std::string Text(Hive hive, const char* key, const char* name) {
    Value value{std::string()};
    QueryValue(registry_, hive, key, name, value);
    if (value.Kind() == ValueKind::kInteger) return std::to_string(value.AsInteger());
    return value.IsText() ? value.AsText() : std::string();
  }

  // The stored number; a text read where a number is expected is converted
  // (a text that is no number fails the step).
  std::int32_t Number(Hive hive, const char* key, const char* name) {
    Value value{0};
    QueryValue(registry_, hive, key, name, value);
    if (value.Kind() == ValueKind::kInteger) return value.AsInteger();
    return ToInt32(value, locale_);
  }

  bool Exists(Hive hive, const char* key) {
    bool exists = false;
    IgnoreErrors([&] { exists = KeyExists(registry_, hive, key); });
    return exists;
  }

 private:
  Registry& registry_;
  const Locale& locale_;
};

}  // namespace

Settings LoadSettings(Registry& registry, const Locale& locale) {
  Settings s;  // every default
  Loader load(registry, locale);
  constexpr Hive kMachine = Hive::kLocalMachine;
  constexpr Hive kUser = Hive::kCurrentUser;
  const char* settings = kSettingsKey;
  // Each step on its own: one that fails (a wrong type, an unreadable hive)
  // is skipped and loading goes on.
  auto step = [](auto&& body) { IgnoreErrors(body); };
  auto take_text = [&](Hive hive, const char* name, std::string& field) {
    step([&] {
      std::string text = load.Text(hive, settings, name);
      if (!text.empty()) field = text;
    });
  };
  auto take_trimmed = [&](const char* name, std::string& field) {
    step([&] {
      std::string text = Trim(load.Text(kUser, settings, name));
      if (!text.empty()) field = text;
    });
  };

  if (load.Exists(kMachine, kTabletKey)) {
    step([&] { s.TabletPC = load.Number(kMachine, kTabletKey, "Installed") == 1; });
  }
  bool machine = load.Exists(kMachine, settings);
  if (!s.TabletPC && machine) {
    step([&] {
      std::string text = load.Text(kMachine, settings, "TabletPC");
      if (!text.empty()) s.TabletPC = text == "Yes";
    });
  }
  if (machine) {
    step([&] {
      std::int32_t language = load.Number(kMachine, settings, "Language");
      if (language != 0) s.MachineLanguage = language;
    });
    take_text(kMachine, "MainDir", s.MainDir);
    step([&] { s.CheckFirst = load.Text(kMachine, settings, "CheckFirst") != "0"; });
  }

  if (load.Exists(kUser, settings)) {
    if (s.CheckFirst) {
      step([&] { s.CheckFirst = load.Text(kUser, settings, "CheckFirst") != "0"; });
    }
    bool* checks[] = {&s.Check1, &s.Check2, &s.Check3, &s.Check4};
    const char* check_names[] = {"Check1", "Check2", "Check3", "Check4"};
    for (int i = 0; i < 4; ++i) {
      step([&] {
        std::string text = load.Text(kUser, settings, check_names[i]);
        if (!text.empty()) *checks[i] = text == "OK";
      });
    }
    take_text(kUser, "RVSymbols", s.RVSymbols);
    take_text(kUser, "MP2", s.MP2);
    step([&] { s.COM = load.Text(kUser, settings, "COM") == "D"; });
    step([&] { s.NotesReadOnly = load.Text(kUser, settings, "NotesReadOnly") != "X"; });
    step([&] { s.DocContent = load.Text(kUser, settings, "DocContent") != "X"; });
    step([&] {
      std::int32_t max_docs = load.Number(kUser, settings, "LNMaxDocs");
      if (max_docs != 0) s.LNMaxDocs = max_docs;
    });
    step([&] {
      std::string text = Trim(load.Text(kUser, settings, "LNStartTime"));
      if (std::optional<DateTime> time = TextToDate(text, locale)) s.LNStartTime = *time;
    });
    step([&] {
      std::int32_t text_import = load.Number(kUser, settings, "LNTextImport");
      if (text_import > 0) s.LNTextImport = text_import;
    });
    take_text(kUser, "MainDir", s.MainDir);
    take_text(kMachine, "ResName", s.ResName);
    take_text(kUser, "ResName", s.ResName);
    step([&] {
      std::int32_t language = load.Number(kUser, settings, "Language");
      if (language > 0) s.Language = language;
    });
    step([&] {
      std::int32_t follow = load.Number(kUser, settings, "TaskFollow");
      if (follow > 0) s.TaskFollow = ToInt16(Value(static_cast<int>(follow)), locale);
    });
    take_trimmed("LNPickList", s.LNPickList);
    step([&] { s.LNClipboard = Trim(load.Text(kUser, settings, "LNClipboard")) != "X"; });
    take_text(kUser, "WP", s.WP);
    take_text(kUser, "TH", s.TH);
    step([&] {
      std::string text = UpperCase(load.Text(kUser, settings, "InheritedStyle"));
      if (!text.empty()) s.InheritedStyle = text;
    });
    CategorySettings& c = s.Category;
    take_trimmed("CMFieldName", c.CMFieldName);
    take_trimmed("CMRessourceField", c.CMRessourceField);
    take_trimmed("CMCategoryField", c.CMCategoryField);
    take_trimmed("CMSubjectField", c.CMSubjectField);
    take_trimmed("CMStartField", c.CMStartField);
    take_trimmed("CMEndField", c.CMEndField);
    take_trimmed("CMPrioField", c.CMPrioField);
    // CMCompleteField has no stored value: the import sets it from the map part.
    take_trimmed("CMIconField", c.CMIconField);
    take_trimmed("CMDelimiter", c.CMDelimiter);
    take_trimmed("CMFormula", c.CMFormula);
    take_trimmed("CMFormulaReturn", c.CMFormulaReturn);
    step([&] { s.LNRefresh = load.Text(kUser, settings, "LNRefresh") == "U"; });
  }

  std::int32_t mindmanager_language = 0;
  if (load.Exists(kMachine, kMindManagerSettingsKey)) {
    step([&] {
      std::int32_t id = load.Number(kMachine, kMindManagerSettingsKey, "DefaultLanguageId");
      if (id > 0) mindmanager_language = id;
    });
  }
  if (s.MachineLanguage == 0) s.MachineLanguage = mindmanager_language;
  if (s.Language == 0) s.Language = s.MachineLanguage;
  return s;
}

}  // namespace rv
