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

bool TakeHive(Invocation& call, const char* what, Hive* hive) {
  if (call.args.empty()) return false;
  std::optional<Hive> parsed = DesktopRegistry::HiveFromName(call.args.front());
  if (!parsed) {
    call.err << "rvdesk reg " << what << ": unknown hive '" << call.args.front()
             << "' (HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER)\n";
    return false;
  }
  *hive = *parsed;
  call.args.erase(call.args.begin());
  return true;
}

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

int Get(Invocation& call) {
  Hive hive;
  if (!TakeHive(call, "get", &hive) || call.args.size() != 2) {
    if (call.args.size() != 2) call.err << "usage: rvdesk reg get HIVE KEY NAME\n";
    return 2;
  }
  const std::string& key = call.args[0];
  const std::string& name = call.args[1];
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

int Set(Invocation& call) {
  bool dword = TakeFlag(call.args, "--dword");
  Hive hive;
  if (!TakeHive(call, "set", &hive) || call.args.size() != 3) {
    if (call.args.size() != 3) call.err << "usage: rvdesk reg set HIVE KEY NAME VALUE [--dword]\n";
    return 2;
  }
  const std::string& key = call.args[0];
  const std::string& name = call.args[1];
  RegistryValue value;
  if (dword) {
    value.type = RegistryType::kDword;
    if (!ParseDword(call.args[2], &value.dword)) {
      call.err << "rvdesk reg set: '" << call.args[2] << "' is no 32-bit number\n";
      return 2;
    }
  } else {
    value.type = RegistryType::kSz;
    value.text = call.args[2];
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

int Delete(Invocation& call) {
  Hive hive;
  if (!TakeHive(call, "delete", &hive) || call.args.empty() || call.args.size() > 2) {
    if (call.args.empty() || call.args.size() > 2) {
      call.err << "usage: rvdesk reg delete HIVE KEY [NAME]\n";
    }
    return 2;
  }
  DesktopRegistry registry(call.desktop);
  const std::string& key = call.args[0];
  long result = call.args.size() == 2 ? registry.DeleteValue(hive, key, call.args[1])
                                      : registry.DeleteKey(hive, key);
  if (result != registry_error::kSuccess) {
    call.err << "rvdesk reg delete: no "
             << (call.args.size() == 2 ? "value '" + call.args[1] + "' in " : std::string("key "))
             << DesktopRegistry::RootName(hive) << "\\" << key << "\n";
    return 1;
  }
  return 0;
}

int Show(Invocation& call) {
  Hive hive;
  if (!TakeHive(call, "show", &hive) || !call.args.empty()) {
    if (!call.args.empty()) call.err << "usage: rvdesk reg show HIVE\n";
    return 2;
  }
  DesktopRegistry registry(call.desktop);
  call.out << registry.Load(hive).Text();
  return 0;
}

}  // namespace

RVDESK_COMMAND("reg get", "reg get HIVE KEY NAME   print a value (text as is, a DWORD in decimal)",
               Get);
RVDESK_COMMAND("reg set", "reg set HIVE KEY NAME VALUE [--dword]   set a value, creating the key",
               Set);
RVDESK_COMMAND("reg delete",
               "reg delete HIVE KEY [NAME]   delete a key (with its subkeys) or a value", Delete);
RVDESK_COMMAND("reg show", "reg show HIVE   print the whole hive in the registry editor's format",
               Show);

}  // namespace rv::rvdesk
