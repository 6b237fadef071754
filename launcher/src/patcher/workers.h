// The download workers of a patch run: up to six threads that fetch, verify and install the files
// of one run's queue, and stop at the first failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/records.h"
#include "net/temp_file.h"
#include "patcher/patch_state.h"

namespace dorva {

class ApiClient;

inline constexpr std::size_t kMaxDownloadWorkers = 6;

// The shared context of one download run.
struct PatchRun {
  // The entries still to download, in build-list order; workers take from the end.
  std::mutex queue_mutex;
  std::vector<ManifestFile> queue;

  // The first download or verification error of the run; never replaced once set.
  std::mutex first_error_mutex;
  std::optional<std::string> first_error;

  // Bytes written to disk so far by all workers, out of the declared `total`.
  std::atomic<std::uint64_t> done = 0;
  std::uint64_t total = 0;

  // The game files' names and the temporaries in flight, so no two downloads share a temporary.
  TempFileRegistry temporaries;
};

// What every worker of a run reads and never changes.
struct RunInputs {
  ApiClient& client;
  SharedPatchState& state;
  std::filesystem::path install_dir;
  std::string base;
};

// A condition ordinary use cannot produce, such as a worker that stopped through an exception or a
// thread that could not be started. It ends the patcher thread once every started worker has ended.
class PatcherFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Starts min(file_count, 6) workers over `run` and returns when every one has ended; the outcome is
// in `run.first_error`. Throws PatcherFault when a worker faulted or could not be started.
void run_download_workers(PatchRun& run, std::size_t file_count, const RunInputs& inputs);

// One worker's loop: take the last entry, download it, verify it, until the queue is empty or an
// error is recorded.
void download_worker(PatchRun& run, const RunInputs& inputs);

// Runs `body` on `count` threads of one scope and waits for all of them. An exception ends only the
// thread it happens on; once all have ended it is reported as PatcherFault("a scoped thread
// panicked"). A thread that cannot be started starts no further ones and gives
// PatcherFault("failed to spawn thread: ...") after the started ones have ended.
void run_scoped_threads(std::size_t count, const std::function<void()>& body);

}  // namespace dorva
