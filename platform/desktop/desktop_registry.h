#pragma once

// The registry of the stand-in desktop: the two hive files of the desktop's
// registry folder. Every change takes the hive's lock, reads the file again,
// applies the change and replaces the file atomically, so programs running
// at the same time lose nothing. Reads see the file's current content.
//
// A hive file that cannot be read or is not a hive throws AutomationError
// (naming the file and the line) from every call that touches it; a write
// then leaves the file as it was. The return codes are the registry's own
// answers (registry_error::).

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/registry_hive.h"
#include "platform/desktop/state_file.h"
#include "shared/platform.h"

namespace rv::desktop {

class DesktopRegistry : public Registry {
 public:
  explicit DesktopRegistry(const DesktopPaths& paths);
  DesktopRegistry(std::filesystem::path machine_hive, std::filesystem::path user_hive);

  bool KeyExists(Hive hive, const std::string& key) override;
  long CreateKey(Hive hive, const std::string& key, bool* created) override;
  long SetValue(Hive hive, const std::string& key, const std::string& name,
                const RegistryValue& value) override;
  long QueryValue(Hive hive, const std::string& key, const std::string& name,
                  RegistryValue* value) override;
  long DeleteKey(Hive hive, const std::string& key) override;
  long DeleteValue(Hive hive, const std::string& key, const std::string& name) override;
  long Flush(Hive hive) override;
  // Takes the hive's lock and reads it once; the changes that follow go to
  // that copy, and EndWriteBatch writes it in one go before it lets go of
  // the lock. Other programs meanwhile wait, then see all or none of it.
  void BeginWriteBatch(Hive hive) override;
  void EndWriteBatch(Hive hive, bool write) override;

  // Inspection: the hive as it is in its file now.
  RegistryHive Load(Hive hive);
  const std::filesystem::path& File(Hive hive) const;

  // The hive's full name ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER").
  static std::string RootName(Hive hive);
  // HKLM, HKCU or the full name, in any case; nullopt for anything else.
  static std::optional<Hive> HiveFromName(const std::string& name);

 private:
  // An open write batch: the lock held and the hive being changed.
  struct Batch {
    std::unique_ptr<FileLock> lock;
    RegistryHive hive;
    bool changed = false;
    int depth = 1;
  };
  struct Cached {
    std::filesystem::path file;
    std::optional<std::string> bytes;  // what the parsed hive was read from
    FileStamp stamp;                   // the file's stamp when they were read or written
    std::optional<RegistryHive> hive;
    std::unique_ptr<Batch> batch;
  };

  Cached& Slot(Hive hive) { return hive == Hive::kLocalMachine ? machine_ : user_; }
  const RegistryHive& Current(Hive hive);
  // Runs `change` on the hive read under the lock; writes the hive back when
  // `change` returns true. Returns what `change` returned.
  template <typename Change>
  bool Update(Hive hive, Change&& change);

  std::mutex mutex_;
  Cached machine_;
  Cached user_;
};

}  // namespace rv::desktop
