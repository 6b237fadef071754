// Through one ApiClient against a running backend:
//   api_client_bench worlds BASE N   N GET "/api/worlds" one after another, in requests/s
//   api_client_bench manifest BASE   decodes the build list and reports the peak memory it added
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "net/api_client.h"

namespace {

// A line of /proc/self/status in KiB: "VmHWM:" (peak resident memory) or "VmRSS:" (now).
long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key))
      return std::stol(line.substr(key.size()));
  }
  return -1;
}

void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Heap in use in KiB, allocator overhead included.
long heap_kib() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

int bench_worlds(dorva::ApiClient& api, int count) {
  if (auto warm = api.worlds(); !warm) {
    std::fprintf(stderr, "%s\n", warm.error().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (auto worlds = api.worlds(); !worlds) {
      std::fprintf(stderr, "%s\n", worlds.error().c_str());
      return 1;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%d requests in %.3f s: %.0f requests/s\n", count, took.count(),
              count / took.count());
  return 0;
}

int bench_manifest(dorva::ApiClient& api) {
  (void)api.worlds();  // sets up curl and a connection before the baseline
  reset_peak_rss();
  const long peak_before = status_kib("VmHWM:");
  const long resident_before = status_kib("VmRSS:");
  const long heap_before = heap_kib();
  auto manifest = api.manifest();
  const long peak = status_kib("VmHWM:") - peak_before;
  const long resident = status_kib("VmRSS:") - resident_before;  // the records, as they stay
  const long heap = heap_kib() - heap_before;
  if (!manifest) {
    std::fprintf(stderr, "%s\n", manifest.error().c_str());
    return 1;
  }
  std::printf(
      "%zu entries; heap held by the records %ld KiB, resident %ld KiB; peak RSS +%ld KiB, "
      "%ld KiB above the records\n",
      manifest->files.size(), heap, resident, peak, peak - resident);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "worlds" && argc == 4) {
    return bench_worlds(*dorva::ApiClient::create(argv[2]), std::stoi(argv[3]));
  }
  if (mode == "manifest" && argc == 3)
    return bench_manifest(*dorva::ApiClient::create(argv[2]));
  std::fprintf(stderr, "usage: %s worlds BASE N | manifest BASE\n", argv[0]);
  return 2;
}
