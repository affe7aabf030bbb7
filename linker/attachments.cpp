#include "linker/attachments.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "linker/automation_objects.h"
#include "linker/linker_context.h"
#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/files.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

bool EndsWithSeparator(const std::string& folder) {
  return !folder.empty() &&
         (folder.back() == '/' || folder.back() == '\\' || folder.back() == PathSeparator());
}

void EnsureFolder(const std::string& folder) {
  if (DirectoryExists(folder)) return;
  std::error_code ec;
  fs::create_directory(PathFromUtf8(folder), ec);
  if (ec || !DirectoryExists(folder)) {
    throw AutomationError(error_number::kPathNotFound, "Path not found: " + folder);
  }
}

void DeleteFile(const std::string& path) {
  std::error_code ec;
  if (!fs::remove(PathFromUtf8(path), ec) || ec) {
    throw AutomationError(error_number::kFileAccess, "Path/File access error: " + path);
  }
}

// The name an attachment is saved under: its name as Notes reports it,
// reduced to its last path part, so that no name from a document picks a
// folder of its own.
std::string SafeAttachmentName(const std::string& source) {
  return ReducedFileName(source, "attachment name");
}

void CopyStyle(LinkerContext& context, MindManagerTopic& from, MindManagerTopic& to) {
  if (context.settings.InheritedStyle.find(";STYLE;") == std::string::npos) return;
  to.SetStyle(from.Style());
  to.SetTextStyle(from.TextStyle());
}

// Processes the file attachments of one document for one mode.
class AttachmentRun {
 public:
  AttachmentRun(LinkerContext& context, NotesDocument& document,
                const std::shared_ptr<MindManagerTopic>& topic, const std::string& mode)
      : context_(context), document_(document), topic_(topic), mode_(mode) {}

  // Processes the object when it is a file attachment; true when it was.
  bool Offer(NotesEmbeddedObject& object) {
    if (object.Type() != notes_object_type::kAttachment) return false;
    Process(object);
    found_ = true;
    return true;
  }
  bool Found() const { return found_; }
  std::string Links() const {
    std::string joined;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (i > 0) joined += "<br>";
      joined += links_[i];
    }
    return joined;
  }

 private:
  void Process(NotesEmbeddedObject& object) {
    std::string name = SafeAttachmentName(object.Source());
    MindManagerTopic& topic = *Required(topic_);
    if (mode_ == "A" || mode_ == "AT") {
      std::string path =
          JoinPath(AttachmentFolder(context_, document_, topic_), FileNameInFolder(name));
      object.ExtractFile(path);
      links_.push_back(AttachmentLink(path, name));
      if (mode_ == "AT") {
        std::shared_ptr<MindManagerTopic> sub = ExistingSubTopic(topic, name);
        if (!sub) sub = NewSubTopic(topic, name);
        sub->CreateHyperlink(path);
      }
    } else if (mode_ == "AU") {
      std::string path = TempDirectory(context_) + name;
      object.ExtractFile(path);
      if (std::shared_ptr<MindManagerTopic> sub = ExistingSubTopic(topic, name)) {
        ReplaceAttachment(*Required(sub->Attachments()), name, path);
      } else {
        std::shared_ptr<MindManagerAttachments> attachments =
            Required(NewSubTopic(topic, name)->Attachments());
        attachments->Add(path);
        attachments->SetFlag(true);
      }
      DeleteFile(path);
    } else if (mode_ == "AA") {
      std::string path = TempDirectory(context_) + name;
      object.ExtractFile(path);
      ReplaceAttachment(*Required(topic.Attachments()), name, path);
      DeleteFile(path);
    } else {
      AttachmentFolder(context_, document_, topic_);
    }
  }

  std::shared_ptr<MindManagerTopic> NewSubTopic(MindManagerTopic& topic, const std::string& name) {
    std::shared_ptr<MindManagerTopic> sub = Required(topic.AddSubTopic(name));
    CopyStyle(context_, topic, *sub);
    used_.push_back(sub->Guid());
    return sub;
  }

  // While a topic is refreshed: its subtopic titled like the attachment,
  // one not yet used by this run, so that it is not added a second time.
  std::shared_ptr<MindManagerTopic> ExistingSubTopic(MindManagerTopic& topic,
                                                     const std::string& name) {
    if (!context_.refreshing) return nullptr;
    for (int k = 1, n = topic.SubTopicCount(); k <= n; ++k) {
      std::shared_ptr<MindManagerTopic> sub = Required(topic.SubTopic(k));
      if (sub->Text() != name) continue;
      std::string id = sub->Guid();
      if (std::find(used_.begin(), used_.end(), id) != used_.end()) continue;
      used_.push_back(id);
      return sub;
    }
    return nullptr;
  }

  // Attaches the file, first removing every attachment of that name.
  static void ReplaceAttachment(MindManagerAttachments& attachments, const std::string& name,
                                const std::string& path) {
    attachments.SetFlag(false);
    for (int i = attachments.Count(); i >= 1; --i) {
      if (Required(attachments.Item(i))->FileName() == name) attachments.Remove(i);
    }
    attachments.Add(path);
    attachments.SetFlag(true);
  }

  // The file name an attachment is saved under in the document's folder:
  // its own, unless an earlier attachment of this run has taken it (Notes
  // keeps two files of one name apart, the folder must too), then
  // "name (2).ext" and so on. Windows folds case, so the comparison does.
  std::string FileNameInFolder(const std::string& name) {
    auto taken = [&](const std::string& candidate) {
      return std::any_of(saved_.begin(), saved_.end(), [&](const std::string& saved) {
        return EqualsIgnoreCase(saved, candidate);
      });
    };
    std::string file = name;
    if (taken(file)) {
      std::size_t dot = name.rfind('.');
      if (dot == 0) dot = std::string::npos;  // ".profile" is all name
      std::string stem = name.substr(0, dot);
      std::string extension = dot == std::string::npos ? "" : name.substr(dot);
      for (int k = 2; taken(file); ++k) file = stem + " (" + std::to_string(k) + ")" + extension;
    }
    saved_.push_back(file);
    return file;
  }

  LinkerContext& context_;
  NotesDocument& document_;
  const std::shared_ptr<MindManagerTopic>& topic_;
  const std::string& mode_;
  std::vector<std::string> saved_;  // file names used in the document's folder
  std::vector<std::string> used_;   // subtopics this run made or used again
  std::vector<std::string> links_;
  bool found_ = false;
};

}  // namespace

