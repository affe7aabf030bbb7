#include "platform/bridge/mindmanager_types.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rv::bridge {

namespace {

// An object handed out keeps the object it came from alive, and so on up to
// the application: a client may let go of the application while it still
// holds a topic, and the application is what writes the maps when it goes
// (and what the documents collection points back to).
template <typename T, typename Parent>
std::shared_ptr<T> Kept(std::shared_ptr<T> child, const std::shared_ptr<Parent>& parent) {
  if (!child) return nullptr;
  struct Holder {
    std::shared_ptr<Parent> parent;  // declared first, so the child goes first
    std::shared_ptr<T> child;
  };
  auto holder = std::make_shared<Holder>(Holder{parent, std::move(child)});
  T* object = holder->child.get();
  return std::shared_ptr<T>(holder, object);
}

// Members without arguments, by their kind of result.
template <typename T>
auto TextOf(std::string (T::*member)()) {
  return [member](T& self, Call&) { return BridgeValue((self.*member)()); };
}
template <typename T>
auto FlagOf(bool (T::*member)()) {
  return [member](T& self, Call&) { return BridgeValue((self.*member)()); };
}
template <typename T>
auto NumberOf(int (T::*member)()) {
  return [member](T& self, Call&) { return BridgeValue((self.*member)()); };
}
template <typename T, typename C>
auto ObjectOf(std::shared_ptr<C> (T::*member)()) {
  return [member](const std::shared_ptr<T>& self, Call& call) {
    return call.Return(Kept(((*self).*member)(), self));
  };
}
template <typename T>
auto Action(void (T::*member)()) {
  return [member](T& self, Call&) {
    (self.*member)();
    return BridgeValue();
  };
}

// Property puts, by the kind of value they take.
template <typename T>
auto SetTextOf(void (T::*member)(const std::string&)) {
  return [member](T& self, Call& call) { (self.*member)(call.Text(0)); };
}
template <typename T>
auto SetFlagOf(void (T::*member)(bool)) {
  return [member](T& self, Call& call) { (self.*member)(call.Bool(0)); };
}
template <typename T>
auto SetNumberOf(void (T::*member)(int)) {
  return [member](T& self, Call& call) { (self.*member)(call.Integer(0)); };
}
template <typename T>
auto SetDateOf(void (T::*member)(DateTime)) {
  return [member](T& self, Call& call) { (self.*member)(call.Date(0)); };
}

// A task date that is not set is Empty, which the binding reads as "no date"
// (as it reads a zero date).
template <typename T>
auto DateOf(std::optional<DateTime> (T::*member)()) {
  return [member](T& self, Call&) {
    std::optional<DateTime> date = (self.*member)();
    return date ? BridgeValue(*date) : BridgeValue();
  };
}

void DeclareSmallTypes(Registry& registry) {
  using Attributes = MindManagerAttributes;
  registry.Declare<Attributes>("Attributes")
      .Get("Get", [](Attributes& self, Call& call) { return BridgeValue(self.Get(call.Text(0))); })
      .Get("Set", [](Attributes& self, Call& call) {
        self.Set(call.Text(0), call.Text(1));
        return BridgeValue();
      });

  using Title = MindManagerTitle;
  registry.Declare<Title>("Title")
      .Put("Text", SetTextOf(&Title::SetText))
      .Get("Flag", FlagOf(&Title::Flag))
      .Put("Flag", SetFlagOf(&Title::SetFlag));

  using Notes = MindManagerNotes;
  registry.Declare<Notes>("Notes")
      .Get("Text", TextOf(&Notes::Text))
      .Put("Text", SetTextOf(&Notes::SetText))
      .Get("Rtf", TextOf(&Notes::Rtf))
      .Put("Rtf", SetTextOf(&Notes::SetRtf))
      .Get("Xhtml", TextOf(&Notes::Xhtml))
      .Put("Xhtml", SetTextOf(&Notes::SetXhtml))
      .Get("Editable", FlagOf(&Notes::Editable))
      .Put("Editable", SetFlagOf(&Notes::SetEditable));

  using Hyperlink = MindManagerHyperlink;
  registry.Declare<Hyperlink>("Hyperlink")
      .Get("Address", TextOf(&Hyperlink::Address))
      .Put("Address", SetTextOf(&Hyperlink::SetAddress))
      .Get("TargetTopicId", TextOf(&Hyperlink::TargetTopicId))
      .Put("TargetTopicId", SetTextOf(&Hyperlink::SetTargetTopicId))
      .Get("Delete", Action(&Hyperlink::Delete));

  using Icons = MindManagerIcons;
  registry.Declare<Icons>("Icons")
      .Get("AddStockIcon",
           [](Icons& self, Call& call) {
             self.AddStockIcon(call.Integer(0));
             return BridgeValue();
           })
      .Get("AddCustomIcon", [](Icons& self, Call& call) {
        self.AddCustomIcon(call.Path(0));
        return BridgeValue();
      });

  using Attachment = MindManagerAttachment;
  registry.Declare<Attachment>("Attachment").Get("FileName", TextOf(&Attachment::FileName));

  using Attachments = MindManagerAttachments;
  registry.Declare<Attachments>("Attachments")
      .Get("Count", NumberOf(&Attachments::Count))
      .GetShared("Item",
                 [](const std::shared_ptr<Attachments>& self, Call& call) {
                   return call.Return(Kept(self->Item(call.Integer(0)), self));
                 })
      .GetShared("Add", [](const std::shared_ptr<Attachments>& self,
                           Call& call) { return call.Return(Kept(self->Add(call.Path(0)), self)); })
      .Get("Remove",
           [](Attachments& self, Call& call) {
             self.Remove(call.Integer(0));
             return BridgeValue();
           })
      .Get("Flag", FlagOf(&Attachments::Flag))
      .Put("Flag", SetFlagOf(&Attachments::SetFlag));

  using Task = MindManagerTask;
  registry.Declare<Task>("Task")
      .Get("StartDate", DateOf(&Task::StartDate))
      .Put("StartDate", SetDateOf(&Task::SetStartDate))
      .Get("DueDate", DateOf(&Task::DueDate))
      .Put("DueDate", SetDateOf(&Task::SetDueDate))
      .Get("Priority", NumberOf(&Task::Priority))
      .Put("Priority", SetNumberOf(&Task::SetPriority))
      .Get("Complete", NumberOf(&Task::Complete))
      .Put("Complete", SetNumberOf(&Task::SetComplete))
      .Get("Categories", TextOf(&Task::Categories))
      .Put("Categories", SetTextOf(&Task::SetCategories))
      .Get("Resources", TextOf(&Task::Resources))
      .Put("Resources", SetTextOf(&Task::SetResources))
      .Get("Duration", NumberOf(&Task::Duration))
      .Put("Duration", SetNumberOf(&Task::SetDuration));

  using Row = MindManagerPropertyRow;
  registry.Declare<Row>("PropertyRow")
      .Get("Name", TextOf(&Row::Name))
      .Get("Value", TextOf(&Row::Value))
      .Put("Value", SetTextOf(&Row::SetValue))
      .Get("ReadOnly", FlagOf(&Row::ReadOnly))
      .Put("ReadOnly", SetFlagOf(&Row::SetReadOnly))
      .Get("Flag", FlagOf(&Row::Flag))
      .Put("Flag", SetFlagOf(&Row::SetFlag));

  using Table = MindManagerPropertyTable;
  registry.Declare<Table>("PropertyTable")
      .Get("Value", [](Table& self, Call& call) { return BridgeValue(self.Value(call.Text(0))); })
      .Get("RowCount", NumberOf(&Table::RowCount))
      .GetShared("Row",
                 [](const std::shared_ptr<Table>& self, Call& call) {
                   return call.Return(Kept(self->Row(call.Integer(0)), self));
                 })
      .GetShared("AddRow", [](const std::shared_ptr<Table>& self, Call& call) {
        int type = call.Has(2) ? call.Integer(2) : 0;
        return call.Return(Kept(self->AddRow(call.Text(0), call.Text(1), type), self));
      });

  using Container = MindManagerPropertyContainer;
  registry.Declare<Container>("PropertyContainer")
      .Get("Kind", NumberOf(&Container::Kind))
      .Get("MakePropertyTable", Action(&Container::MakePropertyTable))
      .Get("Shown", FlagOf(&Container::Shown))
      .Put("Shown", SetFlagOf(&Container::SetShown))
      .GetShared("Table", ObjectOf(&Container::Table));

  using Exporter = MindManagerImageExporter;
  registry
      .Declare<Exporter>("ImageExporter")
      // Set by reference: Nothing is error 91, as the binding raises it.
      .Put("StartTopic",
           [](Exporter& self, Call& call) { self.SetStartTopic(call.Object<MindManagerTopic>(0)); })
      .Get("Export", [](Exporter& self, Call& call) {
        self.Export(call.Path(0));
        return BridgeValue();
      });

  using Resources = MindManagerResourceList;
  registry.Declare<Resources>("ResourceList")
      .Get("Add",
           [](Resources& self, Call& call) {
             self.Add(call.Text(0));
             return BridgeValue();
           })
      .Get("Count", NumberOf(&Resources::Count))
      .Get("Item",
           [](Resources& self, Call& call) { return BridgeValue(self.Item(call.Integer(0))); });

  using Handler = MindManagerAddInHandler;
  registry.Declare<Handler>("AddInHandler")
      .Get("Name", TextOf(&Handler::Name))
      .Get("Run", [](Handler& self, Call& call) {
        self.Run(call.Object<MindManagerTopic>(0));
        return BridgeValue();
      });
}

void DeclareTopic(Registry& registry) {
  using Topic = MindManagerTopic;
  using Self = const std::shared_ptr<Topic>&;
  registry.Declare<Topic>("Topic")
      .Get("Guid", TextOf(&Topic::Guid))
      .Get("Text", TextOf(&Topic::Text))
      .Put("Text", SetTextOf(&Topic::SetText))
      .GetShared("Title", ObjectOf(&Topic::Title))
      .GetShared("Parent", ObjectOf(&Topic::Parent))
      .Get("SubTopicCount", NumberOf(&Topic::SubTopicCount))
      .GetShared("SubTopic",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->SubTopic(call.Integer(0)), self));
                 })
      .GetShared("AddSubTopic",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->AddSubTopic(call.Text(0)), self));
                 })
      .Get("Style", TextOf(&Topic::Style))
      .Put("Style", SetTextOf(&Topic::SetStyle))
      .Get("TextStyle", TextOf(&Topic::TextStyle))
      .Put("TextStyle", SetTextOf(&Topic::SetTextStyle))
      .Get("Delete", Action(&Topic::Delete))
      .GetShared("Document", ObjectOf(&Topic::Document))
      .Get("Select", Action(&Topic::Select))
      .GetShared("Notes", ObjectOf(&Topic::Notes))
      .Get("HasHyperlink", FlagOf(&Topic::HasHyperlink))
      .GetShared("Hyperlink", ObjectOf(&Topic::Hyperlink))
      .GetShared("CreateHyperlink",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->CreateHyperlink(call.Text(0)), self));
                 })
      .GetShared("Icons", ObjectOf(&Topic::Icons))
      .GetShared("Attachments", ObjectOf(&Topic::Attachments))
      .GetShared("Task", ObjectOf(&Topic::Task))
      .Get("HasAttributes",
           [](Topic& self, Call& call) { return BridgeValue(self.HasAttributes(call.Text(0))); })
      .GetShared("Attributes",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->Attributes(call.Text(0)), self));
                 })
      .Get("OutlineText", TextOf(&Topic::OutlineText))
      .Get("BookmarkName", TextOf(&Topic::BookmarkName))
      .GetShared("PropertyContainer", ObjectOf(&Topic::PropertyContainer));

  using Selection = MindManagerSelection;
  registry.Declare<Selection>("Selection")
      .Get("Count", NumberOf(&Selection::Count))
      .GetShared("PrimaryTopic", ObjectOf(&Selection::PrimaryTopic))
      .GetShared("Item", [](const std::shared_ptr<Selection>& self, Call& call) {
        return call.Return(Kept(self->Item(call.Integer(0)), self));
      });
}

