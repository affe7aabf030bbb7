// rvdesk reg: read and change the desktop's registry hives.

#include <cerrno>
#include <cstdio>   // snprintf
#include <cstdlib>  // strtoll
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop/desktop_registry.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

using desktop::DesktopRegistry;

const char* TypeName(RegistryType type) {
  switch (type) {
    case RegistryType::kSz:
      return "REG_SZ";
    case RegistryType::kExpandSz:
      return "REG_EXPAND_SZ";
    case RegistryType::kBinary:
      return "REG_BINARY";
    case RegistryType::kDword:
      return "REG_DWORD";
    case RegistryType::kMultiSz:
      return "REG_MULTI_SZ";
    case RegistryType::kQword:
      return "REG_QWORD";
    default:
      return "REG_UNKNOWN";
  }
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buffer[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
    if (i > 0) out += ',';
    out += buffer;
  }
  return out;
}

// HIVE: a hive's short or full name, in any case.
CLI::Validator HiveName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (DesktopRegistry::HiveFromName(text)) return std::string();
        return "unknown hive '" + text + "' (HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER)";
      },
      "", "hive");
}

struct Place {
  std::string hive, key, name;
  Hive Root() const { return *DesktopRegistry::HiveFromName(hive); }
  void DeclareHive(CLI::App& app) {
    app.add_option("HIVE", hive, "HKLM, HKCU or the hive's full name")
        ->required()
        ->check(HiveName());
  }
  void DeclareKey(CLI::App& app) {
    app.add_option("KEY", key, "the key below the hive (Software\\Ravelin3\\Settings)")->required();
  }
};

// A dword from decimal (negative numbers as their 32-bit pattern) or 0x hex.
bool ParseDword(const std::string& text, std::uint32_t* dword) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || n < -2147483648LL || n > 4294967295LL) return false;
  *dword = static_cast<std::uint32_t>(n);
  return true;
}

struct GetOptions : Place {
  void Declare(CLI::App& app) {
    DeclareHive(app);
    DeclareKey(app);
    app.add_option("NAME", name, "the value's name ('' for the default value)")->required();
  }
};

int Get(Invocation& call, GetOptions& options) {
  Hive hive = options.Root();
  const std::string& key = options.key;
  const std::string& name = options.name;
  DesktopRegistry registry(call.desktop);
  RegistryValue value;
  if (registry.QueryValue(hive, key, name, &value) != registry_error::kSuccess) {
    call.err << "rvdesk reg get: no value '" << name << "' in " << DesktopRegistry::RootName(hive)
             << "\\" << key << "\n";
    return 1;
  }
  if (call.json) {
    nlohmann::json out = {{"type", TypeName(value.type)}};
    if (value.type == RegistryType::kSz || value.type == RegistryType::kExpandSz) {
      out["value"] = value.text;
    } else if (value.type == RegistryType::kDword) {
      out["value"] = value.dword;
    } else {
      out["type_number"] = static_cast<std::uint32_t>(value.type);
      out["value"] = HexBytes(value.bytes);
    }
    call.out << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
  }
  if (value.type == RegistryType::kSz || value.type == RegistryType::kExpandSz) {
    call.out << value.text << "\n";
  } else if (value.type == RegistryType::kDword) {
    call.out << value.dword << "\n";
  } else {
    call.out << HexBytes(value.bytes) << "\n";
  }
  return 0;
}

struct SetOptions : Place {
  std::string value;
  bool dword = false;
  void Declare(CLI::App& app) {
    DeclareHive(app);
    DeclareKey(app);
    app.add_option("NAME", name, "the value's name ('' for the default value)")->required();
    app.add_option("VALUE", value, "the text, or the number with --dword")->required();
    app.add_flag("--dword", dword,
                 "a REG_DWORD: decimal, a negative 32-bit number or 0x hex (else REG_SZ)");
  }
};

int Set(Invocation& call, SetOptions& options) {
  Hive hive = options.Root();
  const std::string& key = options.key;
  const std::string& name = options.name;
  RegistryValue value;
  if (options.dword) {
    value.type = RegistryType::kDword;
    if (!ParseDword(options.value, &value.dword)) {
      call.err << "rvdesk reg set: '" << options.value << "' is no 32-bit number\n";
      return 2;
    }
  } else {
    value.type = RegistryType::kSz;
    value.text = options.value;
  }
  DesktopRegistry registry(call.desktop);
  long result = registry.CreateKey(hive, key, nullptr);
  if (result == registry_error::kSuccess) result = registry.SetValue(hive, key, name, value);
  if (result != registry_error::kSuccess) {
    call.err << "rvdesk reg set: cannot set '" << name << "' in " << DesktopRegistry::RootName(hive)
             << "\\" << key << " (error " << result << ")";
    if (!desktop::RegistryHive::IsValidKeyPath(key)) {
      call.err << ": a key path has at most " << desktop::kMaxKeyDepth
               << " levels of non-empty names without control characters";
    }
    call.err << "\n";
    return 1;
  }
  return 0;
}

struct DeleteOptions : Place {
  std::optional<std::string> value_name;
  void Declare(CLI::App& app) {
    DeclareHive(app);
    DeclareKey(app);
    app.add_option("NAME", value_name, "the value to delete (without it: the key)");
  }
};

int Delete(Invocation& call, DeleteOptions& options) {
  Hive hive = options.Root();
  DesktopRegistry registry(call.desktop);
  const std::string& key = options.key;
  const std::optional<std::string>& value = options.value_name;
  long result = value ? registry.DeleteValue(hive, key, *value) : registry.DeleteKey(hive, key);
  if (result != registry_error::kSuccess) {
    call.err << "rvdesk reg delete: no "
             << (value ? "value '" + *value + "' in " : std::string("key "))
             << DesktopRegistry::RootName(hive) << "\\" << key << "\n";
    return 1;
  }
  return 0;
}

struct ShowOptions : Place {
  void Declare(CLI::App& app) { DeclareHive(app); }
};

int Show(Invocation& call, ShowOptions& options) {
  DesktopRegistry registry(call.desktop);
  call.out << registry.Load(options.Root()).Text();
  return 0;
}

}  // namespace

RVDESK_COMMAND("reg get", "print a value (text as is, a DWORD in decimal, others as hex bytes)",
               "rvdesk reg get HKCU 'Software\\Ravelin3\\Settings' CheckFirst", Parsed(Get));
RVDESK_COMMAND("reg set", "set a value, creating the key",
               "rvdesk reg set HKCU 'Software\\Ravelin3\\Settings' CheckFirst 0\n"
               "rvdesk reg set HKCU 'Software\\Ravelin3\\Settings' LNMaxDocs 30 --dword",
               Parsed(Set));
RVDESK_COMMAND("reg delete", "delete a key (with its subkeys) or a value",
               "rvdesk reg delete HKCU 'Software\\Ravelin3\\Settings' TH", Parsed(Delete));
RVDESK_COMMAND("reg show", "print the whole hive in the registry editor's format",
               "rvdesk reg show HKLM", Parsed(Show));

}  // namespace rv::rvdesk
