// The floors the whole-process benchmarks are measured against: what a
// program that did nothing but the unavoidable part of a job would cost.
//
//   rv_floor parse FILE      read a DXL file and parse it with pugixml, as
//                            the Notes stand-in does, touching every note
//   rv_floor read FILE...    read each file whole (the state files a run reads)

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <pugixml.hpp>

namespace {

bool ReadWhole(const char* file, std::string* text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "parse" && argc == 3) {
    std::string text;
    if (!ReadWhole(argv[2], &text)) return 2;
    pugi::xml_document xml;
    if (!xml.load_buffer(text.data(), text.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single)) {
      return 3;
    }
    std::size_t notes = 0;
    for (pugi::xml_node child : xml.document_element().children()) {
      notes += child.type() == pugi::node_element ? 1 : 0;
    }
    return notes > 0 ? 0 : 4;
  }
  if (mode == "read" && argc >= 3) {
    std::size_t bytes = 0;
    for (int i = 2; i < argc; ++i) {
      std::string text;
      if (ReadWhole(argv[i], &text)) bytes += text.size();
    }
    return bytes > 0 ? 0 : 4;
  }
  std::cerr << "usage: rv_floor parse FILE | rv_floor read FILE...\n";
  return 1;
}
