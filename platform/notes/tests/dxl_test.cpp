// Loading DXL: real Domino exports as they stand, damaged files with the
// file and the line, item values of every type, DXL date-times.

#include "platform/notes/dxl.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/notes/tests/notes_test_support.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

using testing::DataFile;
using ::testing::HasSubstr;
using testing::ReadFile;

std::shared_ptr<DatabaseData> LoadData(const std::string& name) {
  return LoadDxl(ReadFile(DataFile(name)), name);
}

const ItemData& ItemOf(const NoteData& note, const std::string& name);

struct ExportCase {
  const char* file;
  std::size_t documents;
  std::size_t views;
  const char* title;
};

TEST(DxlLoad, RealExportsLoadAsTheyStand) {
  const ExportCase cases[] = {
      {"plomino-dxlDatabase.xml", 0, 1, "xmlexample"},
      {"plomino-dxlDocument.xml", 2, 0, "xmlexample"},
      {"plomino-test_100docs.xml", 100, 1, "test_100docs"},
      {"plomino-test_binaries.xml", 5, 1, "test_binaries"},
      {"plomino-test_richtext.xml", 1, 1, "test_richtext"},
      {"plomino-test_datetime_type.xml", 1, 1, "test_datetime_field"},
      {"plomino-test_names_type.xml", 4, 0, "test"},
      {"plomino-test_number_type.xml", 1, 0, "test_number_field"},
      {"plomino-test_text_type.xml", 1, 0, "test_text_field"},
  };
  for (const ExportCase& row : cases) {
    SCOPED_TRACE(row.file);
    auto data = LoadData(row.file);
    EXPECT_EQ(data->document_by_unid.size(), row.documents);
    EXPECT_EQ(data->views.size(), row.views);
    EXPECT_EQ(data->title, row.title);
  }
}

TEST(DxlLoad, DesignElementsAreKeptAsTheyAre) {
  std::string text = ReadFile(DataFile("plomino-dxlDatabase.xml"));
  auto data = LoadDxl(text, "x.nsf");
  EXPECT_EQ(data->replica_id, "85256A38005F8BFC");
  ASSERT_EQ(data->views.size(), 1u);
  EXPECT_EQ(data->views[0].selection, "@All");
  ASSERT_EQ(data->views[0].columns.size(), 2u);
  EXPECT_EQ(data->views[0].columns[0].item_name, "name");
  EXPECT_FALSE(data->views[0].columns[0].sorted);
  // Written back, the icon note and the forms keep their content.
  std::string saved = SaveDxl(data->xml);
  EXPECT_THAT(saved, HasSubstr("<item name=\"IconBitmap\" summary=\"true\">"));
  EXPECT_THAT(saved, HasSubstr("Enter your address:"));
  EXPECT_EQ(LoadDxl(saved, "x.nsf")->forms.size(), 2u);
}

std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

struct DamagedCase {
  const char* name;
  std::string text;
  const char* message;
};

