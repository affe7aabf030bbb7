#include "platform/mindmanager/standin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
    state_->Edit(oid_, "attribute " + name, [oid = oid_, uri = uri_, name, value](Map& map) {
      map.SetAttribute(oid, uri, name, value);
    });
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
  // Changes the topic (checked to be there first).
  void Edit(std::string what, std::function<void(Map&)> apply) {
    M();
    state_->Edit(oid_, std::move(what), std::move(apply));
  }
  bool GetFlag(const char* name, bool fallback) { return Flag(M(), oid_, name, fallback); }
  void SetFlagValue(const char* name, bool value) {
    Edit(name, [oid = oid_, name, value](Map& map) {
      map.SetStandinValue(oid, name, value ? "true" : "false");
    });
  }
  std::shared_ptr<DocumentState> state_;
  std::string oid_;
};

class Title final : public MindManagerTitle, TopicPart {
 public:
  using TopicPart::TopicPart;
  void SetText(const std::string& text) override {
    Edit("title", [oid = oid_, text](Map& map) { map.SetText(oid, text); });
  }
  bool Flag() override { return GetFlag("TitleFlag", false); }
  void SetFlag(bool value) override { SetFlagValue("TitleFlag", value); }
};

class Notes final : public MindManagerNotes, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Text() override { return M().NotesText(oid_); }
  void SetText(const std::string& text) override {
    SetXhtml(text.empty() ? "" : TextToXhtml(text));
  }
  std::string Rtf() override {
    std::string text = M().NotesText(oid_);
    return text.empty() ? "" : TextToRtf(text);
  }
  void SetRtf(const std::string& rtf) override { SetText(RtfToText(rtf)); }
  std::string Xhtml() override { return M().NotesXhtml(oid_); }
  void SetXhtml(const std::string& xhtml) override {
    Edit("notes", [oid = oid_, xhtml](Map& map) { map.SetNotesXhtml(oid, xhtml); });
  }
  bool Editable() override { return GetFlag("NotesEditable", true); }
  void SetEditable(bool value) override { SetFlagValue("NotesEditable", value); }
};

class Hyperlink final : public MindManagerHyperlink, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::string Address() override { return Live().HyperlinkAddress(oid_); }
  void SetAddress(const std::string& address) override {
    Live();
    Edit("hyperlink address", [oid = oid_, address](Map& map) {
      map.SetHyperlink(oid, address, map.HyperlinkTarget(oid));
    });
  }
  std::string TargetTopicId() override { return Live().HyperlinkTarget(oid_); }
  void SetTargetTopicId(const std::string& topic_id) override {
    Live();
    Edit("hyperlink target", [oid = oid_, topic_id](Map& map) {
      map.SetHyperlink(oid, map.HyperlinkAddress(oid), topic_id);
    });
  }
  void Delete() override {
    Live();
    Edit("hyperlink deleted", [oid = oid_](Map& map) { map.DeleteHyperlink(oid); });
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
    Edit("stock icon", [oid = oid_, icon = *type](Map& map) { map.AddStockIcon(oid, icon); });
  }
  void AddCustomIcon(const std::string& image_file) override {
    M();
    std::string bytes = ReadWholeFile(image_file);
    Edit("custom icon",
         [oid = oid_, name = std::filesystem::path(image_file).filename().string(),
          bytes = std::move(bytes)](Map& map) { map.AddCustomIcon(oid, name, bytes); });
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
    M();
    std::string bytes = ReadWholeFile(file_path);
    std::string name = std::filesystem::path(file_path).filename().string();
    Edit("attachment " + name, [oid = oid_, name, bytes = std::move(bytes)](Map& map) {
      map.AddAttachment(oid, name, bytes);
    });
    return std::make_shared<Attachment>(name);
  }
  void Remove(int index) override {
    if (index < 1) Invalid("There is no attachment " + std::to_string(index));
    Edit("attachment removed", [oid = oid_, index](Map& map) {
      map.RemoveAttachment(oid, static_cast<std::size_t>(index - 1));
    });
  }
  bool Flag() override { return GetFlag("AttachmentsFlag", true); }
  void SetFlag(bool value) override { SetFlagValue("AttachmentsFlag", value); }
};

