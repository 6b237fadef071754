// The long-lived patcher thread: one patch run per command, in the order the commands arrive.
#pragma once

#include <memory>
#include <utility>

#include "common/channel.h"
#include "patcher/install_dir.h"
#include "patcher/patch_state.h"

namespace dorva {

class ApiClient;

// Starts the detached thread "patcher" and returns the state it publishes (Idle until the first
// run) with the sender of its commands. The thread ends when the last sender is gone. Throws
// std::system_error ("spawn patcher: ...") when the thread cannot be started.
std::pair<PatchStateHandle, Sender<PatchCommand>> spawn_patcher(std::shared_ptr<ApiClient> client,
                                                                InstallDirHandle install_dir);

// The patcher thread's body: waits for each command, runs it against a copy of the install folder
// taken at its start, and publishes Failed with a run's error text. Returns when the channel
// closes, or after reporting a fault of the download workers on standard error.
void patcher_loop(Receiver<PatchCommand> commands, InstallDirHandle install_dir,
                  std::shared_ptr<ApiClient> client, PatchStateHandle state);

}  // namespace dorva
