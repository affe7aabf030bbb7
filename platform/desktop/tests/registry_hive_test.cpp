#include "platform/desktop/registry_hive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shared/automation_error.h"
#include "shared/testing/hive_text.h"

namespace rv::desktop {
namespace {

using ::testing::HasSubstr;

constexpr const char* kRoot = "HKEY_CURRENT_USER";
constexpr const char* kKey = "Software\\Ravelin3\\Settings";

RegistryValue Text(std::string text, RegistryType type = RegistryType::kSz) {
  RegistryValue value;
  value.type = type;
  value.text = std::move(text);
  return value;
}

RegistryValue Dword(std::uint32_t n) {
  RegistryValue value;
  value.type = RegistryType::kDword;
  value.dword = n;
  return value;
}

RegistryValue Bytes(RegistryType type, std::vector<std::uint8_t> bytes) {
  RegistryValue value;
  value.type = type;
  value.bytes = std::move(bytes);
  return value;
}

RegistryHive ParseText(const std::string& text) {
  return RegistryHive::Parse(text, kRoot, "t.reg");
}

struct RoundTripCase {
  const char* label;
  std::string name;
  RegistryValue value;
  std::string line;  // the value's line as written
};

TEST(RegistryHiveTest, EveryTypeRoundTripsAndIsWrittenInTheEditorsForm) {
  std::vector<std::uint8_t> long_binary(40);
  for (std::size_t i = 0; i < long_binary.size(); ++i)
    long_binary[i] = static_cast<std::uint8_t>(i);
  const RoundTripCase cases[] = {
      {"text", "MainDir", Text("C:\\Program Files\\Ravelin3\\"),
       "\"MainDir\"=\"C:\\\\Program Files\\\\Ravelin3\\\\\""},
      {"quotes and backslashes", "Q\"\\", Text("say \"hi\" \\ bye"),
       "\"Q\\\"\\\\\"=\"say \\\"hi\\\" \\\\ bye\""},
      {"umlauts", "Grüße", Text("Größe ÿ €"), "\"Grüße\"=\"Größe ÿ €\""},
      {"embedded zero", "Z", Text(std::string("ab\0c", 4)),
       "\"Z\"=hex(1):61,00,62,00,00,00,63,00,00,00"},
      {"zero at the end", "Z", Text(std::string("a\0", 2)), "\"Z\"=hex(1):61,00,00,00,00,00"},
      {"line break", "Z", Text("a\r\nb"), "\"Z\"=hex(1):61,00,0d,00,0a,00,62,00,00,00"},
      {"lone surrogate", "Z", Text("\xED\xA0\x80"), "\"Z\"=hex(1):00,d8,00,00"},
      {"empty text", "Empty", Text(""), "\"Empty\"=\"\""},
      {"default value", "", Text("dflt"), "@=\"dflt\""},
      {"dword", "LNMaxDocs", Dword(30), "\"LNMaxDocs\"=dword:0000001e"},
      {"large dword", "D", Dword(0xFFFFFFFF), "\"D\"=dword:ffffffff"},
      {"binary", "B", Bytes(RegistryType::kBinary, {0x00, 0xff, 0x10}), "\"B\"=hex:00,ff,10"},
      {"empty binary", "B", Bytes(RegistryType::kBinary, {}), "\"B\"=hex:"},
      {"expand_sz", "Path", Text("%TEMP%\\x", RegistryType::kExpandSz),
       "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,78,00,00,00"},
      {"multi_sz", "M", Bytes(RegistryType::kMultiSz, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}),
       "\"M\"=hex(7):61,00,00,00,62,00,00,00,00,00"},
      {"qword", "Q", Bytes(RegistryType::kQword, {1, 2, 3, 4, 5, 6, 7, 8}),
       "\"Q\"=hex(b):01,02,03,04,05,06,07,08"},
      {"unknown type", "U", Bytes(static_cast<RegistryType>(0x1234), {0xab}), "\"U\"=hex(1234):ab"},
      {"none type", "N", Bytes(RegistryType::kNone, {7}), "\"N\"=hex(0):07"},
      {"long binary wraps", "B", Bytes(RegistryType::kBinary, long_binary),
       "\"B\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
       "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.label);
    RegistryHive hive(kRoot);
    hive.CreateKey(kKey);
    ASSERT_TRUE(hive.SetValue(kKey, c.name, c.value));
    std::string text = hive.Text();
    EXPECT_THAT(text,
                HasSubstr("\n[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n" + c.line + "\n"));
    RegistryHive back = ParseText(text);
    ASSERT_NE(back.FindValue(kKey, c.name), nullptr);
    EXPECT_EQ(*back.FindValue(kKey, c.name), c.value);
    EXPECT_EQ(back, hive);
    EXPECT_EQ(back.Text(), text);
  }
}

// The hive file as the registry editor reads it on import, written here
// from its rules and not from our reader: a UTF-16LE file with its mark,
// CR LF after every line, the header, keys in brackets, "name"="text" with
// \\ and \" as the only escapes, dword:, and hex lists continued with "\"
// at a line's end and two blanks in front of the next.
struct EditorImport {
  std::map<std::string, std::map<std::string, std::string>> keys;  // key -> name -> data
  std::string error;
};

EditorImport ImportAsTheEditorDoes(const std::string& file) {
  EditorImport import;
  if (file.size() < 2 || file.substr(0, 2) != "\xFF\xFE") return {{}, "no UTF-16LE mark"};
  if (file.size() % 2 != 0) return {{}, "odd length"};
  std::string text = rv::testing::Utf16LeToUtf8(file.substr(2));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return {{}, "a line without CR LF"};
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) return {{}, "a bare CR or LF"};
    lines.push_back(line);
    start = end + 2;
  }
  if (lines.empty() || lines[0] != "Windows Registry Editor Version 5.00") return {{}, "header"};
  if (lines.back() != "") return {{}, "no blank line at the end"};
  std::string key;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.empty()) continue;
    if (line.front() == '[') {
      key = line.substr(1, line.size() - 2);
      import.keys[key];
      continue;
    }
    // "name"=data
    std::string name;
    std::size_t p = 1;
    for (; line[p] != '"'; ++p) {
      if (line[p] == '\\') ++p;
      name += line[p];
    }
    std::string data = line.substr(p + 2);
    if (data.front() == '"') {
      std::string value;
      for (std::size_t q = 1; q + 1 < data.size(); ++q) {
        if (data[q] == '\\') {
          if (data[q + 1] != '\\' && data[q + 1] != '"') return {{}, "an escape regedit lacks"};
          ++q;
        }
        value += data[q];
      }
      import.keys[key][name] = "sz:" + value;
      continue;
    }
    while (!data.empty() && data.back() == '\\') {
      if (lines[i + 1].substr(0, 2) != "  ") return {{}, "a continuation without indent"};
      data = data.substr(0, data.size() - 1) + lines[++i].substr(2);
    }
    import.keys[key][name] = data;
  }
  return import;
}

