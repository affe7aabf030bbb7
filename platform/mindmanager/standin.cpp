#include "platform/mindmanager/standin.h"

#include <algorithm>
#include <iostream>

#include "platform/desktop/state_file.h"
#include "platform/mindmanager/notes_text.h"
#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/stock_icons.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

constexpr std::size_t kMaxFileBytes = kMaxEntryBytes;

[[noreturn]] void Invalid(const std::string& what) {
  throw AutomationError(error_number::kInvalidCall, what);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw AutomationError(error_number::kFileNotFound, "File not found: '" + file.string() + "'");
  }
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileBytes) {
    throw AutomationError(error_number::kFileAccess,
                          "The file '" + file.string() + "' is too large");
  }
  std::optional<std::string> bytes = desktop::ReadStateFile(file);
  if (!bytes)
    throw AutomationError(error_number::kFileNotFound, "File not found: '" + file.string() + "'");
  return *bytes;
}

bool Flag(const Map& map, const std::string& oid, const char* name, bool fallback) {
  std::string v = map.StandinValue(oid, name);
  return v.empty() ? fallback : v == "true";
}

// ------------------------------------------------------------------ small objects

class Attributes final : public MindManagerAttributes {
 public:
  Attributes(std::shared_ptr<DocumentState> state, std::string oid, std::string uri)
      : state_(std::move(state)), oid_(std::move(oid)), uri_(std::move(uri)) {}
  std::string Get(const std::string& name) override {
    return state_->Loaded().Attribute(oid_, uri_, name);
  }
  void Set(const std::string& name, const std::string& value) override {
    state_->Loaded().SetAttribute(oid_, uri_, name, value);
    state_->Changed();
  }

 private:
  std::shared_ptr<DocumentState> state_;
  std::string oid_, uri_;
};

// Everything that belongs to one topic shares this handle.
class TopicPart {
 public:
  TopicPart(std::shared_ptr<DocumentState> state, std::string oid)
      : state_(std::move(state)), oid_(std::move(oid)) {}

 protected:
  Map& M() {
    Map& map = state_->Loaded();
    if (!map.HasTopic(oid_)) Invalid("The topic has been deleted");
    return map;
  }
  void Changed() { state_->Changed(); }
  bool GetFlag(const char* name, bool fallback) { return Flag(M(), oid_, name, fallback); }
  void SetFlagValue(const char* name, bool value) {
    M().SetStandinValue(oid_, name, value ? "true" : "false");
    Changed();
  }
  std::shared_ptr<DocumentState> state_;
  std::string oid_;
};

class Title final : public MindManagerTitle, TopicPart {
 public:
  using TopicPart::TopicPart;
  void SetText(const std::string& text) override {
    M().SetText(oid_, text);
    Changed();
  }
  bool Flag() override { return GetFlag("TitleFlag", false); }
  void SetFlag(bool value) override { SetFlagValue("TitleFlag", value); }
};

class Notes final : public MindManagerNotes, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Text() override { return M().NotesText(oid_); }
  void SetText(const std::string& text) override {
    M().SetNotesXhtml(oid_, text.empty() ? "" : TextToXhtml(text));
    Changed();
  }
  std::string Rtf() override {
    std::string text = M().NotesText(oid_);
    return text.empty() ? "" : TextToRtf(text);
  }
  void SetRtf(const std::string& rtf) override { SetText(RtfToText(rtf)); }
  std::string Xhtml() override { return M().NotesXhtml(oid_); }
  void SetXhtml(const std::string& xhtml) override {
    M().SetNotesXhtml(oid_, xhtml);
    Changed();
  }
  bool Editable() override { return GetFlag("NotesEditable", true); }
  void SetEditable(bool value) override { SetFlagValue("NotesEditable", value); }
};

class Hyperlink final : public MindManagerHyperlink, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Address() override { return Live().HyperlinkAddress(oid_); }
  void SetAddress(const std::string& address) override {
    Map& map = Live();
    map.SetHyperlink(oid_, address, map.HyperlinkTarget(oid_));
    Changed();
  }
  std::string TargetTopicId() override { return Live().HyperlinkTarget(oid_); }
  void SetTargetTopicId(const std::string& topic_id) override {
    Map& map = Live();
    map.SetHyperlink(oid_, map.HyperlinkAddress(oid_), topic_id);
    Changed();
  }
  void Delete() override {
    Live().DeleteHyperlink(oid_);
    Changed();
  }

 private:
  Map& Live() {
    Map& map = M();
    if (!map.HasHyperlink(oid_)) Invalid("The hyperlink has been deleted");
    return map;
  }
};

