// The install folder shared between the window, which changes it, and the patcher, which copies it
// at the start of every run.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

namespace dorva {

class SharedInstallDir {
 public:
  SharedInstallDir() = default;
  explicit SharedInstallDir(std::filesystem::path path) : path_(std::move(path)) {}

  // A copy of the current folder; the lock is held for the copy only.
  std::filesystem::path get() const {
    std::lock_guard lock(mutex_);
    return path_;
  }

  // Replaces the folder; a run in progress keeps the one it started with.
  void set(std::filesystem::path path) {
    {
      std::lock_guard lock(mutex_);
      std::swap(path_, path);
    }
    // `path` now holds the previous value, released outside the lock.
  }

 private:
  mutable std::mutex mutex_;
  std::filesystem::path path_;
};

using InstallDirHandle = std::shared_ptr<SharedInstallDir>;

}  // namespace dorva