TEST(RegistryHiveTest, TheFileIsWhatTheRegistryEditorImports) {
  RegistryHive hive(kRoot);
  ASSERT_TRUE(hive.CreateKey("Software\\Ravelin3\\Settings"));
  std::vector<std::uint8_t> long_binary(40, 0xab);
  hive.SetValue(kKey, "User", Text("Jörg Müller ä €"));
  hive.SetValue(kKey, "MainDir", Text("C:\\Programme\\Ravelin3\\"));
  hive.SetValue(kKey, "Quote", Text("say \"hi\""));
  hive.SetValue(kKey, "Emoji", Text("\xF0\x9F\x98\x80"));
  hive.SetValue(kKey, "Größe", Dword(30));
  hive.SetValue(kKey, "Blob", Bytes(RegistryType::kBinary, long_binary));
  hive.CreateKey("Software\\Ravelin3\\Kestrel\\Überblick");
  std::string file = hive.Write();

  EditorImport import = ImportAsTheEditorDoes(file);
  ASSERT_EQ(import.error, "");
  const std::string settings = "HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings";
  ASSERT_EQ(import.keys.count(settings), 1u);
  std::map<std::string, std::string> values = import.keys[settings];
  EXPECT_EQ(values["User"], "sz:Jörg Müller ä €");
  EXPECT_EQ(values["MainDir"], "sz:C:\\Programme\\Ravelin3\\");
  EXPECT_EQ(values["Quote"], "sz:say \"hi\"");
  EXPECT_EQ(values["Emoji"], "sz:\xF0\x9F\x98\x80");
  EXPECT_EQ(values["Größe"], "dword:0000001e");
  std::string blob = "hex:ab";
  for (int i = 1; i < 40; ++i) blob += ",ab";
  EXPECT_EQ(values["Blob"], blob);
  EXPECT_EQ(import.keys.count("HKEY_CURRENT_USER\\Software\\Ravelin3\\Kestrel\\Überblick"), 1u);
  // The "ä" is one UTF-16 unit in the file, not the two bytes of UTF-8
  // that an editor reading the file as ANSI shows as "Ã¤".
  EXPECT_NE(file.find(std::string("\xE4\x00", 2)), std::string::npos);
  EXPECT_EQ(file.find("\xC3\xA4"), std::string::npos);

  // Both forms read back to the same hive, and the file writes the same again.
  EXPECT_EQ(ParseText(file), hive);
  EXPECT_EQ(ParseText(hive.Text()), hive);
  EXPECT_EQ(ParseText(file).Write(), file);
  EXPECT_EQ(rv::testing::HiveText(file), hive.Text() + "\n");
}

