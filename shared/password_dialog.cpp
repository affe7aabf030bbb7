#include "shared/password_dialog.h"

#include <stdexcept>

#include "shared/automation_error.h"
#include "shared/helpers.h"
#include "shared/settings.h"
#include "shared/strings.h"

namespace rv {

namespace {

constexpr const char* kSection = "frmPassword";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodePassword(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t length = text.size();
  std::string scrambled;
  scrambled.reserve(2 * length);
  for (std::size_t i = 1; i <= length; ++i) {
    auto code = static_cast<unsigned char>(text[length - i]);
    unsigned v = (code + 128u + static_cast<unsigned>(i)) % 256u;
    scrambled += kHex[v >> 4];
    scrambled += kHex[v & 0xF];
  }
  return scrambled;
}

std::string DecodePassword(const std::string& text) {
  const std::size_t pairs = text.size() / 2;
  std::string plain;
  plain.reserve(pairs);
  for (std::size_t i = 1; i <= pairs; ++i) {
    int high = HexDigit(text[2 * i - 2]);
    int low = HexDigit(text[2 * i - 1]);
    if (high < 0 || low < 0) {
      throw AutomationError(error_number::kTypeMismatch, "Type mismatch");
    }
    unsigned v = static_cast<unsigned>(high * 16 + low);
    unsigned code = (v + 256u - 128u - static_cast<unsigned>(i % 256)) % 256u;
    plain.insert(plain.begin(), static_cast<char>(code));
  }
  return plain;
}

std::string ProtectPassword(SharedContext& context, const std::string& password) {
  if (password.empty()) return "";
  if (context.platform.secrets == nullptr) {
    throw std::logic_error("the password dialog needs a secret store");
  }
  return context.platform.secrets->Protect(password);
}

std::optional<std::string> SavedPassword(SharedContext& context) {
  const std::string& saved = context.settings.TH;
  if (saved.empty()) return std::string();
  if (context.platform.secrets == nullptr) return std::nullopt;
  return context.platform.secrets->Unprotect(saved);
}

frmPassword::frmPassword(SharedContext& context) : Form("frmPassword"), context_(context) {
  SetSize(4800, 2700);
  Row({&Label1});
  Row({&txtPassword});
  Row({&lblOptions});
  Row({&cbPassword});
  Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);
  SetDefaultButton(&cmdOK);
  SetCancelButton(&cmdCancel);
  cmdOK.OnClick([this] { cmdOK_Click(); });
  cmdCancel.OnClick([this] { cmdCancel_Click(); });
}

void frmPassword::Form_Load() {
  SetCaption("Ravelin");
  Label1.SetCaption(
      GetString(context_, kSection, "lblPassword", 0, "Please enter your Lotus Notes password:"));
  lblOptions.SetCaption(GetString(context_, kSection, "lblOptions", 0, "Password request"));
  cbPassword.SetCaption(GetString(context_, kSection, "cbPassword", 0, "Save password"));
  cmdOK.SetCaption(GetString(context_, kSection, "CaptionOK", 0, "OK"));
  cmdCancel.SetCaption(GetString(context_, kSection, "CaptionCancel", 0, "Cancel"));
  CentreOnScreen(context_.ui().Screen());
}

void frmPassword::cmdOK_Click() {
  // The typed password serves this run whatever becomes of saving it.
  const std::string typed = txtPassword.Text();
  context_.notes.entered_password = typed;
  context_.settings.TH.clear();
  Registry& registry = context_.registry();
  if (cbPassword.Value()) {
    // Only a password to be saved is protected; a store that cannot protect
    // it costs the saving, never the login.
    try {
      context_.settings.TH = ProtectPassword(context_, typed);
      SetValue(registry, Hive::kCurrentUser, kSettingsKey, "TH", Value(context_.settings.TH));
    } catch (const AutomationError& error) {
      ShowMessage(context_,
                  ReplaceAll(GetString(context_, "msg", "msgPasswordNotSaved", 0,
                                       "Your password could not be saved. It is used for this "
                                       "session only.<CRLF>%1"),
                             "%1", error.Description()),
                  mb::kExclamation);
    }
    SetValue(registry, Hive::kCurrentUser, kSettingsKey, "WP", Value("P"));
  } else {
    SetValue(registry, Hive::kCurrentUser, kSettingsKey, "TH", Value(""));
  }
  Unload();
}

void frmPassword::cmdCancel_Click() { Unload(); }

void AddSharedForms(FormCatalog& catalog) {
  catalog.Add("frmPassword",
              [](SharedContext& context) { return std::make_unique<frmPassword>(context); });
}

}  // namespace rv
