#include "net/temp_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace dorva {
namespace {

using std::filesystem::path;

TEST(PlainTemporaryPath, ReplacesTheExtensionOfTheFileName) {
  struct Case {
    const char* destination;
    const char* temporary;
  } const cases[] = {
      {"data/a.pak", "data/a.part"},     {"data/b.tar.gz", "data/b.tar.part"},
      {"dorvantelm", "dorvantelm.part"}, {"data/.cfg", "data/.cfg.part"},
      {"data/c.part", "data/c.part"},    {"x.y/z", "x.y/z.part"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plain_temporary_path(c.destination), path(c.temporary)) << c.destination;
}

TEST(LoneTemporaryPath, NeverIsTheDestinationItself) {
  EXPECT_EQ(lone_temporary_path("dir/DorvantelmLauncher-linux.new"),
            path("dir/DorvantelmLauncher-linux.part"));
  EXPECT_EQ(lone_temporary_path("dir/c.part"), path("dir/c.part.part"));
}

TEST(TempFileRegistry, GivesTheSingleDownloadItsPlainName) {
  TempFileRegistry registry;
  registry.reserve("d/a.pak");
  EXPECT_EQ(registry.claim("d/a.pak"), path("d/a.part"));
}

// a.pak and a.idx would both write d/a.part: the second one in flight gets a name of its own.
TEST(TempFileRegistry, KeepsTwoDownloadsInFlightApart) {
  TempFileRegistry registry;
  const path first = registry.claim("d/a.pak");
  const path second = registry.claim("d/a.idx");
  const path third = registry.claim("d/a.bin");
  EXPECT_EQ(first, path("d/a.part"));
  EXPECT_EQ(second, path("d/a.idx.part"));
  EXPECT_EQ(third, path("d/a.bin.part"));
  // Claiming the same destination twice (a build list naming one file twice) still splits them.
  EXPECT_EQ(registry.claim("d/a.bin"), path("d/a.bin.1.part"));

  registry.release(first);
  EXPECT_EQ(registry.claim("d/a.dat"), path("d/a.part"));  // free again once released
}

TEST(TempFileRegistry, NeverWritesOverTheDestinationOrAnotherGameFile) {
  TempFileRegistry registry;
  registry.reserve("d/c.part");
  registry.reserve("d/a.part");  // a game file named like a.pak's plain temporary
  registry.reserve("d/a.pak");
  EXPECT_EQ(registry.claim("d/c.part"), path("d/c.part.part"));
  EXPECT_EQ(registry.claim("d/a.pak"), path("d/a.pak.part"));
  // Spellings of one file count as one name.
  EXPECT_EQ(registry.claim("d/./x//a.idx"), path("d/./x//a.part"));
  EXPECT_EQ(registry.claim("d/x/a.bin"), path("d/x/a.bin.part"));
}

// After a.idx arrived through one of its names, the other one goes, unless it is a game file of
// the run or a download in flight writes it.
TEST(TempFileRegistry, RemovesTheOtherNameOnlyWhenNothingHoldsIt) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    void (*prepare)(TempFileRegistry&, const path& folder);
    const char* other;
    bool removed;
  } const cases[] = {
      {"left by an earlier run", [](TempFileRegistry&, const path&) {}, "a.idx.part", true},
      {"a game file", [](TempFileRegistry& r, const path& f) { r.reserve(f / "a.idx.part"); },
       "a.idx.part", false},
      {"in flight", [](TempFileRegistry& r, const path& f) { r.claim(f / "a.idx.pak"); },
       "a.idx.part", false},
      {"the plain name, a game file",
       [](TempFileRegistry& r, const path& f) { r.reserve(f / "a.part"); }, "a.part", false},
  };
  for (const auto& c : cases) {
    const path folder = dir / c.name;
    TempFileRegistry registry;
    c.prepare(registry, folder);
    testing::write_file(folder / c.other, "left");
    const path used = registry.claim(folder / "a.idx");
    ASSERT_NE(used, folder / c.other) << c.name;
    registry.remove_other_temporary(folder / "a.idx", used);
    EXPECT_EQ(std::filesystem::exists(folder / c.other), !c.removed) << c.name;
  }
}

}  // namespace
}  // namespace dorva