class Task final : public MindManagerTask, TopicPart {
 public:
  using TopicPart::TopicPart;
  std::optional<DateTime> StartDate() override { return M().Task(oid_).start; }
  void SetStartDate(DateTime date) override {
    Change("task start", [date = Checked(date)](TaskFields& t) { t.start = date; });
  }
  std::optional<DateTime> DueDate() override { return M().Task(oid_).due; }
  void SetDueDate(DateTime date) override {
    Change("task due", [date = Checked(date)](TaskFields& t) { t.due = date; });
  }
  int Priority() override { return M().Task(oid_).priority; }
  void SetPriority(int priority) override {
    if (priority < 0 || priority > 9) Invalid("Invalid priority " + std::to_string(priority));
    Change("task priority", [priority](TaskFields& t) { t.priority = priority; });
  }
  int Complete() override { return M().Task(oid_).complete; }
  void SetComplete(int percentage) override {
    if (percentage < 0 || percentage > 100) {
      Invalid("Invalid percentage complete " + std::to_string(percentage));
    }
    Change("task complete", [percentage](TaskFields& t) {
      t.complete = percentage;
      t.has_complete = true;
    });
  }
  std::string Categories() override { return M().Task(oid_).categories; }
  void SetCategories(const std::string& categories) override {
    Change("task categories", [categories](TaskFields& t) { t.categories = categories; });
  }
  std::string Resources() override { return M().Task(oid_).resources; }
  void SetResources(const std::string& resources) override {
    Change("task resources", [resources](TaskFields& t) { t.resources = resources; });
  }
  int Duration() override { return M().Task(oid_).duration_days; }
  void SetDuration(int days) override {
    if (days < 0 || days > 1000000) Invalid("Invalid duration " + std::to_string(days));
    Change("task duration", [days](TaskFields& t) { t.duration_days = days; });
  }

 private:
  // One field of the task: replayed on another copy, it changes only that
  // field.
  void Change(std::string what, std::function<void(TaskFields&)> field) {
    Edit(std::move(what), [oid = oid_, field = std::move(field)](Map& map) {
      TaskFields task = map.Task(oid);
      field(task);
      map.SetTask(oid, task);
    });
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
    Store("property value " + row.name, [value](PropertyRowData& r) { r.value = value; });
  }
  bool ReadOnly() override { return Row().read_only; }
  void SetReadOnly(bool value) override {
    Store("property read-only " + Row().name, [value](PropertyRowData& r) { r.read_only = value; });
  }
  bool Flag() override { return Row().flag; }
  void SetFlag(bool value) override {
    Store("property flag " + Row().name, [value](PropertyRowData& r) { r.flag = value; });
  }

