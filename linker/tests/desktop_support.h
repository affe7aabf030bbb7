#pragma once

// A stand-in desktop in a temporary folder for the linker's tests: the
// Notes stand-in on DXL databases written by the test, the MindManager
// stand-in with one new map whose topic "Projects" is selected, and a
// linker context wired to both.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linker/linker_context.h"
#include "platform/desktop/desktop.h"
#include "platform/mindmanager/standin.h"
#include "platform/notes/client_state.h"
#include "platform/notes/notes_standin.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/temp_folder.h"

namespace rv::linker_testing {

// One document of a test database: its form, universal ID and the raw DXL
// of its items.
struct DxlDocument {
  std::string form;
  std::string unid;
  std::string items;
};

// "<item name='N'><text>V</text></item>" and friends.
std::string TextItem(const std::string& name, const std::string& value);
std::string TextListItem(const std::string& name, const std::vector<std::string>& values);
std::string NumberItem(const std::string& name, const std::string& number);
std::string DateItem(const std::string& name, const std::string& dxl_datetime);
std::string RichTextItem(const std::string& name, const std::vector<std::string>& paragraphs);

// A database with the views "Projects" (every document, sorted by Subject)
// and "Locations" (sorted by Name), plus `documents`.
std::string DatabaseDxl(const std::string& path, const std::string& replica_id,
                        const std::vector<DxlDocument>& documents);
// The 32-digit universal ID number `n` ("0000...0001").
std::string Unid(int n);

inline constexpr const char* kServer = "CN=Apps/O=Acme";
inline constexpr const char* kProjectsPath = "apps\\projects.nsf";
inline constexpr const char* kReplica = "C1257A2B003D4E5F";
inline constexpr const char* kUser = "CN=John Doe/OU=Sales/O=Acme";

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a database file on the desktop (server "" is local).
  void PutDatabase(const std::string& server, const std::string& path,
                   const std::vector<DxlDocument>& documents,
                   const std::string& replica_id = kReplica);
  void Client(const std::function<void(notes::ClientState&)>& change);
  // The view "Projects" of the projects database current, with these
  // documents selected in this order.
  void SelectInView(const std::vector<std::string>& unids, const std::string& view = "Projects");
  // A document of the projects database open in the front window.
  void OpenDocument(const std::string& unid);
  void WriteNotesIni(const std::string& text);

  // The map's view of a topic, through the stand-in's inspection surface.
  mm::Map& MapData();
  std::vector<std::string> SubTopics(const std::string& oid);
  std::vector<std::pair<std::string, std::string>> LinkAttributes(const std::string& oid);
  // The icons folder of the installation (MainDir + "Icons").
  std::filesystem::path IconsDir() const;

  // First, so that it goes last: whatever the stand-ins still write when
  // they go lands in it and is removed with it.
  testing::TempFolder folder_;
  std::filesystem::path root_ = folder_.Path();
  std::unique_ptr<desktop::DesktopPaths> paths_;
  testing::FixedLocale locale_ = testing::FixedLocale::Mdy();
  testing::FixedClock clock_;
  testing::FakeUi ui_;
  testing::FakeWindows windows_;
  std::unique_ptr<notes::NotesStandIn> notes_;
  std::shared_ptr<mm::StandinApplication> app_;
  std::shared_ptr<mm::StandinDocument> map_;
  std::shared_ptr<MindManagerTopic> target_;  // "Projects", selected
  LinkerContext context_;
};

}  // namespace rv::linker_testing