TEST(DxlLoad, DamagedFilesNameTheFileAndTheLine) {
  const std::string head = "<?xml version='1.0'?>\n<database xmlns='http://www.lotus.com/dxl'>\n";
  const DamagedCase cases[] = {
      {"plomino-dxlDatabaseBadXML.xml", ReadFile(DataFile("plomino-dxlDatabaseBadXML.xml")),
       "line 15: Start-end tags mismatch"},
      {"plomino-dxlDatabaseBadDXL.xml", ReadFile(DataFile("plomino-dxlDatabaseBadDXL.xml")),
       "line 21: unknown element <views>"},
      {"plomino-dxlDocumentErrorSameId.xml",
       ReadFile(DataFile("plomino-dxlDocumentErrorSameId.xml")),
       "a second document with the universal ID 431A199A6FCC9C0985256A54005041A1"},
      {"number.nsf",
       head + "<document>\n<noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n"
              "<item name='n'><number>twelve</number></item></document></database>",
       "line 5: \"twelve\" is no number"},
      {"date.nsf",
       head + "<document><noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n\n"
              "<item name='d'><datetime>20261340</datetime></item></document></database>",
       "line 5: \"20261340\" is no date-time"},
      {"unid.nsf", head + "\n<document><noteinfo unid='xyz'/></document></database>",
       "line 4: \"XYZ\" is no universal ID"},
      {"deep.nsf",
       head +
           "<document><noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n\n"
           "<item name='Body'><richtext><par>" +
           Repeat("<run>", 300) + "x" + Repeat("</run>", 300) +
           "</par></richtext></item></document></database>",
       "line 5: rich text nested too deeply"},
      {"numbers.nsf",
       head + "<document>\n<noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n"
              "<item name='n'><numberlist><number>1</number>\n<number>1,5</number></numberlist>"
              "</item></document></database>",
       "line 6: \"1,5\" is no number"},
      {"pair.nsf",
       head +
           "<document>\n<noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n"
           "<item name='d'><datetimelist><datetimepair><datetime>20261201</datetime>\n"
           "<datetime>2026</datetime></datetimepair></datetimelist></item></document></database>",
       "line 6: \"2026\" is no date-time"},
      {"tables.nsf",
       head +
           "<document><noteinfo unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/>\n"
           "<item name='Body'><richtext>" +
           Repeat("<section>", 250) + "<par>x</par>" + Repeat("</section>", 250) +
           "</richtext></item></document></database>",
       "line 4: rich text nested too deeply"},
      {"root.nsf", "<?xml version='1.0'?>\n<note/>", "the root element is not <database>"},
      {"empty.nsf", "", "line 1: "},
  };
  for (const DamagedCase& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      LoadDxl(row.text, row.name);
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), notes_error::kBadDatabase);
      EXPECT_THAT(error.Description(), HasSubstr(row.name));
      EXPECT_THAT(error.Description(), HasSubstr(row.message));
    }
  }
}

// How deep rich text may nest: the runs of a paragraph, and the tables and
// sections around it; what is inside an attachment or object reference is
// not read, so its depth does not count.
TEST(DxlLoad, RichTextDepthIsCheckedAtLoad) {
  struct DepthCase {
    const char* name;
    std::string body;
    bool loads;
  };
  const DepthCase cases[] = {
      {"199 runs", "<par>" + Repeat("<run>", 199) + "x" + Repeat("</run>", 199) + "</par>", true},
      {"200 runs", "<par>" + Repeat("<run>", 200) + "x" + Repeat("</run>", 200) + "</par>", false},
      {"runs in a table",
       Repeat("<table><tablerow><tablecell>", 50) + "<par>" + Repeat("<run>", 49) + "x" +
           Repeat("</run>", 49) + "</par>" + Repeat("</tablecell></tablerow></table>", 50),
       true},
      {"deeper in a table",
       Repeat("<table><tablerow><tablecell>", 50) + "<par>" + Repeat("<run>", 50) + "x" +
           Repeat("</run>", 50) + "</par>" + Repeat("</tablecell></tablerow></table>", 50),
       false},
      {"below a reference",
       "<par><attachmentref name='a.txt'>" + Repeat("<x>", 300) + Repeat("</x>", 300) +
           "</attachmentref></par>",
       true},
      {"below an unknown element",
       "<par><x>" + Repeat("<x>", 300) + Repeat("</x>", 300) + "</x></par>", false},
      {"below other elements than paragraphs", Repeat("<x>", 300) + Repeat("</x>", 300), true},
  };
  for (const DepthCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::string text =
        "<database xmlns='http://www.lotus.com/dxl'><document><noteinfo "
        "unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/><item name='Body'><richtext>" +
        row.body + "</richtext></item></document></database>";
    if (row.loads) {
      auto data = LoadDxl(text, "deep.nsf");
      const ItemData& body = ItemOf(data->notes.at(0), "Body");
      ASSERT_NE(body.Rich(), nullptr);
      EXPECT_EQ(body.Values().size(), 1u);
    } else {
      EXPECT_THROW(LoadDxl(text, "deep.nsf"), AutomationError);
    }
  }
}

