#pragma once

// Attachments and embedded objects of a Notes document brought to the topic
// built from it: saved next to the map and listed as HTML links, hung under
// the topic as linked subtopics, attached to new subtopics or to the topic.

#include <memory>
#include <string>

namespace rv {

struct SharedContext;
struct LinkerContext;
class NotesDocument;
class MindManagerTopic;

// The folder for temporary files with a separator at its end: TEMP, or the
// platform's temporary folder when TEMP is not set.
std::string TempDirectory(SharedContext& context);

// A name from outside (an attachment's, an unsaved map's) as a file name:
// its last path part, so that it never picks a folder of its own; raises 75
// (naming `what`) when nothing of it is left.
std::string ReducedFileName(const std::string& name, const std::string& what);

// The folder the attachments of a document go to: beside a saved map, the
// folder named like the map file without its extension, else TEMP + the
// map's name (reduced as attachment names are); then the document's
// universal ID. Creates both folders.
std::string AttachmentFolder(LinkerContext& context, NotesDocument& document,
                             const std::shared_ptr<MindManagerTopic>& topic);

// Brings the file attachments of `document` to `topic` by `mode` ("A",
// "AT", "AU", "AA"; any other A prefix only creates the attachment folder)
// and returns the HTML links ("" for "AU", "AA" and when nothing is found).
// Attachments that share a name are saved as "name.ext", "name (2).ext" and
// so on; their links and subtopics keep the name Notes reports.
// When the attachments had to be found through the "$FILE" items,
// `document` is replaced by a fresh copy of the stored document afterwards.
// Extraction, folder and map failures pass to the caller.
std::string AttachmentLinks(LinkerContext& context, std::shared_ptr<NotesDocument>& document,
                            const std::shared_ptr<MindManagerTopic>& topic,
                            const std::string& mode);

// The HTML link of one extracted file, "<a href="PATH"><span>NAME</span></a> "
// (path and name escaped for HTML).
std::string AttachmentLink(const std::string& path, const std::string& name);

// Text for HTML: "&", "<", ">" and '"' as entities.
std::string HtmlEscape(const std::string& text);

}  // namespace rv
