#pragma once

// The "notes://" addresses the linker writes, turning the selected topic
// into a link to the current Notes view, and two small accessors: the page
// of a Notes browser document and the Domino twin of an OLE document.

#include <memory>
#include <string>

namespace rv {

struct SharedContext;
struct LinkerContext;
class NotesDatabase;
class NotesDocument;
class NotesView;

// The common-name part of a server name ("" for a local database), through
// the OLE session's CreateName.
std::string ServerCommonName(SharedContext& context, const std::string& server);

// "notes://" + server + "/" + replica + "/" + view; all parts as they are.
std::string ViewUrl(const std::string& server_common_name, const std::string& replica_id,
                    const std::string& view_unid);
// The address of a view, from the database that holds it.
std::string ViewUrl(SharedContext& context, NotesView& view);
// "notes://" + server + "/" + replica + "//" + document, from the document's
// ParentDatabase.
std::string DocumentUrl(SharedContext& context, NotesDocument& document);

// Writes the view binding attributes on the selected topic and gives it a
// link to the current view (an existing hyperlink stays). Failures pass to
// the caller; the only message is "msgNoView".
void LinkCurrentView(LinkerContext& context);

// "URL" or "SUBJECT" (exactly) of the page the current document's embedded
// browser shows (on a first run the document Notes showed before the
// interface check); "" for anything else. Failures pass to the caller.
std::string BrowserValue(LinkerContext& context, const std::string& what);

// The Domino document with the same universal ID, or null (no document, the
// COM channel off, the database missing). A missing database is never
// created.
std::shared_ptr<NotesDocument> OpenDocumentByUnid(SharedContext& context,
                                                  const std::shared_ptr<NotesDocument>& document);

}  // namespace rv
