#include "patcher/patcher.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "net/api_client.h"
#include "patcher/patch_run.h"

namespace dorva {

void patcher_loop(Receiver<PatchCommand> commands, InstallDirHandle install_dir,
                  std::shared_ptr<ApiClient> client, PatchStateHandle state) {
  // spawn_patcher sets up a command channel and Idle state, then runs this loop detached. The loop
  // turns each command into run_patch's flags and publishes Failed with a run's error. It ends
  // when recv returns none or an exception escapes.
  try {
    while (const std::optional<PatchCommand> command = commands.recv()) {
      const std::filesystem::path folder = install_dir->get();
      // Check only reports what is needed. Install and Repair both download, and only Repair
      // refetches every file.
      const bool apply = *command != PatchCommand::Check;
      const bool force = *command == PatchCommand::Repair;
      if (auto result = run_patch(*client, folder, *state, apply, force); !result)
        set_patch_state(*state, {PatchState::Failed{std::move(result.error())}});
    }
  } catch (const std::exception& fault) {
    // The state stays as last published; the window's later commands go nowhere.
    std::fprintf(stderr, "%s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "patcher thread stopped by an unknown fault\n");
  }
}

std::pair<PatchStateHandle, Sender<PatchCommand>> spawn_patcher(std::shared_ptr<ApiClient> client,
                                                                InstallDirHandle install_dir) {
  // Made before the thread so the caller and the thread each hold a shared copy.
  auto state = std::make_shared<SharedPatchState>(PatchState{PatchState::Idle{}});
  auto [sender, receiver] = make_channel<PatchCommand>();
  try {
    std::thread thread(patcher_loop, std::move(receiver), std::move(install_dir), std::move(client),
                       state);
    ::pthread_setname_np(thread.native_handle(), "patcher");
    thread.detach();
  } catch (const std::system_error& error) {
    // Keeps the original error code and labels the failure as the patcher's spawn.
    throw std::system_error(error.code(), "spawn patcher");
  }
  return {std::move(state), std::move(sender)};
}

}  // namespace dorva
