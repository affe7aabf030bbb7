#pragma once

// UTF-8 text of the system and the UTF-16 the Win32 calls take. Both keep
// embedded zero characters; an invalid sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace rv::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

}  // namespace rv::win
