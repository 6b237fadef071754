// What the patcher thread publishes, and what the window asks of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace dorva {

struct PatchState {
  // No run has started yet.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  // A run is fetching the build list and comparing files.
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  struct UpToDate {
    std::string build;
    bool operator==(const UpToDate&) const = default;
  };
  // A check found files to fetch; `bytes` is the sum of their declared sizes.
  struct UpdateAvailable {
    std::uint64_t bytes = 0;
    std::uint64_t file_count = 0;
    std::string build;
    bool operator==(const UpdateAvailable&) const = default;
  };
  // `done` bytes of all workers written so far out of `total` declared; `file` last advanced.
  struct Downloading {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::string file;
    bool operator==(const Downloading&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };

  using Value = std::variant<Idle, Checking, UpToDate, UpdateAvailable, Downloading, Failed>;
  Value value;

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  bool operator==(const PatchState&) const = default;
};

// What the window asks of the patcher; one byte on the wire of its channel.
enum class PatchCommand : std::uint8_t { Check = 0, Install = 1, Repair = 2 };

// The patch state shared between the patcher, its workers and the window. The lock is held only to
// copy or replace the whole value.
class SharedPatchState {
 public:
  SharedPatchState() = default;
  explicit SharedPatchState(PatchState initial) : state_(std::move(initial)) {}

  PatchState get() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  // Only the variant, for callers that need nothing else.
  std::size_t kind() const {
    std::lock_guard lock(mutex_);
    return state_.value.index();
  }

  // For tests: sees every value stored from now on, in the order stored, called under the lock.
  void observe_for_testing(std::function<void(const PatchState&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
  }

 private:
  friend void set_patch_state(SharedPatchState& handle, PatchState state);
  mutable std::mutex mutex_;
  PatchState state_;
  std::function<void(const PatchState&)> observer_;
};

using PatchStateHandle = std::shared_ptr<SharedPatchState>;

// Replaces the published state whole. The previous value is released after the lock is let go.
void set_patch_state(SharedPatchState& handle, PatchState state);

}  // namespace dorva
