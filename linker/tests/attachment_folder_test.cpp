// The folder a document's attachments go to, made from names outside ASCII:
// the map's folder and file name. Small doubles of the map and the document
// (only what the folder needs), so that it runs under Wine as well.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "linker/attachments.h"
#include "linker/linker_context.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Unused() { throw std::logic_error("not used by the attachment folder"); }

class MapDouble : public MindManagerDocument {
 public:
  MapDouble(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  std::string Name() override { return name_; }
  std::string FullName() override { return JoinPath(path_, name_); }
  std::string Path() override { return path_; }
  bool ReadOnly() override { return false; }
  std::shared_ptr<MindManagerTopic> CentralTopic() override { Unused(); }
  std::shared_ptr<MindManagerSelection> Selection() override { Unused(); }
  std::shared_ptr<MindManagerTopic> TopicByGuid(const std::string&) override { Unused(); }
  bool HasAttributes(const std::string&) override { Unused(); }
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string&) override { Unused(); }
  std::vector<std::shared_ptr<MindManagerTopic>> TopicsWithAttribute(const std::string&,
                                                                     const std::string&) override {
    Unused();
  }
  std::string Author() override { Unused(); }
  std::string Subject() override { Unused(); }
  int VersionNumber() override { Unused(); }
  std::shared_ptr<MindManagerImageExporter> ImageExporter() override { Unused(); }
  std::shared_ptr<MindManagerResourceList> ResourceList() override { Unused(); }

 private:
  std::string name_;
  std::string path_;
};

class TopicDouble : public MindManagerTopic {
 public:
  explicit TopicDouble(std::shared_ptr<MindManagerDocument> map) : map_(std::move(map)) {}
  std::shared_ptr<MindManagerDocument> Document() override { return map_; }
  std::string Guid() override { Unused(); }
  std::string Text() override { Unused(); }
  void SetText(const std::string&) override { Unused(); }
  std::shared_ptr<MindManagerTitle> Title() override { Unused(); }
  std::shared_ptr<MindManagerTopic> Parent() override { Unused(); }
  int SubTopicCount() override { Unused(); }
  std::shared_ptr<MindManagerTopic> SubTopic(int) override { Unused(); }
  std::shared_ptr<MindManagerTopic> AddSubTopic(const std::string&) override { Unused(); }
  std::string Style() override { Unused(); }
  void SetStyle(const std::string&) override { Unused(); }
  std::string TextStyle() override { Unused(); }
  void SetTextStyle(const std::string&) override { Unused(); }
  void Delete() override { Unused(); }
  void Select() override { Unused(); }
  std::shared_ptr<MindManagerNotes> Notes() override { Unused(); }
  bool HasHyperlink() override { Unused(); }
  std::shared_ptr<MindManagerHyperlink> Hyperlink() override { Unused(); }
  std::shared_ptr<MindManagerHyperlink> CreateHyperlink(const std::string&) override { Unused(); }
  std::shared_ptr<MindManagerIcons> Icons() override { Unused(); }
  std::shared_ptr<MindManagerAttachments> Attachments() override { Unused(); }
  std::shared_ptr<MindManagerTask> Task() override { Unused(); }
  bool HasAttributes(const std::string&) override { Unused(); }
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string&) override { Unused(); }
  std::string OutlineText() override { Unused(); }
  std::string BookmarkName() override { Unused(); }
  std::shared_ptr<MindManagerPropertyContainer> PropertyContainer() override { Unused(); }

 private:
  std::shared_ptr<MindManagerDocument> map_;
};

class DocumentDouble : public NotesDocument {
 public:
  explicit DocumentDouble(std::string unid) : unid_(std::move(unid)) {}
  std::string UniversalID() override { return unid_; }
  ValueList GetItemValue(const std::string&) override { Unused(); }
  std::shared_ptr<NotesItem> ReplaceItemValue(const std::string&, const ValueList&) override {
    Unused();
  }
  bool HasItem(const std::string&) override { Unused(); }
  std::shared_ptr<NotesItem> GetFirstItem(const std::string&) override { Unused(); }
  std::vector<std::shared_ptr<NotesItem>> Items() override { Unused(); }
  bool HasEmbedded() override { Unused(); }
  std::vector<std::shared_ptr<NotesEmbeddedObject>> EmbeddedObjects() override { Unused(); }
  std::shared_ptr<NotesEmbeddedObject> GetAttachment(const std::string&) override { Unused(); }
  std::shared_ptr<NotesRichTextItem> CreateRichTextItem(const std::string&) override { Unused(); }
  bool RenderToRTItem(NotesRichTextItem&) override { Unused(); }
  std::shared_ptr<NotesDatabase> ParentDatabase() override { Unused(); }
  std::string NoteID() override { Unused(); }
  std::shared_ptr<NotesDocument> CopyToDatabase(NotesDatabase&) override { Unused(); }

 private:
  std::string unid_;
};

constexpr const char* kUnid = "0123456789ABCDEF0123456789ABCDEF";

class AttachmentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Utf8FromPath(
        fs::path(::testing::TempDir()) /
        ("attachments_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(PathFromUtf8(dir_));
    fs::create_directories(PathFromUtf8(dir_));
  }
  void TearDown() override { fs::remove_all(PathFromUtf8(dir_)); }

  std::string Folder(const std::string& map_name, const std::string& map_path,
                     const std::string& unid = kUnid) {
    auto topic = std::make_shared<TopicDouble>(std::make_shared<MapDouble>(map_name, map_path));
    DocumentDouble document(unid);
    return AttachmentFolder(context_, document, topic);
  }

  std::string dir_;
  LinkerContext context_;
};

TEST_F(AttachmentFolderTest, BesideASavedMapInAFolderNamedLikeTheMap) {
  std::string maps = JoinPath(dir_, "Pläne 2026");
  fs::create_directory(PathFromUtf8(maps));
  std::string folder = Folder("Übersicht – Größe.mmap", maps);
  EXPECT_EQ(folder, JoinPath(JoinPath(maps, "Übersicht – Größe"), kUnid));
  EXPECT_TRUE(DirectoryExists(folder));
  // A file written there is found under its name.
  WriteFileBytes(JoinPath(folder, "Anhang ä.txt"), "bytes");
  EXPECT_EQ(ReadFileBytes(JoinPath(folder, "Anhang ä.txt")), "bytes");
  // The second time the folders are there already.
  EXPECT_EQ(Folder("Übersicht – Größe.mmap", maps), folder);
}

TEST_F(AttachmentFolderTest, NamesThatAreNoFolderNamesOrAMissingFolderAreErrors) {
  try {
    Folder("Karte.mmap", dir_, "..\\elsewhere");
    ADD_FAILURE() << "a universal ID with a path made a folder";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kFileAccess);
  }
  try {
    Folder("Karte.mmap", JoinPath(dir_, "fehlt ö"));
    ADD_FAILURE() << "a map folder that is not there was made";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kPathNotFound);
  }
}

}  // namespace
}  // namespace rv
