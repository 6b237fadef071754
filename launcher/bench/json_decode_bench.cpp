// Decodes a generated build list of 100,000 entries (about 13 MB) from memory as a Manifest,
// beside RapidJSON's DOM parse of the same bytes. Run pinned to one core of a quiet machine:
//   taskset -c 3 build/launcher/bench/json_decode_bench --benchmark_repetitions=5
//
// Both keep the heap they grew: glibc would otherwise hand the memory of each iteration back to
// the kernel and fault it in again in the next, and whether it does depends on what ran before
// (RapidJSON alone then takes five times as long as after the decoding). Page faults are not
// what either benchmark measures.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "net/byte_source.h"
#include "net/decode.h"
#include "net/records.h"

namespace {

const std::string& build_list() {
  static const std::string text = [] {
    std::string out = R"({"version":"1.4.0","base":"/files/1.4.0","files":[)";
    char entry[256];
    for (int i = 0; i < 100'000; ++i) {
      // Digests that differ in every entry, so that nothing is shared between them.
      const unsigned x = static_cast<unsigned>(i) * 2654435761u;
      const int n = std::snprintf(
          entry, sizeof entry,
          R"(%s{"path":"data/pack_%03d/asset_%07d.bin","sha256":"%08x%08x%08x%08x%08x%08x%08x%08x","size":%u})",
          i ? "," : "", i % 1000, i, x, x ^ 1u, x ^ 2u, x ^ 3u, x ^ 4u, x ^ 5u, x ^ 6u, x ^ 7u,
          (x % 50'000'000u) + 1);
      out.append(entry, n);
    }
    out += R"(],"launcher_version":"2.0.0","launcher_sha256":null})";
    return out;
  }();
  return text;
}

void decode_manifest(benchmark::State& state) {
  const std::string& text = build_list();
  for (auto _ : state) {
    // The reader reads the same bytes in memory as RapidJSON does, without a copy of them.
    dorva::MemorySource body(text);
    auto manifest = dorva::decode_answer<dorva::Manifest>(body);
    if (!manifest || manifest->files.size() != 100'000)
      state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void rapidjson_dom(benchmark::State& state) {
  const std::string& text = build_list();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
      state.SkipWithError("parsing failed");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The fastest run is the steadiest figure on a busy machine.
double fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(decode_manifest)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(rapidjson_dom)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace

int main(int argc, char** argv) {
  // Large blocks from the heap rather than fresh mappings, and no trimming of the heap's top.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::AddCustomContext("heap", "kept between iterations (mmap and trim thresholds fixed)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
