#include "platform/windows/win_registry.h"

#include "platform/windows/win32.h"

#include <cstring>  // std::memcpy
#include <vector>

#include "platform/windows/wide.h"

namespace rv::win {

namespace {

// Every key is opened in the 32-bit view.
constexpr REGSAM kView = KEY_WOW64_32KEY;
// The rights the settings operations open and create keys with.
constexpr REGSAM kKeyRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                              KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

HKEY Root(Hive hive) {
  return hive == Hive::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// An open key, closed when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  long Open(Hive hive, const std::string& path, REGSAM rights) {
    return ::RegOpenKeyExW(Root(hive), Wide(path).c_str(), 0, rights | kView, &key_);
  }
  HKEY get() const { return key_; }
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool WinRegistry::KeyExists(Hive hive, const std::string& key) {
  Key opened;
  return opened.Open(hive, key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) ==
         ERROR_SUCCESS;
}

long WinRegistry::CreateKey(Hive hive, const std::string& key, bool* created) {
  Key made;
  DWORD disposition = 0;
  LONG result =
      ::RegCreateKeyExW(Root(hive), Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kKeyRights | kView, nullptr, made.out(), &disposition);
  if (result != ERROR_SUCCESS) return result;
  if (created != nullptr) *created = disposition == REG_CREATED_NEW_KEY;
  return ::RegFlushKey(made.get());
}

long WinRegistry::SetValue(Hive hive, const std::string& key, const std::string& name,
                           const RegistryValue& value) {
  Key opened;
  if (LONG result = opened.Open(hive, key, kKeyRights); result != ERROR_SUCCESS) return result;
  std::wstring wide_name = Wide(name);
  std::vector<BYTE> data;
  switch (value.type) {
    case RegistryType::kSz:
    case RegistryType::kExpandSz: {
      // Embedded zeros stay; the stored length counts the terminating zero.
      std::wstring text = Wide(value.text);
      text.push_back(L'\0');
      data.resize(text.size() * sizeof(wchar_t));
      std::memcpy(data.data(), text.data(), data.size());
      break;
    }
    case RegistryType::kDword:
      data.resize(sizeof(DWORD));
      std::memcpy(data.data(), &value.dword, sizeof(DWORD));
      break;
    default:
      data.assign(value.bytes.begin(), value.bytes.end());
      break;
  }
  return ::RegSetValueExW(opened.get(), wide_name.c_str(), 0, static_cast<DWORD>(value.type),
                          data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
}

long WinRegistry::QueryValue(Hive hive, const std::string& key, const std::string& name,
                             RegistryValue* value) {
  Key opened;
  if (LONG result = opened.Open(hive, key, KEY_QUERY_VALUE); result != ERROR_SUCCESS) {
    return result;
  }
  std::wstring wide_name = Wide(name);
  DWORD type = 0;
  DWORD size = 0;
  LONG result = ::RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data;
  // The value may grow between the two reads: ask again until it fits.
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    data.resize(size);
    DWORD got = size;
    result = ::RegQueryValueExW(opened.get(), wide_name.c_str(), nullptr, &type,
                                data.empty() ? nullptr : data.data(), &got);
    if (result == ERROR_SUCCESS) {
      data.resize(got);
      break;
    }
    if (result != ERROR_MORE_DATA) return result;
    size = got > size ? got : size * 2 + 2;
  }
  if (result != ERROR_SUCCESS) return result;

  RegistryValue read;
  read.type = static_cast<RegistryType>(type);
  switch (read.type) {
    case RegistryType::kSz:
    case RegistryType::kExpandSz: {
      std::wstring text(data.size() / sizeof(wchar_t), L'\0');
      std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
      // One terminating zero is the stored form's, not the text's.
      if (!text.empty() && text.back() == L'\0') text.pop_back();
      read.text = Utf8(text);
      break;
    }
    case RegistryType::kDword: {
      DWORD number = 0;
      std::memcpy(&number, data.data(), data.size() < sizeof(DWORD) ? data.size() : sizeof(DWORD));
      read.dword = number;
      break;
    }
    default:
      read.bytes.assign(data.begin(), data.end());
      break;
  }
  *value = std::move(read);
  return ERROR_SUCCESS;
}

long WinRegistry::DeleteKey(Hive hive, const std::string& key) {
  {
    Key opened;
    LONG result =
        opened.Open(hive, key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (result != ERROR_SUCCESS) return result;
    // Everything below the key first: RegDeleteKeyExW removes only a key
    // without subkeys.
    result = ::RegDeleteTreeW(opened.get(), nullptr);
    if (result != ERROR_SUCCESS) return result;
  }
  return ::RegDeleteKeyExW(Root(hive), Wide(key).c_str(), kView, 0);
}

long WinRegistry::DeleteValue(Hive hive, const std::string& key, const std::string& name) {
  Key opened;
  if (LONG result = opened.Open(hive, key, KEY_SET_VALUE); result != ERROR_SUCCESS) return result;
  return ::RegDeleteValueW(opened.get(), Wide(name).c_str());
}

long WinRegistry::Flush(Hive hive) { return ::RegFlushKey(Root(hive)); }

}  // namespace rv::win
