#include "shared/password_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/automation_error.h"
#include "shared/settings.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv {
namespace {

// Seals by wrapping in a marker; only texts it made come back. `fails`
// plays a store whose key file is damaged.
class MarkingSecretStore : public SecretStore {
 public:
  std::string Protect(const std::string& secret) override {
    ++protections;
    if (fails) {
      throw AutomationError(error_number::kFileAccess,
                            "The secret cannot be saved: the key file is damaged");
    }
    return "SEALED(" + secret + ")";
  }
  std::optional<std::string> Unprotect(const std::string& text) override {
    if (text.rfind("SEALED(", 0) != 0 || text.back() != ')') return std::nullopt;
    return text.substr(7, text.size() - 8);
  }
  bool fails = false;
  int protections = 0;
};

TEST(PasswordScramble, EncodesAndDecodesAsTheSavedFormDefines) {
  struct Case {
    std::string plain;
    std::string scrambled;
  };
  const Case cases[] = {
      {"abc", "E4E4E4"},
      {"", ""},
      {"A", "C2"},
      {"ab", "E3E3"},
      {std::string("\xFF", 1), "80"},  // 255 + 128 + 1 wraps to 128
      {std::string("\0", 1), "81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrambled);
    EXPECT_EQ(EncodePassword(c.plain), c.scrambled);
    EXPECT_EQ(DecodePassword(c.scrambled), c.plain);
  }
  // Every byte, and positions past 256, come back unchanged.
  std::string all;
  for (int round = 0; round < 3; ++round) {
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  }
  EXPECT_EQ(DecodePassword(EncodePassword(all)), all);
  EXPECT_EQ(DecodePassword("e4e4e4"), "abc");
  // An odd last digit is dropped; a pair that is no number is an error.
  EXPECT_EQ(DecodePassword("E4E4E4F"), "abc");
  EXPECT_THROW(DecodePassword("E4ZZ"), AutomationError);
}

class PasswordDialog : public ::testing::Test {
 protected:
  PasswordDialog() {
    context_.platform.registry = &registry_;
    context_.platform.ui = &ui_;
    context_.platform.secrets = &secrets_;
    context_.strings.text = ".";  // no resource file: the English defaults
    registry_.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr);
  }

  std::string User(const char* name) {
    Value value;
    QueryValue(registry_, Hive::kCurrentUser, kSettingsKey, name, value);
    return value.IsEmpty() ? std::string("<absent>") : ValueText(value);
  }
  static std::string ValueText(const Value& value) { return value.IsText() ? value.AsText() : "?"; }

  testing::MemoryRegistry registry_;
  testing::FakeUi ui_;
  MarkingSecretStore secrets_;
  SharedContext context_;
};

TEST_F(PasswordDialog, LoadSetsTheTextsAndCentresTheDialog) {
  frmPassword form(context_);
  form.Load();
  EXPECT_EQ(form.Caption(), "Ravelin");
  EXPECT_EQ(form.Label1.Caption(), "Please enter your Lotus Notes password:");
  EXPECT_EQ(form.lblOptions.Caption(), "Password request");
  EXPECT_EQ(form.cbPassword.Caption(), "Save password");
  EXPECT_EQ(form.cmdOK.Caption(), "OK");
  EXPECT_EQ(form.cmdCancel.Caption(), "Cancel");
  EXPECT_TRUE(form.txtPassword.IsPassword());
  EXPECT_EQ(form.Left(), (1024 * 15 - form.Width()) / 2);
  EXPECT_EQ(form.Top(), (768 * 15 - form.Height()) / 2);

  context_.strings.text =
      "[frmPassword]\r\nlblPassword=Bitte geben Sie Ihr Lotus Notes Kennwort ein:\r\n"
      "cbPassword=Kennwort speichern\r\nCaptionCancel=Abbrechen\r\n[msg]\r\n";
  ui_.screen = ScreenSize{1920, 1080};
  frmPassword german(context_);
  german.Load();
  EXPECT_EQ(german.Label1.Caption(), "Bitte geben Sie Ihr Lotus Notes Kennwort ein:");
  EXPECT_EQ(german.cbPassword.Caption(), "Kennwort speichern");
  EXPECT_EQ(german.cmdCancel.Caption(), "Abbrechen");
  EXPECT_EQ(german.cmdOK.Caption(), "OK");
  EXPECT_EQ(german.Left(), (1920 * 15 - german.Width()) / 2);
}

TEST_F(PasswordDialog, OkKeepsThePasswordForTheRunAndSavesItProtectedOnlyWhenTicked) {
  struct Case {
    const char* name;
    std::string typed;
    bool save;
    bool store_fails;
    std::string th_memory;
    std::string th_registry;
    std::string wp_registry;
    int protections;
  };
  const Case cases[] = {
      {"saved", "abc", true, false, "SEALED(abc)", "SEALED(abc)", "P", 1},
      {"this run only: nothing is protected", "abc", false, false, "", "", "X", 0},
      {"empty password saved", "", true, false, "", "", "P", 0},
      // A damaged key file or a key folder that cannot be made.
      {"store cannot protect", "abc", true, true, "", "old", "P", 1},
      {"store cannot protect, not ticked", "abc", false, true, "", "", "X", 0},
  };
  const std::string not_saved =
      "Your password could not be saved. It is used for this session only.\r\n"
      "The secret cannot be saved: the key file is damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(registry_, Hive::kCurrentUser, kSettingsKey, "WP", Value("X"));
    SetValue(registry_, Hive::kCurrentUser, kSettingsKey, "TH", Value("old"));
    context_.settings.TH.clear();
    context_.notes.entered_password.reset();
    ui_.messages.clear();
    secrets_.fails = c.store_fails;
    secrets_.protections = 0;
    frmPassword form(context_);
    form.Load();
    form.txtPassword.UserType(c.typed);
    form.cbPassword.UserSetValue(c.save);
    form.cmdOK.UserClick();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(context_.settings.TH, c.th_memory);
    EXPECT_EQ(User("TH"), c.th_registry);
    EXPECT_EQ(User("WP"), c.wp_registry);
    EXPECT_EQ(secrets_.protections, c.protections);
    EXPECT_EQ(context_.notes.entered_password, c.typed);
    if (c.store_fails && c.save) {
      EXPECT_EQ(ui_.messages,
                (std::vector<testing::MessageBoxCall>{{not_saved, mb::kExclamation, ""}}));
    } else {
      EXPECT_TRUE(ui_.messages.empty());
    }
  }
}

TEST_F(PasswordDialog, CancelChangesNothing) {
  SetValue(registry_, Hive::kCurrentUser, kSettingsKey, "TH", Value("SEALED(old)"));
  frmPassword form(context_);
  form.Load();
  form.txtPassword.UserType("abc");
  form.cbPassword.UserSetValue(true);
  form.UserPressEscape();
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(context_.settings.TH, "");
  EXPECT_EQ(User("TH"), "SEALED(old)");
  EXPECT_EQ(User("WP"), "<absent>");
}

TEST_F(PasswordDialog, ASavedPasswordThatCannotBeUnprotectedCountsAsWrong) {
  context_.settings.TH = "E4E4E4";  // the scrambled "abc" of an older installation
  EXPECT_EQ(SavedPassword(context_), std::nullopt);
  context_.settings.TH = "SEALED(abc)";
  EXPECT_EQ(SavedPassword(context_), "abc");
  context_.settings.TH = "";
  EXPECT_EQ(SavedPassword(context_), "");
}

}  // namespace
}  // namespace rv
