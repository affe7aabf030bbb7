#include "linker/content.h"

#include <string_view>

#include "linker/attachments.h"
#include "linker/automation_objects.h"
#include "linker/linker_context.h"
#include "linker/templates.h"
#include "shared/automation_error.h"
#include "shared/captions.h"
#include "shared/files.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/platform.h"
#include "shared/strings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kBreak = "<br>";
constexpr long kTemplateError = 4012;

bool Has(const std::string& options, char letter) {
  return options.find(letter) != std::string::npos;
}

// The ","- or ";"-separated items of a value, each trimmed, up to the first
// empty one.
std::vector<std::string> ItemsUpToEmpty(const std::string& value, std::string_view separator) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    std::size_t end = value.find(separator, start);
    std::string item =
        Trim(std::string_view(value).substr(start, end == std::string::npos ? end : end - start));
    if (item.empty()) break;
    items.push_back(std::move(item));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return items;
}

// Document data goes into the page as text: its markup characters become
// entities, while "<br>", the line break inside values, stays a break.
std::string DocumentTextForHtml(const std::string& value) {
  return ReplaceAll(HtmlEscape(value), "&lt;br&gt;", kBreak);
}

// Formulas and placeholders are the template author's own and may build
// markup; every other value source reads document data.
bool IsAuthorSource(const std::string& prefix) { return prefix == "FF" || prefix == "FL"; }

class TemplateRun {
 public:
  TemplateRun(LinkerContext& context, std::shared_ptr<NotesDocument> document,
              const std::shared_ptr<MindManagerTopic>& topic)
      : context_(context), document_(std::move(document)), topic_(topic) {}

  std::string Run() {
    database_ = Required(Required(document_)->ParentDatabase());
    html_ = LoadTemplate(context_, document_, kHtmlExtension, "");
    std::string descriptor = LoadTemplate(context_, document_, kDescriptorExtension, "");
    DescriptorReader reader(descriptor);
    DescriptorLine line;
    while (reader.Next(line)) Execute(line);
    return html_;
  }

 private:
  void Put(const std::string& name, const std::string& value) {
    html_ = ReplaceAll(html_, "@" + name + "@", value);
  }

  MindManagerTopic& Topic() { return *Required(topic_); }

  void Execute(const DescriptorLine& line) {
    if (line.prefix.empty()) return;
    switch (line.prefix.front()) {
      case 'D':
        WholeDocument(line);
        break;
      case 'F':
        // Document values are escaped one by one, so that the join text of
        // field 4 ("<br/>", "</li><li>") stays the author's markup.
        Put(line.name, LineValue(context_, line, document_, topic_,
                                 IsAuthorSource(line.prefix) ? nullptr : &DocumentTextForHtml));
        break;
      case 'A':
        Put(line.name, AttachmentLinks(context_, document_, topic_, line.prefix));
        break;
      case 'M':
        Target(line, LineValue(context_, line, document_, topic_));
        break;
      case 'B':
        PropertyRow(line, LineValue(context_, line, document_, topic_));
        break;
      case 'H':
        if (line.prefix == "H") context_.link_back = false;
        break;
      case 'O':
        if (UpperCase(line.name) == "NOTES") context_.notes_option = line.options;
        break;
      case 'Z':
        ShowMessage(context_, LineValue(context_, line, document_, topic_), mb::kOkOnly, line.name);
        break;
      default:
        break;
    }
  }

  void WholeDocument(const DescriptorLine& line) {
    // Rendered into a scratch document that is never saved.
    std::shared_ptr<NotesDocument> scratch = Required(database_->CreateDocument());
    std::shared_ptr<NotesRichTextItem> body = scratch->CreateRichTextItem("Body");
    NotesDocument& source = *document_;
    ValueList form = source.GetItemValue("FormRavelin");
    if (!form.empty() && !ToText(form.front(), context_.locale()).empty()) {
      source.ReplaceItemValue("Form", form);
    }
    if (!body) return;  // no rendering result: the placeholder stays as it is
    source.RenderToRTItem(*body);
    std::string text = HtmlEscape(body->GetFormattedText(false, 255));
    Put(line.name, ReplaceAll(text, kCrLf, kBreak));
  }

