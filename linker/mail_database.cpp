#include "linker/mail_database.h"

#include "linker/automation_objects.h"
#include "shared/automation_error.h"
#include "shared/context.h"
#include "shared/helpers.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/strings.h"

namespace rv {
namespace {

void ShowPlainMessage(SharedContext& context, const std::string& text) {
  ShowMessage(context, text, mb::kOkOnly);
}

std::string FromAddressBook(SharedContext& context) {
  NotesSession& session = OleSession(context);
  std::string names = session.GetEnvironmentString("Names", true);
  // Only the first of several address books is read.
  std::string book = names.empty() ? std::string("names.nsf") : GetField(names, ",", 1);
  std::shared_ptr<NotesDatabase> database = session.GetDatabase("", book);
  if (!database || !database->IsOpen()) {
    ShowPlainMessage(context, GetString(context, "msg", "msgNoNames", 0,
                                        "Your local address book could not be found. Please "
                                        "contact your administrator."));
    return "";
  }
  std::shared_ptr<NotesView> view = database->GetView("Locations");
  const std::string& location = context.notes.saved_location;
  if (location.find(',') == std::string::npos) return "";
  std::string location_name = TextBefore(location, ",");
  if (location_name.empty()) return "";
  Required(view);

  std::shared_ptr<NotesDocumentCollection> candidates =
      Required(view->GetAllDocumentsByKey(Value(location_name), false));
  const std::string user = UpperCase(session.UserName());
  for (std::shared_ptr<NotesDocument> document = candidates->GetFirstDocument(); document;
       document = candidates->GetNextDocument(*document)) {
    if (FirstText(context, *document, "Name") != location_name) continue;
    std::string source = FirstText(context, *document, "Source");
    if (UpperCase(source) != user && source != "*") continue;
    std::string server = FirstText(context, *document, "MailType") == "0"
                             ? FirstText(context, *document, "MailServer")
                             : std::string();
    return server + "!!" + FirstText(context, *document, "MailFile");
  }
  ShowPlainMessage(context, ReplaceAll(GetString(context, "msg", "msgLocationNotFound", 0,
                                                 "Location not found: %1"),
                                       "%1", location_name));
  return "";
}

}  // namespace

std::string FindLocation(SharedContext& context, bool use_com) {
  if (use_com) {
    if (!OpenComSession(context) || !context.notes.com_session) return "";
    std::shared_ptr<NotesDbDirectory> directory = context.notes.com_session->GetDbDirectory("");
    if (!directory) return "";
    std::shared_ptr<NotesDatabase> mail = directory->OpenMailDatabase();
    if (!mail) return "";
    return mail->Server() + "!!" + mail->FilePath();
  }
  try {
    return FromAddressBook(context);
  } catch (const AutomationError&) {
    // A location document that cannot be read means "not found here"; the
    // Domino session is asked next.
    return "";
  }
}

std::shared_ptr<NotesDatabase> OpenMailDatabase(SharedContext& context) {
  if (context.notes.mail_database) return context.notes.mail_database;
  std::string mail_path = FindLocation(context, false);
  if (mail_path.empty()) mail_path = FindLocation(context, true);
  const std::string not_found =
      GetString(context, "msg", "msgNoMailDB", 0, "Your mail database could not be found!");
  if (mail_path.empty()) {
    ShowPlainMessage(context, not_found);
    return nullptr;
  }
  std::size_t cut = mail_path.find("!!");
  std::string server = mail_path.substr(0, cut);
  std::string path = cut == std::string::npos ? std::string() : mail_path.substr(cut + 2);
  context.notes.mail_database = OleSession(context).GetDatabase(server, path);
  context.notes.mail_database_looked_up = context.notes.mail_database != nullptr;
  if (!context.notes.mail_database || !context.notes.mail_database->IsOpen()) {
    ShowPlainMessage(context, not_found);
    return nullptr;
  }
  return context.notes.mail_database;
}

}  // namespace rv
