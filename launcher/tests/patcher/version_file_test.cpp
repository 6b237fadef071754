#include "patcher/version_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

using testing::FileSizeLimit;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(InstalledVersion, ReadsTheTrimmedRecord) {
  struct Case {
    std::string contents;
    std::optional<std::string> expected;
  } const cases[] = {
      {"1.4.2", "1.4.2"},
      {"1.4.2\n", "1.4.2"},
      {"\r\n  1.4.2 \t\r\n", "1.4.2"},
      {"\u00A01.4 beta\u3000", "1.4 beta"},
      {"", std::nullopt},
      {" \n\t\u2003", std::nullopt},
      {"1.4\xFF", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "version.txt", c.contents);
    EXPECT_EQ(installed_version(dir.path()), c.expected) << c.contents;
  }
}

TEST(InstalledVersion, NoneWithoutARecord) {
  TempDir dir;
  EXPECT_EQ(installed_version(dir.path()), std::nullopt);
  EXPECT_EQ(installed_version(dir / "no-such-folder"), std::nullopt);
  std::filesystem::create_directory(dir / "version.txt");
  EXPECT_EQ(installed_version(dir.path()), std::nullopt);
}

TEST(WriteInstalledVersion, WritesTheTextExactlyAndReplacesTheOld) {
  TempDir dir;
  write_file(dir / "version.txt", "an older and much longer version text");
  write_installed_version(dir.path(), "  2.0 ");
  EXPECT_EQ(read_file(dir / "version.txt"), "  2.0 ");
  EXPECT_EQ(installed_version(dir.path()), "2.0");
}

// A crash or a full disk in the middle of the write must not leave an installed game without
// its record: the old text stays until the new one is whole.
TEST(WriteInstalledVersion, AFailedWriteKeepsTheOldRecord) {
  TempDir dir;
  write_file(dir / "version.txt", "1.0.0");
  {
    const FileSizeLimit full_disk(3);
    write_installed_version(dir.path(), "2.0.0");
  }
  EXPECT_EQ(installed_version(dir.path()), "1.0.0");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary left behind";

  // Replaced, not rewritten in place: a second name of the old file still shows the old text.
  std::filesystem::create_hard_link(dir / "version.txt", dir / "earlier");
  write_installed_version(dir.path(), "2.0.0");
  EXPECT_EQ(read_file(dir / "version.txt"), "2.0.0");
  EXPECT_EQ(read_file(dir / "earlier"), "1.0.0");
}

TEST(WriteInstalledVersion, CreatesTheFileWithTheUsualModeAndIgnoresErrors) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  write_installed_version(dir.path(), "3");
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "version.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  write_installed_version(dir / "missing-folder", "3");  // nothing to see, nothing thrown
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

}  // namespace
}  // namespace dorva
