#include "platform/mindmanager/tests/standin_support.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/mindmanager/mmap_archive.h"
#include "shared/value.h"

namespace rv::mm::testing {
namespace {

// Icon bytes: the stand-in stores images as they are, without decoding them.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "icon-image-bytes";

}  // namespace

std::string DocumentXmlOf(const std::filesystem::path& mmap) {
  return MmapArchive::FromBytes(ReadFile(mmap)).DocumentXml();
}

// Everything the programs write through the interfaces, on one map.
void Fill(MindManagerDocument& document, const std::filesystem::path& scratch) {
  auto central = document.CentralTopic();
  central->SetText("Projects");
  auto child = central->AddSubTopic("Memo: budget");
  auto grandchild = child->AddSubTopic("Line one\r\nLine two");
  auto link = child->Attributes(kLink);
  link->Set("M6NType", "Notes");
  link->Set("Server", "CN=Mail01/O=Acme");
  link->Set("CMWithoutLinks", "0");
  child->Attributes(kCategory)->Set("CMOptions", "");
  auto task = child->Task();
  task->SetStartDate(DateTime{45352.0});  // 2024-03-01
  task->SetDueDate(DateTime{45355.75});   // 2024-03-04 18:00
  task->SetPriority(2);
  task->SetComplete(0);
  task->SetCategories("Budget,Review");
  task->SetResources("Ann Smith,Bob Jones");
  task->SetDuration(2);
  child->Icons()->AddStockIcon(3);
  child->Icons()->AddStockIcon(11);
  WriteFile(scratch / "smile.png", kPng);
  child->Icons()->AddCustomIcon((scratch / "smile.png").string());
  child->Notes()->SetXhtml("<p>Dear all,<br>the budget &nbsp;is <b>final</b>.</p><p>Regards</p>");
  child->Notes()->SetEditable(false);
  auto hyperlink = child->CreateHyperlink("notes://Mail01/85257A00//0123456789ABCDEF");
  grandchild->CreateHyperlink("Projects.mmap")->SetTargetTopicId(central->Guid());
  auto container = child->PropertyContainer();
  container->MakePropertyTable();
  container->SetShown(false);
  auto row = container->Table()->AddRow("Priority", "Priority", 0);
  row->SetValue("High");
  row->SetReadOnly(true);
  row->SetFlag(true);
  container->Table()->AddRow("Owner", "Owner", 0)->SetValue("Ann");
  WriteFile(scratch / "report.txt", "attached bytes");
  child->Attachments()->Add((scratch / "report.txt").string());
  child->Attachments()->SetFlag(true);
  child->Title()->SetFlag(true);
  child->SetStyle("style-a");
  child->SetTextStyle("text-b");
  document.Attributes(kLink)->Set("MapKind", "Notes");
  document.ResourceList()->Add("Ann Smith");
  document.ResourceList()->Add("Ann Smith");
  child->Select();
}

void ExpectFilled(MindManagerDocument& document) {
  auto central = document.CentralTopic();
  EXPECT_EQ(central->Text(), "Projects");
  ASSERT_EQ(central->SubTopicCount(), 1);
  auto child = central->SubTopic(1);
  EXPECT_EQ(child->Text(), "Memo: budget");
  EXPECT_EQ(child->SubTopic(1)->Text(), "Line one\r\nLine two");
  EXPECT_EQ(child->Parent()->Guid(), central->Guid());
  EXPECT_EQ(central->Parent(), nullptr);
  EXPECT_TRUE(child->HasAttributes(kLink));
  EXPECT_TRUE(child->HasAttributes(kCategory));
  EXPECT_FALSE(central->HasAttributes(kLink));
  EXPECT_EQ(child->Attributes(kLink)->Get("Server"), "CN=Mail01/O=Acme");
  EXPECT_EQ(child->Attributes(kLink)->Get("M6NType"), "Notes");
  EXPECT_EQ(child->Attributes(kLink)->Get("Absent"), "");
  EXPECT_EQ(child->Attributes(kCategory)->Get("CMOptions"), "");
  EXPECT_EQ(child->Attributes(kCategory)->Get("M6NType"), "") << "namespaces must not mix";
  auto task = child->Task();
  EXPECT_EQ(task->StartDate(), DateTime{45352.0});
  EXPECT_EQ(task->DueDate(), DateTime{45355.75});
  EXPECT_EQ(task->Priority(), 2);
  EXPECT_EQ(task->Complete(), 0);
  EXPECT_EQ(task->Categories(), "Budget,Review");
  EXPECT_EQ(task->Resources(), "Ann Smith,Bob Jones");
  EXPECT_EQ(task->Duration(), 2);
  EXPECT_EQ(central->Task()->StartDate(), std::nullopt);
  auto notes = child->Notes();
  EXPECT_EQ(notes->Text(), "Dear all,\r\nthe budget \xc2\xa0is final.\r\nRegards");
  EXPECT_NE(notes->Xhtml().find("<b>final</b>"), std::string::npos);
  EXPECT_FALSE(notes->Editable());
  EXPECT_TRUE(central->Notes()->Editable());
  ASSERT_TRUE(child->HasHyperlink());
  EXPECT_EQ(child->Hyperlink()->Address(), "notes://Mail01/85257A00//0123456789ABCDEF");
  EXPECT_EQ(child->Hyperlink()->TargetTopicId(), "");
  EXPECT_EQ(child->SubTopic(1)->Hyperlink()->Address(), "Projects.mmap");
  EXPECT_EQ(child->SubTopic(1)->Hyperlink()->TargetTopicId(), central->Guid());
  auto container = child->PropertyContainer();
  EXPECT_EQ(container->Kind(), 4);
  EXPECT_FALSE(container->Shown());
  auto table = container->Table();
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->Value("Priority"), "High");
  EXPECT_EQ(table->Row(1)->Name(), "Priority");
  EXPECT_TRUE(table->Row(1)->ReadOnly());
  EXPECT_TRUE(table->Row(1)->Flag());
  EXPECT_FALSE(table->Row(2)->Flag());
  EXPECT_EQ(central->PropertyContainer()->Kind(), 0);
  ASSERT_EQ(child->Attachments()->Count(), 1);
  EXPECT_EQ(child->Attachments()->Item(1)->FileName(), "report.txt");
  EXPECT_TRUE(child->Attachments()->Flag());
  EXPECT_TRUE(child->Title()->Flag());
  EXPECT_FALSE(central->Title()->Flag());
  EXPECT_EQ(child->Style(), "style-a");
  EXPECT_EQ(child->TextStyle(), "text-b");
  EXPECT_EQ(child->OutlineText(), "1");
  EXPECT_EQ(child->SubTopic(1)->OutlineText(), "1.1");
  EXPECT_TRUE(document.HasAttributes(kLink));
  EXPECT_EQ(document.Attributes(kLink)->Get("MapKind"), "Notes");
  EXPECT_EQ(document.ResourceList()->Count(), 1);
  EXPECT_EQ(document.ResourceList()->Item(1), "Ann Smith");
  ASSERT_NE(document.Selection()->PrimaryTopic(), nullptr);
  EXPECT_EQ(document.Selection()->PrimaryTopic()->Guid(), child->Guid());
  EXPECT_EQ(document.TopicByGuid(child->Guid())->Text(), "Memo: budget");
  EXPECT_EQ(document.TopicByGuid("AAAAAAAAAAAAAAAAAAAAAA=="), nullptr);
}

}  // namespace rv::mm::testing