  void Target(const DescriptorLine& line, const std::string& value) {
    const Locale& locale = context_.locale();
    std::string target = UpperCase(line.name);
    if (target == "SUBJECT") {
      std::string title = ReplaceAll(value, kBreak, kCrLf);
      if (!title.empty()) Topic().SetText(title);
      if (Has(line.options, 'R')) Required(Topic().Title())->SetFlag(true);
    } else if (target == "STARTDATE" || target == "DUEDATE") {
      if (!IsDate(Value(value), locale)) return;
      DateTime date = ToDate(Value(value), locale);
      std::shared_ptr<MindManagerTask> task = Required(Topic().Task());
      if (target == "STARTDATE") {
        task->SetStartDate(date);
      } else {
        task->SetDueDate(date);
      }
    } else if (target == "PRIORITY" || target == "COMPLETE") {
      if (value.empty() || !IsNumeric(Value(value), locale)) return;
      int number = ToInt16(Value(value), locale);
      std::shared_ptr<MindManagerTask> task = Required(Topic().Task());
      if (target == "PRIORITY") {
        task->SetPriority(number);
      } else {
        task->SetComplete(number);
      }
    } else if (target == "RESOURCES") {
      Required(Topic().Task())->SetResources(ReplaceAll(value, kBreak, ","));
    } else if (target == "CATEGORIES") {
      Required(Topic().Task())->SetCategories(ReplaceAll(value, kBreak, ","));
    } else if (target == "HYPERLINK") {
      Hyperlink(ReplaceAll(value, kBreak, ","));
    } else if (target == "MAILADDRESS") {
      ReplaceHyperlink("mailto:" + ReplaceAll(value, kBreak, ","));
    } else if (target == "ICONS") {
      Icons(value);
    } else if (target == "HOLIDAY_PTM") {
      Holidays(value);
    } else if (target == "RESOURCES_MMG") {
      MapResources(value, line.separator.empty() ? std::string(";") : line.separator);
    }
  }

  std::shared_ptr<MindManagerHyperlink> ReplaceHyperlink(const std::string& address) {
    MindManagerTopic& topic = Topic();
    if (topic.HasHyperlink()) {
      if (std::shared_ptr<MindManagerHyperlink> old = topic.Hyperlink()) old->Delete();
    }
    return Required(topic.CreateHyperlink(address));
  }

  void Hyperlink(const std::string& value) {
    std::size_t mark = value.find("!!");
    std::string address = value.substr(0, mark);
    if (address.empty()) return;
    std::string target;
    if (mark != std::string::npos) {
      std::size_t second = value.find("!!", mark + 2);
      target = value.substr(mark + 2, second == std::string::npos ? second : second - mark - 2);
    }
    std::string own = Topic().Guid();
    if (!target.empty()) {
      if (target != own) ReplaceHyperlink(address)->SetTargetTopicId(target);
    } else if (value != own) {
      ReplaceHyperlink(value);
    }
    context_.link_back = false;
  }

  void Icons(const std::string& value) {
    const Locale& locale = context_.locale();
    std::shared_ptr<MindManagerIcons> icons = Required(Topic().Icons());
    std::optional<std::string> folder = InstallationPath(context_.settings.MainDir, {"Icons"});
    for (const std::string& item : ItemsUpToEmpty(value, ",")) {
      if (IsNumeric(Value(item), locale)) {
        icons->AddStockIcon(ToInt32(Value(item), locale));
      } else if (folder && IsPlainFileName(item) && FileExists(JoinPath(*folder, item))) {
        // Only files of the icons folder: a name with path parts names none.
        icons->AddCustomIcon(JoinPath(*folder, item));
      }
    }
  }

