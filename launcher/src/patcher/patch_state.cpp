#include "patcher/patch_state.h"

#include <utility>

namespace dorva {

void set_patch_state(SharedPatchState& handle, PatchState state) {
  {
    std::lock_guard lock(handle.mutex_);
    std::swap(handle.state_, state);
    if (handle.observer_)
      handle.observer_(handle.state_);
  }
  // `state` now holds the previous value and is released here, outside the lock.
}

}  // namespace dorva
