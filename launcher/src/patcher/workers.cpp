#include "patcher/workers.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "net/download.h"

namespace dorva {
namespace {

// The one entry that the game start runs from the top of the install folder.
constexpr std::string_view kGameExecutable = "dorvantelm";

bool error_recorded(PatchRun& run) {
  std::lock_guard lock(run.first_error_mutex);
  return run.first_error.has_value();
}

void record_error(PatchRun& run, std::string error) {
  std::lock_guard lock(run.first_error_mutex);
  if (!run.first_error)
    run.first_error = std::move(error);
}

std::optional<ManifestFile> take_last(PatchRun& run) {
  std::lock_guard lock(run.queue_mutex);
  if (run.queue.empty())
    return std::nullopt;
  std::optional<ManifestFile> entry(std::move(run.queue.back()));
  run.queue.pop_back();
  return entry;
}

// Downloads, verifies and finishes one entry; the error text when it fails.
std::optional<std::string> install_entry(PatchRun& run, const RunInputs& inputs,
                                         const ManifestFile& entry) {
  // The name is kept as written, a backslash included; only the URL reads it as "/".
  const std::filesystem::path destination = inputs.install_dir / entry.path;

  DownloadProgress progress{
      .done = run.done,
      .publish =
          [&](std::uint64_t done) {
            set_patch_state(inputs.state, {PatchState::Downloading{done, run.total, entry.path}});
          },
      .temporaries = run.temporaries,
  };
  // The body is checked before it replaces anything: a server's bad copy never costs the player
  // the good file already installed.
  auto result =
      download_file(inputs.client, inputs.base, entry.path, destination, entry.sha256, progress);
  if (!result) {
    if (result.error().failed_verification)
      return "Downloaded file failed verification: " + entry.path + " - try Repair.";
    return std::move(result.error().text);
  }

  if (entry.path == kGameExecutable)
    ::chmod(destination.c_str(), 0755);  // errors are ignored
  return std::nullopt;
}

}  // namespace

void download_worker(PatchRun& run, const RunInputs& inputs) {
  while (!error_recorded(run)) {
    std::optional<ManifestFile> entry = take_last(run);
    if (!entry)
      return;
    set_patch_state(inputs.state, {PatchState::Downloading{run.done.load(std::memory_order_relaxed),
                                                           run.total, entry->path}});
    if (auto error = install_entry(run, inputs, *entry)) {
      record_error(run, std::move(*error));
      return;
    }
  }
}

void run_scoped_threads(std::size_t count, const std::function<void()>& body) {
  std::atomic<bool> faulted = false;
  std::optional<std::string> spawn_error;
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      try {
        threads.emplace_back([&] {
          try {
            body();
          } catch (...) {
            faulted = true;
          }
        });
      } catch (const std::system_error& error) {
        spawn_error = std::string("failed to spawn thread: ") + error.what();
        break;
      }
    }
  }  // joins every started thread
  if (spawn_error)
    throw PatcherFault(*spawn_error);
  if (faulted)
    throw PatcherFault("a scoped thread panicked");
}

void run_download_workers(PatchRun& run, std::size_t file_count, const RunInputs& inputs) {
  run_scoped_threads(std::min(file_count, kMaxDownloadWorkers),
                     [&] { download_worker(run, inputs); });
}

}  // namespace dorva