TEST(RegistryHiveTest, AnEmptyHiveIsTheHeaderLineAlone) {
  RegistryHive hive(kRoot);
  EXPECT_EQ(hive.Text(), "Windows Registry Editor Version 5.00\n");
  EXPECT_EQ(rv::testing::HiveText(hive.Write()), "Windows Registry Editor Version 5.00\n\n");
  EXPECT_EQ(ParseText(hive.Write()), hive);
  EXPECT_EQ(ParseText(hive.Text()), hive);
  EXPECT_EQ(ParseText(""), hive);
}

TEST(RegistryHiveTest, ReadsAnExportOfTheRegistryEditor) {
  // UTF-16LE with a byte-order mark, CR LF, continued hex lines, a default
  // value, comments, and keys whose parents are not listed.
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; exported\r\n"
      "[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\r\n"
      "@=\"default\"\r\n"
      "\"LNPicklist\"=\"P\"\r\n"
      "\"Größe\"=\"€\"\r\n"
      "\"Path\"=hex(2):25,00,54,00,\\\r\n"
      "  45,00,4d,00,50,00,25,00,00,00\r\n"
      "\"Count\"=DWORD:0000000A\r\n"
      "\"Four\"=hex(4):01,02,00,00\r\n"
      "\r\n";
  std::string bytes = "\xFF\xFE";
  // A small UTF-8 to UTF-16LE of the test text (it has no astral characters).
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = b;
    std::size_t n = 1;
    if (b >= 0xE0) {
      cp = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      n = 3;
    } else if (b >= 0xC0) {
      cp = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      n = 2;
    }
    bytes += static_cast<char>(cp & 0xFF);
    bytes += static_cast<char>(cp >> 8);
    i += n;
  }
  for (const std::string& input : {bytes, std::string("\xEF\xBB\xBF") + utf8, utf8}) {
    RegistryHive hive = ParseText(input);
    ASSERT_NE(hive.FindKey("Software"), nullptr);
    EXPECT_EQ(*hive.FindValue(kKey, ""), Text("default"));
    EXPECT_EQ(*hive.FindValue(kKey, "lnpicklist"), Text("P"));
    EXPECT_EQ(*hive.FindValue(kKey, "GRÖßE"), Text("€"));
    EXPECT_EQ(*hive.FindValue(kKey, "Path"), Text("%TEMP%", RegistryType::kExpandSz));
    EXPECT_EQ(*hive.FindValue(kKey, "Count"), Dword(10));
    EXPECT_EQ(*hive.FindValue(kKey, "Four"), Dword(0x201));
  }
}

