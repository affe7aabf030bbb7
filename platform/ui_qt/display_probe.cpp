#include "platform/ui_qt/display_probe.h"

#include <dlfcn.h>  // dlopen, dlsym

#include <QLibraryInfo>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace rv::desktop {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The platforms Qt 6 tries, in its order: QT_QPA_PLATFORM when set, else
// "wayland" in a Wayland session outside GNOME, else "xcb".
std::vector<std::string> Candidates() {
  std::string given = Env("QT_QPA_PLATFORM");
  if (!given.empty()) return Split(given, ';');
  std::string session = Env("XDG_SESSION_TYPE");
  bool gnome = Lower(Env("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
               Lower(Env("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
  if (session.find("x11") == std::string::npos && session.find("wayland") != std::string::npos &&
      !gnome) {
    return {"wayland"};
  }
  return {"xcb"};
}

bool HasPlatformPlugin(const std::vector<std::string>& files) {
  std::string dir = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
  if (dir.empty()) {
    dir = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  }
  std::error_code ec;
  for (const std::string& file : files) {
    if (std::filesystem::exists(std::filesystem::path(dir) / file, ec)) return true;
  }
  return false;
}

// The client libraries are opened only for the question, so the plugin
// needs neither to build.
template <typename Function>
Function Symbol(void* library, const char* name) {
  return reinterpret_cast<Function>(::dlsym(library, name));
}

bool XDisplayAnswers(const std::string& display) {
  void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = Symbol<Connect>(xcb, "xcb_connect");
  auto has_error = Symbol<HasError>(xcb, "xcb_connection_has_error");
  auto disconnect = Symbol<Disconnect>(xcb, "xcb_disconnect");
  bool answers = false;
  if (connect && has_error && disconnect) {
    void* connection = connect(display.c_str(), nullptr);
    answers = connection != nullptr && has_error(connection) == 0;
    if (connection != nullptr) disconnect(connection);
  }
  ::dlclose(xcb);
  return answers;
}

bool WaylandDisplayAnswers(const std::string& display) {
  void* wayland = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (wayland == nullptr) return false;
  using Connect = void* (*)(const char*);
  using Disconnect = void (*)(void*);
  auto connect = Symbol<Connect>(wayland, "wl_display_connect");
  auto disconnect = Symbol<Disconnect>(wayland, "wl_display_disconnect");
  bool answers = false;
  if (connect && disconnect) {
    void* connection = connect(display.empty() ? nullptr : display.c_str());
    answers = connection != nullptr;
    if (connection != nullptr) disconnect(connection);
  }
  ::dlclose(wayland);
  return answers;
}

// Empty when the platform can start.
std::string PlatformProblem(const std::string& candidate) {
  std::string name = candidate.substr(0, candidate.find(':'));  // "xcb:arguments"
  if (name == "xcb") {
    if (!HasPlatformPlugin({"libqxcb.so"})) return "Qt has no xcb platform plugin";
    std::string display = Env("DISPLAY");
    if (display.empty()) return "$DISPLAY is not set";
    if (!XDisplayAnswers(display)) return "the X display \"" + display + "\" does not answer";
    return "";
  }
  if (name.rfind("wayland", 0) == 0) {
    if (!HasPlatformPlugin({"libqwayland-generic.so", "libqwayland-egl.so"})) {
      return "Qt has no Wayland platform plugin";
    }
    std::string display = Env("WAYLAND_DISPLAY");
    if (!WaylandDisplayAnswers(display)) {
      return "the Wayland display \"" + (display.empty() ? std::string("wayland-0") : display) +
             "\" does not answer";
    }
    return "";
  }
  // offscreen, minimal, vnc, linuxfb, eglfs: no display server to ask.
  return "";
}

}  // namespace

std::string DisplayProblem() {
  std::string problems;
  for (const std::string& candidate : Candidates()) {
    std::string problem = PlatformProblem(candidate);
    if (problem.empty()) return "";
    problems += (problems.empty() ? "" : "; ") + problem;
  }
  return problems.empty() ? "no Qt platform to start" : problems;
}

}  // namespace rv::desktop
