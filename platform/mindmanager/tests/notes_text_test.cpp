// Topic notes converted between text, RTF and XHTML.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstddef>
#include <sstream>
#include <string>

#include "platform/mindmanager/notes_text.h"

namespace rv::mm {
namespace {

TEST(NotesTextTest, RtfBytesAreWindows1252AndBrokenUtf8BecomesQuestionMarks) {
  // The five bytes code page 1252 leaves undefined are the C1 controls of
  // the same number, as Windows converts them.
  EXPECT_EQ(RtfToText("{\\rtf1\\ansi \\'80\\'81\\'8d\\'9f}"), "\u20AC\u0081\u008D\u0178");
  struct Case {
    const char* text;
    const char* rtf_body;
  };
  const Case cases[] = {
      {"\xc3\xa4", "\\u228?"},
      {"\xe2\x82\xac", "\\u8364?"},
      {"\xf0\x9f\x98\x80", "\\u63?"},          // beyond 16 bits
      {"\xc0\xaf", "\\u63?\\u63?"},            // an overlong "/"
      {"\xed\xa0\x80", "\\u63?\\u63?\\u63?"},  // a surrogate
      {"a\xc3", "a\\u63?"},                    // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string rtf = TextToRtf(c.text);
    EXPECT_NE(rtf.find(c.rtf_body), std::string::npos) << rtf;
  }
}

TEST(NotesText, FormatsConvert) {
  struct Case {
    const char* name;
    std::string xhtml_in;
    std::string text;
  } cases[] = {
      {"template html", "<p>a<br>b</p><p>c &amp; d</p>", "a\r\nb\r\nc & d"},
      {"unclosed tags", "<div><p>one<p>two", "one\r\ntwo"},
      {"unknown entity kept", "<p>x &bogus; y</p>", "x &bogus; y"},
      {"whole page", "<html><head><title>T</title></head><body><p>Body</p></body></html>", "Body"},
      {"bare text", "just text", "just text"},
      {"table cells apart", "<table><tr><td><b>From</b></td><td>Jane</td></tr></table>",
       "From Jane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string xhtml = NormalizeXhtml(c.xhtml_in);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xhtml.c_str())) << xhtml;
    EXPECT_STREQ(doc.document_element().attribute("xmlns").value(), kXhtmlNamespace);
    EXPECT_EQ(XhtmlToText(doc.document_element()), c.text);
  }
  EXPECT_EQ(RtfToText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Hello\\par W\\'f6rld \\u8364?}"),
            "Hello\r\nW\xc3\xb6rld \xe2\x82\xac");
  EXPECT_EQ(RtfToText(TextToRtf("a {b}\r\nc\\d \xc3\xa4")), "a {b}\r\nc\\d \xc3\xa4");
}

// Notes are read straight into the map; what is stored must be exactly what
// parsing the normalised text gave.
TEST(NotesText, ReadIntoGivesTheTreeOfTheNormalisedText) {
  const std::string inputs[] = {
      "<p>a<br>b</p><p>c &amp; d</p>",
      "<div><p>one<p>two",
      "<p>x &bogus; y</p>",
      "<html lang=de><head><title>T</title></head><body><p>Body</p></body></html>",
      "just text",
      "line\r\nbreaks\rand\n\r\nmore\r",
      "<p>one</span>two</b>three</p>",
      "<p title='a\r\nb\tc'>x</p>\r\n<!-- note -->\r\n<p>y</p>",
      "<html xmlns='urn:other' class=c>t</html><html>second</html>",
      "a < b && c > d &#13; &#10; &#x41;",
      "<ul><li>1<li>2</ul><img src=x.png><hr/>",
      "",
      "   ",
      "\r\n",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    std::string normal = NormalizeXhtml(input);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(normal.data(), normal.size(),
                                   pugi::parse_default | pugi::parse_ws_pcdata));
    pugi::xml_document direct;
    ReadXhtmlInto(input, direct.append_child("html"));
    std::ostringstream want, got;
    parsed.document_element().print(want, "", pugi::format_raw);
    direct.document_element().print(got, "", pugi::format_raw);
    EXPECT_EQ(got.str(), want.str());
    // Node by node too: printing joins neighbouring text nodes.
    std::size_t want_nodes = 0, got_nodes = 0;
    struct Count : pugi::xml_tree_walker {
      std::size_t* count;
      explicit Count(std::size_t* n) : count(n) {}
      bool for_each(pugi::xml_node&) override {
        ++*count;
        return true;
      }
    } want_walk(&want_nodes), got_walk(&got_nodes);
    parsed.document_element().traverse(want_walk);
    direct.document_element().traverse(got_walk);
    EXPECT_EQ(got_nodes, want_nodes);
    EXPECT_EQ(XhtmlToText(direct.document_element()), XhtmlToText(parsed.document_element()));
  }
}

}  // namespace
}  // namespace rv::mm
