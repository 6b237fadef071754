#include "main/game_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/file_io.h"
#include "main/platform/process.h"

namespace dorva {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExecutable = "dorvantelm";
constexpr std::string_view kLog = "game.log";
constexpr std::string_view kPreviousLog = "game.log.1";

constexpr std::string_view kNotInstalled = "Game is not installed yet - press Install.";
constexpr std::string_view kStarted = "Game started. Good hunting.";
constexpr std::string_view kNotStarted = "Could not start the game: ";

// Keeps the log of the game started before and opens an empty one for this game; each step
// that fails is skipped. Nothing when the new log cannot be opened.
OwnedFd rotate_log(const fs::path& folder) {
  ::unlink((folder / kPreviousLog).c_str());
  std::error_code ignored;
  fs::rename(folder / kLog, folder / kPreviousLog, ignored);
  return create_for_writing(folder / kLog, 0666).value_or(OwnedFd());
}

}  // namespace

std::string start_game(const std::string& install_dir, const AppEvent::TicketGranted& ticket) {
  const fs::path folder = install_dir;
  const fs::path executable = folder / kExecutable;
  struct stat metadata {};
  if (::stat(executable.c_str(), &metadata) != 0)
    return std::string(kNotInstalled);

  const OwnedFd log = rotate_log(folder);
  OwnedFd error_stream;
  ProcessOptions options{
      .program = executable,
      .arguments = {"--server", ticket.host + ':' + std::to_string(ticket.port), "--ticket",
                    ticket.ticket},
      .environment = {{"NO_COLOR", "1"}},
      .working_directory = folder,
  };
  if (log) {
    // Both streams write through one open file, so their lines interleave in order.
    options.standard_output = log.get();
    error_stream = OwnedFd(::fcntl(log.get(), F_DUPFD_CLOEXEC, 0));
    if (!error_stream)
      error_stream = OwnedFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (error_stream)
      options.standard_error = error_stream.get();
  }

  if (auto started = start_detached(options); !started)
    return std::string(kNotStarted) + started.error();
  return std::string(kStarted);
}

}  // namespace dorva
