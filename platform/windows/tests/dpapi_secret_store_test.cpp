#include "platform/windows/dpapi_secret_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace rv::win {
namespace {

bool IsUpperHex(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
}

TEST(DpapiSecretStore, SecretsComeBackForTheSameUser) {
  DpapiSecretStore store;
  for (const std::string& secret :
       std::vector<std::string>{"geheim", "", "Pässwörd mit € und Leerzeichen",
                                std::string(1000, 'x'), std::string("a\0b", 3)}) {
    SCOPED_TRACE(secret.substr(0, 20));
    std::string sealed = store.Protect(secret);
    EXPECT_TRUE(IsUpperHex(sealed));
    if (secret.size() > 3) {
      EXPECT_EQ(sealed.find(secret), std::string::npos);
    }
    EXPECT_EQ(store.Unprotect(sealed), secret);
  }
}

TEST(DpapiSecretStore, TextThatIsNotASealedSecretGivesNothing) {
  DpapiSecretStore store;
  // Which bytes of a blob DPAPI checks is its own business (Wine's blobs are
  // not Windows'): only a cut blob and texts that are no blob are tried.
  std::string cut = store.Protect("geheim");
  cut.resize(cut.size() - 8);
  for (const std::string& text :
       {std::string(""), std::string("XYZ"), std::string("ABC"), std::string("0011223344"), cut}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(store.Unprotect(text), std::nullopt);
  }
}

}  // namespace
}  // namespace rv::win
