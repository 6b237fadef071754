#include "main/platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace dorva {
namespace {

std::string os_error(int error) {
  return std::system_category().message(error);
}

// The launcher's environment as "NAME=value" entries, with `changes` put in.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (std::ranges::none_of(changes, [&](const auto& change) { return change.first == name; }))
      entries.emplace_back(text);
  }
  for (const auto& [name, value] : changes)
    entries.push_back(name + '=' + value);
  return entries;
}

// The null-terminated array of C strings that exec takes; `texts` must outlive it.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the child does between its start and the exec, in order.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// How the child starts: every standard signal at its default and none blocked, as from a shell,
// whatever the launcher ignores (SIGPIPE) or blocks on the starting thread.
class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // The system's error number when the attributes cannot be recorded, else 0.
  int reset_signals() {
    sigset_t standard, none;
    ::sigemptyset(&standard);
    // 1 to 31; those above belong to the C library's threads and to real-time use.
    for (int number = 1; number <= 31; ++number)
      ::sigaddset(&standard, number);
    ::sigemptyset(&none);
    if (const int error = ::posix_spawnattr_setsigdefault(&attributes_, &standard))
      return error;
    if (const int error = ::posix_spawnattr_setsigmask(&attributes_, &none))
      return error;
    return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Collects the child's exit status when it ends. Should no thread start, the child stays a
// zombie until the launcher ends, which harms nothing else.
void reap_when_done(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

std::expected<pid_t, std::string> start_detached(const ProcessOptions& options) {
  // The working directory changes before the exec, so a relative program would be looked up
  // from the wrong folder.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::absolute(options.program, error);
  if (error)
    return std::unexpected(error.message());

  std::vector<std::string> arguments{program.string()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = child_environment(options.environment);
  std::vector<char*> argv = c_strings(arguments);
  std::vector<char*> envp = c_strings(environment);

  FileActions actions;
  int failed = 0;  // the first action that could not be recorded
  const auto add = [&](auto action, auto... args) {
    if (!failed)
      failed = action(actions.get(), args...);
  };
  if (options.standard_output)
    add(::posix_spawn_file_actions_adddup2, *options.standard_output, STDOUT_FILENO);
  if (options.standard_error)
    add(::posix_spawn_file_actions_adddup2, *options.standard_error, STDERR_FILENO);
  if (options.working_directory)
    add(::posix_spawn_file_actions_addchdir_np, options.working_directory->c_str());
  // Curl does not open its sockets close-on-exec, nor may every library the launcher loads: the
  // child closes everything above its standard streams itself.
  add(::posix_spawn_file_actions_addclosefrom_np, STDERR_FILENO + 1);
  if (failed)
    return std::unexpected(os_error(failed));

  SpawnAttributes attributes;
  if (const int error = attributes.reset_signals())
    return std::unexpected(os_error(error));

  pid_t pid = 0;
  if (const int spawn_error =
          ::posix_spawn(&pid, argv[0], actions.get(), attributes.get(), argv.data(), envp.data())) {
    return std::unexpected(os_error(spawn_error));
  }
  reap_when_done(pid);
  return pid;
}

}  // namespace dorva