// Numbers as DXL writes them, and texts that are none.
TEST(DxlLoad, NumbersReadInTheCLocaleForm) {
  struct NumberCase {
    const char* text;
    std::optional<double> value;  // nullopt: the file is damaged
  };
  const NumberCase cases[] = {{"12", 12.0},
                              {" 2.5 ", 2.5},
                              {"-0.25", -0.25},
                              {"+3", 3.0},
                              {"1e3", 1000.0},
                              {"1.5E-2", 0.015},
                              {".5", 0.5},
                              {"", 0.0},
                              {"1,5", std::nullopt},
                              {"1e999", std::nullopt},
                              {"nan", std::nullopt},
                              {"inf", std::nullopt},
                              {"+-1", std::nullopt},
                              {"0x10", std::nullopt},
                              {"12 3", std::nullopt},
                              {"+", std::nullopt},
                              {"1e", std::nullopt}};
  for (const NumberCase& row : cases) {
    SCOPED_TRACE(row.text);
    std::string text =
        "<database xmlns='http://www.lotus.com/dxl'><document><noteinfo "
        "unid='A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1'/><item name='n'><number>" +
        std::string(row.text) + "</number></item></document></database>";
    if (row.value) {
      auto data = LoadDxl(text, "n.nsf");
      const ItemData& item = ItemOf(data->notes.at(0), "n");
      ASSERT_EQ(item.Values().size(), 1u);
      EXPECT_DOUBLE_EQ(item.Values()[0].AsNumber(), *row.value);
    } else {
      EXPECT_THROW(LoadDxl(text, "n.nsf"), AutomationError);
    }
  }
}

TEST(DxlLoad, ElementsOfOtherNamespacesAreKept) {
  auto data = LoadDxl(
      "<database xmlns='http://www.lotus.com/dxl' xmlns:rv='urn:x'><rv:extra a='1'/></database>",
      "ns.nsf");
  EXPECT_THAT(SaveDxl(data->xml), HasSubstr("<rv:extra a=\"1\""));
}