class Icons final : public MindManagerIcons, TopicPart {
 public:
  using TopicPart::TopicPart;
  void AddStockIcon(int number) override {
    std::optional<std::string> type = StockIconType(number);
    if (!type) Invalid("There is no stock icon number " + std::to_string(number));
    M().AddStockIcon(oid_, *type);
    Changed();
  }
  void AddCustomIcon(const std::string& image_file) override {
    std::string bytes = ReadWholeFile(image_file);
    M().AddCustomIcon(oid_, std::filesystem::path(image_file).filename().string(),
                      std::move(bytes));
    Changed();
  }
};

class Attachment final : public MindManagerAttachment {
 public:
  explicit Attachment(std::string name) : name_(std::move(name)) {}
  std::string FileName() override { return name_; }

 private:
  std::string name_;
};

class Attachments final : public MindManagerAttachments, TopicPart {
 public:
  using TopicPart::TopicPart;
  int Count() override { return static_cast<int>(M().Attachments(oid_).size()); }
  std::shared_ptr<MindManagerAttachment> Item(int index) override {
    std::vector<std::string> names = M().Attachments(oid_);
    if (index < 1 || index > static_cast<int>(names.size()))
      Invalid("There is no attachment " + std::to_string(index));
    return std::make_shared<Attachment>(names[static_cast<std::size_t>(index - 1)]);
  }
  std::shared_ptr<MindManagerAttachment> Add(const std::string& file_path) override {
    std::string bytes = ReadWholeFile(file_path);
    std::string name = std::filesystem::path(file_path).filename().string();
    M().AddAttachment(oid_, name, std::move(bytes));
    Changed();
    return std::make_shared<Attachment>(name);
  }
  void Remove(int index) override {
    if (index < 1) Invalid("There is no attachment " + std::to_string(index));
    M().RemoveAttachment(oid_, static_cast<std::size_t>(index - 1));
    Changed();
  }
  bool Flag() override { return GetFlag("AttachmentsFlag", true); }
  void SetFlag(bool value) override { SetFlagValue("AttachmentsFlag", value); }
};

class Task final : public MindManagerTask, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::optional<DateTime> StartDate() override { return M().Task(oid_).start; }
  void SetStartDate(DateTime date) override {
    Change([&](TaskFields& t) { t.start = Checked(date); });
  }
  std::optional<DateTime> DueDate() override { return M().Task(oid_).due; }
  void SetDueDate(DateTime date) override {
    Change([&](TaskFields& t) { t.due = Checked(date); });
  }
  int Priority() override { return M().Task(oid_).priority; }
  void SetPriority(int priority) override {
    if (priority < 0 || priority > 9) Invalid("Invalid priority " + std::to_string(priority));
    Change([&](TaskFields& t) { t.priority = priority; });
  }
  int Complete() override { return M().Task(oid_).complete; }
  void SetComplete(int percentage) override {
    if (percentage < 0 || percentage > 100) {
      Invalid("Invalid percentage complete " + std::to_string(percentage));
    }
    Change([&](TaskFields& t) {
      t.complete = percentage;
      t.has_complete = true;
    });
  }
  std::string Categories() override { return M().Task(oid_).categories; }
  void SetCategories(const std::string& categories) override {
    Change([&](TaskFields& t) { t.categories = categories; });
  }
  std::string Resources() override { return M().Task(oid_).resources; }
  void SetResources(const std::string& resources) override {
    Change([&](TaskFields& t) { t.resources = resources; });
  }
  int Duration() override { return M().Task(oid_).duration_days; }
  void SetDuration(int days) override {
    if (days < 0 || days > 1000000) Invalid("Invalid duration " + std::to_string(days));
    Change([&](TaskFields& t) { t.duration_days = days; });
  }

 private:
  template <typename F>
  void Change(F&& f) {
    Map& map = M();
    TaskFields task = map.Task(oid_);
    f(task);
    map.SetTask(oid_, task);
    Changed();
  }
  static DateTime Checked(DateTime date) {
    // Years 100 to 9999, as the platform's dates.
    if (!(date.serial >= -657434.0 && date.serial < 2958466.0)) Invalid("Invalid date");
    return date;
  }
};

