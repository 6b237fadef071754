/*
 * Checks needs_fetch, which decides whether one build-list entry must be downloaded, and
 * files_to_fetch, which filters a build list down to those entries. An entry is kept when forced,
 * when no digest can be taken from its file, or when the file's digest differs as text from the
 * listed one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "patcher/patch_run.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;
using testing::write_file;

constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kAbcUpper =
    "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// Reduces entries to their paths so a mismatch prints as readable names.
std::vector<std::string> paths_of(const std::vector<ManifestFile>& files) {
  std::vector<std::string> paths;
  for (const auto& f : files)
    paths.push_back(f.path);
  return paths;
}

TEST(NeedsFetch, ComparesTheDigestOfTheFileOnDiskAsText) {
  TempDir dir;
  write_file(dir / "same", "abc");
  write_file(dir / "data\\a.pak", "abc");  // the backslash is part of the name on disk
  write_file(dir / "other", "abd");
  std::filesystem::create_directories(dir / "folder");
  // missing and folder are fetched because no digest can be taken from them, and an empty listed
  // digest never equals a computed one.
  struct Case {
    const char* path;
    const char* sha256;
    bool fetch;
  } const cases[] = {
      {"same", kAbc, false},     {"data\\a.pak", kAbc, false},
      {"same", kAbcUpper, true},  // digests are compared byte for byte
      {"other", kAbc, true},     {"missing", kAbc, true},
      {"folder", kAbc, true},    {"same", "", true},
  };
  for (const auto& c : cases) {
    // The declared size is never compared with the file.
    EXPECT_EQ(needs_fetch(dir.path(), false, {c.path, c.sha256, 12345}), c.fetch)
        << c.path << " " << c.sha256;
  }
}

TEST(NeedsFetch, ForceFetchesWithoutReading) {
  TempDir dir;
  write_file(dir / "same", "abc");
  ::chmod((dir / "same").c_str(), 0);
  // Mode 0 makes reading fail for a user other than root, and with force the answer is still true.
  EXPECT_TRUE(needs_fetch(dir.path(), true, {"same", kAbc, 3}));
}

TEST(FilesToFetch, KeepsBuildListOrder) {
  TempDir dir;
  write_file(dir / "b", "abc");
  const std::vector<ManifestFile> files = {
      {"c", kAbc, 1}, {"b", kAbc, 2}, {"a", kAbc, 3}, {"d/e", kAbc, 4}};
  // Only b matches on disk; the rest come back in build-list order, not sorted, and d/e is fetched
  // because nothing exists at that path.
  EXPECT_THAT(paths_of(files_to_fetch(files, dir.path(), false)), ElementsAre("c", "a", "d/e"));
  EXPECT_THAT(files_to_fetch(files, dir.path(), true), ::testing::ContainerEq(files));
  EXPECT_TRUE(files_to_fetch({}, dir.path(), false).empty());
}

}  // namespace
}  // namespace dorva
