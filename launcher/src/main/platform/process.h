// Starting a program that runs on its own: the game, or the launcher that replaces this one.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorva {

struct ProcessOptions {
  std::filesystem::path program = {};       // relative: from the launcher's working directory
  std::vector<std::string> arguments = {};  // after the program's own name
  // Set in the child on top of the launcher's environment, replacing a variable of that name.
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::optional<std::filesystem::path> working_directory = {};  // none: the launcher's
  // Open descriptors that become the child's standard output and error; none inherits the
  // launcher's. The caller keeps them and closes them when the start has been tried.
  std::optional<int> standard_output = {};
  std::optional<int> standard_error = {};
};

// Starts `options.program` with its name and `arguments` as its command line. The child holds
// only its three standard streams, whatever else the launcher has open (pooled sockets, files
// being downloaded); standard input is always the launcher's. Its standard signals (1 to 31) are
// all at their default disposition and none is blocked, as for a program started from a shell,
// whatever the launcher ignores or blocks. Nothing waits for the child: a detached thread
// collects its exit status, so it leaves no zombie behind, and the launcher may end before it does.
// The result is the child's id, for tests; the error is the system's description of why it could
// not start, exec failures included ("No such file or directory", "Permission denied").
std::expected<pid_t, std::string> start_detached(const ProcessOptions& options);

}  // namespace dorva
