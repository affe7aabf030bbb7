#include "platform/windows/win_windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/windows/wide.h"
#include "platform/windows/win32.h"

namespace rv::win {
namespace {

constexpr const wchar_t* kClass = L"Ravelin3TestWindow";

// A top-level window of our own, as another program's main window would be.
class TestWindow {
 public:
  explicit TestWindow(const std::string& title) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClass;
    ::RegisterClassW(&window_class);  // fails harmlessly the second time
    handle_ = ::CreateWindowExW(0, kClass, Wide(title).c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::ShowWindow(handle_, SW_SHOWNORMAL);
  }
  ~TestWindow() { ::DestroyWindow(handle_); }
  HWND get() const { return handle_; }
  WindowHandle id() const {
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(handle_));
  }

 private:
  HWND handle_ = nullptr;
};

TEST(WinWindows, EnumerationGivesHandleClassAndTitle) {
  TestWindow notes("Posteingang - IBM Lotus Notes – Größe");
  ASSERT_NE(notes.get(), nullptr);
  std::vector<WindowInfo> windows = WinWindows().EnumerateTopLevel();
  auto found = std::find_if(windows.begin(), windows.end(),
                            [&](const WindowInfo& info) { return info.handle == notes.id(); });
  ASSERT_NE(found, windows.end());
  EXPECT_EQ(found->class_name, "Ravelin3TestWindow");
  EXPECT_EQ(found->title, "Posteingang - IBM Lotus Notes – Größe");
}

TEST(WinWindows, MaximisesAndBringsToTheFront) {
  TestWindow window("MindManager - Map1");
  ASSERT_NE(window.get(), nullptr);
  WinWindows windows;
  EXPECT_TRUE(windows.ShowMaximized(window.id()));
  EXPECT_TRUE(::IsZoomed(window.get()));
  ::ShowWindow(window.get(), SW_MINIMIZE);
  EXPECT_TRUE(windows.SetForeground(window.id()));
  EXPECT_FALSE(::IsIconic(window.get()));
  EXPECT_EQ(::GetForegroundWindow(), window.get());
}

TEST(WinWindows, AHandleThatIsNoWindowIsRefused) {
  WinWindows windows;
  HWND gone;
  {
    TestWindow window("closed again");
    gone = window.get();
  }
  WindowHandle handle = static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(gone));
  EXPECT_FALSE(windows.ShowMaximized(handle));
  EXPECT_FALSE(windows.SetForeground(handle));
  EXPECT_FALSE(windows.ShowMaximized(0));
  EXPECT_FALSE(windows.SetForeground(0));
}

}  // namespace
}  // namespace rv::win