 private:
  PropertyRowData Row() {
    std::vector<PropertyRowData> rows = M().PropertyRows(oid_);
    if (index_ >= rows.size()) Invalid("The property row no longer exists");
    return rows[index_];
  }
  // One field of the row, by its position.
  void Store(std::string what, std::function<void(PropertyRowData&)> field) {
    Edit(std::move(what), [oid = oid_, index = index_, field = std::move(field)](Map& map) {
      std::vector<PropertyRowData> rows = map.PropertyRows(oid);
      if (index >= rows.size()) Invalid("The property row no longer exists");
      field(rows[index]);
      map.SetPropertyRow(oid, index, rows[index]);
    });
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
    // The new row comes last.
    std::size_t index = M().PropertyRows(oid_).size();
    Edit("property row " + name, [oid = oid_, row](Map& map) { map.AddPropertyRow(oid, row); });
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
    Edit("property table", [oid = oid_](Map& map) { map.MakePropertyTable(oid); });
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
    Edit("title", [oid = oid_, text](Map& map) { map.SetText(oid, text); });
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
    // The new topic's identifier is chosen once, so that every later change
    // to it finds it again on another copy of the map.
    std::string oid;
    do oid = NewOId();
    while (M().HasTopic(oid));
    Edit("subtopic " + oid,
         [parent = oid_, text, oid](Map& map) { map.AddSubTopic(parent, text, oid); });
    return std::make_shared<Topic>(state_, oid);
  }
  std::string Style() override { return M().StandinValue(oid_, "Style"); }
  void SetStyle(const std::string& style) override {
    Edit("style", [oid = oid_, style](Map& map) { map.SetStandinValue(oid, "Style", style); });
  }
  std::string TextStyle() override { return M().StandinValue(oid_, "TextStyle"); }
  void SetTextStyle(const std::string& style) override {
    Edit("text style",
         [oid = oid_, style](Map& map) { map.SetStandinValue(oid, "TextStyle", style); });
  }
  void Delete() override {
    Edit("deleted", [oid = oid_](Map& map) { map.DeleteTopic(oid); });
    // The selection forgets topics that are gone.
    std::vector<std::string>& selection = state_->entry.selection;
    Map& map = state_->Loaded();
    auto gone = [&](const std::string& oid) { return !map.HasTopic(oid); };
    if (std::any_of(selection.begin(), selection.end(), gone)) {
      selection.erase(std::remove_if(selection.begin(), selection.end(), gone), selection.end());
      state_->WriteEntry([&](DocumentEntry& stored) { stored.selection = selection; });
    }
  }
  std::shared_ptr<MindManagerDocument> Document() override {
    M();
    return std::make_shared<StandinDocument>(state_);
  }
  void Select() override {
    M();
    state_->entry.selection = {oid_};
    state_->WriteEntry([&](DocumentEntry& stored) { stored.selection = {oid_}; });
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
    Edit("hyperlink", [oid = oid_, address](Map& map) { map.SetHyperlink(oid, address, ""); });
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

namespace {

// Working copies this process wrote: a map of this process that last looked
// at its working copy before such a write looks again on its next read.
std::atomic<std::uint64_t> working_copy_writes{0};

// How long a look at the working copy stays good for another program's
// commit. A program reads its map a hundred times per imported document, a
// look (a stat) costs more than the read itself, and a commit of another
// program is never lost for it: every commit goes onto the newest copy
// under the lock.
constexpr auto kLookStaysGood = std::chrono::milliseconds(5);

}  // namespace

void WriteWorkingCopy(const std::filesystem::path& file, const std::string& bytes) {
  desktop::WriteStateFileAtomically(file, bytes);
  ++working_copy_writes;
}

Map& DocumentState::Loaded() {
  if (!map) {
    desktop::FileStamp stamp = desktop::StampOf(working_copy);
    std::optional<std::string> bytes = desktop::ReadStateFile(working_copy);
    if (!bytes) {
      throw AutomationError(error_number::kFileNotFound,
                            "The working copy of '" + entry.name + "' is missing");
    }
    map = std::make_unique<Map>(Map::Load(*bytes));
    base = std::move(*bytes);
    base_stamp = stamp;
    return *map;
  }
  // Another program's commit replaces the working copy (a new inode): this
  // program then goes on from that copy, as from one live document.
  auto now = std::chrono::steady_clock::now();
  std::uint64_t writes = working_copy_writes.load();
  if (looked_writes == writes && now - looked_at < kLookStaysGood) return *map;
  looked_at = now;
  looked_writes = writes;
  desktop::FileStamp stamp = desktop::StampOf(working_copy);
  if (stamp != base_stamp) {
    std::optional<std::string> bytes = desktop::ReadStateFile(working_copy);
    if (bytes && *bytes != base) {
      Rebase(std::move(*bytes), stamp);
    } else {
      base_stamp = stamp;
    }
  }
  return *map;
}

void DocumentState::Adopt(std::unique_ptr<Map> loaded, std::string bytes) {
  map = std::move(loaded);
  base = std::move(bytes);
  base_stamp = desktop::StampOf(working_copy);
  changes.clear();
}

void DocumentState::Edit(std::string topic, std::string what, std::function<void(Map&)> apply) {
  apply(Loaded());
  changes.push_back({std::move(topic), std::move(what), std::move(apply)});
}

void DocumentState::Rebase(std::string newest, desktop::FileStamp stamp) {
  Map fresh = Map::Load(newest);
  std::vector<MapChange> kept;
  // Dropped changes, reported once per topic and reason.
  struct Dropped {
    std::string topic, reason;
    std::vector<std::string> changes;
  };
  std::vector<Dropped> dropped;
  for (MapChange& change : changes) {
    std::string reason;
    if (!change.topic.empty() && !fresh.HasTopic(change.topic)) {
      reason = "another program deleted the topic";
    } else {
      try {
        change.apply(fresh);
        kept.push_back(std::move(change));
        continue;
      } catch (const AutomationError& error) {
        reason = error.Description();
      }
    }
    if (dropped.empty() || dropped.back().topic != change.topic ||
        dropped.back().reason != reason) {
      dropped.push_back({change.topic, reason, {}});
    }
    dropped.back().changes.push_back(change.what);
  }
  *map = std::move(fresh);  // the same object: references to the map stay valid
  changes = std::move(kept);
  base = std::move(newest);
  base_stamp = stamp;
  desktop::Journal journal(paths.Journal());
  for (const Dropped& d : dropped) {
    journal.Append(
        "mm.change-dropped",
        {{"map", entry.name}, {"topic", d.topic}, {"changes", d.changes}, {"reason", d.reason}});
    std::cerr << "MindManager stand-in: " << d.changes.size()
              << (d.changes.size() == 1 ? " change" : " changes") << " to topic " << d.topic
              << " of '" << entry.name << "' dropped: " << d.reason << "\n";
  }
}

void DocumentState::Commit() {
  if (!map || changes.empty()) return;
  desktop::FileStamp stamp = desktop::StampOf(working_copy);
  std::optional<std::string> newest = desktop::ReadStateFile(working_copy);
  if (newest && *newest != base) {
    Rebase(std::move(*newest), stamp);
    if (changes.empty()) return;  // all dropped: the newest copy stays as it is
  }
  std::string bytes = map->Save();
  WriteWorkingCopy(working_copy, bytes);
  base = std::move(bytes);
  base_stamp = desktop::StampOf(working_copy);
  changes.clear();
}

void DocumentState::WriteEntry() {
  WriteEntry([this](DocumentEntry& stored) { stored = entry; });
}

void DocumentState::WriteEntry(const std::function<void(DocumentEntry&)>& change) {
  UpdateApplicationState(paths, [&](ApplicationState& state) {
    if (DocumentEntry* stored = state.Find(entry.id)) change(*stored);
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

std::vector<std::shared_ptr<MindManagerTopic>> StandinDocument::TopicsWithAttribute(
    const std::string& namespace_uri, const std::string& name) {
  Map& map = state_->Loaded();
  std::vector<std::shared_ptr<MindManagerTopic>> found;
  for (const std::string& oid : map.AllTopics()) {
    if (!map.Attribute(oid, namespace_uri, name).empty()) {
      found.push_back(std::make_shared<Topic>(state_, oid));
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
  return std::make_shared<mm::Attributes>(state_, "", namespace_uri);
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