  void Holidays(const std::string& value) {
    const Locale& locale = context_.locale();
    std::string dates;
    for (const std::string& item : ItemsUpToEmpty(value, ";")) {
      if (!IsDate(Value(item), locale)) continue;
      double day = IntegerPart(ToDate(Value(item), locale).serial);
      if (!dates.empty()) dates += ";";
      dates += std::to_string(static_cast<long long>(day));
    }
    std::shared_ptr<MindManagerTopic> central =
        Required(Required(Topic().Document())->CentralTopic());
    std::string calendar;
    if (central->HasAttributes(kPlannerNamespaceUri)) {
      calendar = Required(central->Attributes(kPlannerNamespaceUri))->Get("Calendar");
    }
    std::string mask;
    std::string days;
    if (std::size_t cut = calendar.find(';'); cut == std::string::npos) {
      mask = calendar.empty() ? "0111110" : calendar;
    } else {
      mask = calendar.substr(0, cut);
      days = calendar.substr(cut + 1);
    }
    if (dates.empty()) return;
    if (!days.empty()) days += ";";
    Required(central->Attributes(kPlannerNamespaceUri))->Set("Calendar", mask + ";" + days + dates);
  }

  void MapResources(const std::string& value, const std::string& separator) {
    std::shared_ptr<MindManagerResourceList> resources =
        Required(Required(Topic().Document())->ResourceList());
    NotesSession& session = *Required(context_.notes.ole_session);
    for (const std::string& item : ItemsUpToEmpty(value, separator)) {
      std::shared_ptr<NotesName> name = Required(session.CreateName(item));
      const std::string& format = context_.settings.ResName;
      resources->Add(format == "C"    ? name->Canonical()
                     : format == "CN" ? name->Common()
                                      : name->Abbreviated());
    }
  }

  void PropertyRow(const DescriptorLine& line, const std::string& value) {
    std::shared_ptr<MindManagerPropertyContainer> container = Required(Topic().PropertyContainer());
    if (container->Kind() != MindManagerPropertyContainer::kPropertyTable) {
      container->MakePropertyTable();
      container->SetShown(false);
    }
    std::shared_ptr<MindManagerPropertyTable> table = Required(container->Table());
    std::shared_ptr<MindManagerPropertyRow> row;
    for (int i = 1, n = table->RowCount(); i <= n; ++i) {
      std::shared_ptr<MindManagerPropertyRow> candidate = Required(table->Row(i));
      if (candidate->Name() == line.name) row = candidate;
    }
    if (!row) row = Required(table->AddRow(line.name, line.name, 0));
    row->SetReadOnly(false);
    row->SetValue(ReplaceAll(value, kBreak, ","));
    row->SetReadOnly(!Has(line.options, 'W'));
    row->SetFlag(!Has(line.options, 'E'));
    if (Has(line.options, 'V')) container->SetShown(true);
  }

  LinkerContext& context_;
  std::shared_ptr<NotesDocument> document_;
  const std::shared_ptr<MindManagerTopic>& topic_;
  std::shared_ptr<NotesDatabase> database_;
  std::string html_;
};

// "Subject - topic title" of the failing document; the program's title when
// there is no document (or its subject cannot be read).
std::string ErrorTitle(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                       const std::shared_ptr<MindManagerTopic>& topic) {
  if (!document) return context.msgTitle;
  std::string title = context.msgTitle;
  IgnoreErrors([&] {
    ValueList subject = document->GetItemValue("Subject");
    std::string text = subject.empty() ? "" : ToText(subject.front(), context.locale());
    std::string topic_title = topic ? topic->Text() : "";
    title = text + " - " + topic_title;
  });
  return title;
}

}  // namespace

std::string ApplyTemplate(LinkerContext& context, const std::shared_ptr<NotesDocument>& document,
                          const std::shared_ptr<MindManagerTopic>& topic) {
  try {
    return TemplateRun(context, document, topic).Run();
  } catch (const AutomationError& error) {
    // What the earlier lines did to the topic stays; no notes are written.
    ShowMessage(context, ErrorCodePrefix(kTemplateError) + error.Description(), mb::kExclamation,
                ErrorTitle(context, document, topic));
    context.error_reported = true;
    return "";
  }
}

}  // namespace rv
