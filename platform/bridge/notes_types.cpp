#include "platform/bridge/notes_types.h"

#include <memory>
#include <string>
#include <vector>

namespace rv::bridge {

namespace {

BridgeValue Text(std::string text) { return BridgeValue(std::move(text)); }

// An optional boolean argument; left out, it is Notes' default.
bool OptionalBool(const Call& call, std::size_t i, bool otherwise) {
  return call.Has(i) ? call.Bool(i) : otherwise;
}

// An item as its own type: a rich text item crosses as NotesRichTextItem, so
// that the client can call its members and pass it where one is needed.
BridgeValue ReturnItem(Call& call, const std::shared_ptr<NotesItem>& item) {
  if (auto rich = std::dynamic_pointer_cast<NotesRichTextItem>(item)) return call.Return(rich);
  return call.Return(item);
}

BridgeValue ReturnItems(Call& call, const std::vector<std::shared_ptr<NotesItem>>& items) {
  // No items is Empty, as for every list of objects Notes answers.
  if (items.empty()) return {};
  BridgeList list;
  list.reserve(items.size());
  for (const auto& item : items) list.push_back(ReturnItem(call, item));
  return list;
}

// The object of a ProgID as the interface the client calls it through.
template <typename T>
std::shared_ptr<T> Create(NotesFactory& factory, const char* prog_id, bool bound) {
  auto object = std::dynamic_pointer_cast<T>(bound ? factory.CreateBound(prog_id)
                                                   : factory.CreateObject(prog_id));
  if (!object) {
    throw AutomationError(error_number::kCannotCreateObject,
                          "ActiveX component can't create object");
  }
  return object;
}

void DeclareSmallObjects(Registry& registry) {
  registry.Declare<NotesName>("NotesName")
      .Get("Abbreviated", [](NotesName& name, Call&) { return Text(name.Abbreviated()); })
      .Get("Canonical", [](NotesName& name, Call&) { return Text(name.Canonical()); })
      .Get("Common", [](NotesName& name, Call&) { return Text(name.Common()); });

  registry.Declare<NotesDateTime>("NotesDateTime")
      .Get("LSLocalTime", [](NotesDateTime& date, Call&) { return BridgeValue(date.Value()); });

  registry.Declare<NotesEmbeddedObject>("NotesEmbeddedObject")
      .Get("Name", [](NotesEmbeddedObject& object, Call&) { return Text(object.Name()); })
      .Get("Source", [](NotesEmbeddedObject& object, Call&) { return Text(object.Source()); })
      .Get("Type", [](NotesEmbeddedObject& object, Call&) { return BridgeValue(object.Type()); })
      .Get("ExtractFile",
           [](NotesEmbeddedObject& object, Call& call) {
             object.ExtractFile(call.Path(0));
             return BridgeValue();
           })
      .Get("Remove", [](NotesEmbeddedObject& object, Call&) {
        object.Remove();
        return BridgeValue();
      });

  auto& item = registry.Declare<NotesItem>("NotesItem");
  item.Get("Name", [](NotesItem& self, Call&) { return Text(self.Name()); })
      .Get("Type", [](NotesItem& self, Call&) { return BridgeValue(self.Type()); })
      .Get("Values", [](NotesItem& self, Call&) { return Call::FromNotesValues(self.Values()); })
      .Get("GetFormattedText",
           [](NotesItem& self, Call& call) {
             return Text(self.GetFormattedText(call.Bool(0), call.Integer(1)));
           })
      .Get("Remove", [](NotesItem& self, Call&) {
        self.Remove();
        return BridgeValue();
      });

  registry.Declare<NotesRichTextItem>("NotesRichTextItem")
      .Inherit(item)
      .Get("EmbeddedObjects", [](NotesRichTextItem& self,
                                 Call& call) { return call.ReturnList(self.EmbeddedObjects()); })
      .Get("AppendText",
           [](NotesRichTextItem& self, Call& call) {
             self.AppendText(call.Text(0));
             return BridgeValue();
           })
      .Get("AddNewLine", [](NotesRichTextItem& self, Call& call) {
        // Notes starts one paragraph when the count is left out.
        self.AddNewLine(call.Has(0) ? call.Integer(0) : 1);
        return BridgeValue();
      });
}

void DeclareDocuments(Registry& registry) {
  registry.Declare<NotesDocument>("NotesDocument")
      .Get("GetItemValue",
           [](NotesDocument& document, Call& call) {
             return Call::FromNotesValues(document.GetItemValue(call.Text(0)));
           })
      .Get("ReplaceItemValue",
           [](NotesDocument& document, Call& call) {
             // One value or a list of them.
             return ReturnItem(call, document.ReplaceItemValue(call.Text(0), call.NotesValues(1)));
           })
      .Get("HasItem", [](NotesDocument& document,
                         Call& call) { return BridgeValue(document.HasItem(call.Text(0))); })
      .Get("GetFirstItem",
           [](NotesDocument& document, Call& call) {
             return ReturnItem(call, document.GetFirstItem(call.Text(0)));
           })
      .Get("Items",
           [](NotesDocument& document, Call& call) { return ReturnItems(call, document.Items()); })
      .Get("HasEmbedded",
           [](NotesDocument& document, Call&) { return BridgeValue(document.HasEmbedded()); })
      .Get("EmbeddedObjects",
           [](NotesDocument& document, Call& call) {
             return call.ReturnList(document.EmbeddedObjects());
           })
      .Get("GetAttachment",
           [](NotesDocument& document, Call& call) {
             return call.Return(document.GetAttachment(call.Text(0)));
           })
      .Get("CreateRichTextItem",
           [](NotesDocument& document, Call& call) {
             return call.Return(document.CreateRichTextItem(call.Text(0)));
           })
      .Get("RenderToRTItem",
           [](NotesDocument& document, Call& call) {
             return BridgeValue(document.RenderToRTItem(*call.Object<NotesRichTextItem>(0)));
           })
      .Get("ParentDatabase", [](NotesDocument& document,
                                Call& call) { return call.Return(document.ParentDatabase()); })
      .Get("UniversalID",
           [](NotesDocument& document, Call&) { return Text(document.UniversalID()); })
      .Get("NoteID", [](NotesDocument& document, Call&) { return Text(document.NoteID()); })
      .Get("CopyToDatabase", [](NotesDocument& document, Call& call) {
        return call.Return(document.CopyToDatabase(*call.Object<NotesDatabase>(0)));
      });

  registry.Declare<NotesDocumentCollection>("NotesDocumentCollection")
      .Get("Count", [](NotesDocumentCollection& collection,
                       Call&) { return BridgeValue(collection.Count()); })
      .Get("GetNthDocument",
           [](NotesDocumentCollection& collection, Call& call) {
             return call.Return(collection.GetNthDocument(call.Integer(0)));
           })
      .Get("GetFirstDocument",
           [](NotesDocumentCollection& collection, Call& call) {
             return call.Return(collection.GetFirstDocument());
           })
      .Get("GetNextDocument", [](NotesDocumentCollection& collection, Call& call) {
        return call.Return(collection.GetNextDocument(*call.Object<NotesDocument>(0)));
      });
}

void DeclareViewsAndOutlines(Registry& registry) {
  registry.Declare<NotesView>("NotesView")
      .Get("Name", [](NotesView& view, Call&) { return Text(view.Name()); })
      .Get("Parent", [](NotesView& view, Call& call) { return call.Return(view.Parent()); })
      .Get("UniversalID", [](NotesView& view, Call&) { return Text(view.UniversalID()); })
      .Get("SelectionFormula", [](NotesView& view, Call&) { return Text(view.SelectionFormula()); })
      .Get("GetAllDocumentsByKey",
           [](NotesView& view, Call& call) {
             // Notes looks for keys that start with the key unless told to match exactly.
             return call.Return(
                 view.GetAllDocumentsByKey(call.NotesValue(0), OptionalBool(call, 1, false)));
           })
      .Get("GetFirstDocument",
           [](NotesView& view, Call& call) { return call.Return(view.GetFirstDocument()); })
      .Get("GetNextDocument", [](NotesView& view, Call& call) {
        return call.Return(view.GetNextDocument(*call.Object<NotesDocument>(0)));
      });

  registry.Declare<NotesOutlineEntry>("NotesOutlineEntry")
      .Get("Label", [](NotesOutlineEntry& entry, Call&) { return Text(entry.Label()); })
      .Get("Level", [](NotesOutlineEntry& entry, Call&) { return BridgeValue(entry.Level()); });

  registry.Declare<NotesOutline>("NotesOutline")
      .Get("Name", [](NotesOutline& outline, Call&) { return Text(outline.Name()); })
      .Get("GetFirst",
           [](NotesOutline& outline, Call& call) { return call.Return(outline.GetFirst()); })
      .Get("GetNext",
           [](NotesOutline& outline, Call& call) {
             return call.Return(outline.GetNext(*call.Object<NotesOutlineEntry>(0)));
           })
      .Get("RemoveEntry",
           [](NotesOutline& outline, Call& call) {
             outline.RemoveEntry(*call.Object<NotesOutlineEntry>(0));
             return BridgeValue();
           })
      .Get("AddEntry",
           [](NotesOutline& outline, Call& call) {
             auto entry = call.Object<NotesOutlineEntry>(0);
             auto reference = call.Object<NotesOutlineEntry>(1);
             outline.AddEntry(*entry, *reference, call.Bool(2), call.Bool(3));
             return BridgeValue();
           })
      .Get("Save", [](NotesOutline& outline, Call&) {
        outline.Save();
        return BridgeValue();
      });
}

void DeclareDatabases(Registry& registry) {
  registry.Declare<NotesDatabase>("NotesDatabase")
      .Get("Server", [](NotesDatabase& database, Call&) { return Text(database.Server()); })
      .Get("FilePath", [](NotesDatabase& database, Call&) { return Text(database.FilePath()); })
      .Get("ReplicaID", [](NotesDatabase& database, Call&) { return Text(database.ReplicaID()); })
      .Get("Title", [](NotesDatabase& database, Call&) { return Text(database.Title()); })
      .Get("IsOpen", [](NotesDatabase& database, Call&) { return BridgeValue(database.IsOpen()); })
      .Get("Open", [](NotesDatabase& database, Call&) { return BridgeValue(database.Open()); })
      .Get("GetView", [](NotesDatabase& database,
                         Call& call) { return call.Return(database.GetView(call.Text(0))); })
      .Get("GetProfileDocument",
           [](NotesDatabase& database, Call& call) {
             // A caller without a user key leaves it out.
             std::string key = call.Has(1) ? call.Text(1) : "";
             return call.Return(database.GetProfileDocument(call.Text(0), key));
           })
      .Get("CreateDocument", [](NotesDatabase& database,
                                Call& call) { return call.Return(database.CreateDocument()); })
      .Get("GetDocumentByUNID",
           [](NotesDatabase& database, Call& call) {
             return call.Return(database.GetDocumentByUNID(call.Text(0)));
           })
      .Get("GetDocumentByID",
           [](NotesDatabase& database, Call& call) {
             return call.Return(database.GetDocumentByID(call.Text(0)));
           })
      .Get("GetOutline", [](NotesDatabase& database, Call& call) {
        return call.Return(database.GetOutline(call.Text(0)));
      });
}

void DeclareOleObjects(Registry& registry) {
  registry.Declare<NotesSession>("NotesSession")
      .Get("CurrentDatabase",
           [](NotesSession& session, Call& call) { return call.Return(session.CurrentDatabase()); })
      .Get("GetDatabase",
           [](NotesSession& session, Call& call) {
             return call.Return(session.GetDatabase(call.Text(0), call.Text(1)));
           })
      .Get("GetEnvironmentString",
           [](NotesSession& session, Call& call) {
             return Text(session.GetEnvironmentString(call.Text(0), OptionalBool(call, 1, false)));
           })
      .Get("SetEnvironmentVar",
           [](NotesSession& session, Call& call) {
             // The client's session stores user variables only: a system
             // variable asked for would land under another name.
             if (OptionalBool(call, 2, false)) {
               throw AutomationError(error_number::kInvalidCall,
                                     "Invalid procedure call or argument");
             }
             session.SetEnvironmentVar(call.Text(0), call.Text(1));
             return BridgeValue();
           })
      .Get("CreateName", [](NotesSession& session,
                            Call& call) { return call.Return(session.CreateName(call.Text(0))); })
      .Get("CreateDateTime",
           [](NotesSession& session, Call& call) {
             return call.Return(session.CreateDateTime(call.Text(0)));
           })
      .Get("UserName", [](NotesSession& session, Call&) { return Text(session.UserName()); });

  registry.Declare<NotesBrowserPage>("NotesBrowserPage")
      .Get("Title", [](NotesBrowserPage& page, Call&) { return Text(page.Title()); });

  registry.Declare<NotesEmbeddedBrowser>("NotesEmbeddedBrowser")
      .Get("Document", [](NotesEmbeddedBrowser& browser,
                          Call& call) { return call.Return(browser.Document()); })
      .Get("LOCATIONURL",
           [](NotesEmbeddedBrowser& browser, Call&) { return Text(browser.LOCATIONURL()); })
      .Get("LOCATIONNAME",
           [](NotesEmbeddedBrowser& browser, Call&) { return Text(browser.LOCATIONNAME()); });

  registry.Declare<NotesUIDocument>("NotesUIDocument")
      .Get("Document",
           [](NotesUIDocument& document, Call& call) { return call.Return(document.Document()); })
      .Get("GetObject", [](NotesUIDocument& document, Call& call) {
        return call.Return(document.GetObject(call.Text(0)));
      });

  registry.Declare<NotesUIView>("NotesUIView")
      .Get("View", [](NotesUIView& view, Call& call) { return call.Return(view.View()); })
      .Get("VIEWNAME", [](NotesUIView& view, Call&) { return Text(view.VIEWNAME()); })
      .Get("Documents",
           [](NotesUIView& view, Call& call) { return call.Return(view.Documents()); });

  registry.Declare<NotesUIWorkspace>("NotesUIWorkspace")
      .Get("CURRENTDOCUMENT", [](NotesUIWorkspace& workspace,
                                 Call& call) { return call.Return(workspace.CURRENTDOCUMENT()); })
      .Get("CURRENTVIEW", [](NotesUIWorkspace& workspace,
                             Call& call) { return call.Return(workspace.CURRENTVIEW()); })
      .Get("COMPOSEDOCUMENT", [](NotesUIWorkspace& workspace, Call& call) {
        return call.Return(workspace.COMPOSEDOCUMENT(call.Text(0), call.Text(1), call.Text(2)));
      });
}

void DeclareDominoObjects(Registry& registry) {
  registry.Declare<NotesDbDirectory>("NotesDbDirectory")
      .Get("OpenMailDatabase", [](NotesDbDirectory& directory, Call& call) {
        return call.Return(directory.OpenMailDatabase());
      });

  // The Domino objects' session: Notes' type library names it NotesSession as well.
  registry.Declare<DominoSession>("NotesSession")
      .Get("Initialize",
           [](DominoSession& session, Call& call) {
             if (call.Has(0)) {
               session.Initialize(call.Text(0));
             } else {
               session.InitializeWithoutArguments();
             }
             return BridgeValue();
           })
      .Get("UserName", [](DominoSession& session, Call&) { return Text(session.UserName()); })
      .Get("NotesBuildVersion",
           [](DominoSession& session, Call&) {
             return BridgeValue(static_cast<int>(session.NotesBuildVersion()));
           })
      .Get("GetDatabase",
           [](DominoSession& session, Call& call) {
             // Whether to create a missing database is never guessed.
             return call.Return(session.GetDatabase(call.Text(0), call.Text(1), call.Bool(2)));
           })
      .Get("GetDbDirectory",
           [](DominoSession& session, Call& call) {
             return call.Return(session.GetDbDirectory(call.Text(0)));
           })
      .Get("Evaluate",
           [](DominoSession& session, Call& call) {
             auto document = call.OptionalObject<NotesDocument>(1);
             return Call::FromNotesValues(session.Evaluate(call.Text(0), document.get()));
           })
      .Get("SetEnvironmentVar",
           [](DominoSession& session, Call& call) {
             session.SetEnvironmentVar(call.Text(0), call.Text(1), OptionalBool(call, 2, false));
             return BridgeValue();
           })
      .Get("GetEnvironmentString", [](DominoSession& session, Call& call) {
        return Text(session.GetEnvironmentString(call.Text(0), OptionalBool(call, 1, false)));
      });
}

}  // namespace

void RegisterNotesTypes(Registry& registry, NotesFactory& factory) {
  DeclareSmallObjects(registry);
  DeclareDocuments(registry);
  DeclareViewsAndOutlines(registry);
  DeclareDatabases(registry);
  DeclareOleObjects(registry);
  DeclareDominoObjects(registry);

  NotesFactory* notes = &factory;
  registry.AddCreator(kProgIdNotesSession, [notes](Call& call, bool bound) {
    return call.Return(Create<NotesSession>(*notes, kProgIdNotesSession, bound));
  });
  registry.AddCreator(kProgIdNotesUIWorkspace, [notes](Call& call, bool bound) {
    return call.Return(Create<NotesUIWorkspace>(*notes, kProgIdNotesUIWorkspace, bound));
  });
  registry.AddCreator(kProgIdDominoSession, [notes](Call& call, bool bound) {
    return call.Return(Create<DominoSession>(*notes, kProgIdDominoSession, bound));
  });
}

}  // namespace rv::bridge
