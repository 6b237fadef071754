// Helpers for tests that start real programs: waiting for what a child leaves behind, reading the
// descriptors it listed, and descriptors the launcher holds that no child may inherit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "common/file_io.h"
#include "support/eventually.h"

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

}  // namespace dorva::testing
