#pragma once

// The MindManager automation objects the programs drive. Every object and
// operation the programs use is here and nothing more, so that a COM backend
// only has to forward each call. Objects are handed out as shared pointers;
// an absent object (no active document, no parent, no hyperlink) is null.
// Every failing call throws AutomationError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/automation_error.h"
#include "shared/platform.h"  // WindowHandle
#include "shared/value.h"     // DateTime

namespace rv {

class MindManagerDocument;
class MindManagerTopic;

// The custom attributes of one namespace on a topic or a document.
class MindManagerAttributes {
 public:
  virtual ~MindManagerAttributes() = default;
  // The value of an attribute; the empty text when it is absent.
  virtual std::string Get(const std::string& name) = 0;
  // Sets an attribute (attributes are never removed, only set to "").
  virtual void Set(const std::string& name, const std::string& value) = 0;
};

// The title object of a topic.
class MindManagerTitle {
 public:
  virtual ~MindManagerTitle() = default;
  // Sets the title text.
  virtual void SetText(const std::string& text) = 0;
  // The title's boolean flag (set by templates with option "R").
  virtual bool Flag() = 0;
  virtual void SetFlag(bool value) = 0;
};

// The notes of a topic, in three formats of the same content.
class MindManagerNotes {
 public:
  virtual ~MindManagerNotes() = default;
  // The notes as plain text (lines separated by CR LF).
  virtual std::string Text() = 0;
  // Replaces the notes by a plain text.
  virtual void SetText(const std::string& text) = 0;
  // The notes as RTF text.
  virtual std::string Rtf() = 0;
  // Replaces the notes by an RTF text.
  virtual void SetRtf(const std::string& rtf) = 0;
  // The notes as XHTML text.
  virtual std::string Xhtml() = 0;
  // Replaces the notes by an XHTML text; throws when it is not well-formed.
  virtual void SetXhtml(const std::string& xhtml) = 0;
  // Whether the user may edit the notes.
  virtual bool Editable() = 0;
  virtual void SetEditable(bool value) = 0;
};

// The hyperlink of a topic.
class MindManagerHyperlink {
 public:
  virtual ~MindManagerHyperlink() = default;
  // The address ("notes://...", "mailto:...", a file path).
  virtual std::string Address() = 0;
  virtual void SetAddress(const std::string& address) = 0;
  // The identifier of the topic the link points to; empty for none.
  virtual std::string TargetTopicId() = 0;
  virtual void SetTargetTopicId(const std::string& topic_id) = 0;
  // Removes the hyperlink from its topic; the object is unusable afterwards.
  virtual void Delete() = 0;
};

// The icons of a topic.
class MindManagerIcons {
 public:
  virtual ~MindManagerIcons() = default;
  // Adds one of MindManager's stock icons by its number; throws for an
  // unknown number. An icon the topic already shows is not added twice.
  virtual void AddStockIcon(int number) = 0;
  // Adds a custom icon from an image file; throws when it cannot be read.
  // An image the topic already shows is not added twice.
  virtual void AddCustomIcon(const std::string& image_file) = 0;
};

// One file attached to a topic.
class MindManagerAttachment {
 public:
  virtual ~MindManagerAttachment() = default;
  // The attachment's file name (no folder).
  virtual std::string FileName() = 0;
};

// The attachments of a topic.
class MindManagerAttachments {
 public:
  virtual ~MindManagerAttachments() = default;
  virtual int Count() = 0;
  // The attachment at a 1-based index; throws outside 1..Count.
  virtual std::shared_ptr<MindManagerAttachment> Item(int index) = 0;
  // Attaches a copy of a file; throws when it cannot be read.
  virtual std::shared_ptr<MindManagerAttachment> Add(const std::string& file_path) = 0;
  // Removes the attachment at a 1-based index; throws outside 1..Count.
  virtual void Remove(int index) = 0;
  // The collection's boolean flag (false while changing, true after adding).
  virtual bool Flag() = 0;
  virtual void SetFlag(bool value) = 0;
};

// The task fields of a topic.
class MindManagerTask {
 public:
  virtual ~MindManagerTask() = default;
  // Start date; nullopt when not set.
  virtual std::optional<DateTime> StartDate() = 0;
  virtual void SetStartDate(DateTime date) = 0;
  // Due date; nullopt when not set.
  virtual std::optional<DateTime> DueDate() = 0;
  virtual void SetDueDate(DateTime date) = 0;
  // Priority 1..9, 0 for none; setting another number throws.
  virtual int Priority() = 0;
  virtual void SetPriority(int priority) = 0;
  // Percentage complete 0..100 (0 when not set); another number throws.
  virtual int Complete() = 0;
  virtual void SetComplete(int percentage) = 0;
  // Categories as ","-separated text.
  virtual std::string Categories() = 0;
  virtual void SetCategories(const std::string& categories) = 0;
  // Resources as ","-separated text.
  virtual std::string Resources() = 0;
  virtual void SetResources(const std::string& resources) = 0;
  // Duration in days, 0 for none; a negative number throws.
  virtual int Duration() = 0;
  virtual void SetDuration(int days) = 0;
};

// One row of a topic's property table.
class MindManagerPropertyRow {
 public:
  virtual ~MindManagerPropertyRow() = default;
  virtual std::string Name() = 0;
  virtual std::string Value() = 0;
  // Sets the row's value; throws while the row is read-only.
  virtual void SetValue(const std::string& value) = 0;
  virtual bool ReadOnly() = 0;
  virtual void SetReadOnly(bool value) = 0;
  // The row's second boolean flag (cleared by templates with option "E").
  virtual bool Flag() = 0;
  virtual void SetFlag(bool value) = 0;
};

// The property table of a topic.
class MindManagerPropertyTable {
 public:
  virtual ~MindManagerPropertyTable() = default;
  // The value of the last row of that name (case-sensitive); "" when none.
  virtual std::string Value(const std::string& row_name) = 0;
  virtual int RowCount() = 0;
  // The row at a 1-based index; throws outside 1..RowCount.
  virtual std::shared_ptr<MindManagerPropertyRow> Row(int index) = 0;
  // Appends a row with a name, a label and a value type (0: text).
  virtual std::shared_ptr<MindManagerPropertyRow> AddRow(const std::string& name,
                                                         const std::string& label,
                                                         int type = 0) = 0;
};

// The business-data container of a topic; kind 4 is a property table.
class MindManagerPropertyContainer {
 public:
  static constexpr int kPropertyTable = 4;
  virtual ~MindManagerPropertyContainer() = default;
  // The container's kind: 0 for none, kPropertyTable for a property table.
  virtual int Kind() = 0;
  // Turns the container into an empty property table.
  virtual void MakePropertyTable() = 0;
  // Whether the table is shown on the map.
  virtual bool Shown() = 0;
  virtual void SetShown(bool value) = 0;
  // The property table; throws when the kind is not kPropertyTable.
  virtual std::shared_ptr<MindManagerPropertyTable> Table() = 0;
};

// One topic of a map.
class MindManagerTopic {
 public:
  virtual ~MindManagerTopic() = default;
  // The topic's unique identifier (the map's base64 OId).
  virtual std::string Guid() = 0;
  // The title text (lines separated by CR LF).
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& text) = 0;
  // The title object.
  virtual std::shared_ptr<MindManagerTitle> Title() = 0;
  // The parent topic; null at the central topic.
  virtual std::shared_ptr<MindManagerTopic> Parent() = 0;
  // Number of subtopics.
  virtual int SubTopicCount() = 0;
  // The subtopic at a 1-based index; throws outside 1..SubTopicCount.
  virtual std::shared_ptr<MindManagerTopic> SubTopic(int index) = 0;
  // Appends a new subtopic with a title text and returns it.
  virtual std::shared_ptr<MindManagerTopic> AddSubTopic(const std::string& text) = 0;
  // The two style properties (opaque texts that may be copied between topics).
  virtual std::string Style() = 0;
  virtual void SetStyle(const std::string& style) = 0;
  virtual std::string TextStyle() = 0;
  virtual void SetTextStyle(const std::string& style) = 0;
  // Removes the topic with its subtopics; throws at the central topic.
  virtual void Delete() = 0;
  // The map the topic belongs to.
  virtual std::shared_ptr<MindManagerDocument> Document() = 0;
  // Makes this topic the only selected (and primary) topic of its map.
  virtual void Select() = 0;
  // The topic's notes.
  virtual std::shared_ptr<MindManagerNotes> Notes() = 0;
  // Whether the topic has a hyperlink.
  virtual bool HasHyperlink() = 0;
  // The hyperlink; null when there is none.
  virtual std::shared_ptr<MindManagerHyperlink> Hyperlink() = 0;
  // Creates the topic's hyperlink (replacing any) with an address.
  virtual std::shared_ptr<MindManagerHyperlink> CreateHyperlink(const std::string& address) = 0;
  // The topic's icons.
  virtual std::shared_ptr<MindManagerIcons> Icons() = 0;
  // The topic's attachments.
  virtual std::shared_ptr<MindManagerAttachments> Attachments() = 0;
  // The topic's task fields.
  virtual std::shared_ptr<MindManagerTask> Task() = 0;
  // Whether the topic carries custom attributes of a namespace URI.
  virtual bool HasAttributes(const std::string& namespace_uri) = 0;
  // The attributes of a namespace URI; the namespace is created on demand.
  virtual std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) = 0;
  // The outline number of the topic ("1.2.3"; "" at the central topic).
  virtual std::string OutlineText() = 0;
  // The topic's bookmark name; "" when it has none.
  virtual std::string BookmarkName() = 0;
  // The topic's property-table container.
  virtual std::shared_ptr<MindManagerPropertyContainer> PropertyContainer() = 0;
};

