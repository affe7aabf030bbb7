#pragma once

// The Windows registry behind the Registry seam: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER in their 32-bit view, the view the 32-bit installer
// writes (and the only one a 32-bit Windows has). Texts are stored as UTF-16
// REG_SZ whose length counts the terminating zero; names compare
// case-insensitively because Windows compares them so.

#include "shared/platform.h"

namespace rv::win {

class WinRegistry : public Registry {
 public:
  bool KeyExists(Hive hive, const std::string& key) override;
  long CreateKey(Hive hive, const std::string& key, bool* created) override;
  long SetValue(Hive hive, const std::string& key, const std::string& name,
                const RegistryValue& value) override;
  long QueryValue(Hive hive, const std::string& key, const std::string& name,
                  RegistryValue* value) override;
  long DeleteKey(Hive hive, const std::string& key) override;
  long DeleteValue(Hive hive, const std::string& key, const std::string& name) override;
  long Flush(Hive hive) override;
};

}  // namespace rv::win
