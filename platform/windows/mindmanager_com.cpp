#include "platform/windows/mindmanager_com.h"

#include <utility>

#include "platform/windows/remote_object.h"

namespace rv::win {

namespace {

using Remote = RemoteObject;

template <typename T>
std::shared_ptr<T> Wrap(ComObject object) {
  if (object.IsNothing()) return nullptr;
  return std::make_shared<T>(std::move(object));
}

class ComTopic;

const ComObject& TopicObject(const std::shared_ptr<MindManagerTopic>& topic);

std::optional<DateTime> OptionalDate(const ComValue& value) {
  if (value.IsEmpty() || value.Kind() == ComKind::kNull) return std::nullopt;
  DateTime date = value.Kind() == ComKind::kDate ? value.AsDate() : DateTime{value.AsNumber()};
  if (date.serial == 0) return std::nullopt;
  return date;
}

class ComAttributes : public MindManagerAttributes, public Remote {
 public:
  using Remote::Remote;
  std::string Get(const std::string& name) override { return Text("Get", {name}); }
  void Set(const std::string& name, const std::string& value) override {
    Remote::Get("Set", {name, value});
  }
};

class ComTitle : public MindManagerTitle, public Remote {
 public:
  using Remote::Remote;
  void SetText(const std::string& text) override { Set("Text", text); }
  bool Flag() override { return Remote::Flag("Flag"); }
  void SetFlag(bool value) override { Set("Flag", value); }
};

class ComNotes : public MindManagerNotes, public Remote {
 public:
  using Remote::Remote;
  std::string Text() override { return Remote::Text("Text"); }
  void SetText(const std::string& text) override { Set("Text", text); }
  std::string Rtf() override { return Remote::Text("Rtf"); }
  void SetRtf(const std::string& rtf) override { Set("Rtf", rtf); }
  std::string Xhtml() override { return Remote::Text("Xhtml"); }
  void SetXhtml(const std::string& xhtml) override { Set("Xhtml", xhtml); }
  bool Editable() override { return Flag("Editable"); }
  void SetEditable(bool value) override { Set("Editable", value); }
};

class ComHyperlink : public MindManagerHyperlink, public Remote {
 public:
  using Remote::Remote;
  std::string Address() override { return Text("Address"); }
  void SetAddress(const std::string& address) override { Set("Address", address); }
  std::string TargetTopicId() override { return Text("TargetTopicId"); }
  void SetTargetTopicId(const std::string& topic_id) override { Set("TargetTopicId", topic_id); }
  void Delete() override { Get("Delete"); }
};

class ComIcons : public MindManagerIcons, public Remote {
 public:
  using Remote::Remote;
  void AddStockIcon(int number) override { Get("AddStockIcon", {number}); }
  void AddCustomIcon(const std::string& image_file) override { Get("AddCustomIcon", {image_file}); }
};

class ComAttachment : public MindManagerAttachment, public Remote {
 public:
  using Remote::Remote;
  std::string FileName() override { return Text("FileName"); }
};

class ComAttachments : public MindManagerAttachments, public Remote {
 public:
  using Remote::Remote;
  int Count() override { return Integer("Count"); }
  std::shared_ptr<MindManagerAttachment> Item(int index) override {
    return std::make_shared<ComAttachment>(Needed("Item", "Attachment", {index}));
  }
  std::shared_ptr<MindManagerAttachment> Add(const std::string& file_path) override {
    return std::make_shared<ComAttachment>(Needed("Add", "Attachment", {file_path}));
  }
  void Remove(int index) override { Get("Remove", {index}); }
  bool Flag() override { return Remote::Flag("Flag"); }
  void SetFlag(bool value) override { Set("Flag", value); }
};

class ComTask : public MindManagerTask, public Remote {
 public:
  using Remote::Remote;
  std::optional<DateTime> StartDate() override { return OptionalDate(Get("StartDate")); }
  void SetStartDate(DateTime date) override { Set("StartDate", date); }
  std::optional<DateTime> DueDate() override { return OptionalDate(Get("DueDate")); }
  void SetDueDate(DateTime date) override { Set("DueDate", date); }
  int Priority() override { return Integer("Priority"); }
  void SetPriority(int priority) override { Set("Priority", priority); }
  int Complete() override { return Integer("Complete"); }
  void SetComplete(int percentage) override { Set("Complete", percentage); }
  std::string Categories() override { return Text("Categories"); }
  void SetCategories(const std::string& categories) override { Set("Categories", categories); }
  std::string Resources() override { return Text("Resources"); }
  void SetResources(const std::string& resources) override { Set("Resources", resources); }
  int Duration() override { return Integer("Duration"); }
  void SetDuration(int days) override { Set("Duration", days); }
};

class ComPropertyRow : public MindManagerPropertyRow, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  std::string Value() override { return Text("Value"); }
  void SetValue(const std::string& value) override { Set("Value", value); }
  bool ReadOnly() override { return Remote::Flag("ReadOnly"); }
  void SetReadOnly(bool value) override { Set("ReadOnly", value); }
  bool Flag() override { return Remote::Flag("Flag"); }
  void SetFlag(bool value) override { Set("Flag", value); }
};

class ComPropertyTable : public MindManagerPropertyTable, public Remote {
 public:
  using Remote::Remote;
  std::string Value(const std::string& row_name) override { return Text("Value", {row_name}); }
  int RowCount() override { return Integer("RowCount"); }
  std::shared_ptr<MindManagerPropertyRow> Row(int index) override {
    return std::make_shared<ComPropertyRow>(Needed("Row", "PropertyRow", {index}));
  }
  std::shared_ptr<MindManagerPropertyRow> AddRow(const std::string& name, const std::string& label,
                                                 int type) override {
    return std::make_shared<ComPropertyRow>(Needed("AddRow", "PropertyRow", {name, label, type}));
  }
};

class ComPropertyContainer : public MindManagerPropertyContainer, public Remote {
 public:
  using Remote::Remote;
  int Kind() override { return Integer("Kind"); }
  void MakePropertyTable() override { Get("MakePropertyTable"); }
  bool Shown() override { return Flag("Shown"); }
  void SetShown(bool value) override { Set("Shown", value); }
  std::shared_ptr<MindManagerPropertyTable> Table() override {
    return std::make_shared<ComPropertyTable>(Needed("Table", "PropertyTable"));
  }
};

class ComDocument;

class ComTopic : public MindManagerTopic, public Remote {
 public:
  using Remote::Remote;
  std::string Guid() override { return Remote::Text("Guid"); }
  std::string Text() override { return Remote::Text("Text"); }
  void SetText(const std::string& text) override { Set("Text", text); }
  std::shared_ptr<MindManagerTitle> Title() override {
    return std::make_shared<ComTitle>(Needed("Title", "Title"));
  }
  std::shared_ptr<MindManagerTopic> Parent() override {
    return Wrap<ComTopic>(Object("Parent", "Topic"));
  }
  int SubTopicCount() override { return Integer("SubTopicCount"); }
  std::shared_ptr<MindManagerTopic> SubTopic(int index) override {
    return std::make_shared<ComTopic>(Needed("SubTopic", "Topic", {index}));
  }
  std::shared_ptr<MindManagerTopic> AddSubTopic(const std::string& text) override {
    return Wrap<ComTopic>(Object("AddSubTopic", "Topic", {text}));
  }
  std::string Style() override { return Remote::Text("Style"); }
  void SetStyle(const std::string& style) override { Set("Style", style); }
  std::string TextStyle() override { return Remote::Text("TextStyle"); }
  void SetTextStyle(const std::string& style) override { Set("TextStyle", style); }
  void Delete() override { Get("Delete"); }
  std::shared_ptr<MindManagerDocument> Document() override;
  void Select() override { Get("Select"); }
  std::shared_ptr<MindManagerNotes> Notes() override {
    return std::make_shared<ComNotes>(Needed("Notes", "Notes"));
  }
  bool HasHyperlink() override { return Flag("HasHyperlink"); }
  std::shared_ptr<MindManagerHyperlink> Hyperlink() override {
    return Wrap<ComHyperlink>(Object("Hyperlink", "Hyperlink"));
  }
  std::shared_ptr<MindManagerHyperlink> CreateHyperlink(const std::string& address) override {
    return std::make_shared<ComHyperlink>(Needed("CreateHyperlink", "Hyperlink", {address}));
  }
  std::shared_ptr<MindManagerIcons> Icons() override {
    return std::make_shared<ComIcons>(Needed("Icons", "Icons"));
  }
  std::shared_ptr<MindManagerAttachments> Attachments() override {
    return std::make_shared<ComAttachments>(Needed("Attachments", "Attachments"));
  }
  std::shared_ptr<MindManagerTask> Task() override {
    return std::make_shared<ComTask>(Needed("Task", "Task"));
  }
  bool HasAttributes(const std::string& namespace_uri) override {
    return Flag("HasAttributes", {namespace_uri});
  }
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) override {
    return std::make_shared<ComAttributes>(Needed("Attributes", "Attributes", {namespace_uri}));
  }
  std::string OutlineText() override { return Remote::Text("OutlineText"); }
  std::string BookmarkName() override { return Remote::Text("BookmarkName"); }
  std::shared_ptr<MindManagerPropertyContainer> PropertyContainer() override {
    return std::make_shared<ComPropertyContainer>(Needed("PropertyContainer", "PropertyContainer"));
  }
};