void DeclareDocument(Registry& registry) {
  using Document = MindManagerDocument;
  using Self = const std::shared_ptr<Document>&;
  registry.Declare<Document>("Document")
      .Get("Name", TextOf(&Document::Name))
      .Get("FullName",
           [](Document& self, Call& call) {
             // A map never saved has only its title ("Map1"), which is no path.
             std::string full_name = self.FullName();
             if (self.Path().empty()) return BridgeValue(full_name);
             return BridgeValue(call.ClientPath(full_name));
           })
      .Get("Path",
           [](Document& self, Call& call) {
             std::string path = self.Path();
             return BridgeValue(path.empty() ? path : call.ClientPath(path));
           })
      .Get("ReadOnly", FlagOf(&Document::ReadOnly))
      .GetShared("CentralTopic", ObjectOf(&Document::CentralTopic))
      .GetShared("Selection", ObjectOf(&Document::Selection))
      .GetShared("TopicByGuid",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->TopicByGuid(call.Text(0)), self));
                 })
      // A list of topics, Empty for none.
      .GetShared("TopicsWithAttribute",
                 [](Self self, Call& call) {
                   std::vector<std::shared_ptr<MindManagerTopic>> topics;
                   for (auto& topic : self->TopicsWithAttribute(call.Text(0), call.Text(1))) {
                     topics.push_back(Kept(std::move(topic), self));
                   }
                   return call.ReturnList(topics);
                 })
      .Get("HasAttributes",
           [](Document& self, Call& call) { return BridgeValue(self.HasAttributes(call.Text(0))); })
      .GetShared("Attributes",
                 [](Self self, Call& call) {
                   return call.Return(Kept(self->Attributes(call.Text(0)), self));
                 })
      .Get("Author", TextOf(&Document::Author))
      .Get("Subject", TextOf(&Document::Subject))
      .Get("VersionNumber", NumberOf(&Document::VersionNumber))
      .GetShared("ImageExporter", ObjectOf(&Document::ImageExporter))
      .GetShared("ResourceList", ObjectOf(&Document::ResourceList));

  using Documents = MindManagerDocuments;
  registry.Declare<Documents>("Documents")
      .Get("Count", NumberOf(&Documents::Count))
      .GetShared("Open", [](const std::shared_ptr<Documents>& self, Call& call) {
        // The password and the visibility may be left out, as MindManager's own
        // Open allows.
        std::string path = call.Path(0);
        std::string password = call.Has(1) ? call.Text(1) : "";
        bool visible = call.Has(2) ? call.Bool(2) : true;
        return call.Return(Kept(self->Open(path, password, visible), self));
      });
}

