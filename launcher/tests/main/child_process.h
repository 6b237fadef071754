// Helpers for tests that start real programs: waiting for what a child leaves behind, reading the
// descriptors and signal masks it listed, and descriptors and signal settings the launcher holds
// that no child may inherit.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace dorva::testing {

// True once the process is gone and its exit status collected (a zombie still counts as there).
inline bool reaped(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The descriptors in the output of `ls -l /proc/self/fd`, with what each points at; the listing
// program's own handle on the folder it reads is left out.
inline std::map<int, std::string> listed_descriptors(const std::string& listing) {
  std::map<int, std::string> fds;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos)
      continue;
    const std::size_t name = line.rfind(' ', arrow - 1) + 1;
    std::string target = line.substr(arrow + 4);
    if (target.starts_with("/proc/") && target.ends_with("/fd"))
      continue;
    fds[std::stoi(line.substr(name, arrow - name))] = std::move(target);
  }
  return fds;
}

// Descriptors of the kinds a running launcher holds, none of them close-on-exec: a socket like
// curl's pooled connections, an open file, a pipe.
class InheritableDescriptors {
 public:
  InheritableDescriptors()
      : socket_(::socket(AF_INET, SOCK_STREAM, 0)), file_(::open("/dev/zero", O_RDONLY)) {
    int ends[2];
    if (::pipe(ends) == 0) {
      pipe_read_ = OwnedFd(ends[0]);
      pipe_write_ = OwnedFd(ends[1]);
    }
  }
  bool ok() const { return socket_ && file_ && pipe_read_ && pipe_write_; }

 private:
  OwnedFd socket_, file_, pipe_read_, pipe_write_;
};

// The standard signals (1 to 31) in the mask of `field` ("SigIgn", "SigBlk") of a
// /proc/<pid>/status text; {-1} when the text has no such line.
inline std::vector<int> standard_signals(const std::string& status, std::string_view field) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(std::string(field) + ":"))
      continue;
    const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
    std::vector<int> signals;
    for (int number = 1; number <= 31; ++number)
      if (mask >> (number - 1) & 1)
        signals.push_back(number);
    return signals;
  }
  return {-1};
}

// Signal settings that a child must not take over, for as long as this lives: SIGPIPE ignored in
// the whole process (as the launcher has it), SIGUSR1 blocked on the calling thread.
class AlteredSignals {
 public:
  AlteredSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &pipe_);
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &mask_);
  }
  ~AlteredSignals() {
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    ::sigaction(SIGPIPE, &pipe_, nullptr);
  }
  AlteredSignals(const AlteredSignals&) = delete;
  AlteredSignals& operator=(const AlteredSignals&) = delete;

  // True when this thread's status shows both settings in force.
  static bool in_force() {
    const std::string status = read_file("/proc/thread-self/status");
    const auto has = [](const std::vector<int>& signals, int number) {
      return std::find(signals.begin(), signals.end(), number) != signals.end();
    };
    return has(standard_signals(status, "SigIgn"), SIGPIPE) &&
           has(standard_signals(status, "SigBlk"), SIGUSR1);
  }

 private:
  struct sigaction pipe_ {};
  sigset_t mask_{};
};

}  // namespace dorva::testing
