#include "platform/desktop/desktop_registry.h"

#include "platform/desktop/state_file.h"
#include "shared/automation_error.h"

namespace rv::desktop {

DesktopRegistry::DesktopRegistry(const DesktopPaths& paths)
    : DesktopRegistry(paths.MachineHive(), paths.UserHive()) {}

DesktopRegistry::DesktopRegistry(std::filesystem::path machine_hive,
                                 std::filesystem::path user_hive) {
  machine_.file = std::move(machine_hive);
  user_.file = std::move(user_hive);
}

std::string DesktopRegistry::RootName(Hive hive) {
  return hive == Hive::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::optional<Hive> DesktopRegistry::HiveFromName(const std::string& name) {
  std::string folded = FoldRegistryName(name);
  if (folded == "HKLM" || folded == "HKEY_LOCAL_MACHINE") return Hive::kLocalMachine;
  if (folded == "HKCU" || folded == "HKEY_CURRENT_USER") return Hive::kCurrentUser;
  return std::nullopt;
}

const std::filesystem::path& DesktopRegistry::File(Hive hive) const {
  return hive == Hive::kLocalMachine ? machine_.file : user_.file;
}

const RegistryHive& DesktopRegistry::Current(Hive hive) {
  Cached& slot = Slot(hive);
  if (slot.batch) return slot.batch->hive;
  // Another program's change replaces the file, which changes its stamp: the
  // parsed hive is reused while the stamp (or else the bytes) stay the same,
  // so a change is always seen and a read of a large hive stays cheap.
  FileStamp stamp = StampOf(slot.file);
  if (slot.hive && stamp == slot.stamp) return *slot.hive;
  std::optional<std::string> bytes = ReadStateFile(slot.file);
  if (!slot.hive || bytes != slot.bytes) {
    RegistryHive parsed = bytes ? RegistryHive::Parse(*bytes, RootName(hive), slot.file.string())
                                : RegistryHive(RootName(hive));
    slot.hive = std::move(parsed);
    slot.bytes = std::move(bytes);
  }
  slot.stamp = stamp;
  return *slot.hive;
}

template <typename Change>
bool DesktopRegistry::Update(Hive hive, Change&& change) {
  Cached& slot = Slot(hive);
  if (slot.batch) {
    // Written when the batch ends.
    bool changed = change(slot.batch->hive);
    slot.batch->changed = slot.batch->changed || changed;
    return changed;
  }
  bool changed = false;
  std::optional<RegistryHive> written;
  std::string written_bytes;
  UpdateStateFile(
      slot.file, [&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
        RegistryHive current = bytes
                                   ? RegistryHive::Parse(*bytes, RootName(hive), slot.file.string())
                                   : RegistryHive(RootName(hive));
        changed = change(current);
        if (!changed) return std::nullopt;
        written_bytes = current.Write();
        written = std::move(current);
        return written_bytes;
      });
  if (written) {
    slot.hive = std::move(written);
    slot.bytes = std::move(written_bytes);
    slot.stamp = StampOf(slot.file);
  }
  return changed;
}

RegistryHive DesktopRegistry::Load(Hive hive) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Current(hive);
}

bool DesktopRegistry::KeyExists(Hive hive, const std::string& key) {
  if (!RegistryHive::IsValidKeyPath(key)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return Current(hive).FindKey(key) != nullptr;
}

long DesktopRegistry::CreateKey(Hive hive, const std::string& key, bool* created) {
  if (created) *created = false;
  if (!RegistryHive::IsValidKeyPath(key)) return registry_error::kInvalidParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  if (Current(hive).FindKey(key)) return registry_error::kSuccess;
  bool made = Update(hive, [&](RegistryHive& h) { return h.CreateKey(key); });
  if (created) *created = made;
  return registry_error::kSuccess;
}

long DesktopRegistry::SetValue(Hive hive, const std::string& key, const std::string& name,
                               const RegistryValue& value) {
  if (!RegistryHive::IsValidKeyPath(key) || !RegistryHive::IsValidValueName(name) ||
      !RegistryHive::IsValidValue(value)) {
    return registry_error::kInvalidParameter;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  bool key_found = false;
  Update(hive, [&](RegistryHive& h) {
    const RegistryValue* old = h.FindValue(key, name);
    if (old && *old == value) {
      key_found = true;
      return false;  // nothing to write
    }
    key_found = h.SetValue(key, name, value);
    return key_found;
  });
  return key_found ? registry_error::kSuccess : registry_error::kFileNotFound;
}

long DesktopRegistry::QueryValue(Hive hive, const std::string& key, const std::string& name,
                                 RegistryValue* value) {
  if (!RegistryHive::IsValidKeyPath(key)) return registry_error::kFileNotFound;
  std::lock_guard<std::mutex> lock(mutex_);
  const RegistryValue* found = Current(hive).FindValue(key, name);
  if (!found) return registry_error::kFileNotFound;
  if (value) *value = *found;
  return registry_error::kSuccess;
}

long DesktopRegistry::DeleteKey(Hive hive, const std::string& key) {
  if (!RegistryHive::IsValidKeyPath(key)) return registry_error::kFileNotFound;
  if (key.empty()) return registry_error::kAccessDenied;  // the hive's root stays
  std::lock_guard<std::mutex> lock(mutex_);
  bool deleted = Update(hive, [&](RegistryHive& h) { return h.DeleteKey(key); });
  return deleted ? registry_error::kSuccess : registry_error::kFileNotFound;
}

long DesktopRegistry::DeleteValue(Hive hive, const std::string& key, const std::string& name) {
  if (!RegistryHive::IsValidKeyPath(key)) return registry_error::kFileNotFound;
  std::lock_guard<std::mutex> lock(mutex_);
  bool deleted = Update(hive, [&](RegistryHive& h) { return h.DeleteValue(key, name); });
  return deleted ? registry_error::kSuccess : registry_error::kFileNotFound;
}

void DesktopRegistry::BeginWriteBatch(Hive hive) {
  std::lock_guard<std::mutex> lock(mutex_);
  Cached& slot = Slot(hive);
  if (slot.batch) {
    ++slot.batch->depth;
    return;
  }
  auto file_lock = std::make_unique<FileLock>(slot.file);
  std::optional<std::string> bytes = ReadStateFile(slot.file);
  RegistryHive current = bytes ? RegistryHive::Parse(*bytes, RootName(hive), slot.file.string())
                               : RegistryHive(RootName(hive));
  slot.batch = std::make_unique<Batch>(Batch{std::move(file_lock), std::move(current)});
}

void DesktopRegistry::EndWriteBatch(Hive hive, bool write) {
  std::lock_guard<std::mutex> lock(mutex_);
  Cached& slot = Slot(hive);
  if (!slot.batch || --slot.batch->depth > 0) return;
  // The lock goes with the batch, whether the write succeeds or not.
  std::unique_ptr<Batch> batch = std::move(slot.batch);
  if (!write || !batch->changed) return;
  std::string bytes = batch->hive.Write();
  WriteStateFileAtomically(slot.file, bytes);
  slot.hive = std::move(batch->hive);
  slot.bytes = std::move(bytes);
  slot.stamp = StampOf(slot.file);
}

long DesktopRegistry::Flush(Hive) {
  // Every change is already flushed to its file before the call returns.
  return registry_error::kSuccess;
}

}  // namespace rv::desktop