void DeclareApplication(Registry& registry) {
  using Application = MindManagerApplication;
  using Self = const std::shared_ptr<Application>&;
  registry.Declare<Application>("Application")
      .Get("Version", TextOf(&Application::Version))
      .GetShared("Documents",
                 [](Self self, Call& call) {
                   bool visible_only = call.Has(0) ? call.Bool(0) : false;
                   return call.Return(Kept(self->Documents(visible_only), self));
                 })
      .GetShared("ActiveDocument", ObjectOf(&Application::ActiveDocument))
      .Get("MainWindowHandle",
           [](Application& self, Call&) {
             // An integer, as a window handle is; one beyond 32 bits as a
             // number, which keeps every bit of it.
             WindowHandle handle = self.MainWindowHandle();
             if (handle >= std::numeric_limits<std::int32_t>::min() &&
                 handle <= std::numeric_limits<std::int32_t>::max()) {
               return BridgeValue(static_cast<int>(handle));
             }
             return BridgeValue(static_cast<double>(handle));
           })
      .Get("WindowState", NumberOf(&Application::WindowState))
      .GetShared("AddInHandler",
                 [](Self self, Call& call) {
                   auto handler = self->AddInHandler(call.Object<MindManagerTopic>(0));
                   return call.Return(Kept(std::move(handler), self));
                 })
      .Get("SettingsProperty", [](Application& self, Call&) {
        return BridgeValue(static_cast<int>(self.SettingsProperty()));
      });
}

}  // namespace

void RegisterMindManagerTypes(Registry& registry, MindManagerFactory& factory) {
  DeclareSmallTypes(registry);
  DeclareTopic(registry);
  DeclareDocument(registry);
  DeclareApplication(registry);
  registry.AddCreator("MindManager.Application", [&factory](Call& call, bool) {
    return call.Return(factory.CreateApplication());
  });
}

}  // namespace rv::bridge
