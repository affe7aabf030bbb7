#include "platform/windows/com_probe.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <set>
#include <string>

#include "platform/windows/mindmanager_com.h"
#include "platform/windows/notes_com.h"

namespace rv::win {
namespace {

// Probed against OLE's own type library, which every Windows (and Wine) has.
TEST(ComProbe, NamesResolveThroughTypesClassesAndTheirDefaultInterfaces) {
  ITypeLib* library = nullptr;
  ASSERT_TRUE(SUCCEEDED(::LoadTypeLib(L"stdole2.tlb", &library)));
  const std::vector<MemberName> names = {
      {"Font", "Name"},     // a dispinterface
      {"Font", "Colour"},   // not one of its members
      {"StdFont", "Bold"},  // a class: its default interface
      {"Widget", "Name"},   // no such type
      {"Font", "Size"},
  };
  std::vector<ProbeResult> results = ProbeNames(*library, names);
  library->Release();
  ASSERT_EQ(results.size(), names.size());
  const char* expected[] = {"", "no such member", "", "no such type", ""};
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(std::string(names[i].type) + "." + names[i].member);
    EXPECT_EQ(results[i].problem, expected[i]);
  }
}

TEST(ComProbe, EveryNameTheBindingsCallIsListedOnce) {
  for (const auto* list : {&NotesMemberNames(), &MindManagerMemberNames()}) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const MemberName& name : *list) {
      EXPECT_TRUE(seen.emplace(name.type, name.member).second) << name.type << "." << name.member;
    }
  }
}

}  // namespace
}  // namespace rv::win
