#include "linker/attachments.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linker/tests/content_support.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"

namespace rv::linker_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace fs = std::filesystem;

class AttachmentsTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    PutDatabase(
        kServer, kProjectsPath,
        {{"Memo", Unid(1),
          RichTextWithAttachments("Body", {"See both."}, {"plan.txt", "budget.csv"}) +
              FileItem("plan.txt", "the plan") + FileItem("budget.csv", "a;b")},
         {"Memo", Unid(2), TextItem("Subject", "loose") + FileItem("loose.txt", "loose bytes")},
         {"Memo", Unid(3),
          "<item name='Body'><richtext><par><objectref name='obj1' class='Excel.Sheet'/></par>"
          "</richtext></item>"},
         {"Memo", Unid(4),
          "<item name='Body'><richtext><par><attachmentref name='evil.txt' "
          "displayname='..\\..\\evil.txt'/></par></richtext></item>" +
              FileItem("evil.txt", "evil")},
         {"Memo", Unid(5), TextItem("Subject", "nothing")}});
    topic_ = NewTopic("Memo");
  }

  std::string Links(int document, const std::string& mode) {
    std::shared_ptr<NotesDocument> doc = Document(Unid(document));
    return AttachmentLinks(context_, doc, topic_, mode);
  }

  std::shared_ptr<MindManagerTopic> topic_;
};

TEST_F(AttachmentsTest, LinksToFilesBesideTheSavedMap) {
  fs::path map_file = SaveMap("Projects.mmap");
  fs::path folder = map_file.parent_path() / "Projects" / Unid(1);

  EXPECT_EQ(Links(1, "A"), "<a href=\"" + (folder / "plan.txt").string() +
                               "\"><span>plan.txt</span></a> <br><a href=\"" +
                               (folder / "budget.csv").string() +
                               "\"><span>budget.csv</span></a> ");
  EXPECT_EQ(ReadAll(folder / "plan.txt"), "the plan");
  EXPECT_EQ(ReadAll(folder / "budget.csv"), "a;b");
  EXPECT_EQ(topic_->SubTopicCount(), 0);
}

TEST_F(AttachmentsTest, UnsavedMapUsesAFolderInTemp) {
  std::string links = Links(1, "A");
  fs::path folder = TempDir() / "Map1" / Unid(1);
  EXPECT_EQ(ReadAll(folder / "plan.txt"), "the plan");
  EXPECT_NE(links.find((folder / "budget.csv").string()), std::string::npos);
}

