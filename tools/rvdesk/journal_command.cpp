// rvdesk journal: what the programs showed and did on the desktop.

#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/desktop/journal.h"
#include "tools/rvdesk/command.h"

namespace rv::rvdesk {
namespace {

struct JournalOptions {
  bool clear = false;
  void Declare(CLI::App& app) { app.add_flag("--clear", clear, "empty the journal"); }
};

int ShowJournal(Invocation& call, JournalOptions& options) {
  bool clear = options.clear;
  desktop::Journal journal(call.desktop.Journal(), "rvdesk");
  if (clear) {
    journal.Clear();
    return 0;
  }
  nlohmann::json all = nlohmann::json::array();
  for (nlohmann::json& entry : journal.Read()) {
    if (entry.is_discarded()) continue;  // a line that is no JSON object
    if (call.json) {
      all.push_back(std::move(entry));
    } else {
      call.out << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
  }
  if (call.json) {
    call.out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return 0;
}

}  // namespace

RVDESK_COMMAND("journal",
               "print the journal, one JSON object a line (--json: one array), or empty it",
               "rvdesk journal | grep msgbox\nrvdesk journal --clear", Parsed(ShowJournal));

}  // namespace rv::rvdesk
