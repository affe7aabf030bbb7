#pragma once

// The stand-in MindManager behind the automation interfaces.
//
// Persistence rule: what concerns application.xml (documents opened or
// created, the active document, selections, the running flag) is written at
// once, read-modify-write under the file's lock. Changes to a map's content
// are kept in memory and written atomically to its working copy by Commit(),
// which the application object also runs when it is destroyed; so a program
// run followed by `rvdesk mm show` sees everything the run changed. Maps are
// never written to their full name except by SaveAs (rvdesk mm save).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/state_file.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/map.h"
#include "platform/mindmanager/map_change_log.h"
#include "shared/mindmanager_component.h"

namespace rv::mm {

// One open map of the stand-in: its entry in application.xml and, once it
// has been touched, the map itself.
// Writes a working copy (atomically, as every state file) and lets every
// map of this process see it on its next read.
void WriteWorkingCopy(const std::filesystem::path& file, const std::string& bytes);

struct DocumentState {
  DocumentEntry entry;
  std::filesystem::path working_copy;
  std::unique_ptr<Map> map;       // loaded on first use
  std::string base;               // the working copy's bytes that `map` stands on
  desktop::FileStamp base_stamp;  // the working copy's stamp when they were read or written
  MapChangeLog changes;           // made since then, not yet in the working copy
  desktop::DesktopPaths paths;
  // When the working copy was last looked at for another program's commit,
  // and how many working copies this process had written by then.
  std::chrono::steady_clock::time_point looked_at{};
  std::uint64_t looked_writes = ~std::uint64_t{0};

  explicit DocumentState(desktop::DesktopPaths desktop) : paths(std::move(desktop)) {}
  // The map; when another program has committed to the working copy since
  // it was read, it is first moved onto that newest copy with this
  // program's uncommitted changes applied again.
  Map& Loaded();
  // Applies a change to the map and keeps it for the commit; a change that
  // throws is not kept. A change to a topic this program added since its
  // last commit is kept by its description only: the topic goes over whole.
  void Edit(std::string topic, std::string what, std::function<void(Map&)> apply);
  // Adds a subtopic with the identifier chosen for it. Until the commit the
  // topic is this program's alone, so it goes onto another program's newer
  // copy whole, as it is in this program's map then, with all below it.
  void AddTopic(const std::string& parent, const std::string& text, const std::string& oid);
  bool Dirty() const { return !changes.empty(); }
  // Writes the changes into the newest working copy. The caller holds the
  // lock of application.xml, which every commit takes.
  void Commit();
  // Changes application.xml's entry of this document (selection, names,
  // read-only flag): only what `change` sets, so that what another program
  // changed in the entry meanwhile stays.
  void WriteEntry(const std::function<void(DocumentEntry&)>& change);
  // Inspection: writes the whole entry as this program holds it.
  void WriteEntry();
  // A map just written as the working copy's bytes.
  void Adopt(std::unique_ptr<Map> loaded, std::string bytes);

 private:
  // The changes applied again to `newest`; a change to a topic that is gone
  // there (or that fails there) is dropped and reported in the journal and
  // on stderr, never brought back.
  void Rebase(std::string newest, desktop::FileStamp stamp);

  std::unordered_set<std::string> added_;  // topics this program added since its last commit
};

class StandinDocument final : public MindManagerDocument,
                              public std::enable_shared_from_this<StandinDocument> {
 public:
  explicit StandinDocument(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

  std::string Name() override;
  std::string FullName() override;
  std::string Path() override;
  bool ReadOnly() override;
  std::shared_ptr<MindManagerTopic> CentralTopic() override;
  std::shared_ptr<MindManagerSelection> Selection() override;
  std::shared_ptr<MindManagerTopic> TopicByGuid(const std::string& guid) override;
  std::vector<std::shared_ptr<MindManagerTopic>> TopicsWithAttribute(
      const std::string& namespace_uri, const std::string& name) override;
  bool HasAttributes(const std::string& namespace_uri) override;
  std::shared_ptr<MindManagerAttributes> Attributes(const std::string& namespace_uri) override;
  std::string Author() override;
  std::string Subject() override;
  int VersionNumber() override;
  std::shared_ptr<MindManagerImageExporter> ImageExporter() override;
  std::shared_ptr<MindManagerResourceList> ResourceList() override;

  // Inspection surface for tests and rvdesk.
  Map& MapData() { return state_->Loaded(); }
  const std::shared_ptr<DocumentState>& State() const { return state_; }
  void SetAuthor(const std::string& author);
  void SetSubject(const std::string& subject);
  void SetVersionNumber(int version);

 private:
  std::shared_ptr<DocumentState> state_;
};

class StandinApplication final : public MindManagerApplication {
 public:
  // Attaches to the stand-in MindManager of a desktop (starting it when it
  // is not running); throws AutomationError 429 when it is not installed.
  explicit StandinApplication(desktop::DesktopPaths paths);
  ~StandinApplication() override;
  StandinApplication(const StandinApplication&) = delete;
  StandinApplication& operator=(const StandinApplication&) = delete;

  std::string Version() override;
  std::shared_ptr<MindManagerDocuments> Documents(bool visible_only = false) override;
  std::shared_ptr<MindManagerDocument> ActiveDocument() override;
  WindowHandle MainWindowHandle() override;
  int WindowState() override;
  std::shared_ptr<MindManagerAddInHandler> AddInHandler(
      std::shared_ptr<MindManagerTopic> topic) override;
  std::int32_t SettingsProperty() override;

  // Writes every changed map to its working copy (atomically, under the
  // lock of application.xml).
  void Commit();

  // Inspection surface for tests and rvdesk.
  // Opens a map file (as Documents()->Open does) with a read-only flag.
  std::shared_ptr<StandinDocument> OpenFile(const std::filesystem::path& file, bool read_only);
  // A new unsaved map named `name` (empty: the next "MapN"); it becomes active.
  std::shared_ptr<StandinDocument> NewDocument(const std::string& name);
  // Writes the map to a file and makes that its full name.
  void SaveAs(const std::shared_ptr<StandinDocument>& document, const std::filesystem::path& file);
  std::vector<std::shared_ptr<StandinDocument>> OpenDocuments();
  const desktop::DesktopPaths& Paths() const { return paths_; }

 private:
  std::shared_ptr<DocumentState> StateFor(int id);
  void Activate(int id);

  desktop::DesktopPaths paths_;
  desktop::Journal journal_;
  std::vector<std::shared_ptr<DocumentState>> documents_;
};

class StandinMindManagerFactory final : public MindManagerFactory {
 public:
  explicit StandinMindManagerFactory(desktop::DesktopPaths paths) : paths_(std::move(paths)) {}
  std::shared_ptr<MindManagerApplication> CreateApplication() override;

 private:
  desktop::DesktopPaths paths_;
};

// Read-modify-write of application.xml under its lock.
void UpdateApplicationState(const desktop::DesktopPaths& paths,
                            const std::function<void(ApplicationState&)>& change);
// The same, gathered with the program's other changes of application.xml
// when it gathers them (desktop::WriteGathering): `change` owns what it
// captures and returns false when it changes nothing.
void GatherApplicationChange(const desktop::DesktopPaths& paths,
                             std::function<bool(ApplicationState&)> change);

}  // namespace rv::mm