const ComObject& TopicObject(const std::shared_ptr<MindManagerTopic>& topic) {
  auto* remote = dynamic_cast<ComTopic*>(topic.get());
  if (remote == nullptr) ThrowNothing();
  return remote->Self();
}

class ComSelection : public MindManagerSelection, public Remote {
 public:
  using Remote::Remote;
  int Count() override { return Integer("Count"); }
  std::shared_ptr<MindManagerTopic> PrimaryTopic() override {
    return Wrap<ComTopic>(Object("PrimaryTopic", "Topic"));
  }
  std::shared_ptr<MindManagerTopic> Item(int index) override {
    return std::make_shared<ComTopic>(Needed("Item", "Topic", {index}));
  }
};

class ComImageExporter : public MindManagerImageExporter, public Remote {
 public:
  using Remote::Remote;
  void SetStartTopic(std::shared_ptr<MindManagerTopic> topic) override {
    PutRef(Self(), "StartTopic", TopicObject(topic));
  }
  void Export(const std::string& file) override { Get("Export", {file}); }
};

class ComResourceList : public MindManagerResourceList, public Remote {
 public:
  using Remote::Remote;
  void Add(const std::string& name) override { Get("Add", {name}); }
  int Count() override { return Integer("Count"); }
  std::string Item(int index) override { return Text("Item", {index}); }
};