// Universal IDs made by hand differ in a digit or two; the index must keep
// them apart through its growth, and read either case of the digits.
TEST(DxlUnidIndex, FindsEveryIdInEitherCaseAndRefusesOthers) {
  UnidIndex index;
  std::vector<std::string> ids;
  for (int i = 0; i < 3000; ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%016X%016X", i % 7 == 0 ? 0xABCDEFu : 0u, i);
    ids.push_back(id);
    ASSERT_TRUE(index.Insert(ids.back(), static_cast<std::size_t>(i)));
  }
  EXPECT_EQ(index.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(index.Find(ids[i]), i);
  std::string lower = ids[1234];
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(index.Find(lower), 1234u);
  EXPECT_EQ(index.Find("00000000000000000000000000000ABC"), 0xABCu);
  EXPECT_EQ(index.Find("0000000000ABCDEF0000000000000834"), 0x834u);
  EXPECT_FALSE(index.Insert("0000000000abcdef0000000000000834", 1)) << "the same ID in lower case";
  const char* not_ids[] = {"", "0000000000000000000000000000000",
                           "000000000000000000000000000000000", "0000000000000000000000000000000G",
                           "0000000000000000000000000000000 "};
  for (const char* id : not_ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(index.Find(id), UnidIndex::npos);
    EXPECT_FALSE(index.Insert(id, 1));
  }
  EXPECT_EQ(index.size(), ids.size());
}

const ItemData& ItemOf(const NoteData& note, const std::string& name) {
  for (const ItemData& item : note.items) {
    if (item.name == name) return item;
  }
  throw std::runtime_error("no item " + name);
}

TEST(DxlItems, EveryValueTypeReadsBack) {
  auto data = LoadData("mail.dxl");
  const NoteData* memo = data->FindDocument("a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1");
  ASSERT_NE(memo, nullptr);
  struct Row {
    const char* item;
    int type;
    ValueList values;
  };
  const Row rows[] = {
      {"Form", notes_item_type::kText, {Value("Memo")}},
      {"Subject", notes_item_type::kText, {Value("Quarterly figures")}},
      {"SendTo",
       notes_item_type::kNames,
       {Value("CN=John Doe/OU=Sales/O=Acme"), Value("CN=Jane Roe/O=Acme")}},
      {"Categories", notes_item_type::kText, {Value("Finance"), Value("Q4")}},
      {"Priority", notes_item_type::kNumbers, {Value(2.0)}},
      {"Sizes", notes_item_type::kNumbers, {Value(1.0), Value(2.5)}},
      // +01 in the export is 10:30 in Kyiv (the tests' zone, +02 in December).
      {"DueDate", notes_item_type::kDateTimes, {Value(MakeDateTime({2026, 12, 24, 10, 30, 0}))}},
      {"StartDate", notes_item_type::kDateTimes, {Value(MakeDate(2026, 12, 1))}},
      {"Reminders",
       notes_item_type::kDateTimes,
       {Value(MakeDateTime({2026, 12, 22, 13, 0, 0})),
        Value(MakeDateTime({2026, 12, 23, 13, 0, 0}))}},
      {"Body",
       notes_item_type::kRichText,
       {Value(
           "The figures for the fourth quarter.\r\nSee the attached file.\r\nKind regards\r\n")}},
      {"$FILE", notes_item_type::kAttachment, {Value("figures.csv")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    const ItemData& item = ItemOf(*memo, row.item);
    EXPECT_EQ(item.type, row.type);
    ASSERT_EQ(item.Values().size(), row.values.size());
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      if (row.values[i].IsDateValue()) {
        ASSERT_TRUE(item.Values()[i].IsDateValue());
        EXPECT_NEAR(item.Values()[i].AsDate().serial, row.values[i].AsDate().serial, 1e-6);
      } else {
        EXPECT_EQ(item.Values()[i], row.values[i]);
      }
    }
  }
  const ItemData& body = ItemOf(*memo, "Body");
  ASSERT_EQ(body.Rich()->references.size(), 1u);
  EXPECT_EQ(body.Rich()->references[0].name, "figures.csv");
  EXPECT_EQ(AttachmentBytes(*ItemOf(*memo, "$FILE").file), "a,b\n1,2\n");
}

TEST(DxlItems, NamesReadersAuthorsFlagsOfARealExport) {
  auto data = LoadData("plomino-test_names_type.xml");
  int names = 0, authors = 0;
  for (const NoteData& note : data->notes) {
    for (const ItemData& item : note.items) {
      names += item.type == notes_item_type::kNames;
      authors += item.type == notes_item_type::kAuthors;
    }
  }
  EXPECT_EQ(names, 8);    // auteur and contributeur of four documents
  EXPECT_EQ(authors, 8);  // auteur2 and contributeurs2 (authors wins over names)
}

TEST(DxlItems, ProfilesAndOutlinesAreFound) {
  auto data = LoadData("mail.dxl");
  const NoteData* profile = data->FindProfile("ravelinpro", "");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(ItemOf(*profile, "FormField").Values()[0], Value("FormTessera"));
  EXPECT_EQ(data->FindDocument("F6F6F6F6F6F6F6F6F6F6F6F6F6F6F6F6"), nullptr);
  EXPECT_TRUE(data->FindOutline("usertoolbar"));
  EXPECT_NE(data->FindView("($People)"), nullptr);
  EXPECT_EQ(data->FindView("People")->unid, "11111111111111111111111111111111");
  EXPECT_NE(data->FindNoteById("012a"), nullptr);
}

TEST(DxlDateTime, ReadsEveryFormAndConvertsZones) {
  struct Row {
    const char* text;
    std::optional<CivilDateTime> local;
    double hundredths;
  };
  const Row rows[] = {
      {"20261224T093000,00+01", CivilDateTime{2026, 12, 24, 10, 30, 0}, 0},
      {"20010424T132608,39-04", CivilDateTime{2001, 4, 24, 20, 26, 8}, 39},  // Kyiv summer time
      {"20261224T093000,00Z", CivilDateTime{2026, 12, 24, 11, 30, 0}, 0},
      {"20261224T093000,00+0530", CivilDateTime{2026, 12, 24, 6, 0, 0}, 0},
      {"20261224T093000", CivilDateTime{2026, 12, 24, 9, 30, 0}, 0},
      {"19750521", CivilDateTime{1975, 5, 21, 0, 0, 0}, 0},
      {"2026122", std::nullopt, 0},
      {"20261324", std::nullopt, 0},
      {"20261224T250000", std::nullopt, 0},
      {"20261224T093000,00+1", std::nullopt, 0},
      {"20261224X", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto value = ParseDxlDateTime(row.text);
    ASSERT_EQ(value.has_value(), row.local.has_value());
    if (!value) continue;
    EXPECT_NEAR(value->serial, MakeDateTime(*row.local).serial + row.hundredths / 8640000.0, 1e-7);
  }
  auto time_only = ParseDxlDateTime("T093000,00");
  ASSERT_TRUE(time_only);
  EXPECT_NEAR(time_only->serial, MakeTime(9, 30, 0).serial, 1e-9);
}

// Instants on both sides of Kyiv's changes of offset, each read several
// times and in turn with the others: a remembered offset never crosses a
// change.
TEST(DxlDateTime, ZoneChangesHoldForRepeatedReads) {
  struct Row {
    const char* text;
    CivilDateTime local;
  };
  const Row rows[] = {
      {"20260329T005959,00Z", {2026, 3, 29, 2, 59, 59}},
      {"20260329T010000,00Z", {2026, 3, 29, 4, 0, 0}},
      {"20260329T003000,00Z", {2026, 3, 29, 2, 30, 0}},
      {"20260329T012959,00Z", {2026, 3, 29, 4, 29, 59}},
      {"20261025T005959,00Z", {2026, 10, 25, 3, 59, 59}},
      {"20261025T010000,00Z", {2026, 10, 25, 3, 0, 0}},
      {"20261025T001500,00+00", {2026, 10, 25, 3, 15, 0}},
      {"20261025T011500,00+00", {2026, 10, 25, 3, 15, 0}},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      auto value = ParseDxlDateTime(row.text);
      ASSERT_TRUE(value);
      EXPECT_NEAR(value->serial, MakeDateTime(row.local).serial, 1e-7);
    }
  }
}

TEST(DxlDateTime, WritesTheLocalZoneAndReadsBack) {
  const DateTime values[] = {MakeDateTime({2026, 12, 24, 10, 30, 0}),
                             MakeDateTime({2026, 7, 1, 23, 59, 59}), MakeDate(2026, 1, 31),
                             MakeTime(8, 15, 0)};
  EXPECT_EQ(FormatDxlDateTime(values[0]), "20261224T103000,00+02");
  EXPECT_EQ(FormatDxlDateTime(values[1]), "20260701T235959,00+03");
  EXPECT_EQ(FormatDxlDateTime(values[2]), "20260131");
  EXPECT_EQ(FormatDxlDateTime(values[3]), "T081500,00");
  for (const DateTime& value : values) {
    auto back = ParseDxlDateTime(FormatDxlDateTime(value));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->serial, value.serial, 1e-7);
  }
}

// Before 30.12.1899 a serial keeps its time of day as a positive fraction
// below the negative day number, as the value conversions do.
TEST(DxlDateTime, DatesBeforeTheEpochKeepTheirTimeOfDay) {
  struct Row {
    const char* text;
    CivilDateTime local;
  };
  const Row rows[] = {
      {"18991229T060000", {1899, 12, 29, 6, 0, 0}},
      {"18991230T120000", {1899, 12, 30, 12, 0, 0}},
      {"18991231", {1899, 12, 31, 0, 0, 0}},
      {"16000229T235959", {1600, 2, 29, 23, 59, 59}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto value = ParseDxlDateTime(row.text);
    ASSERT_TRUE(value);
    EXPECT_NEAR(value->serial, MakeDateTime(row.local).serial, 1e-7);
  }
  EXPECT_EQ(FormatDxlDateTime(MakeDate(1899, 12, 29)), "18991229");
  EXPECT_EQ(FormatDxlDateTime(MakeDate(1600, 2, 29)), "16000229");
  EXPECT_EQ(FormatDxlDateTime(DateTime{-0.25}), "T060000,00");  // a time of 30.12.1899
}

}  // namespace
}  // namespace rv::notes
