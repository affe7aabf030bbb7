#pragma once

// The three faces of topic notes. The map keeps notes as XHTML; plain text
// and RTF are derived from it, and text handed in as plain text or RTF is
// turned into XHTML.

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace rv::mm {

inline constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

// Makes well-formed XHTML of an HTML text as templates write it (unclosed
// <br>, &nbsp;, unquoted attributes, no root): the result is one <html>
// element in the XHTML namespace. Never fails; what cannot be markup is text.
std::string NormalizeXhtml(std::string_view html);
// The same tree that parsing NormalizeXhtml's text gives, built directly
// under `root` (an empty element named "html").
void ReadXhtmlInto(std::string_view html, pugi::xml_node root);
// The plain text of an XHTML element: blocks and <br> end lines (CR LF),
// runs of blanks inside a line become one blank.
std::string XhtmlToText(const pugi::xml_node& root);
// XHTML of a plain text: one paragraph per line (CR LF or LF).
std::string TextToXhtml(std::string_view text);
// An RTF document holding a plain text.
std::string TextToRtf(std::string_view text);
// The plain text of an RTF document (formatting dropped, \par ends a line).
std::string RtfToText(std::string_view rtf);

}  // namespace rv::mm