class PropertyRow final : public MindManagerPropertyRow, TopicPart {
 public:
  PropertyRow(std::shared_ptr<DocumentState> state, std::string oid, std::size_t index)
      : TopicPart(std::move(state), std::move(oid)), index_(index) {}
  std::string Name() override { return Row().name; }
  std::string Value() override { return Row().value; }
  void SetValue(const std::string& value) override {
    PropertyRowData row = Row();
    if (row.read_only) Invalid("The property '" + row.name + "' is read-only");
    row.value = value;
    Store(row);
  }
  bool ReadOnly() override { return Row().read_only; }
  void SetReadOnly(bool value) override {
    PropertyRowData row = Row();
    row.read_only = value;
    Store(row);
  }
  bool Flag() override { return Row().flag; }
  void SetFlag(bool value) override {
    PropertyRowData row = Row();
    row.flag = value;
    Store(row);
  }

 private:
  PropertyRowData Row() {
    std::vector<PropertyRowData> rows = M().PropertyRows(oid_);
    if (index_ >= rows.size()) Invalid("The property row no longer exists");
    return rows[index_];
  }
  void Store(const PropertyRowData& row) {
    M().SetPropertyRow(oid_, index_, row);
    Changed();
  }
  std::size_t index_;
};

class PropertyTable final : public MindManagerPropertyTable, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Value(const std::string& row_name) override {
    std::string value;
    for (const PropertyRowData& row : Rows()) {
      if (row.name == row_name) value = row.value;
    }
    return value;
  }
  int RowCount() override { return static_cast<int>(Rows().size()); }
  std::shared_ptr<MindManagerPropertyRow> Row(int index) override {
    if (index < 1 || index > RowCount())
      Invalid("There is no property row " + std::to_string(index));
    return std::make_shared<PropertyRow>(state_, oid_, static_cast<std::size_t>(index - 1));
  }
  std::shared_ptr<MindManagerPropertyRow> AddRow(const std::string& name, const std::string& label,
                                                 int type) override {
    Rows();
    PropertyRowData row;
    row.name = name;
    row.label = label;
    row.type = type;
    std::size_t index = M().AddPropertyRow(oid_, row);
    Changed();
    return std::make_shared<PropertyRow>(state_, oid_, index);
  }

 private:
  std::vector<PropertyRowData> Rows() {
    if (M().ContainerKind(oid_) != MindManagerPropertyContainer::kPropertyTable) {
      Invalid("The topic has no property table");
    }
    return M().PropertyRows(oid_);
  }
};

class PropertyContainer final : public MindManagerPropertyContainer, TopicPart {
 public:
  using TopicPart::TopicPart;
  int Kind() override { return M().ContainerKind(oid_); }
  void MakePropertyTable() override {
    M().MakePropertyTable(oid_);
    Changed();
  }
  bool Shown() override { return GetFlag("TableShown", false); }
  void SetShown(bool value) override { SetFlagValue("TableShown", value); }
  std::shared_ptr<MindManagerPropertyTable> Table() override {
    if (Kind() != kPropertyTable) Invalid("The topic has no property table");
    return std::make_shared<PropertyTable>(state_, oid_);
  }
};

// ------------------------------------------------------------------ topic