// The topics the user has selected in a map.
class MindManagerSelection {
 public:
  virtual ~MindManagerSelection() = default;
  virtual int Count() = 0;
  // The primary selected topic; null when nothing is selected.
  virtual std::shared_ptr<MindManagerTopic> PrimaryTopic() = 0;
  // The selected topic at a 1-based index; throws outside 1..Count.
  virtual std::shared_ptr<MindManagerTopic> Item(int index) = 0;
};

// Exports a picture of a map.
class MindManagerImageExporter {
 public:
  virtual ~MindManagerImageExporter() = default;
  // The topic the picture starts from (the central topic when not set).
  virtual void SetStartTopic(std::shared_ptr<MindManagerTopic> topic) = 0;
  // Writes the picture as a JPEG file, overwriting an existing one.
  virtual void Export(const std::string& file) = 0;
};

// The map's resource list (item 7 of its add-in data).
class MindManagerResourceList {
 public:
  virtual ~MindManagerResourceList() = default;
  // Adds a resource name; a name already in the list is not added twice.
  virtual void Add(const std::string& name) = 0;
  virtual int Count() = 0;
  // The resource name at a 1-based index; throws outside 1..Count.
  virtual std::string Item(int index) = 0;
};

// One open map.
class MindManagerDocument {
 public:
  virtual ~MindManagerDocument() = default;
  // The file name of a saved map, or the title of an unsaved one ("Map1").
  virtual std::string Name() = 0;
  // Folder and file name; equals Name() for a map never saved.
  virtual std::string FullName() = 0;
  // The folder of the saved map; "" when it was never saved.
  virtual std::string Path() = 0;
  // Whether the map was opened read-only.
  virtual bool ReadOnly() = 0;
  // The central topic.
  virtual std::shared_ptr<MindManagerTopic> CentralTopic() = 0;
  // The current selection.
  virtual std::shared_ptr<MindManagerSelection> Selection() = 0;
  // The topic with that unique identifier; null when there is none.
  virtual std::shared_ptr<MindManagerTopic> TopicByGuid(const std::string& guid) = 0;
  // Every topic whose attribute `name` of a namespace URI is not empty, in
  // map order (the central topic first, then depth-first).
  virtual std::vector<std::shared_ptr<MindManagerTopic>> TopicsWithAttribute(
      const std::string& namespace_uri, const std::string& name) = 0;
  // Whether the map itself carries custom attributes of a namespace URI.
  virtual bool HasAttributes(const std::string& namespace_uri) = 0;
  // The map's own attributes of a namespace URI, created on demand.
  virtual std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) = 0;
  // Document properties.
  virtual std::string Author() = 0;
  virtual std::string Subject() = 0;
  virtual int VersionNumber() = 0;
  // A picture exporter for this map.
  virtual std::shared_ptr<MindManagerImageExporter> ImageExporter() = 0;
  // The resource list (add-in data item 7).
  virtual std::shared_ptr<MindManagerResourceList> ResourceList() = 0;
};

