#include "patcher/digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/file_io.h"
#include "net/sha256.h"

namespace dorva {

std::optional<std::string> sha256_file(const std::filesystem::path& path) {
  const auto file = open_for_reading(path);
  if (!file)
    return std::nullopt;
  ::posix_fadvise(file->get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  Sha256 hasher;
  // Large enough to keep system calls out of the profile, small enough to stay in L2.
  constexpr std::size_t kBlock = 256 * 1024;
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  for (;;) {
    const ssize_t n = ::read(file->get(), block.get(), kBlock);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;  // a folder gives EISDIR here
    }
    hasher.update({block.get(), static_cast<std::size_t>(n)});
  }
  return hasher.hex_digest();
}

}  // namespace dorva
