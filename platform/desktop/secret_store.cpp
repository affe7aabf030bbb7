#include "platform/desktop/secret_store.h"

#include <fcntl.h>     // open
#include <sodium.h>    // crypto_secretbox_*, randombytes_buf, sodium_*
#include <sys/stat.h>  // fstat, chmod, mkdir
#include <unistd.h>    // read, write, close, link, unlink

#include <cstdlib>
#include <vector>

#include "shared/automation_error.h"

namespace rv::desktop {

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void InitSodium() {
  if (sodium_init() < 0) {
    throw AutomationError(error_number::kAutomation, "The cryptography library cannot start");
  }
}

// Reads the key file; nullopt with the reason when it is not a usable key.
std::optional<std::vector<unsigned char>> ReadKey(const std::filesystem::path& file,
                                                  std::string* reason, bool* missing) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *reason = "the secret key file " + file.string() + " cannot be opened";
    return std::nullopt;
  }
  struct stat info {};
  std::vector<unsigned char> key(kKeySize + 1);
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0) {
    got = ::read(fd, key.data(), key.size());
  } else {
    *reason = "the secret key file " + file.string() + " is open to other users";
    ::close(fd);
    return std::nullopt;
  }
  ::close(fd);
  if (got != static_cast<ssize_t>(kKeySize)) {
    sodium_memzero(key.data(), key.size());
    *reason = "the secret key file " + file.string() + " holds no key of ours";
    return std::nullopt;
  }
  key.resize(kKeySize);
  return key;
}

// Creates the missing folders down to `folder`, each for the user alone.
// Folders that are there already keep their permissions: they are not ours.
void CreateKeyFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec);
       p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) return;  // creating the key file then fails
    ::chmod(it->c_str(), 0700);                   // whatever the umask made of it
  }
}

// Writes a new key beside the file and links it into place, so that two
// programs starting at once agree on one key and none reads half a file.
void CreateKey(const std::filesystem::path& file) {
  CreateKeyFolders(file.parent_path());
  std::filesystem::path temp = file;
  temp += ".new-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw AutomationError(error_number::kFileAccess,
                          "The secret key file " + file.string() + " cannot be created");
  }
  unsigned char key[kKeySize];
  crypto_secretbox_keygen(key);
  bool written = ::write(fd, key, kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
  sodium_memzero(key, kKeySize);
  ::close(fd);
  // link fails when another program was first; its key is then the one.
  if (written) ::link(temp.c_str(), file.c_str());
  ::unlink(temp.c_str());
  if (!written) {
    throw AutomationError(error_number::kFileAccess,
                          "The secret key file " + file.string() + " cannot be written");
  }
}

}  // namespace

std::filesystem::path FileSecretStore::DefaultKeyFile() {
  std::string given = Env("RAVELIN_SECRET_KEY_FILE");
  if (!given.empty()) return given;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Env("HOME") + "/.config";
  return std::filesystem::path(config) / "ravelin3" / "secret.key";
}

std::optional<std::vector<unsigned char>> FileSecretStore::Key(bool create, std::string* reason) {
  bool missing = false;
  std::optional<std::vector<unsigned char>> key = ReadKey(key_file_, reason, &missing);
  if (key || !missing || !create) return key;
  CreateKey(key_file_);
  return ReadKey(key_file_, reason, &missing);
}

std::string FileSecretStore::Protect(const std::string& secret) {
  InitSodium();
  std::string reason;
  std::optional<std::vector<unsigned char>> key = Key(true, &reason);
  if (!key)
    throw AutomationError(error_number::kFileAccess, "The secret cannot be saved: " + reason);
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    secret.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        key->data());
  sodium_memzero(key->data(), key->size());
  std::string hex(sealed.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), sealed.data(), sealed.size());
  hex.pop_back();
  for (char& c : hex) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return hex;
}

std::optional<std::string> FileSecretStore::Unprotect(const std::string& protected_text) {
  InitSodium();
  std::vector<unsigned char> sealed(protected_text.size() / 2 + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  if (protected_text.size() % 2 != 0 ||
      sodium_hex2bin(sealed.data(), sealed.size(), protected_text.data(), protected_text.size(),
                     nullptr, &length, &end) != 0 ||
      end != protected_text.data() + protected_text.size() ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  std::string reason;
  std::optional<std::vector<unsigned char>> key = Key(false, &reason);
  if (!key) return std::nullopt;
  std::size_t secret_size = length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::string secret(secret_size, '\0');
  int opened = crypto_secretbox_open_easy(
      reinterpret_cast<unsigned char*>(secret.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
      length - crypto_secretbox_NONCEBYTES, sealed.data(), key->data());
  sodium_memzero(key->data(), key->size());
  if (opened != 0) return std::nullopt;
  return secret;
}

}  // namespace rv::desktop
