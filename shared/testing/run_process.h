#pragma once

// Running a built program from a test as a user would: an argument vector
// (no shell, so every argument reaches the program exactly as written),
// extra environment variables on top of the test's own, and the program's
// exit code, standard output and standard error captured.
//
// The output goes through unlinked temporary files, not pipes: a program
// that starts another on its own (the installer, say) may leave it running
// with our descriptors, and the test must not wait for that one as well.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "shared/testing/temp_folder.h"

extern char** environ;

namespace rv::testing {

struct ProcessResult {
  int code = -1;  // the exit code; -1 when the program did not start or was killed
  std::string out;
  std::string err;  // empty with `stderr_to_stdout`
};

struct ProcessOptions {
  std::map<std::string, std::string> env;  // set (or replaced) for the program only
  std::optional<std::string> input;        // standard input; /dev/null without it
  bool stderr_to_stdout = false;           // both streams interleaved in `out`, as 2>&1
};

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of the build tree, such as "tools/rvdesk/rvdesk".
inline std::filesystem::path BuiltFile(const std::filesystem::path& relative) {
  const char* binary_dir = std::getenv("RV_BINARY_DIR");
  return std::filesystem::path(binary_dir ? binary_dir : ".") / relative;
}

namespace detail {

// An anonymous scratch file: created, unlinked at once, read back by descriptor.
inline int ScratchFile() {
  std::string name = (std::filesystem::temp_directory_path() / "rv-run-XXXXXX").string();
  int fd = ::mkstemp(name.data());
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

inline std::string ReadBack(int fd) {
  std::string text;
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[8192];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace detail

// Runs `program` (searched on PATH when it has no slash) with `args` after it
// and waits for it to end.
inline ProcessResult RunProcess(const std::filesystem::path& program,
                                const std::vector<std::string>& args,
                                const ProcessOptions& options = {}) {
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    std::string name = equals ? std::string(*entry, static_cast<std::size_t>(equals - *entry))
                              : std::string(*entry);
    if (!options.env.count(name)) env_text.emplace_back(*entry);
  }
  for (const auto& [name, value] : options.env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  ProcessResult result;
  int out = detail::ScratchFile();
  int err = options.stderr_to_stdout ? -1 : detail::ScratchFile();
  int in = -1;
  if (options.input) {
    in = detail::ScratchFile();
    if (in >= 0) {
      const std::string& text = *options.input;
      for (std::size_t done = 0; done < text.size();) {
        ssize_t wrote = ::write(in, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      ::lseek(in, 0, SEEK_SET);
    }
  }
  if (out < 0 || (!options.stderr_to_stdout && err < 0) || (options.input && in < 0)) {
    result.err = "cannot make the scratch files to run " + program.string();
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
      posix_spawn_file_actions_adddup2(&actions, in, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, options.stderr_to_stdout ? out : err, 2);
    pid_t pid = 0;
    int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      result.err = "cannot run " + program.string() + ": " + std::strerror(failed);
    } else {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      result.out = detail::ReadBack(out);
      if (err >= 0) result.err = detail::ReadBack(err);
    }
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) ::close(fd);
  }
  return result;
}

}  // namespace rv::testing
