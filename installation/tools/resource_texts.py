"""Source texts of Res.rv3 (English) and Res1031.rv3 (German).

Edit the texts here (UTF-8), then run make_resources.py. Each section lists
(key, English, German). The English text is the program's own default for
that lookup, word for word; the German one is its translation. Texts are
written as they are shown: CRLF is a line break, blanks are blanks.

Order matters: the programs find a key by searching "key=" anywhere in the
section, so a key that is the tail of another key (Caption / RadioCaption)
must come before it. check_resources.py proves every lookup.
"""

CRLF = "\r\n"

# Where the maker's web site is shown and opened (options dialog).
SITE_NAME = "www.ravelin.example"
SITE_URL = "http://www.ravelin.example"

# (section, [(key, English, German), ...]) in file order.
SECTIONS = [
    ("msg", [
        ("msgTitle", "Ravelin", "Ravelin"),
        ("msgNoView", "The current view could not be found!",
         "Die aktuelle Ansicht konnte nicht gefunden werden!"),
        ("msgMapPartTopicDeleted",
         "The topic of these map part settings has been deleted. The settings were not saved.",
         "Der Zweig dieser Map-Teil-Einstellungen wurde gelöscht. Die Einstellungen wurden "
         "nicht gespeichert."),
        ("msgWrongVersion", "This MindManager version is not supported!",
         "Diese MindManager-Version wird nicht unterstützt!"),
        ("msg9001", "9001: Error reading the application settings!",
         "9001: Fehler beim Lesen der Programmeinstellungen!"),
        ("msg9002", "9002: Error creating the user settings!",
         "9002: Fehler beim Anlegen der Benutzereinstellungen!"),
        ("msgNoMailDB", "Your mail database could not be found!",
         "Ihre Mail-Datenbank konnte nicht gefunden werden!"),
        ("msgNoNames",
         "Your local address book could not be found. Please contact your administrator.",
         "Ihr lokales Adressbuch konnte nicht gefunden werden. "
         "Bitte wenden Sie sich an Ihren Administrator."),
        ("msgLocationNotFound", "Location not found: %1", "Umgebung nicht gefunden: %1"),
        ("msgIsRunningNotes", "Does your Notes client run?", "Läuft Ihr Notes-Client?"),
        ("msgPasswordNotSaved",
         "Your password could not be saved. It is used for this session only." + CRLF + "%1",
         "Ihr Kennwort konnte nicht gespeichert werden. Es gilt nur für diese Sitzung."
         + CRLF + "%1"),
        ("msgURLHome", SITE_URL, SITE_URL),
        # The import's progress window, from 50 selected documents on.
        ("msgImportProgress", "Importing document %1 of %2", "Dokument %1 von %2 wird importiert"),
        ("msgImportCancel", "Cancel", "Abbrechen"),
    ]),
    ("msgCommand", [
        ("CaptionOptions", "Ravelin options...", "Ravelin-Optionen..."),
        ("CaptionLinkView", "Link to current Notes view",
         "Mit der aktuellen Notes-Ansicht verknüpfen"),
        ("CaptionImportLN", "Import Lotus Notes links", "Lotus Notes-Verknüpfungen importieren"),
        ("CaptionImportRes", "Import Resources", "Ressourcen importieren"),
        ("CaptionOpenToDo", "Open element in Notes...", "Element in Notes öffnen..."),
        ("CaptionStandard", "Convert into standard", "In Standard umwandeln"),
        ("CaptionMark", "Mark topics as...", "Zweige markieren als..."),
        ("CaptionHelp", "Help", "Hilfe"),
        ("strCaptionRefreshSingleMapPart", "Refresh selected Map Parts",
         "Ausgewählte Map-Teile aktualisieren"),
        ("CaptionSetOptions", "Map Part settings...", "Einstellungen des Map-Teils..."),
        ("CaptionShowMapParts", "Show Map Parts", "Map-Teile anzeigen"),
        ("CaptionAppointment", "Create Appointment", "Termin erstellen"),
        ("CaptionAppointmentDialog", "Create Appointment with dialog",
         "Termin mit Dialog erstellen"),
        ("CaptionMeetingDialog", "Create Meeting with dialog", "Besprechung mit Dialog erstellen"),
        ("CaptionTask", "Create Task", "Aufgabe erstellen"),
        ("CaptionTaskDialog", "Create Task with dialog", "Aufgabe mit Dialog erstellen"),
        ("CaptionContact", "Create Contact", "Kontakt erstellen"),
        ("CaptionContactDialog", "Create Contact with dialog", "Kontakt mit Dialog erstellen"),
        ("CaptionAppointment2", "Appointment", "Termin"),
        ("CaptionTask2", "Task", "Aufgabe"),
        ("CaptionContact2", "Contact", "Kontakt"),
        ("CaptionUpdateCategories", "Update Categories", "Kategorien aktualisieren"),
    ]),
    ("RVCheck", [
        # The tests the start-up requires before it stops offering the check.
        ("Pro", "1234", "1234"),
        ("CheckQuestion",
         "The required interface of Lotus Notes are not recognised correctly. Not all "
         "functions of Ravelin will work. Would like you to start Ravelin, nevertheless?",
         "Die benötigten Schnittstellen zu Lotus Notes wurden nicht richtig erkannt. Nicht "
         "alle Funktionen von Ravelin werden funktionieren. Möchten Sie Ravelin trotzdem "
         "starten?"),
    ]),
    ("frmPassword", [
        ("lblPassword", "Please enter your Lotus Notes password:",
         "Bitte geben Sie Ihr Lotus Notes-Kennwort ein:"),
        ("lblOptions", "Password request", "Kennwortabfrage"),
        ("cbPassword", "Save password", "Kennwort speichern"),
        ("CaptionOK", "OK", "OK"),
        ("CaptionCancel", "Cancel", "Abbrechen"),
    ]),
    ("frmNotesCheck", [
        ("Caption", "Ravelin: Interface Check", "Ravelin: Schnittstellentest"),
        ("CaptionQuit", "Quit", "Beenden"),
        ("OLEFailed", "Test OLE failed", "Test OLE fehlgeschlagen"),
        ("OLESuccess", "Test OLE successfully", "Test OLE erfolgreich"),
        ("Username", "Username:", "Benutzername:"),
        ("COMFailed", "Test COM failed", "Test COM fehlgeschlagen"),
        ("COMCheckStart", "COM Check starts", "COM-Test beginnt"),
        ("COMStart", "COM starts", "COM startet"),
        ("COMInit", "COM Init", "COM wird initialisiert"),
        ("COMSuccess", "Test COM successfully", "Test COM erfolgreich"),
        ("HelpLink", "See the help file being started for more information.",
         "Weitere Informationen finden Sie in der Hilfe, die jetzt geöffnet wird."),
        ("MailFailed", "Test Mail failed", "Test Mail fehlgeschlagen"),
        ("MailSuccess", "Test Mail successfully", "Test Mail erfolgreich"),
        ("PathMail", "Path of your mail database:", "Pfad Ihrer Mail-Datenbank:"),
        # "InboxShow" is left out on purpose: the mail test and the URL test
        # look it up with two different default texts, and one entry here
        # would give both tests the same line. Without it each test keeps
        # its own text.
        ("URLFailed", "Test URL failed", "Test URL fehlgeschlagen"),
        ("InboxNotFound", "Inbox not found", "Posteingang nicht gefunden"),
        ("InboxQuestion", "Do your Notes client shows the inbox ?",
         "Zeigt Ihr Notes-Client den Posteingang an?"),
        ("msgLocationNotFound", "Location not found: %1", "Umgebung nicht gefunden: %1"),
        ("msgNoMailDB", "Your mail Database could not be found!",
         "Ihre Mail-Datenbank konnte nicht gefunden werden!"),
        ("Err1", "Error code 1", "Fehlercode 1"),
        ("Err2", "Error code 2", "Fehlercode 2"),
        ("Err3", "Error code 3", "Fehlercode 3"),
        ("Err20", "Error code 20", "Fehlercode 20"),
        ("Err21", "Error code 21", "Fehlercode 21"),
        ("Err22", "Error code 22", "Fehlercode 22"),
        ("Err23", "Error code 23", "Fehlercode 23"),
    ]),
    # The welcome dialog dlgNotesTest reads its texts from this section.
    ("dlgNotesCheck", [
        # Before "RadioCaption", whose entry line also contains "Caption=".
        ("Caption", "Welcome to Ravelin", "Willkommen bei Ravelin"),
        ("Welcome", "Welcome", "Willkommen"),
        ("Tip",
         "You launch Ravelin just the first time." + CRLF +
         "So that Ravelin can properly function, it is necessary that the connections to "
         "Lotus Notes are properly set up and function perfectly." + CRLF +
         "To guarantee this we recommend you to launch the interface check and only to use "
         "the functions of Ravelin after successful test course.",
         "Sie starten Ravelin zum ersten Mal." + CRLF +
         "Damit Ravelin richtig arbeiten kann, müssen die Verbindungen zu Lotus Notes "
         "korrekt eingerichtet sein und einwandfrei funktionieren." + CRLF +
         "Wir empfehlen Ihnen deshalb, jetzt den Schnittstellentest zu starten und die "
         "Funktionen von Ravelin erst nach einem erfolgreichen Testlauf zu nutzen."),
        ("RadioCaption", "Lotus Notes Interface check", "Lotus Notes-Schnittstellentest"),
        ("RadioAuto", "Interface check is running automatically",
         "Schnittstellentest automatisch ausführen"),
        ("RadioManual", "Interface check is running with dialog",
         "Schnittstellentest mit Dialog ausführen"),
        ("RadioSkip1", "Skip interface check for one time",
         "Schnittstellentest dieses Mal überspringen"),
        ("RadioSkip0", "Skip interface check for every time",
         "Schnittstellentest nie mehr anbieten"),
        ("CaptionOK", "OK", "OK"),
    ]),
    ("frmOptions", [
        ("Caption", "Ravelin Settings", "Ravelin-Einstellungen"),
        ("lblStartTime", "Start time", "Startzeit"),
        ("lblMaxDocs", "Max. quantity of documents", "Max. Anzahl Dokumente"),
        ("chkPassword", "Input password with dialog", "Kennwort im Dialog eingeben"),
        ("chkCOM", "Deactivate COM interface to Lotus Notes",
         "COM-Schnittstelle zu Lotus Notes deaktivieren"),
        ("chkDocContent", "Document content as topic notes",
         "Dokumentinhalt als Notizen des Zweigs"),
        ("chkDocAttachment", "Document content is read only",
         "Dokumentinhalt ist schreibgeschützt"),
        ("chkClipboard", "Activate clipboard (only for icon bar in Lotus Notes)",
         "Zwischenablage aktivieren (nur für die Symbolleiste in Lotus Notes)"),
        ("chkRefresh", "Update topics already imported",
         "Bereits importierte Zweige aktualisieren"),
        ("cmdSupportMail", "Service request", "Serviceanfrage"),
        ("cmdSupportOnline", "Online support", "Online-Support"),
        ("cmdCheckTool", "Interface check tool", "Schnittstellentest"),
        ("CaptionSite", SITE_NAME, SITE_NAME),
        ("CaptionApply", "Apply", "Übernehmen"),
        ("CaptionCancel", "Cancel", "Abbrechen"),
        ("CaptionOK", "OK", "OK"),
        ("Node0", "Options 1", "Optionen 1"),
        ("Node1", "Options 2", "Optionen 2"),
        ("Node3", "Support", "Support"),
        ("LNPicklistP", "Select Notes documents only by Dialog",
         "Notes-Dokumente nur im Dialog auswählen"),
        ("LNPicklistS", "Select Notes documents always by current view",
         "Notes-Dokumente immer aus der aktuellen Ansicht übernehmen"),
        ("LNPicklistSP", "Select Notes documents by dialog, if nothing is selected",
         "Notes-Dokumente im Dialog auswählen, wenn nichts markiert ist"),
        ("NameAbbreviate", "Resources as Notes name (Jo Sample/XXX/DE)",
         "Ressourcen als Notes-Name (Jo Sample/XXX/DE)"),
        ("NameCanonicalize", "Resources canonicalize (CN=Jo Sample/O=XXX/C=DE)",
         "Ressourcen in kanonischer Form (CN=Jo Sample/O=XXX/C=DE)"),
        ("NameCommon", "Resources as common name (Jo Sample)",
         "Ressourcen als allgemeiner Name (Jo Sample)"),
        ("LNTextImportText", "Topic notes transferred as unformatted text to Lotus Notes (faster)",
         "Notizen als unformatierten Text an Lotus Notes übertragen (schneller)"),
        ("LNTextImportRTF", "Topic notes transferred as RTF object to Lotus Notes (slower)",
         "Notizen als RTF-Objekt an Lotus Notes übertragen (langsamer)"),
        ("LNTextImportNone", "No transfer of topic notes to Lotus Notes",
         "Notizen nicht an Lotus Notes übertragen"),
        ("LNTaskFollowNone", "No task synchronization", "Keine Aufgabensynchronisation"),
        ("LNTaskFollowProfile",
         "Task synchronization according to calendar profile (min. Notes 6.x)",
         "Aufgabensynchronisation nach Kalenderprofil (ab Notes 6.x)"),
        ("LNTaskFollowAlways", "Task synchronization", "Aufgabensynchronisation"),
        ("StdCommands1", "Commands with dialog as default", "Befehle standardmäßig mit Dialog"),
        ("StdCommands2", "Commands with form as default", "Befehle standardmäßig mit Maske"),
    ]),
    ("frmOptionsCM", [
        ("Caption", "Map Part settings for Category Manager",
         "Map-Teil-Einstellungen für den Category Manager"),
        ("lblOptions0", "Notes database", "Notes-Datenbank"),
        ("lblOptions1", "Fields", "Felder"),
        ("lblOptions2", "Options", "Optionen"),
        ("CaptionOK", "OK", "OK"),
        ("CaptionCancel", "Cancel", "Abbrechen"),
        ("lblCMFieldName", "Category Field", "Kategoriefeld"),
        ("lblCMDelimiter", "Delimiter", "Trennzeichen"),
        ("lblCMRessourceField", "Field MM-Resource", "Feld MM-Ressource"),
        ("lblCMCategoryField", "Field MM-Category", "Feld MM-Kategorie"),
        ("lblCMSubjectField", "Field MM-Title", "Feld MM-Titel"),
        ("lblCMFormula", "@Formula Category", "@Formel Kategorie"),
        ("lblCMFormulaReturn", "Formula for Save", "Formel zum Speichern"),
        ("lblCMStartField", "Field MM-Startdate", "Feld MM-Startdatum"),
        ("lblCMEndField", "Field MM-Enddate", "Feld MM-Enddatum"),
        ("lblCMPrioField", "Field MM-Priority", "Feld MM-Priorität"),
        ("lblCMCompleteField", "Field MM-Complete", "Feld MM-Erledigt"),
        ("lblCMIconsField", "Field MM-Icons", "Feld MM-Symbole"),
        ("chkCMErase", "Delete subtopics before refresh",
         "Unterzweige vor dem Aktualisieren löschen"),
        ("chkCMRemoveSelf", "Remove top level topic of Map Part",
         "Obersten Zweig des Map-Teils entfernen"),
        ("chkCMRemoveSelfAfter", "After", "Danach"),
        ("chkCMDocContent", "Load document content", "Dokumentinhalt laden"),
        ("lblCMDocContentForm", "Basic path", "Basispfad"),
        ("chkCMWithoutLinks", "Do not create Notes links", "Keine Notes-Verknüpfungen anlegen"),
        ("chkCMSilentRefresh", "Silent Refresh", "Ohne Meldungen aktualisieren"),
        ("chkCMRefreshAll", "Auto Refresh", "Automatisch aktualisieren"),
        ("lblServer", "Server", "Server"),
        ("lblPath", "Path", "Pfad"),
        ("lblReplicaID", "Replica ID", "Replik-ID"),
        ("lblView", "View", "Ansicht"),
        ("lblSelectionType", "Type of selection", "Art der Auswahl"),
        ("lblSelection", "Selection formula", "Auswahlformel"),
        ("lblMax", "Max. quantity of documents", "Max. Anzahl Dokumente"),
        ("cmdCurrentDatabase", "Connect to current database",
         "Mit der aktuellen Datenbank verbinden"),
        ("cmdCurrentView", "Connect to current view", "Mit der aktuellen Ansicht verbinden"),
        ("cmbSelectionTypeF", "By selction formula", "Über eine Auswahlformel"),
        ("cmbSelectionTypeD", "By dialog", "Im Dialog"),
        ("cmbSelectionTypeA", "All documents", "Alle Dokumente"),
        ("cmbSelectionTypeN", "New document", "Neues Dokument"),
        ("frmResponses", "Handling responses:", "Umgang mit Antwortdokumenten:"),
        ("optResponses0", "Responses as standard documents", "Antworten als normale Dokumente"),
        ("optResponses1", "Responses as hierarchical documents",
         "Antworten als hierarchische Dokumente"),
        ("optResponses2", "Hide responses", "Antworten ausblenden"),
        ("optResponses3",
         "Responses as standard documents, more responses are shown as hierarchical documents",
         "Antworten als normale Dokumente, weitere Antworten als hierarchische Dokumente"),
        ("lblTextNotes", "Text notes are read only", "Notizen sind schreibgeschützt"),
        ("optTextNotes0", "Standard", "Standard"),
        ("optTextNotes1", "Yes", "Ja"),
        ("optTextNotes2", "No", "Nein"),
    ]),
    ("frmOptionsSearch", [
        ("Caption", "Map Part settings for Notes search",
         "Map-Teil-Einstellungen für die Notes-Suche"),
        ("lblOptions", "Full-text search", "Volltextsuche"),
        ("CaptionCancel", "Cancel", "Abbrechen"),
        ("CaptionOK", "OK", "OK"),
        ("cmdCurrentDatabase", "Connect with current database",
         "Mit der aktuellen Datenbank verbinden"),
        ("cmdCurrentView", "Connect with current view", "Mit der aktuellen Ansicht verbinden"),
        ("lblServer", "Server", "Server"),
        ("lblPath", "Path", "Pfad"),
        ("lblReplicaID", "Replica ID", "Replik-ID"),
        ("lblView", "View", "Ansicht"),
        ("lblMax", "Max. quant. of documents", "Max. Anz. Dokumente"),
    ]),
    ("frmFormulaEditor", [
        ("Caption", "Formula editor", "Formeleditor"),
        ("CaptionCancel", "Cancel", "Abbrechen"),
        ("CaptionOK", "OK", "OK"),
        ("CaptionCheck", "Check syntax", "Syntax prüfen"),
        ("MsgNotOK", "Syntax error in formula!", "Syntaxfehler in der Formel!"),
        ("MsgOK", "Syntax of formula is correct.", "Die Syntax der Formel ist korrekt."),
    ]),
]

# Output file name -> column of the text in each entry (1 English, 2 German).
FILES = {"Res.rv3": 1, "Res1031.rv3": 2}


def language_table(column):
    """[(section, [(key, text)])] for one language column."""
    return [(section, [(entry[0], entry[column]) for entry in entries])
            for section, entries in SECTIONS]
