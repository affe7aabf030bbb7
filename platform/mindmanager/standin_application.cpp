// The stand-in application: its start, its documents, the main window and the add-in handlers.

#include "platform/mindmanager/standin.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop/desktop.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/state_file.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/map.h"
#include "platform/mindmanager/standin_objects.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"

namespace rv::mm {
namespace {

class AddInHandlerObject final : public MindManagerAddInHandler {
 public:
  AddInHandlerObject(std::string name, desktop::DesktopPaths paths)
      : name_(std::move(name)), paths_(std::move(paths)) {}
  std::string Name() override { return name_; }
  void Run(std::shared_ptr<MindManagerTopic> topic) override {
    if (!topic) Invalid("The add-in handler needs a topic");
    nlohmann::json fields = {
        {"handler", name_}, {"topic", topic->Guid()}, {"title", topic->Text()}};
    if (auto document = topic->Document()) fields["map"] = document->Name();
    // The handler's program sees everything changed before it runs.
    desktop::FlushGatheredWrites();
    desktop::Journal(paths_.Journal()).Append("mm.addin.run", fields);
  }

 private:
  std::string name_;
  desktop::DesktopPaths paths_;
};

class DocumentsCollection final : public MindManagerDocuments {
 public:
  DocumentsCollection(StandinApplication* app, bool visible_only)
      : app_(app), visible_only_(visible_only) {}
  int Count() override {
    int count = 0;
    for (const auto& d : app_->OpenDocuments()) {
      if (!visible_only_ || d->State()->entry.visible) ++count;
    }
    return count;
  }
  std::shared_ptr<MindManagerDocument> Open(const std::string& path, const std::string& password,
                                            bool visible) override {
    (void)password;  // maps of the stand-in carry no password
    (void)visible;
    return app_->OpenFile(path, false);
  }