TEST(RegistryHiveTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  RegistryHive hive(kRoot);
  EXPECT_TRUE(hive.CreateKey("Software\\Ravelin3"));
  EXPECT_TRUE(hive.CreateKey("SOFTWARE\\RAVELIN3\\Settings"));
  EXPECT_FALSE(hive.CreateKey("software\\ravelin3\\SETTINGS"));
  hive.SetValue(kKey, "LNPickList", Text("SP"));
  hive.SetValue("software\\RAVELIN3\\settings", "LNPicklist", Text("P"));
  hive.SetValue(kKey, "Ärger", Text("1"));
  hive.SetValue(kKey, "äRGER", Text("2"));
  const RegistryHive::Key* key = hive.FindKey("SOFTWARE\\ravelin3\\settings");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 2u);
  EXPECT_EQ(key->values[0].name, "LNPickList");
  EXPECT_EQ(key->values[0].value, Text("P"));
  EXPECT_EQ(key->values[1].name, "Ärger");
  EXPECT_EQ(key->values[1].value, Text("2"));
  std::string text = hive.Text();
  EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n"
                              "\"LNPickList\"=\"P\"\n"));
  // A file that spells the same name twice holds one value, as first spelt.
  RegistryHive twice = ParseText(
      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n"
      "[hkey_current_user\\a]\n\"X\"=\"2\"\n");
  ASSERT_EQ(twice.FindKey("A")->values.size(), 1u);
  EXPECT_EQ(twice.FindKey("A")->values[0].name, "x");
  EXPECT_EQ(*twice.FindValue("a", "x"), Text("2"));
}

TEST(RegistryHiveTest, DeletesKeysAndValuesWithSubkeys) {
  RegistryHive hive = ParseText(
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_CURRENT_USER\\A\\B\\C]\n\"v\"=\"1\"\n"
      "[HKEY_CURRENT_USER\\A\\D]\n\"v\"=\"2\"\n\"w\"=\"3\"\n\"v\"=-\n"
      "[-HKEY_CURRENT_USER\\A\\B]\n");
  EXPECT_EQ(hive.FindKey("A\\B"), nullptr);
  EXPECT_EQ(hive.FindKey("A\\B\\C"), nullptr);
  EXPECT_EQ(hive.FindValue("A\\D", "v"), nullptr);
  EXPECT_EQ(*hive.FindValue("A\\D", "w"), Text("3"));
  EXPECT_TRUE(hive.DeleteKey("a"));
  EXPECT_FALSE(hive.DeleteKey("a"));
  EXPECT_EQ(hive.FindKey("A\\D"), nullptr);
}

struct MalformedCase {
  const char* label;
  std::string text;
  int line;
};

