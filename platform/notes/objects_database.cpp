// The database object: opening its file, its documents by ID, new and profile documents.

#include "platform/notes/objects.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/notes/dxl.h"
#include "platform/notes/objects_shared.h"
#include "platform/notes/store.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/value.h"

namespace rv::notes {

StandInDatabase::StandInDatabase(std::shared_ptr<Store> store, std::string server, std::string path)
    : store_(std::move(store)), server_(Trim(server)), path_(Trim(path)) {
  file_ = store_->FileOf(server_, path_);
  key_ = Store::LoadKey(file_);
  open_ = store_->Load(file_, key_) != nullptr;
}

std::string StandInDatabase::Server() { return store_->ServerFullName(server_); }
std::string StandInDatabase::FilePath() { return NotesFilePath(path_); }
std::string StandInDatabase::ReplicaID() { return Data()->replica_id; }
std::string StandInDatabase::Title() { return Data()->title; }
bool StandInDatabase::IsOpen() { return open_; }

bool StandInDatabase::Open() {
  if (!open_) open_ = store_->Load(file_, key_) != nullptr;
  return open_;
}

std::shared_ptr<const DatabaseData> StandInDatabase::Data() {
  std::shared_ptr<const DatabaseData> data = open_ ? store_->Load(file_, key_) : nullptr;
  if (!data) {
    NotesFail(notes_error::kDatabaseNotOpen,
              "Database " + server_ + "!!" + path_ + " has not been opened yet");
  }
  return data;
}

std::shared_ptr<StandInDocument> StandInDatabase::MakeDocument(const NoteData& note) {
  auto data = Data();
  // The note lives in the loaded data: shared, not copied.
  std::shared_ptr<const NoteData> shared(data, &note);
  return std::make_shared<StandInDocument>(shared_from_this(), std::move(data), std::move(shared));
}

std::shared_ptr<NotesDocument> StandInDatabase::GetProfileDocument(const std::string& name,
                                                                   const std::string& key) {
  auto data = Data();
  if (const NoteData* profile = data->FindProfile(name, key)) return MakeDocument(*profile);
  NoteData note;
  note.kind = NoteKind::kProfile;
  note.element = "profiledocument";
  note.profile_name = name;
  note.profile_key = key;
  note.unid = NewUniversalId();
  note.note_id = "0";
  note.SetCreated(store_->clock().Now());
  note.SetModified(note.Created());
  return std::make_shared<StandInDocument>(shared_from_this(), data,
                                           std::make_shared<const NoteData>(std::move(note)));
}

std::shared_ptr<NotesDocument> StandInDatabase::CreateDocument() { return NewDocument(""); }

std::shared_ptr<StandInDocument> StandInDatabase::NewDocument(const std::string& unid) {
  NoteData note;
  note.kind = NoteKind::kDocument;
  note.element = "document";
  note.unid = unid.empty() ? NewUniversalId() : UpperCase(unid);
  note.note_id = "0";
  note.SetCreated(store_->clock().Now());
  note.SetModified(note.Created());
  return std::make_shared<StandInDocument>(shared_from_this(), Data(),
                                           std::make_shared<const NoteData>(std::move(note)));
}

std::shared_ptr<NotesDocument> StandInDatabase::GetDocumentByUNID(const std::string& unid) {
  auto data = Data();
  // Blanks around the ID are dropped (as Trim does) without a copy of it.
  std::string_view trimmed = unid;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (const NoteData* note = data->FindDocument(trimmed)) return MakeDocument(*note);
  std::string wanted = UpperCase(Trim(unid));
  for (const NoteData& note : data->notes) {
    if (!note.unid.empty() && note.unid == wanted) return MakeDocument(note);
  }
  NotesFail(notes_error::kInvalidUnid, "Invalid universal id");
}

std::shared_ptr<NotesDocument> StandInDatabase::GetDocumentByID(const std::string& note_id) {
  auto data = Data();
  const NoteData* note = data->FindNoteById(Trim(note_id));
  return note ? MakeDocument(*note) : nullptr;
}

}  // namespace rv::notes
