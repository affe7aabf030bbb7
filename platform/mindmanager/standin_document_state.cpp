// A document's state: its working copy read, rebased onto other programs' commits, committed.

#include "platform/mindmanager/standin.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/journal.h"
#include "platform/desktop/state_file.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/map.h"
#include "platform/mindmanager/mmap_archive.h"
#include "platform/mindmanager/standin_objects.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

constexpr std::size_t kMaxFileBytes = kMaxEntryBytes;

// Working copies this process wrote: a map of this process that last looked
// at its working copy before such a write looks again on its next read.
std::atomic<std::uint64_t> working_copy_writes{0};

// How long a look at the working copy stays good for another program's
// commit. A program reads its map a hundred times per imported document, a
// look (a stat) costs more than the read itself, and a commit of another
// program is never lost for it: every commit goes onto the newest copy
// under the lock.
constexpr auto kLookStaysGood = std::chrono::milliseconds(5);

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw AutomationError(error_number::kFileNotFound, "File not found: '" + file.string() + "'");
  }
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileBytes) {
    throw AutomationError(error_number::kFileAccess,
                          "The file '" + file.string() + "' is too large");
  }
  std::optional<std::string> bytes = desktop::ReadStateFile(file);
  if (!bytes)
    throw AutomationError(error_number::kFileNotFound, "File not found: '" + file.string() + "'");
  return *bytes;
}

void WriteWorkingCopy(const std::filesystem::path& file, const std::string& bytes) {
  desktop::WriteStateFileAtomically(file, bytes);
  ++working_copy_writes;
}

Map& DocumentState::Loaded() {
  if (!map) {
    desktop::FileStamp stamp = desktop::StampOf(working_copy);
    std::optional<std::string> bytes = desktop::ReadStateFile(working_copy);
    if (!bytes) {
      throw AutomationError(error_number::kFileNotFound,
                            "The working copy of '" + entry.name + "' is missing");
    }
    map = std::make_unique<Map>(Map::Load(*bytes));
    base = std::move(*bytes);
    base_stamp = stamp;
    return *map;
  }
  // Another program's commit replaces the working copy (a new inode): this
  // program then goes on from that copy, as from one live document.
  auto now = std::chrono::steady_clock::now();
  std::uint64_t writes = working_copy_writes.load();
  if (looked_writes == writes && now - looked_at < kLookStaysGood) return *map;
  looked_at = now;
  looked_writes = writes;
  desktop::FileStamp stamp = desktop::StampOf(working_copy);
  if (stamp != base_stamp) {
    std::optional<std::string> bytes = desktop::ReadStateFile(working_copy);
    if (bytes && *bytes != base) {
      Rebase(std::move(*bytes), stamp);
    } else {
      base_stamp = stamp;
    }
  }
  return *map;
}

void DocumentState::Adopt(std::unique_ptr<Map> loaded, std::string bytes) {
  map = std::move(loaded);
  base = std::move(bytes);
  base_stamp = desktop::StampOf(working_copy);
  changes.clear();
  added_.clear();
}

void DocumentState::Edit(std::string topic, std::string what, std::function<void(Map&)> apply) {
  apply(Loaded());
  // An import makes some forty changes to each topic it adds: none of them
  // is kept for more than its description (an import of ten thousand
  // documents would keep a hundred megabytes of them).
  if (!topic.empty() && added_.count(topic)) apply = nullptr;
  changes.push_back({std::move(topic), std::move(what), std::move(apply)});
}

void DocumentState::AddTopic(const std::string& parent, const std::string& text,
                             const std::string& oid) {
  Loaded().AddSubTopic(parent, text, oid);
  std::function<void(Map&)> apply;
  // A topic added below another one of this program's goes with that one.
  if (!added_.count(parent)) {
    apply = [this, parent, oid](Map& fresh) { fresh.CopyTopicFrom(*map, parent, oid); };
  }
  added_.insert(oid);
  changes.push_back({parent, "subtopic " + oid, std::move(apply)});
}

