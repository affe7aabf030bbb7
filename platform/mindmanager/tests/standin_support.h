#pragma once

// What the stand-in's tests share: the fixture, the namespaces, one map filled through it all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "shared/mindmanager_component.h"

namespace rv::mm::testing {

inline constexpr const char* kLink = "http://ravelin.example/30";
inline constexpr const char* kCategory = "http://ravelin.example/30cm";

// The Document.xml of a map file.
std::string DocumentXmlOf(const std::filesystem::path& mmap);

class StandinTest : public ::testing::Test {
 protected:
  std::filesystem::path WorkingCopy(int id) const {
    return desktop_.Paths().MindManagerDocuments() / (std::to_string(id) + ".mmap");
  }
  TempDesktop desktop_;
};

// Everything the programs write through the interfaces, on one map.
void Fill(MindManagerDocument& document, const std::filesystem::path& scratch);
// Checks that the document holds all that Fill wrote.
void ExpectFilled(MindManagerDocument& document);

}  // namespace rv::mm::testing