TEST_F(AttachmentsTest, AnUnsavedMapsNameNeverLeadsOutsideTemp) {
  struct Case {
    const char* map_name;
    const char* folder;  // below TEMP; nullptr: refused
  };
  const Case cases[] = {
      {"../../x", "x"}, {"..\\..\\y", "y"}, {"C:z", "z"}, {"/abs/w", "w"}, {"..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map_name);
    map_->State()->entry.name = c.map_name;
    map_->State()->WriteEntry();
    if (!c.folder) {
      EXPECT_THROW(Links(1, "A"), AutomationError);
      continue;
    }
    fs::path folder = TempDir() / c.folder / Unid(1);
    EXPECT_EQ(Links(1, "A").find("<a href=\"" + (folder / "plan.txt").string() + "\">"), 0u);
    EXPECT_EQ(ReadAll(folder / "plan.txt"), "the plan");
  }
  // Nothing beside TEMP or above it.
  for (const char* name : {"x", "y", "z", "w"}) {
    EXPECT_FALSE(fs::exists(root_ / name)) << name;
    EXPECT_FALSE(fs::exists(root_.parent_path() / name)) << name;
  }
}

TEST_F(AttachmentsTest, SubtopicsWithLinksOrAttachments) {
  context_.settings.InheritedStyle = ";STYLE;";
  topic_->SetStyle(target_->Style());
  fs::path folder = TempDir() / "Map1" / Unid(1);

  EXPECT_NE(Links(1, "AT"), "");
  ASSERT_EQ(topic_->SubTopicCount(), 2);
  EXPECT_EQ(topic_->SubTopic(1)->Text(), "plan.txt");
  EXPECT_EQ(topic_->SubTopic(1)->Hyperlink()->Address(), (folder / "plan.txt").string());
  EXPECT_EQ(topic_->SubTopic(2)->Hyperlink()->Address(), (folder / "budget.csv").string());

  topic_ = NewTopic("Memo");
  EXPECT_EQ(Links(1, "AU"), "");
  ASSERT_EQ(topic_->SubTopicCount(), 2);
  std::shared_ptr<MindManagerTopic> plan = topic_->SubTopic(1);
  EXPECT_EQ(plan->Text(), "plan.txt");
  ASSERT_EQ(plan->Attachments()->Count(), 1);
  EXPECT_EQ(plan->Attachments()->Item(1)->FileName(), "plan.txt");
  EXPECT_EQ(MapData().AttachmentBytes(plan->Guid(), 0), "the plan");
  EXPECT_TRUE(plan->Attachments()->Flag());
  // The files only passed through TEMP.
  EXPECT_FALSE(fs::exists(TempDir() / "plan.txt"));
  EXPECT_FALSE(fs::exists(TempDir() / "budget.csv"));
}

TEST_F(AttachmentsTest, AttachingToTheTopicReplacesAFileOfTheSameName) {
  fs::path old_plan = root_ / "old" / "plan.txt";
  fs::create_directories(old_plan.parent_path());
  std::ofstream(old_plan) << "old plan";
  std::ofstream(root_ / "old" / "other.txt") << "other";
  topic_->Attachments()->Add(old_plan.string());
  topic_->Attachments()->Add((root_ / "old" / "other.txt").string());

  EXPECT_EQ(Links(1, "AA"), "");

  EXPECT_THAT(MapData().Attachments(topic_->Guid()),
              UnorderedElementsAre("other.txt", "plan.txt", "budget.csv"));
  std::vector<std::string> names = MapData().Attachments(topic_->Guid());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "plan.txt") {
      EXPECT_EQ(MapData().AttachmentBytes(topic_->Guid(), i), "the plan");
    }
  }
  EXPECT_EQ(topic_->SubTopicCount(), 0);
  EXPECT_FALSE(fs::exists(TempDir() / "plan.txt"));
}

// Notes keeps attachments of one name apart under object names of their own.
class SameNameAttachmentsTest : public AttachmentsTest {
 protected:
  void SetUp() override {
    AttachmentsTest::SetUp();
    std::string body = "<item name='Body'><richtext>";
    std::string files;
    for (const auto& [object, name, bytes] : kAttachments) {
      body += std::string("<par><attachmentref name='") + object + "' displayname='" + name +
              "'/></par>";
      files += FileItem(object, bytes);
    }
    PutDatabase(kServer, kProjectsPath, {{"Memo", Unid(6), body + "</richtext></item>" + files}});
  }

  struct Attachment {
    const char* object;
    const char* name;
    const char* bytes;
  };
  static constexpr Attachment kAttachments[] = {
      {"ATT1", "report.txt", "first report"}, {"ATT2", "report.txt", "second report"},
      {"ATT3", "Report.TXT", "third report"}, {"ATT4", "notes", "first notes"},
      {"ATT5", "notes", "second notes"},
  };
  // The file each attachment is saved as, in order.
  static constexpr const char* kFiles[] = {"report.txt", "report (2).txt", "Report (3).TXT",
                                           "notes", "notes (2)"};
};