void DocumentState::Rebase(std::string newest, desktop::FileStamp stamp) {
  Map fresh = Map::Load(newest);
  std::vector<MapChange> kept;
  // Dropped changes, reported once per topic and reason.
  struct Dropped {
    std::string topic, reason;
    std::vector<std::string> changes;
  };
  std::vector<Dropped> dropped;
  for (MapChange& change : changes) {
    std::string reason;
    // A change to a topic of this program's own came with the topic, unless
    // the program has deleted that topic since.
    if (!change.apply && !map->HasTopic(change.topic)) continue;
    if (!change.topic.empty() && !fresh.HasTopic(change.topic)) {
      reason = "another program deleted the topic";
    } else if (!change.apply) {
      kept.push_back(std::move(change));
      continue;
    } else {
      try {
        change.apply(fresh);
        kept.push_back(std::move(change));
        continue;
      } catch (const AutomationError& error) {
        reason = error.Description();
      }
    }
    if (dropped.empty() || dropped.back().topic != change.topic ||
        dropped.back().reason != reason) {
      dropped.push_back({change.topic, reason, {}});
    }
    dropped.back().changes.push_back(change.what);
  }
  *map = std::move(fresh);  // the same object: references to the map stay valid
  changes = std::move(kept);
  std::erase_if(added_, [this](const std::string& oid) { return !map->HasTopic(oid); });
  base = std::move(newest);
  base_stamp = stamp;
  desktop::Journal journal(paths.Journal());
  for (const Dropped& d : dropped) {
    journal.Append(
        "mm.change-dropped",
        {{"map", entry.name}, {"topic", d.topic}, {"changes", d.changes}, {"reason", d.reason}});
    std::cerr << "MindManager stand-in: " << d.changes.size()
              << (d.changes.size() == 1 ? " change" : " changes") << " to topic " << d.topic
              << " of '" << entry.name << "' dropped: " << d.reason << "\n";
  }
}

void DocumentState::Commit() {
  if (!map || changes.empty()) return;
  desktop::FileStamp stamp = desktop::StampOf(working_copy);
  std::optional<std::string> newest = desktop::ReadStateFile(working_copy);
  if (newest && *newest != base) {
    Rebase(std::move(*newest), stamp);
    if (changes.empty()) return;  // all dropped: the newest copy stays as it is
  }
  std::string bytes = map->Save();
  WriteWorkingCopy(working_copy, bytes);
  base = std::move(bytes);
  base_stamp = desktop::StampOf(working_copy);
  changes.clear();
  added_.clear();
}

void DocumentState::WriteEntry() {
  WriteEntry([this](DocumentEntry& stored) { stored = entry; });
}

void DocumentState::WriteEntry(const std::function<void(DocumentEntry&)>& change) {
  UpdateApplicationState(paths, [&](ApplicationState& state) {
    if (DocumentEntry* stored = state.Find(entry.id)) change(*stored);
  });
}

void GatherApplicationChange(const desktop::DesktopPaths& paths,
                             std::function<bool(ApplicationState&)> change) {
  desktop::GatherStateFileUpdate(
      paths.MindManagerApplication(),
      [change = std::move(change)](
          const std::optional<std::string>& text) -> std::optional<std::string> {
        ApplicationState state = text ? ApplicationState::Parse(*text) : ApplicationState{};
        if (!change(state)) return std::nullopt;
        return state.ToXml();
      });
}

void UpdateApplicationState(const desktop::DesktopPaths& paths,
                            const std::function<void(ApplicationState&)>& change) {
  desktop::UpdateStateFile(
      paths.MindManagerApplication(),
      [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        ApplicationState state = text ? ApplicationState::Parse(*text) : ApplicationState{};
        change(state);
        return state.ToXml();
      });
}

}  // namespace rv::mm
