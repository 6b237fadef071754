// Runs one patch command against a backend and reports the time to UpToDate and the peak resident
// memory above what the process held before the run.
// Usage: patcher_bench API_BASE INSTALL_DIR check|install|repair
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "net/api_client.h"
#include "patcher/install_dir.h"
#include "patcher/patcher.h"

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Makes VmHWM start again from the current resident size.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s API_BASE INSTALL_DIR check|install|repair\n", argv[0]);
    return 2;
  }
  const std::string_view name = argv[3];
  const dorva::PatchCommand command = name == "check"     ? dorva::PatchCommand::Check
                                      : name == "install" ? dorva::PatchCommand::Install
                                                          : dorva::PatchCommand::Repair;

  auto client = dorva::ApiClient::create(argv[1]);
  auto folder = std::make_shared<dorva::SharedInstallDir>(argv[2]);
  auto [state, commands] = dorva::spawn_patcher(client, folder);

  reset_peak();
  const long before = status_kib("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  commands.send(command);
  dorva::PatchState last;
  for (;;) {
    // The run's first state replaces Idle; any end state after that ends the wait.
    last = state->get();
    if (last.is<dorva::PatchState::UpToDate>() || last.is<dorva::PatchState::UpdateAvailable>() ||
        last.is<dorva::PatchState::Failed>())
      break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const long peak = status_kib("VmHWM");

  if (const auto* failed = std::get_if<dorva::PatchState::Failed>(&last.value)) {
    std::fprintf(stderr, "run failed: %s\n", failed->message.c_str());
    return 1;
  }
  std::printf("%s %.3f s, peak RSS %ld KiB above %ld KiB before the run\n", argv[3], took.count(),
              peak - before, before);
  return 0;
}