std::string TempDirectory(SharedContext& context) {
  std::string folder;
  if (const Environment* environment = context.platform.environment) {
    folder = environment->Variable("TEMP");
    if (folder.empty()) folder = environment->TempDir();
  }
  if (folder.empty()) {
    throw AutomationError(error_number::kPathNotFound, "No folder for temporary files (TEMP)");
  }
  if (!EndsWithSeparator(folder)) folder += PathSeparator();
  return folder;
}

std::string AttachmentFolder(LinkerContext& context, NotesDocument& document,
                             const std::shared_ptr<MindManagerTopic>& topic) {
  std::shared_ptr<MindManagerDocument> map_object = Required(Required(topic)->Document());
  MindManagerDocument& map = *map_object;
  std::string name = ReducedFileName(map.Name(), "map name");
  std::string map_folder;
  if (std::string path = map.Path(); !path.empty()) {
    std::size_t dot = name.rfind('.');
    map_folder = JoinPath(path, dot == std::string::npos ? name : name.substr(0, dot));
  } else {
    map_folder = TempDirectory(context) + name;
  }
  std::string unid = document.UniversalID();
  if (!IsPlainFileName(unid)) {
    throw AutomationError(error_number::kFileAccess,
                          "The universal ID \"" + unid + "\" is no folder name");
  }
  std::string folder = JoinPath(map_folder, unid);
  EnsureFolder(map_folder);
  EnsureFolder(folder);
  return folder;
}

std::string AttachmentLinks(LinkerContext& context, std::shared_ptr<NotesDocument>& document,
                            const std::shared_ptr<MindManagerTopic>& topic,
                            const std::string& mode) {
  // The document object stays alive while `document` is replaced.
  std::shared_ptr<NotesDocument> original = Required(document);
  NotesDocument& source = *original;
  if (!source.HasEmbedded()) return "";
  AttachmentRun run(context, source, topic, mode);

  for (const std::shared_ptr<NotesItem>& item : source.Items()) {
    std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
    // An item whose objects cannot be read is passed over.
    IgnoreErrors([&] {
      if (!item || item->Type() != notes_item_type::kRichText) return;
      if (auto rich = std::dynamic_pointer_cast<NotesRichTextItem>(item)) {
        objects = rich->EmbeddedObjects();
      }
    });
    for (const auto& object : objects) {
      if (object) run.Offer(*object);
    }
  }

  if (!run.Found()) {
    std::vector<std::shared_ptr<NotesEmbeddedObject>> objects;
    IgnoreErrors([&] { objects = source.EmbeddedObjects(); });
    for (const auto& object : objects) {
      if (object) run.Offer(*object);
    }
  }

  if (!run.Found()) {
    // Attachments outside rich text: take the "$FILE" items one by one,
    // removing each in memory so that the next one comes up; the stored
    // document is read again afterwards. The count bounds the loop should
    // an item refuse to go.
    bool walked = false;
    std::size_t rounds = source.Items().size();
    for (std::shared_ptr<NotesItem> file = source.GetFirstItem("$FILE"); file && rounds-- > 0;
         file = source.GetFirstItem("$FILE")) {
      walked = true;
      ValueList values = file->Values();
      std::string name = values.empty() ? "" : ToText(values.front(), context.locale());
      if (std::shared_ptr<NotesEmbeddedObject> attachment = source.GetAttachment(name)) {
        run.Offer(*attachment);
      }
      file->Remove();
    }
    if (walked) {
      std::string unid = source.UniversalID();
      document = Required(Required(source.ParentDatabase())->GetDocumentByUNID(unid));
    }
  }
  return mode == "A" || mode == "AT" ? run.Links() : "";
}

std::string ReducedFileName(const std::string& name, const std::string& what) {
  std::string last = LastPathPart(name);
  if (!IsPlainFileName(last)) {
    throw AutomationError(error_number::kFileAccess,
                          "The " + what + " \"" + name + "\" is no file name");
  }
  return last;
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AttachmentLink(const std::string& path, const std::string& name) {
  return "<a href=\"" + HtmlEscape(path) + "\"><span>" + HtmlEscape(name) + "</span></a> ";
}

}  // namespace rv
