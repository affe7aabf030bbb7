#pragma once

// The settings store: the small registry operations every Part uses, and the
// program-wide settings record filled at start from both registry parts.

#include <cstdint>
#include <string>

#include "shared/platform.h"
#include "shared/value.h"

namespace rv {

inline constexpr const char* kSettingsKey = "Software\\Ravelin3\\Settings";
inline constexpr const char* kKestrelKey = "Software\\Ravelin3\\Kestrel";
inline constexpr const char* kTabletKey = "System\\WPA\\TabletPC";
inline constexpr const char* kMindManagerSettingsKey =
    "SOFTWARE\\Mindjet\\MindManager\\8\\Settings";

struct CategorySettings {
  std::string CMFieldName = "Categories";
  std::string CMRessourceField;
  std::string CMCategoryField;
  std::string CMSubjectField = "Subject";
  std::string CMStartField;
  std::string CMEndField;
  std::string CMPrioField;
  std::string CMCompleteField;
  std::string CMIconField;
  std::string CMDelimiter = "\\";
  std::string CMFormula;
  std::string CMFormulaReturn;

  friend bool operator==(const CategorySettings&, const CategorySettings&) = default;
};

struct Settings {
  DateTime LNStartTime = MakeTime(9, 0, 0);
  std::int32_t LNTextImport = 0;
  std::string MainDir;
  std::int32_t MachineLanguage = 0;
  std::string ResName = "A";
  std::int32_t LNMaxDocs = 20;
  std::string LNPickList = "SP";
  std::string WP;
  std::string TH;
  bool TabletPC = false;
  bool COM = false;
  std::int16_t TaskFollow = 0;
  bool DocContent = true;
  bool NotesReadOnly = true;
  bool LNClipboard = false;
  std::string MP2;
  std::string InheritedStyle;
  CategorySettings Category;
  std::int32_t Language = 0;
  std::string RVSymbols;
  bool CheckFirst = true;
  bool Check1 = false;
  bool Check2 = false;
  bool Check3 = false;
  bool Check4 = false;
  // Update topics already imported: a document imported again refreshes
  // the topic bound to it instead of adding one ("LNRefresh", "U" or "X").
  bool LNRefresh = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// True when the key opens.
bool KeyExists(Registry& registry, Hive hive, const std::string& key_path);
// 1 when the key was created, 2 when it existed, 0 on failure.
long CreateKey(Registry& registry, Hive hive, const std::string& key_path);
// Writes an integer as REG_DWORD and a text as REG_SZ into an existing key;
// any other kind of value writes nothing. Returns the registry error code.
long SetValue(Registry& registry, Hive hive, const std::string& key_path,
              const std::string& value_name, const Value& value);
// As SetValue, creating the key first when it does not exist.
long SetValueCreatingKey(Registry& registry, Hive hive, const std::string& key_path,
                         const std::string& value_name, const Value& value);
// Reads a REG_SZ (trimmed, cut at its first zero) or REG_DWORD value into
// `value`; other types, a missing key or a missing value leave it unchanged.
long QueryValue(Registry& registry, Hive hive, const std::string& key_path,
                const std::string& value_name, Value& value);
long DeleteKey(Registry& registry, Hive hive, const std::string& key_path);

// The writes of one save as one change of a hive (Registry::BeginWriteBatch).
// A hive that cannot be read opens no batch: the writes then go one by one,
// and fail as they would alone.
class RegistryWriteBatch {
 public:
  RegistryWriteBatch(Registry& registry, Hive hive);
  // Drops what was not committed.
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
  // Writes the batch; throws AutomationError when it cannot be written.
  void Commit();

 private:
  Registry& registry_;
  Hive hive_;
  bool open_ = false;
};

// Fills the record from both parts and the two foreign keys; never fails.
Settings LoadSettings(Registry& registry, const Locale& locale);

}  // namespace rv
