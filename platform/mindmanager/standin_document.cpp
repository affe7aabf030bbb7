// A document of the stand-in: its topics, selection, attributes, picture export and resources.

#include "platform/mindmanager/standin.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/desktop/state_file.h"
#include "platform/mindmanager/map.h"
#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/standin_objects.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"

namespace rv::mm {
namespace {

class Selection final : public MindManagerSelection {
 public:
  explicit Selection(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}
  int Count() override { return static_cast<int>(Live().size()); }
  std::shared_ptr<MindManagerTopic> PrimaryTopic() override {
    std::vector<std::string> live = Live();
    if (live.empty()) return nullptr;
    return MakeTopic(state_, live.front());
  }
  std::shared_ptr<MindManagerTopic> Item(int index) override {
    std::vector<std::string> live = Live();
    if (index < 1 || index > static_cast<int>(live.size())) {
      Invalid("There is no selected topic " + std::to_string(index));
    }
    return MakeTopic(state_, live[static_cast<std::size_t>(index - 1)]);
  }

 private:
  // Selected topics that still exist.
  std::vector<std::string> Live() {
    std::vector<std::string> out;
    Map& map = state_->Loaded();
    for (const std::string& oid : state_->entry.selection) {
      if (map.HasTopic(oid)) out.push_back(oid);
    }
    return out;
  }
  std::shared_ptr<DocumentState> state_;
};

class ImageExporter final : public MindManagerImageExporter {
 public:
  explicit ImageExporter(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}
  void SetStartTopic(std::shared_ptr<MindManagerTopic> topic) override {
    if (!topic) Invalid("The picture needs a start topic");
    start_ = topic->Guid();
  }
  void Export(const std::string& file) override {
    // Like any file MindManager writes: into a folder that is there.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      throw AutomationError(error_number::kPathNotFound, "Path not found: " + file);
    }
    Raster raster = RenderMap(state_->Loaded(), start_);
    desktop::WriteStateFileAtomically(file, EncodeJpeg(raster));
  }

 private:
  std::shared_ptr<DocumentState> state_;
  std::string start_;
};

class ResourceList final : public MindManagerResourceList {
 public:
  explicit ResourceList(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}
  void Add(const std::string& name) override {
    state_->Edit("", "resource " + name, [name](Map& map) { map.AddResource(name); });
  }
  int Count() override { return static_cast<int>(state_->Loaded().Resources().size()); }
  std::string Item(int index) override {
    std::vector<std::string> names = state_->Loaded().Resources();
    if (index < 1 || index > static_cast<int>(names.size())) {
      Invalid("There is no resource " + std::to_string(index));
    }
    return names[static_cast<std::size_t>(index - 1)];
  }

 private:
  std::shared_ptr<DocumentState> state_;
};

}  // namespace

std::string StandinDocument::Name() { return state_->entry.name; }

std::string StandinDocument::FullName() {
  return state_->entry.full_name.empty() ? state_->entry.name : state_->entry.full_name;
}

std::string StandinDocument::Path() {
  if (state_->entry.full_name.empty()) return "";
  return std::filesystem::path(state_->entry.full_name).parent_path().string();
}

bool StandinDocument::ReadOnly() { return state_->entry.read_only; }

std::shared_ptr<MindManagerTopic> StandinDocument::CentralTopic() {
  return MakeTopic(state_, state_->Loaded().CentralTopic());
}

std::shared_ptr<MindManagerSelection> StandinDocument::Selection() {
  return std::make_shared<mm::Selection>(state_);
}

std::shared_ptr<MindManagerTopic> StandinDocument::TopicByGuid(const std::string& guid) {
  if (!state_->Loaded().HasTopic(guid)) return nullptr;
  return MakeTopic(state_, guid);
}

std::vector<std::shared_ptr<MindManagerTopic>> StandinDocument::TopicsWithAttribute(
    const std::string& namespace_uri, const std::string& name) {
  Map& map = state_->Loaded();
  std::vector<std::shared_ptr<MindManagerTopic>> found;
  for (const std::string& oid : map.AllTopics()) {
    if (!map.Attribute(oid, namespace_uri, name).empty()) {
      found.push_back(MakeTopic(state_, oid));
    }
  }
  return found;
}

bool StandinDocument::HasAttributes(const std::string& namespace_uri) {
  return state_->Loaded().HasAttributes("", namespace_uri);
}

std::shared_ptr<MindManagerAttributes> StandinDocument::Attributes(
    const std::string& namespace_uri) {
  if (namespace_uri.empty()) Invalid("An attribute namespace must not be empty");
  state_->Loaded();
  return MakeAttributes(state_, "", namespace_uri);
}

std::string StandinDocument::Author() { return state_->Loaded().Author(); }
std::string StandinDocument::Subject() { return state_->Loaded().Subject(); }
int StandinDocument::VersionNumber() { return state_->Loaded().VersionNumber(); }

void StandinDocument::SetAuthor(const std::string& author) {
  state_->Edit("", "author", [author](Map& map) { map.SetAuthor(author); });
}
void StandinDocument::SetSubject(const std::string& subject) {
  state_->Edit("", "subject", [subject](Map& map) { map.SetSubject(subject); });
}
void StandinDocument::SetVersionNumber(int version) {
  state_->Edit("", "version number", [version](Map& map) { map.SetVersionNumber(version); });
}

std::shared_ptr<MindManagerImageExporter> StandinDocument::ImageExporter() {
  state_->Loaded();
  return std::make_shared<mm::ImageExporter>(state_);
}

std::shared_ptr<MindManagerResourceList> StandinDocument::ResourceList() {
  state_->Loaded();
  return std::make_shared<mm::ResourceList>(state_);
}

}  // namespace rv::mm