// The documents open in MindManager.
class MindManagerDocuments {
 public:
  virtual ~MindManagerDocuments() = default;
  virtual int Count() = 0;
  // Opens a map file (or returns it when already open) and makes it the
  // active document; throws when it cannot be read.
  virtual std::shared_ptr<MindManagerDocument> Open(const std::string& path,
                                                    const std::string& password, bool visible) = 0;
};

// An add-in's command handler that belongs to a topic.
class MindManagerAddInHandler {
 public:
  virtual ~MindManagerAddInHandler() = default;
  // The handler's name.
  virtual std::string Name() = 0;
  // Runs the handler for a topic.
  virtual void Run(std::shared_ptr<MindManagerTopic> topic) = 0;
};

// The running MindManager (`MindManagerApp`).
class MindManagerApplication {
 public:
  static constexpr int kWindowMaximized = 2;
  virtual ~MindManagerApplication() = default;
  // The version text ("6.2.399").
  virtual std::string Version() = 0;
  // The open documents; `visible_only` false counts every open map.
  virtual std::shared_ptr<MindManagerDocuments> Documents(bool visible_only = false) = 0;
  // The active document; null when no map is open.
  virtual std::shared_ptr<MindManagerDocument> ActiveDocument() = 0;
  // The main window's handle; 0 when there is none.
  virtual WindowHandle MainWindowHandle() = 0;
  // The main window's state (kWindowMaximized = 2 when maximised).
  virtual int WindowState() = 0;
  // The add-in handler that belongs to a topic; null when there is none.
  virtual std::shared_ptr<MindManagerAddInHandler> AddInHandler(
      std::shared_ptr<MindManagerTopic> topic) = 0;
  // The 32-bit property the settings load reads (its value is not used).
  virtual std::int32_t SettingsProperty() = 0;
};

// Creates the application object (attaching to the running MindManager).
class MindManagerFactory {
 public:
  virtual ~MindManagerFactory() = default;
  // Throws AutomationError (kCannotCreateObject) when MindManager is not
  // installed.
  virtual std::shared_ptr<MindManagerApplication> CreateApplication() = 0;
};

}  // namespace rv