TEST_F(SameNameAttachmentsTest, EachGetsItsOwnFileAndLink) {
  for (const char* mode : {"A", "AT"}) {
    SCOPED_TRACE(mode);
    topic_ = NewTopic("Memo");
    fs::path folder = TempDir() / "Map1" / Unid(6);
    // What an earlier import of the document left is overwritten.
    fs::create_directories(folder);
    std::ofstream(folder / "report.txt") << "from an earlier import";

    std::string links = Links(6, mode);

    std::string expected;
    for (std::size_t i = 0; i < std::size(kAttachments); ++i) {
      EXPECT_EQ(ReadAll(folder / kFiles[i]), kAttachments[i].bytes) << kFiles[i];
      if (i > 0) expected += "<br>";
      expected += AttachmentLink((folder / kFiles[i]).string(), kAttachments[i].name);
    }
    EXPECT_EQ(links, expected);
    if (std::string(mode) == "AT") {
      ASSERT_EQ(topic_->SubTopicCount(), static_cast<int>(std::size(kAttachments)));
      for (std::size_t i = 0; i < std::size(kAttachments); ++i) {
        std::shared_ptr<MindManagerTopic> sub = topic_->SubTopic(static_cast<int>(i) + 1);
        EXPECT_EQ(sub->Text(), kAttachments[i].name);
        EXPECT_EQ(sub->Hyperlink()->Address(), (folder / kFiles[i]).string());
      }
    }
    fs::remove_all(folder);
  }
}

TEST_F(SameNameAttachmentsTest, AttachingToTheTopicKeepsTheLastOfOneName) {
  EXPECT_EQ(Links(6, "AA"), "");
  std::vector<std::string> names = MapData().Attachments(topic_->Guid());
  EXPECT_THAT(names, UnorderedElementsAre("report.txt", "Report.TXT", "notes"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "report.txt") {
      EXPECT_EQ(MapData().AttachmentBytes(topic_->Guid(), i), "second report");
    }
    if (names[i] == "notes") {
      EXPECT_EQ(MapData().AttachmentBytes(topic_->Guid(), i), "second notes");
    }
  }
}

TEST_F(AttachmentsTest, FileItemsOutsideRichTextAreFoundAndTheDocumentReloaded) {
  std::shared_ptr<NotesDocument> document = Document(Unid(2));
  std::shared_ptr<NotesDocument> before = document;

  std::string links = AttachmentLinks(context_, document, topic_, "A");

  EXPECT_NE(links.find("<span>loose.txt</span>"), std::string::npos);
  EXPECT_EQ(ReadAll(TempDir() / "Map1" / Unid(2) / "loose.txt"), "loose bytes");
  ASSERT_NE(document, before);
  EXPECT_TRUE(document->HasItem("$FILE"));
  EXPECT_EQ(document->UniversalID(), Unid(2));
}

TEST_F(AttachmentsTest, EdgeCases) {
  // An OLE object is no file attachment.
  EXPECT_EQ(Links(3, "A"), "");
  // No embedded content at all.
  EXPECT_EQ(Links(5, "A"), "");
  // A name with path parts is reduced to its last part, inside the folder.
  fs::path folder = TempDir() / "Map1" / Unid(4);
  EXPECT_EQ(Links(4, "A"),
            "<a href=\"" + (folder / "evil.txt").string() + "\"><span>evil.txt</span></a> ");
  EXPECT_EQ(ReadAll(folder / "evil.txt"), "evil");
  EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
  // Another A prefix only makes the folder.
  EXPECT_EQ(Links(1, "AX"), "");
  EXPECT_TRUE(fs::is_directory(TempDir() / "Map1" / Unid(1)));
  EXPECT_FALSE(fs::exists(TempDir() / "Map1" / Unid(1) / "plan.txt"));
}

TEST(AttachmentLinkTest, PathAndNameAreEscaped) {
  EXPECT_EQ(AttachmentLink("/m/Q&A.pdf", "Q&A.pdf"),
            "<a href=\"/m/Q&amp;A.pdf\"><span>Q&amp;A.pdf</span></a> ");
  EXPECT_EQ(HtmlEscape("<\"&'>"), "&lt;&quot;&amp;'&gt;");
}

}  // namespace
}  // namespace rv::linker_testing