class Topic final : public MindManagerTopic, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Guid() override {
    M();
    return oid_;
  }
  std::string Text() override { return M().Text(oid_); }
  void SetText(const std::string& text) override {
    M().SetText(oid_, text);
    Changed();
  }
  std::shared_ptr<MindManagerTitle> Title() override {
    M();
    return std::make_shared<mm::Title>(state_, oid_);
  }
  std::shared_ptr<MindManagerTopic> Parent() override {
    std::string parent = M().Parent(oid_);
    if (parent.empty()) return nullptr;
    return std::make_shared<Topic>(state_, parent);
  }
  int SubTopicCount() override { return static_cast<int>(M().SubTopics(oid_).size()); }
  std::shared_ptr<MindManagerTopic> SubTopic(int index) override {
    std::vector<std::string> children = M().SubTopics(oid_);
    if (index < 1 || index > static_cast<int>(children.size())) {
      Invalid("There is no subtopic " + std::to_string(index));
    }
    return std::make_shared<Topic>(state_, children[static_cast<std::size_t>(index - 1)]);
  }
  std::shared_ptr<MindManagerTopic> AddSubTopic(const std::string& text) override {
    std::string oid = M().AddSubTopic(oid_, text);
    Changed();
    return std::make_shared<Topic>(state_, oid);
  }
  std::string Style() override { return M().StandinValue(oid_, "Style"); }
  void SetStyle(const std::string& style) override {
    M().SetStandinValue(oid_, "Style", style);
    Changed();
  }
  std::string TextStyle() override { return M().StandinValue(oid_, "TextStyle"); }
  void SetTextStyle(const std::string& style) override {
    M().SetStandinValue(oid_, "TextStyle", style);
    Changed();
  }
  void Delete() override {
    M().DeleteTopic(oid_);
    Changed();
    // The selection forgets topics that are gone.
    std::vector<std::string>& selection = state_->entry.selection;
    Map& map = state_->Loaded();
    auto gone = [&](const std::string& oid) { return !map.HasTopic(oid); };
    if (std::any_of(selection.begin(), selection.end(), gone)) {
      selection.erase(std::remove_if(selection.begin(), selection.end(), gone), selection.end());
      state_->WriteEntry();
    }
  }
  std::shared_ptr<MindManagerDocument> Document() override {
    M();
    return std::make_shared<StandinDocument>(state_);
  }
  void Select() override {
    M();
    state_->entry.selection = {oid_};
    state_->WriteEntry();
  }
  std::shared_ptr<MindManagerNotes> Notes() override {
    M();
    return std::make_shared<mm::Notes>(state_, oid_);
  }
  bool HasHyperlink() override { return M().HasHyperlink(oid_); }
  std::shared_ptr<MindManagerHyperlink> Hyperlink() override {
    if (!M().HasHyperlink(oid_)) return nullptr;
    return std::make_shared<mm::Hyperlink>(state_, oid_);
  }
  std::shared_ptr<MindManagerHyperlink> CreateHyperlink(const std::string& address) override {
    M().SetHyperlink(oid_, address, "");
    Changed();
    return std::make_shared<mm::Hyperlink>(state_, oid_);
  }
  std::shared_ptr<MindManagerIcons> Icons() override {
    M();
    return std::make_shared<mm::Icons>(state_, oid_);
  }
  std::shared_ptr<MindManagerAttachments> Attachments() override {
    M();
    return std::make_shared<mm::Attachments>(state_, oid_);
  }
  std::shared_ptr<MindManagerTask> Task() override {
    M();
    return std::make_shared<mm::Task>(state_, oid_);
  }
  bool HasAttributes(const std::string& namespace_uri) override {
    return M().HasAttributes(oid_, namespace_uri);
  }
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) override {
    M();
    if (namespace_uri.empty()) Invalid("An attribute namespace must not be empty");
    return std::make_shared<mm::Attributes>(state_, oid_, namespace_uri);
  }
  std::string OutlineText() override { return M().OutlineText(oid_); }
  std::string BookmarkName() override { return M().BookmarkName(oid_); }
  std::shared_ptr<MindManagerPropertyContainer> PropertyContainer() override {
    M();
    return std::make_shared<mm::PropertyContainer>(state_, oid_);
  }
};