TEST(RegistryHiveTest, AMalformedHiveNamesTheFileAndTheLine) {
  const std::string h = "Windows Registry Editor Version 5.00\n\n";
  const MalformedCase cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\A]\n", 1},
      {"old header", "REGEDIT4\n", 1},
      {"value before any key", h + "\"a\"=\"b\"\n", 3},
      {"unclosed key", h + "[HKEY_CURRENT_USER\\A\n", 3},
      {"other hive", h + "[HKEY_LOCAL_MACHINE\\A]\n", 3},
      {"empty key part", h + "[HKEY_CURRENT_USER\\A\\\\B]\n", 3},
      {"unterminated name", h + "[HKEY_CURRENT_USER\\A]\n\"a=\"b\"\n", 4},
      {"no equals", h + "[HKEY_CURRENT_USER\\A]\n\"a\" \"b\"\n", 4},
      {"unknown escape", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"\\n\"\n", 4},
      {"text after value", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" x\n", 4},
      {"bad dword", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:xyz\n", 4},
      {"long dword", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n", 4},
      {"bad hex", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:0g\n", 4},
      {"bad hex continued", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n  zz\n", 5},
      {"continuation at the end", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n", 4},
      {"odd utf-16 text", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(1):61\n", 4},
      {"short hex(4)", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(4):01,02\n", 4},
      {"unknown data", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=str:x\n", 4},
      {"stray text", h + "[HKEY_CURRENT_USER\\A]\nnonsense\n", 4},
      {"not utf-8", h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"\xE4\"\n", 4},
      {"utf-16 big endian", "\xFE\xFF", 1},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      RegistryHive::Parse(c.text, kRoot, "/x/HKEY_CURRENT_USER.reg");
      ADD_FAILURE() << "parsed";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), kBadHive);
      EXPECT_THAT(error.Description(), HasSubstr("'/x/HKEY_CURRENT_USER.reg'"));
      EXPECT_THAT(error.Description(), HasSubstr("line " + std::to_string(c.line) + ":"));
    }
  }
}

TEST(RegistryHiveTest, RefusesWhatAFileCouldNotCarry) {
  EXPECT_TRUE(RegistryHive::IsValidKeyPath(""));
  EXPECT_TRUE(RegistryHive::IsValidKeyPath("Software\\Ravelin3"));
  EXPECT_FALSE(RegistryHive::IsValidKeyPath("Software\\\\Ravelin3"));
  EXPECT_FALSE(RegistryHive::IsValidKeyPath("\\Software"));
  EXPECT_FALSE(RegistryHive::IsValidKeyPath("Software\n"));
  EXPECT_FALSE(RegistryHive::IsValidValueName("a\nb"));
  EXPECT_FALSE(RegistryHive::IsValidValueName("\xE4"));
  EXPECT_TRUE(RegistryHive::IsValidValue(Text(std::string("a\0b", 3))));
  EXPECT_FALSE(RegistryHive::IsValidValue(Text("\xE4")));
  // A surrogate pair spelt as two lone halves could not be told from the pair.
  EXPECT_FALSE(RegistryHive::IsValidValue(Text("\xED\xA0\x80\xED\xB0\x80")));
}

// "A\\A\\...": a key path of `depth` levels.
std::string DeepPath(std::size_t depth) {
  std::string path = "K";
  for (std::size_t i = 1; i < depth; ++i) path += "\\K";
  return path;
}

TEST(RegistryHiveTest, KeysNestAtMost512LevelsAsOnWindows) {
  EXPECT_TRUE(RegistryHive::IsValidKeyPath(DeepPath(kMaxKeyDepth)));
  EXPECT_FALSE(RegistryHive::IsValidKeyPath(DeepPath(kMaxKeyDepth + 1)));
  RegistryHive hive(kRoot);
  EXPECT_TRUE(hive.CreateKey(DeepPath(kMaxKeyDepth)));
  EXPECT_FALSE(hive.CreateKey(DeepPath(kMaxKeyDepth + 1)));
  EXPECT_EQ(hive.FindKey(DeepPath(kMaxKeyDepth + 1)), nullptr);
  for (std::size_t depth : {kMaxKeyDepth + 1, std::size_t{20000}}) {
    SCOPED_TRACE(depth);
    std::string file = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" +
                       DeepPath(depth) + "]\n\"v\"=\"1\"\n";
    try {
      RegistryHive::Parse(file, kRoot, "deep.reg");
      ADD_FAILURE() << "parsed";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), kBadHive);
      EXPECT_THAT(error.Description(), HasSubstr("line 3: a key deeper than 512 levels"));
    }
  }
}

TEST(RegistryHiveTest, AHiveReadAndWrittenUnchangedGivesTheSameText) {
  const std::string h = "Windows Registry Editor Version 5.00\n";
  const std::string deep = "[HKEY_CURRENT_USER\\" + DeepPath(kMaxKeyDepth) + "]\n\"v\"=\"1\"\n";
  const std::pair<const char*, std::string> cases[] = {
      // Every key on its own line, as the registry editor exports.
      {"every key listed",
       h + "\n[HKEY_CURRENT_USER\\Software]\n"
           "\n[HKEY_CURRENT_USER\\Software\\Ravelin3]\n"
           "\n[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n\"A\"=\"1\"\n"},
      // Parents only implied by the keys below them stay implied.
      {"parents implied", h + "\n[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings]\n\"A\"=\"1\"\n"
                              "\n[HKEY_CURRENT_USER\\Software\\Ravelin3\\Settings\\Sub]\n"},
      {"a deep key is one line", h + "\n" + deep},
      {"values at the root", h + "\n[HKEY_CURRENT_USER]\n\"R\"=dword:00000001\n"},
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    RegistryHive hive = ParseText(text);
    EXPECT_EQ(hive.Text(), text);
    EXPECT_EQ(ParseText(hive.Text()), hive);
  }
  // A key made through the registry operations gets its parents listed, and
  // a parent whose last implying subkey is deleted keeps a line of its own.
  RegistryHive implied = ParseText(h + "\n[HKEY_CURRENT_USER\\A\\B]\n");
  implied.CreateKey("A\\C\\D");
  EXPECT_EQ(implied.Text(), h + "\n[HKEY_CURRENT_USER\\A\\B]\n\n[HKEY_CURRENT_USER\\A\\C]\n"
                                "\n[HKEY_CURRENT_USER\\A\\C\\D]\n");
  implied.DeleteKey("A\\B");
  implied.DeleteKey("A\\C");
  EXPECT_EQ(implied.Text(), h + "\n[HKEY_CURRENT_USER\\A]\n");
  EXPECT_EQ(ParseText(implied.Text()), implied);
}

}  // namespace
}  // namespace rv::desktop
