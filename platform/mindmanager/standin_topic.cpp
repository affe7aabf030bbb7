// The topic objects: a topic, its title, notes, hyperlink, icons, attachments, task, properties.

#include "platform/mindmanager/standin_objects.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mindmanager/map.h"
#include "platform/mindmanager/notes_text.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/stock_icons.h"
#include "shared/mindmanager_component.h"
#include "shared/value.h"

namespace rv::mm {
namespace {

bool Flag(const Map& map, const std::string& oid, const char* name, bool fallback) {
  std::string v = map.StandinValue(oid, name);
  return v.empty() ? fallback : v == "true";
}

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
    state_->AddTopic(oid_, text, oid);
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
    GatherApplicationChange(state_->paths,
                            [id = state_->entry.id, oid = oid_](ApplicationState& state) {
                              DocumentEntry* stored = state.Find(id);
                              if (stored) stored->selection = {oid};
                              return stored != nullptr;
                            });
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

}  // namespace

std::shared_ptr<MindManagerTopic> MakeTopic(std::shared_ptr<DocumentState> state, std::string oid) {
  return std::make_shared<Topic>(std::move(state), std::move(oid));
}

std::shared_ptr<MindManagerAttributes> MakeAttributes(std::shared_ptr<DocumentState> state,
                                                      std::string oid, std::string uri) {
  return std::make_shared<mm::Attributes>(std::move(state), std::move(oid), std::move(uri));
}

}  // namespace rv::mm
