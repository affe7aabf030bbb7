#pragma once

// What the map's files share: qualified names, namespace prefixes, trimming, base64.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace rv::mm {

// The base64 text of the bytes, with padding.
std::string Base64(const unsigned char* data, std::size_t size);

inline std::string_view LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The namespace URI a prefix stands for at a node.
inline std::string ResolvePrefix(pugi::xml_node node, std::string_view prefix) {
  std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (; node; node = node.parent()) {
    if (pugi::xml_attribute a = node.attribute(attribute.c_str())) return a.value();
  }
  return "";
}

inline std::string Trimmed(std::string_view text) {
  std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  std::size_t b = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(a, b - a + 1));
}

}  // namespace rv::mm
