// Records every patch state a SharedPatchState stores, so tests can check whole sequences.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "patcher/patch_state.h"

namespace dorva::testing {

class StateRecorder {
 public:
  explicit StateRecorder(SharedPatchState& state) : state_(state) {
    state_.observe_for_testing([this](const PatchState& value) {
      {
        std::lock_guard lock(mutex_);
        states_.push_back(value);
      }
      changed_.notify_all();
    });
  }
  ~StateRecorder() { state_.observe_for_testing(nullptr); }
  StateRecorder(const StateRecorder&) = delete;
  StateRecorder& operator=(const StateRecorder&) = delete;

  std::vector<PatchState> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }

  // Waits until `done` holds for the states recorded so far; false after a generous time-out.
  bool wait_until(const std::function<bool(const std::vector<PatchState>&)>& done,
                  std::chrono::seconds timeout = std::chrono::seconds(60)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(states_); });
  }

  // Waits for the `count`-th state that ends a run (UpToDate, UpdateAvailable or Failed).
  bool wait_for_run_ends(std::size_t count) const {
    return wait_until([count](const std::vector<PatchState>& states) {
      std::size_t ends = 0;
      for (const PatchState& s : states)
        ends += s.is<PatchState::UpToDate>() || s.is<PatchState::UpdateAvailable>() ||
                s.is<PatchState::Failed>();
      return ends >= count;
    });
  }

 private:
  SharedPatchState& state_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<PatchState> states_;
};

}  // namespace dorva::testing
