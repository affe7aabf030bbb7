#pragma once

// What @DbLookup, @DbColumn and @DbName reach on the stand-in: the views of
// the desktop's databases, local or on a server, read from their DXL files.

#include <memory>
#include <string>

#include "platform/notes/formula/formula.h"
#include "platform/notes/store.h"

namespace rv::notes {

class StandInFormulaDatabases : public formula::FormulaDatabases {
 public:
  // `current` is the database the formula runs in (server "" when local).
  StandInFormulaDatabases(Store& store, formula::DatabaseName current);

  formula::DatabaseName Current() override;
  std::string CurrentTitle() override;
  std::string CurrentReplicaId() override;
  std::optional<ValueList> DocumentItem(const std::string& unid, const std::string& item) override;
  // Database paths stay inside the data folder (or the server's folder): an
  // absolute path or one with ".." parts finds no database.
  formula::FormulaView View(const formula::DatabaseName& database,
                            const std::string& view) override;

 private:
  // The current database's data; throws LookupFailure when it is gone.
  std::shared_ptr<const DatabaseData> CurrentData();

  Store& store_;
  formula::DatabaseName current_;
};

}  // namespace rv::notes
