// The stand-in application: installed or not, its main window, and the add-in handlers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/journal.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/mm_windows.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"
#include "shared/platform.h"

namespace rv::mm {
namespace {

using testing::kLink;
using testing::StandinTest;

TEST_F(StandinTest, NotInstalledMindManagerCannotBeCreated) {
  UpdateApplicationState(desktop_.Paths(),
                         [](ApplicationState& state) { state.installed = false; });
  StandinMindManagerFactory factory(desktop_.Paths());
  try {
    factory.CreateApplication();
    ADD_FAILURE() << "created";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kCannotCreateObject);
  }
}

TEST_F(StandinTest, MainWindowIsListedAndItsActivationRecorded) {
  MindManagerWindows windows(desktop_.Paths());
  EXPECT_TRUE(windows.EnumerateTopLevel().empty()) << "not running yet";
  StandinMindManagerFactory factory(desktop_.Paths());
  auto app = factory.CreateApplication();
  WindowHandle handle = app->MainWindowHandle();
  ASSERT_NE(handle, 0);
  std::vector<WindowInfo> listed = windows.EnumerateTopLevel();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].handle, handle);
  EXPECT_EQ(listed[0].class_name, kMainWindowClass);
  EXPECT_NE(app->WindowState(), MindManagerApplication::kWindowMaximized);
  EXPECT_FALSE(windows.ShowMaximized(handle + 1));
  EXPECT_TRUE(windows.ShowMaximized(handle));
  EXPECT_TRUE(windows.SetForeground(handle));
  EXPECT_EQ(app->WindowState(), MindManagerApplication::kWindowMaximized);
  std::vector<std::string> events;
  for (const auto& entry : desktop::Journal(desktop_.Paths().Journal()).Read()) {
    events.push_back(entry["event"].get<std::string>());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"mm.start", "window.maximize", "window.foreground"}));
}

TEST_F(StandinTest, AddInHandlerBelongsToTopicsOfItsNamespaceAndRunIsJournaled) {
  UpdateApplicationState(desktop_.Paths(), [](ApplicationState& state) {
    state.handlers.push_back({"Ravelin.MapPart", kLink});
  });
  StandinApplication app(desktop_.Paths());
  auto central = app.NewDocument("Map1")->CentralTopic();
  EXPECT_EQ(app.AddInHandler(central), nullptr);
  central->Attributes(kLink)->Set("M6NType", "Notes");
  auto handler = app.AddInHandler(central);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->Name(), "Ravelin.MapPart");
  handler->Run(central);
  auto entries = desktop::Journal(desktop_.Paths().Journal()).Read();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["event"], "mm.addin.run");
  EXPECT_EQ(entries.back()["topic"], central->Guid());
}

}  // namespace
}  // namespace rv::mm
