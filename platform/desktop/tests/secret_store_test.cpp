#include "platform/desktop/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shared/automation_error.h"

namespace rv::desktop {
namespace {

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("rv_secret_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SecretStoreTest, ProtectedTextIsHexadecimalAndComesBack) {
  FileSecretStore store(dir_ / "cfg" / "ravelin3" / "secret.key");
  for (const std::string& secret :
       {std::string("abc"), std::string(), std::string("p\0w\xE4", 4)}) {
    std::string sealed = store.Protect(secret);
    EXPECT_EQ(sealed.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(sealed.find("616263"), std::string::npos);  // "abc" in hex
    EXPECT_EQ(store.Unprotect(sealed), secret);
  }
  // Each sealing takes a fresh nonce.
  EXPECT_NE(store.Protect("abc"), store.Protect("abc"));
  struct stat info {};
  ASSERT_EQ(::stat(store.KeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store.KeyFile().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SecretStoreTest, TextNotSealedUnderThisKeyIsNotRecovered) {
  FileSecretStore store(dir_ / "a.key");
  FileSecretStore other(dir_ / "b.key");
  std::string sealed = store.Protect("secret");
  std::string altered = sealed;
  altered.back() = altered.back() == '0' ? '1' : '0';
  const std::string cases[] = {
      "",      "E4E4E4",  // the old scramble of "abc"
      "XYZ",   sealed.substr(0, sealed.size() - 1),
      altered, sealed.substr(0, 40),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(store.Unprotect(text), std::nullopt);
  }
  EXPECT_EQ(other.Unprotect(sealed), std::nullopt);
  // Unprotecting never creates a key.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "c.key"));
  EXPECT_EQ(FileSecretStore(dir_ / "c.key").Unprotect(sealed), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "c.key"));
  // Lower-case hexadecimal is the same text.
  std::string lower = sealed;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(store.Unprotect(lower), "secret");
}

TEST_F(SecretStoreTest, AKeyFileThatIsNotOursIsNeitherUsedNorReplaced) {
  std::filesystem::create_directories(dir_);
  struct Case {
    const char* name;
    std::string content;
    unsigned mode;
  };
  const Case cases[] = {
      {"short", "tooshort", 0600},
      {"readable by others", std::string(32, 'k'), 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = dir_ / "bad.key";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    ::chmod(file.c_str(), c.mode);
    FileSecretStore store(file);
    EXPECT_THROW(store.Protect("secret"), AutomationError);
    EXPECT_EQ(store.Unprotect(std::string(80, 'A')), std::nullopt);
    std::ifstream in(file, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, c.content);
  }
}

TEST_F(SecretStoreTest, OnlyTheFoldersItCreatesAreMadePrivate) {
  // An existing folder (the user's config folder) keeps its permissions.
  std::filesystem::create_directories(dir_ / "config");
  ::chmod((dir_ / "config").c_str(), 0755);
  FileSecretStore store(dir_ / "config" / "ravelin3" / "keys" / "secret.key");
  EXPECT_EQ(store.Unprotect(store.Protect("abc")), "abc");
  auto mode = [](const std::filesystem::path& folder) {
    struct stat info {};
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(dir_ / "config"), 0755u);
  EXPECT_EQ(mode(dir_ / "config" / "ravelin3"), 0700u);
  EXPECT_EQ(mode(dir_ / "config" / "ravelin3" / "keys"), 0700u);

  // A key folder that cannot be made is an error, and nothing is sealed.
  std::ofstream(dir_ / "file", std::ios::binary) << "not a folder";
  EXPECT_THROW(FileSecretStore(dir_ / "file" / "sub" / "secret.key").Protect("abc"),
               AutomationError);
}

TEST_F(SecretStoreTest, KeyFileComesFromTheEnvironment) {
  ::setenv("RAVELIN_SECRET_KEY_FILE", "/tmp/given.key", 1);
  EXPECT_EQ(FileSecretStore::DefaultKeyFile(), "/tmp/given.key");
  ::unsetenv("RAVELIN_SECRET_KEY_FILE");
  ::setenv("XDG_CONFIG_HOME", "/home/jo/.cfg", 1);
  EXPECT_EQ(FileSecretStore::DefaultKeyFile(), "/home/jo/.cfg/ravelin3/secret.key");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/jo", 1);
  EXPECT_EQ(FileSecretStore::DefaultKeyFile(), "/home/jo/.config/ravelin3/secret.key");
}

}  // namespace
}  // namespace rv::desktop
