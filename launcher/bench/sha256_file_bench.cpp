// Hashes the files named on the command line with sha256_file and reports, for each, the
// throughput and the process's peak resident memory so far.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "patcher/digest.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto digest = dorva::sha256_file(argv[i]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!digest) {
      std::fprintf(stderr, "%s: cannot be hashed\n", argv[i]);
      return 1;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double mib = static_cast<double>(std::filesystem::file_size(argv[i])) / (1 << 20);
    std::printf("%s  %s  %.3f s  %.0f MiB/s  peak RSS %ld KiB\n", digest->c_str(), argv[i],
                took.count(), mib / took.count(), usage.ru_maxrss);
  }
  return 0;
}