 private:
  StandinApplication* app_;  // the collection lives no longer than its application
  bool visible_only_;
};

}  // namespace

StandinApplication::StandinApplication(desktop::DesktopPaths paths)
    : paths_(std::move(paths)), journal_(paths_.Journal()) {
  bool started = false;
  UpdateApplicationState(paths_, [&](ApplicationState& state) {
    if (!state.installed) {
      throw AutomationError(error_number::kCannotCreateObject,
                            "ActiveX component can't create object (MindManager is not installed)");
    }
    if (!state.running) {
      state.running = true;
      if (state.window_handle == 0) state.window_handle = kDefaultWindowHandle;
      started = true;
    }
  });
  if (started) journal_.Append("mm.start");
}

StandinApplication::~StandinApplication() {
  try {
    Commit();
  } catch (const AutomationError& error) {
    // Nobody is left to tell but the journal and the console.
    journal_.Append("mm.commit-failed", {{"error", error.Description()}});
    std::cerr << "MindManager stand-in: changes could not be written: " << error.what() << "\n";
  }
}

void StandinApplication::Commit() {
  desktop::FileLock lock(paths_.MindManagerApplication());
  for (const std::shared_ptr<DocumentState>& state : documents_) state->Commit();
}

std::string StandinApplication::Version() {
  return ReadApplicationState(paths_.MindManagerApplication()).version;
}

std::shared_ptr<MindManagerDocuments> StandinApplication::Documents(bool visible_only) {
  return std::make_shared<DocumentsCollection>(this, visible_only);
}

std::shared_ptr<DocumentState> StandinApplication::StateFor(int id) {
  for (const auto& state : documents_) {
    if (state->entry.id == id) return state;
  }
  ApplicationState app = ReadApplicationState(paths_.MindManagerApplication());
  const DocumentEntry* entry = app.Find(id);
  if (!entry) return nullptr;
  auto state = std::make_shared<DocumentState>(paths_);
  state->entry = *entry;
  state->working_copy = paths_.MindManagerDocuments() / entry->working_copy;
  documents_.push_back(state);
  return state;
}

std::vector<std::shared_ptr<StandinDocument>> StandinApplication::OpenDocuments() {
  std::vector<std::shared_ptr<StandinDocument>> out;
  for (const DocumentEntry& entry :
       ReadApplicationState(paths_.MindManagerApplication()).documents) {
    if (auto state = StateFor(entry.id)) out.push_back(std::make_shared<StandinDocument>(state));
  }
  return out;
}

std::shared_ptr<MindManagerDocument> StandinApplication::ActiveDocument() {
  ApplicationState app = ReadApplicationState(paths_.MindManagerApplication());
  if (app.active == 0) return nullptr;
  auto state = StateFor(app.active);
  if (!state) return nullptr;
  return std::make_shared<StandinDocument>(state);
}

WindowHandle StandinApplication::MainWindowHandle() {
  ApplicationState app = ReadApplicationState(paths_.MindManagerApplication());
  return app.running ? app.window_handle : 0;
}

int StandinApplication::WindowState() {
  return ReadApplicationState(paths_.MindManagerApplication()).window_state;
}

std::shared_ptr<MindManagerAddInHandler> StandinApplication::AddInHandler(
    std::shared_ptr<MindManagerTopic> topic) {
  if (!topic) Invalid("The add-in lookup needs a topic");
  for (const AddInHandlerEntry& handler :
       ReadApplicationState(paths_.MindManagerApplication()).handlers) {
    if (handler.namespace_uri.empty() || topic->HasAttributes(handler.namespace_uri)) {
      return std::make_shared<AddInHandlerObject>(handler.name, paths_);
    }
  }
  return nullptr;
}

std::int32_t StandinApplication::SettingsProperty() {
  return ReadApplicationState(paths_.MindManagerApplication()).settings_property;
}

void StandinApplication::Activate(int id) {
  GatherApplicationChange(paths_, [id](ApplicationState& state) {
    if (!state.Find(id)) return false;
    state.active = id;
    return true;
  });
}

std::shared_ptr<StandinDocument> StandinApplication::OpenFile(const std::filesystem::path& file,
                                                              bool read_only) {
  std::error_code ec;
  std::filesystem::path full =
      std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
  if (ec) full = std::filesystem::absolute(file);
  // An open map is activated, not opened twice.
  for (const DocumentEntry& entry :
       ReadApplicationState(paths_.MindManagerApplication()).documents) {
    if (!entry.full_name.empty() && entry.full_name == full.string()) {
      Activate(entry.id);
      auto state = StateFor(entry.id);
      if (read_only && !state->entry.read_only) {
        state->entry.read_only = true;
        state->WriteEntry([](DocumentEntry& stored) { stored.read_only = true; });
      }
      return std::make_shared<StandinDocument>(state);
    }
  }
  std::string bytes = ReadWholeFile(full);
  auto map = std::make_unique<Map>(Map::Load(bytes));  // refuses a damaged map before any change
  auto state = std::make_shared<DocumentState>(paths_);
  UpdateApplicationState(paths_, [&](ApplicationState& app) {
    DocumentEntry entry;
    entry.id = ApplicationState::TakeId(app.next_id);
    entry.name = full.filename().string();
    entry.full_name = full.string();
    entry.working_copy = std::to_string(entry.id) + ".mmap";
    entry.read_only = read_only;
    state->entry = entry;
    state->working_copy = paths_.MindManagerDocuments() / entry.working_copy;
    WriteWorkingCopy(state->working_copy, bytes);
    app.documents.push_back(entry);
    app.active = entry.id;
  });
  state->Adopt(std::move(map), std::move(bytes));
  documents_.push_back(state);
  journal_.Append("mm.open", {{"file", full.string()}, {"read_only", read_only}});
  return std::make_shared<StandinDocument>(state);
}

std::shared_ptr<StandinDocument> StandinApplication::NewDocument(const std::string& name) {
  auto state = std::make_shared<DocumentState>(paths_);
  UpdateApplicationState(paths_, [&](ApplicationState& app) {
    DocumentEntry entry;
    entry.id = ApplicationState::TakeId(app.next_id);
    entry.name =
        name.empty() ? "Map" + std::to_string(ApplicationState::TakeId(app.next_untitled)) : name;
    entry.working_copy = std::to_string(entry.id) + ".mmap";
    state->entry = entry;
    state->working_copy = paths_.MindManagerDocuments() / entry.working_copy;
    Map map = Map::Create("Central Topic");
    state->entry.selection = {map.CentralTopic()};
    entry.selection = state->entry.selection;
    std::string bytes = map.Save();
    WriteWorkingCopy(state->working_copy, bytes);
    state->Adopt(std::make_unique<Map>(std::move(map)), std::move(bytes));
    app.documents.push_back(entry);
    app.active = entry.id;
  });
  documents_.push_back(state);
  return std::make_shared<StandinDocument>(state);
}

void StandinApplication::SaveAs(const std::shared_ptr<StandinDocument>& document,
                                const std::filesystem::path& file) {
  Commit();
  const std::shared_ptr<DocumentState>& state = document->State();
  std::filesystem::path full = std::filesystem::absolute(file);
  desktop::WriteStateFileAtomically(full, state->Loaded().Save());
  state->entry.full_name = full.lexically_normal().string();
  state->entry.name = full.filename().string();
  state->WriteEntry([&](DocumentEntry& stored) {
    stored.full_name = state->entry.full_name;
    stored.name = state->entry.name;
  });
  journal_.Append("mm.save", {{"map", state->entry.name}, {"file", state->entry.full_name}});
}

std::shared_ptr<MindManagerApplication> StandinMindManagerFactory::CreateApplication() {
  return std::make_shared<StandinApplication>(paths_);
}

}  // namespace rv::mm
