#include "linker/tests/desktop_support.h"

#include <cstdio>
#include <fstream>

#include "shared/captions.h"

namespace rv::linker_testing {
namespace {

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

}  // namespace

std::string TextItem(const std::string& name, const std::string& value) {
  return "<item name='" + name + "'><text>" + value + "</text></item>";
}

std::string TextListItem(const std::string& name, const std::vector<std::string>& values) {
  std::string items = "<item name='" + name + "'><textlist>";
  for (const std::string& value : values) items += "<text>" + value + "</text>";
  return items + "</textlist></item>";
}

std::string NumberItem(const std::string& name, const std::string& number) {
  return "<item name='" + name + "'><number>" + number + "</number></item>";
}

std::string DateItem(const std::string& name, const std::string& dxl_datetime) {
  return "<item name='" + name + "'><datetime>" + dxl_datetime + "</datetime></item>";
}

std::string RichTextItem(const std::string& name, const std::vector<std::string>& paragraphs) {
  std::string item = "<item name='" + name + "'><richtext>";
  for (const std::string& paragraph : paragraphs) item += "<par>" + paragraph + "</par>";
  return item + "</richtext></item>";
}

std::string Unid(int n) {
  char buffer[33];
  std::snprintf(buffer, sizeof buffer, "%032X", n);
  return buffer;
}

std::string DatabaseDxl(const std::string& path, const std::string& replica_id,
                        const std::vector<DxlDocument>& documents) {
  std::string dxl =
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<database xmlns='http://www.lotus.com/dxl' version='8.5' path='" +
      path + "' title='Test'>\n<databaseinfo replicaid='" + replica_id + "'/>\n";
  dxl +=
      "<view name='Projects'><noteinfo noteid='11e' unid='AAAA0000AAAA0000AAAA0000AAAA0001'/>"
      "<code event='selection'><formula>SELECT @All</formula></code>"
      "<column itemname='Subject' sort='ascending'/></view>\n"
      "<view name='Locations'><noteinfo noteid='122' unid='AAAA0000AAAA0000AAAA0000AAAA0002'/>"
      "<code event='selection'><formula>SELECT Form = \"Location\"</formula></code>"
      "<column itemname='Name' sort='ascending'/></view>\n";
  int note_id = 0x900;
  for (const DxlDocument& document : documents) {
    char id[16];
    std::snprintf(id, sizeof id, "%x", note_id += 4);
    dxl += "<document form='" + document.form + "'><noteinfo noteid='" + id + "' unid='" +
           document.unid + "'/>" + document.items + "</document>\n";
  }
  return dxl + "</database>\n";
}

void DesktopTest::SetUp() {
  paths_ = std::make_unique<desktop::DesktopPaths>(root_);
  Client([](notes::ClientState& client) {
    client.running = true;
    client.com_installed = true;
    client.user = kUser;
  });
  WriteNotesIni("[Notes]\r\nLocation=Office,1,2\r\n");
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  app_ = std::make_shared<mm::StandinApplication>(*paths_);
  map_ = app_->NewDocument("Map1");
  target_ = map_->CentralTopic()->AddSubTopic("Projects");
  target_->Select();
  std::filesystem::create_directories(IconsDir());

  context_.platform.notes = notes_.get();
  context_.platform.ui = &ui_;
  context_.platform.windows = &windows_;
  context_.platform.locale = &locale_;
  context_.platform.clock = &clock_;
  context_.MindManagerApp = app_;
  context_.settings.MainDir = (root_ / "programs").string() + "/";
  context_.settings.DocContent = false;
  context_.strings.text = ".";  // no resource file: every text is its English default
  context_.msgTitle = "Ravelin";
  context_.LinkNamespace = kLinkNamespaceUri;
  context_.CategoryManagerNamespace = kCategoryManagerNamespaceUri;
  context_.LineBreak = "\r\n";
}

void DesktopTest::TearDown() {
  context_ = LinkerContext();
  target_.reset();
  map_.reset();
  app_.reset();
  notes_.reset();
}

void DesktopTest::PutDatabase(const std::string& server, const std::string& path,
                              const std::vector<DxlDocument>& documents,
                              const std::string& replica_id) {
  WriteFile(notes_->DatabaseFile(server, path), DatabaseDxl(path, replica_id, documents));
}

void DesktopTest::Client(const std::function<void(notes::ClientState&)>& change) {
  notes::UpdateClientState(paths_->NotesClient(), change);
}

void DesktopTest::SelectInView(const std::vector<std::string>& unids, const std::string& view) {
  Client([&](notes::ClientState& client) {
    client.current_database = notes::DatabasePlace{kServer, kProjectsPath};
    client.current_view = notes::ClientState::View{{kServer, kProjectsPath}, view, unids};
  });
}

void DesktopTest::OpenDocument(const std::string& unid) {
  Client([&](notes::ClientState& client) {
    client.current_database = notes::DatabasePlace{kServer, kProjectsPath};
    client.current_document = notes::ClientState::Document{{kServer, kProjectsPath}, unid, {}};
  });
}

void DesktopTest::WriteNotesIni(const std::string& text) { WriteFile(paths_->NotesIni(), text); }

mm::Map& DesktopTest::MapData() { return map_->MapData(); }

std::vector<std::string> DesktopTest::SubTopics(const std::string& oid) {
  return MapData().SubTopics(oid);
}

std::vector<std::pair<std::string, std::string>> DesktopTest::LinkAttributes(
    const std::string& oid) {
  for (auto& [uri, attributes] : MapData().AllAttributes(oid)) {
    if (uri == kLinkNamespaceUri) return attributes;
  }
  return {};
}

std::filesystem::path DesktopTest::IconsDir() const { return root_ / "programs" / "Icons"; }

}  // namespace rv::linker_testing
