// The temporary a download is written to before it is renamed onto its destination.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace dorva {

// The destination with its file name's extension replaced by "part", or "part" added when the name
// has none (a leading "." does not start an extension): data/a.pak -> data/a.part,
// data/b.tar.gz -> data/b.tar.part, data/.cfg -> data/.cfg.part, data/c.part -> data/c.part.
std::filesystem::path plain_temporary_path(const std::filesystem::path& destination);

// The names one download run must not write a temporary to: the run's destinations and the
// temporaries of the downloads in flight. Shared by the workers of a run.
class TempFileRegistry {
 public:
  // A name that is never a temporary of this run, such as a game file's destination.
  void reserve(const std::filesystem::path& path);

  // Picks the temporary for `destination` and holds it until `release`: the plain "part" name when
  // that is free and is not the destination itself, otherwise "{name}.part", then
  // "{name}.{n}.part".
  std::filesystem::path claim(const std::filesystem::path& destination);
  void release(const std::filesystem::path& temporary);

  // Once `destination` has been replaced through `used`: removes the destination's other
  // temporary name, its plain one or its own, which a download cut short in an earlier run may
  // have left (that run's next download of it may take the other name, and nothing would ever
  // look at the first again). A name held by a download in flight or reserved stays.
  void remove_other_temporary(const std::filesystem::path& destination,
                              const std::filesystem::path& used);

 private:
  bool taken(const std::filesystem::path& key) const;

  std::mutex mutex_;
  std::set<std::filesystem::path> reserved_;
  std::set<std::filesystem::path> in_use_;
};

// The temporary for a download outside a run: the plain name unless that is the destination.
std::filesystem::path lone_temporary_path(const std::filesystem::path& destination);

}  // namespace dorva
