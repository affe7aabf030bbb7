#pragma once

// The SecretStore of Windows: DPAPI (CryptProtectData) for the current user,
// so that only this user on this machine recovers the secret.

#include "shared/platform.h"

namespace rv::win {

class DpapiSecretStore : public SecretStore {
 public:
  // Upper-case hexadecimal text of the DPAPI blob; throws AutomationError
  // when DPAPI refuses, and nothing is saved.
  std::string Protect(const std::string& secret) override;
  // nullopt for text that is not hexadecimal or that DPAPI cannot open
  // (another user's, another machine's, altered).
  std::optional<std::string> Unprotect(const std::string& protected_text) override;
};

}  // namespace rv::win
