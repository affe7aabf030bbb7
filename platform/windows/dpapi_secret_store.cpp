#include "platform/windows/dpapi_secret_store.h"

#include "platform/windows/win32.h"
// windows.h first
#include <dpapi.h>

#include <vector>

#include "shared/automation_error.h"

namespace rv::win {

namespace {

constexpr const wchar_t* kDescription = L"Ravelin3";
// The sealed text starts with this byte: DPAPI refuses (on Wine) or
// mishandles an empty input, and an empty secret is still a secret.
constexpr char kVersion = '\x01';

std::string Hex(const BYTE* data, DWORD size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (DWORD i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 0xF];
  }
  return text;
}

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::vector<BYTE>> FromHex(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = Digit(text[i]);
    int low = Digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

std::string DpapiSecretStore::Protect(const std::string& secret) {
  std::vector<BYTE> plain;
  plain.reserve(secret.size() + 1);
  plain.push_back(static_cast<BYTE>(kVersion));
  plain.insert(plain.end(), secret.begin(), secret.end());
  DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.empty() ? nullptr : plain.data()};
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    throw AutomationError(error_number::kAutomation, "The secret cannot be saved: DPAPI error " +
                                                         std::to_string(::GetLastError()));
  }
  std::string text = Hex(out.pbData, out.cbData);
  ::SecureZeroMemory(plain.data(), plain.size());
  ::LocalFree(out.pbData);
  return text;
}

std::optional<std::string> DpapiSecretStore::Unprotect(const std::string& protected_text) {
  std::optional<std::vector<BYTE>> blob = FromHex(protected_text);
  if (!blob) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(blob->size()), blob->data()};
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
    return std::nullopt;
  }
  std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  if (plain.empty() || plain[0] != kVersion) return std::nullopt;
  std::string secret = plain.substr(1);
  ::SecureZeroMemory(plain.data(), plain.size());
  return secret;
}

}  // namespace rv::win