class ComDocument : public MindManagerDocument, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  std::string FullName() override { return Text("FullName"); }
  std::string Path() override { return Text("Path"); }
  bool ReadOnly() override { return Flag("ReadOnly"); }
  std::shared_ptr<MindManagerTopic> CentralTopic() override {
    return std::make_shared<ComTopic>(Needed("CentralTopic", "Topic"));
  }
  std::shared_ptr<MindManagerSelection> Selection() override {
    return std::make_shared<ComSelection>(Needed("Selection", "Selection"));
  }
  std::shared_ptr<MindManagerTopic> TopicByGuid(const std::string& guid) override {
    return Wrap<ComTopic>(Object("TopicByGuid", "Topic", {guid}));
  }
  std::vector<std::shared_ptr<MindManagerTopic>> TopicsWithAttribute(
      const std::string& namespace_uri, const std::string& name) override {
    // One call: a list of topics (Empty for none).
    ComValue value = Call(Self(), "TopicsWithAttribute", {namespace_uri, name}, "Topic");
    std::vector<std::shared_ptr<MindManagerTopic>> topics;
    if (value.IsEmpty()) return topics;
    for (const ComValue& element : value.AsList()) {
      if (element.Kind() == ComKind::kObject && !element.AsObject().IsNothing()) {
        topics.push_back(std::make_shared<ComTopic>(element.AsObject().As("Topic")));
      }
    }
    return topics;
  }
  bool HasAttributes(const std::string& namespace_uri) override {
    return Flag("HasAttributes", {namespace_uri});
  }
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) override {
    return std::make_shared<ComAttributes>(Needed("Attributes", "Attributes", {namespace_uri}));
  }
  std::string Author() override { return Text("Author"); }
  std::string Subject() override { return Text("Subject"); }
  int VersionNumber() override { return Integer("VersionNumber"); }
  std::shared_ptr<MindManagerImageExporter> ImageExporter() override {
    return std::make_shared<ComImageExporter>(Needed("ImageExporter", "ImageExporter"));
  }
  std::shared_ptr<MindManagerResourceList> ResourceList() override {
    return std::make_shared<ComResourceList>(Needed("ResourceList", "ResourceList"));
  }
};

std::shared_ptr<MindManagerDocument> ComTopic::Document() {
  return std::make_shared<ComDocument>(Needed("Document", "Document"));
}

class ComDocuments : public MindManagerDocuments, public Remote {
 public:
  using Remote::Remote;
  int Count() override { return Integer("Count"); }
  std::shared_ptr<MindManagerDocument> Open(const std::string& path, const std::string& password,
                                            bool visible) override {
    return std::make_shared<ComDocument>(Needed("Open", "Document", {path, password, visible}));
  }
};

class ComAddInHandler : public MindManagerAddInHandler, public Remote {
 public:
  using Remote::Remote;
  std::string Name() override { return Text("Name"); }
  void Run(std::shared_ptr<MindManagerTopic> topic) override { Get("Run", {TopicObject(topic)}); }
};

class ComApplication : public MindManagerApplication, public Remote {
 public:
  using Remote::Remote;
  std::string Version() override { return Text("Version"); }
  std::shared_ptr<MindManagerDocuments> Documents(bool visible_only) override {
    return std::make_shared<ComDocuments>(Needed("Documents", "Documents", {visible_only}));
  }
  std::shared_ptr<MindManagerDocument> ActiveDocument() override {
    return Wrap<ComDocument>(Object("ActiveDocument", "Document"));
  }
  WindowHandle MainWindowHandle() override {
    return static_cast<WindowHandle>(Get("MainWindowHandle").AsNumber());
  }
  int WindowState() override { return Integer("WindowState"); }
  std::shared_ptr<MindManagerAddInHandler> AddInHandler(
      std::shared_ptr<MindManagerTopic> topic) override {
    return Wrap<ComAddInHandler>(Object("AddInHandler", "AddInHandler", {TopicObject(topic)}));
  }
  std::int32_t SettingsProperty() override { return Integer("SettingsProperty"); }
};

}  // namespace

std::shared_ptr<MindManagerApplication> WrapMindManagerApplication(ComObject application) {
  if (application.IsNothing()) return nullptr;
  return std::make_shared<ComApplication>(application.As("Application"));
}

}  // namespace rv::win