class Selection final : public MindManagerSelection {
 public:
  explicit Selection(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}
  int Count() override { return static_cast<int>(Live().size()); }
  std::shared_ptr<MindManagerTopic> PrimaryTopic() override {
    std::vector<std::string> live = Live();
    if (live.empty()) return nullptr;
    return std::make_shared<Topic>(state_, live.front());
  }
  std::shared_ptr<MindManagerTopic> Item(int index) override {
    std::vector<std::string> live = Live();
    if (index < 1 || index > static_cast<int>(live.size())) {
      Invalid("There is no selected topic " + std::to_string(index));
    }
    return std::make_shared<Topic>(state_, live[static_cast<std::size_t>(index - 1)]);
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
    state_->Loaded().AddResource(name);
    state_->Changed();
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

// ------------------------------------------------------------------ document state

Map& DocumentState::Loaded() {
  if (!map) {
    std::optional<std::string> bytes = desktop::ReadStateFile(working_copy);
    if (!bytes) {
      throw AutomationError(error_number::kFileNotFound,
                            "The working copy of '" + entry.name + "' is missing");
    }
    map = std::make_unique<Map>(Map::Load(*bytes));
  }
  return *map;
}

void DocumentState::WriteEntry() {
  DocumentEntry copy = entry;
  UpdateApplicationState(paths, [&](ApplicationState& state) {
    if (DocumentEntry* stored = state.Find(copy.id)) *stored = copy;
  });
}

void UpdateApplicationState(const desktop::DesktopPaths& paths,
                            const std::function<void(ApplicationState&)>& change) {
  desktop::UpdateStateFile(
      paths.MindManagerApplication(),
      [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        ApplicationState state = text ? ApplicationState::Parse(*text) : ApplicationState{};
        change(state);
        return state.ToXml();
      });
}

// ------------------------------------------------------------------ document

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
  return std::make_shared<Topic>(state_, state_->Loaded().CentralTopic());
}

std::shared_ptr<MindManagerSelection> StandinDocument::Selection() {
  return std::make_shared<mm::Selection>(state_);
}

std::shared_ptr<MindManagerTopic> StandinDocument::TopicByGuid(const std::string& guid) {
  if (!state_->Loaded().HasTopic(guid)) return nullptr;
  return std::make_shared<Topic>(state_, guid);
}

bool StandinDocument::HasAttributes(const std::string& namespace_uri) {
  return state_->Loaded().HasAttributes("", namespace_uri);
}

std::shared_ptr<MindManagerAttributes> StandinDocument::Attributes(
    const std::string& namespace_uri) {
  if (namespace_uri.empty()) Invalid("An attribute namespace must not be empty");
  state_->Loaded();
  return std::make_shared<mm::Attributes>(state_, "", namespace_uri);
}

std::string StandinDocument::Author() { return state_->Loaded().Author(); }
std::string StandinDocument::Subject() { return state_->Loaded().Subject(); }
int StandinDocument::VersionNumber() { return state_->Loaded().VersionNumber(); }

void StandinDocument::SetAuthor(const std::string& author) {
  state_->Loaded().SetAuthor(author);
  state_->Changed();
}
void StandinDocument::SetSubject(const std::string& subject) {
  state_->Loaded().SetSubject(subject);
  state_->Changed();
}
void StandinDocument::SetVersionNumber(int version) {
  state_->Loaded().SetVersionNumber(version);
  state_->Changed();
}

std::shared_ptr<MindManagerImageExporter> StandinDocument::ImageExporter() {
  state_->Loaded();
  return std::make_shared<mm::ImageExporter>(state_);
}

std::shared_ptr<MindManagerResourceList> StandinDocument::ResourceList() {
  state_->Loaded();
  return std::make_shared<mm::ResourceList>(state_);
}

// ------------------------------------------------------------------ application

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
  for (const std::shared_ptr<DocumentState>& state : documents_) {
    if (!state->map || !state->map_dirty) continue;
    desktop::WriteStateFileAtomically(state->working_copy, state->map->Save());
    state->map_dirty = false;
  }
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
  UpdateApplicationState(paths_, [&](ApplicationState& state) {
    if (state.Find(id)) state.active = id;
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
        state->WriteEntry();
      }
      return std::make_shared<StandinDocument>(state);
    }
  }
  std::string bytes = ReadWholeFile(full);
  auto map = std::make_unique<Map>(Map::Load(bytes));  // refuses a damaged map before any change
  auto state = std::make_shared<DocumentState>(paths_);
  UpdateApplicationState(paths_, [&](ApplicationState& app) {
    DocumentEntry entry;
    entry.id = app.next_id++;
    entry.name = full.filename().string();
    entry.full_name = full.string();
    entry.working_copy = std::to_string(entry.id) + ".mmap";
    entry.read_only = read_only;
    state->entry = entry;
    state->working_copy = paths_.MindManagerDocuments() / entry.working_copy;
    desktop::WriteStateFileAtomically(state->working_copy, bytes);
    app.documents.push_back(entry);
    app.active = entry.id;
  });
  state->map = std::move(map);
  documents_.push_back(state);
  journal_.Append("mm.open", {{"file", full.string()}, {"read_only", read_only}});
  return std::make_shared<StandinDocument>(state);
}

std::shared_ptr<StandinDocument> StandinApplication::NewDocument(const std::string& name) {
  auto state = std::make_shared<DocumentState>(paths_);
  UpdateApplicationState(paths_, [&](ApplicationState& app) {
    DocumentEntry entry;
    entry.id = app.next_id++;
    entry.name = name.empty() ? "Map" + std::to_string(app.next_untitled++) : name;
    entry.working_copy = std::to_string(entry.id) + ".mmap";
    state->entry = entry;
    state->working_copy = paths_.MindManagerDocuments() / entry.working_copy;
    Map map = Map::Create("Central Topic");
    state->entry.selection = {map.CentralTopic()};
    entry.selection = state->entry.selection;
    desktop::WriteStateFileAtomically(state->working_copy, map.Save());
    state->map = std::make_unique<Map>(std::move(map));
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
  state->WriteEntry();
  journal_.Append("mm.save", {{"map", state->entry.name}, {"file", state->entry.full_name}});
}

std::shared_ptr<MindManagerApplication> StandinMindManagerFactory::CreateApplication() {
  return std::make_shared<StandinApplication>(paths_);
}

}  // namespace rv::mm
