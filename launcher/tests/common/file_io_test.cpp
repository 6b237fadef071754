/*
 * Tests the descriptor wrapper and the file helpers against real files in a fresh temporary folder
 * per test: OwnedFd ownership and closing, whole-file reads, full writes, creation modes, and
 * replace_file's whole-file replacement. Three small helpers read back what the code under test
 * leaves: the number of folder entries, the permission bits, and whether a descriptor number is
 * still open. Where a mode is checked, the umask is pinned to 022 and restored before any
 * assertion can return early.
 */
#include "common/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Counts the entries of a folder by walking its iterator to the end; the replace tests use it to
// show that no temporary file is left beside the target.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Only the permission bits (07777) are kept, so the file type bits don't enter the comparisons; a
// failed stat leaves `info` zeroed and gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// F_GETFD fails with -1 on a descriptor number that is not open, so this probes the number without
// changing it.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(OwnedFd, ClosesItsDescriptorOnceWhereverItEnds) {
  TempDir dir;
  write_file(dir / "f", "x");
  auto opened = open_for_reading(dir / "f");
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const int fd = opened->get();
  EXPECT_TRUE(is_open(fd));
  // The descriptor must carry close-on-exec from the moment it is opened.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a started game would inherit it";
  {
    // After the move the source holds -1 and tests false, so only `moved` can close the
    // descriptor.
    OwnedFd moved = std::move(*opened);
    EXPECT_EQ(opened->get(), -1);
    EXPECT_FALSE(*opened);
    OwnedFd assigned;
    // Move-assigning into an empty OwnedFd passes the same number along; it stays open until
    // `assigned` leaves the block.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get(), fd);
    EXPECT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));

  auto closed_early = open_for_reading(dir / "f");
  ASSERT_TRUE(closed_early.has_value());
  const int other = closed_early->get();
  // An explicit close succeeds, and a second close on the emptied object also reports success.
  EXPECT_TRUE(closed_early->close().has_value());
  EXPECT_FALSE(is_open(other));
  EXPECT_TRUE(closed_early->close().has_value()) << "closing twice is harmless";
}

TEST(ReadWholeFile, ReadsEveryByteOrSaysWhyNot) {
  TempDir dir;
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 31 % 256);
  write_file(dir / "big", big);
  write_file(dir / "empty", "");
  EXPECT_EQ(read_whole_file(dir / "big"), big);
  EXPECT_EQ(read_whole_file(dir / "empty"), "");

  struct Case {
    fs::path path;
    int error;
  } const cases[] = {{dir / "missing", ENOENT}, {dir.path(), EISDIR}, {dir / "big/x", ENOTDIR}};
  for (const auto& c : cases)
    EXPECT_EQ(read_whole_file(c.path), std::unexpected(std::string(std::strerror(c.error))))
        << c.path;
}

TEST(WriteAll, WritesEveryByteOrGivesTheSystemsError) {
  TempDir dir;
  // 3 << 20 is 3,145,728 bytes, all of which must reach the file whatever the kernel accepts per
  // write.
  const std::string bytes(3 << 20, 'w');
  auto file = create_for_writing(dir / "f");
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(write_all(file->get(), bytes).has_value());
  ASSERT_TRUE(file->close().has_value());
  EXPECT_EQ(read_file(dir / "f"), bytes);

  auto reading = open_for_reading(dir / "f");
  // A read-only descriptor refuses the write with EBADF, and write_all returns that errno's text.
  EXPECT_EQ(write_all(reading->get(), "x"), std::unexpected(std::string(std::strerror(EBADF))));
}

TEST(CreateForWriting, EmptiesAnOldFileAndGivesANewOneItsMode) {
  TempDir dir;
  write_file(dir / "old", "previous contents");
  // Creating over an existing file truncates it to zero bytes.
  ASSERT_TRUE(create_for_writing(dir / "old").has_value());
  EXPECT_EQ(read_file(dir / "old"), "");

  const mode_t old_mask = ::umask(022);
  // The results are kept in bools so the umask is restored before the ASSERT below could leave the
  // test.
  const bool made = create_for_writing(dir / "new").has_value();
  const bool made_private = create_for_writing(dir / "private", 0600).has_value();
  ::umask(old_mask);
  ASSERT_TRUE(made && made_private);
  EXPECT_EQ(mode_of(dir / "new"), 0644u);
  EXPECT_EQ(mode_of(dir / "private"), 0600u);
  // A missing parent folder gives ENOENT.
  EXPECT_EQ(create_for_writing(dir / "no/such/folder"),
            std::unexpected(std::string(std::strerror(ENOENT))));
}

TEST(ReplaceFile, ReplacesTheFileWholeWithNoTemporaryLeft) {
  TempDir dir;
  const fs::path target = dir / "record.txt";
  // The old text is longer than the new one, so a write over it in place would also leave a tail
  // behind.
  write_file(target, "a much longer old text");
  // A second name for the old file: a rewrite in place would change what it shows.
  fs::create_hard_link(target, dir / "old-name");

  ASSERT_TRUE(replace_file(target, "new").has_value());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(dir / "old-name"), "a much longer old text");
  // Two entries: the target and the hard link; no temporary remains.
  EXPECT_EQ(entries(dir.path()), 2u);

  // A target that does not exist yet is created, even with empty contents.
  ASSERT_TRUE(replace_file(dir / "fresh.txt", "").has_value());
  EXPECT_TRUE(fs::exists(dir / "fresh.txt"));
  EXPECT_EQ(read_file(dir / "fresh.txt"), "");
}

TEST(ReplaceFile, ANewFileTakesTheUsualModeAndAnOldOneKeepsItsOwn) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  const bool made = replace_file(dir / "new", "x").has_value();
  ::umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(dir / "new"), 0644u);

  write_file(dir / "private", "x");
  ::chmod((dir / "private").c_str(), 0600);
  // The replaced file keeps the old file's 0600 rather than taking the default mode.
  ASSERT_TRUE(replace_file(dir / "private", "y").has_value());
  EXPECT_EQ(mode_of(dir / "private"), 0600u);
}

// A full disk during the write leaves the old file as it was, not emptied or cut.
TEST(ReplaceFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  write_file(dir / "record.txt", "1.0.0");
  std::expected<void, std::string> result;
  {
    // Writes past 4 bytes fail with EFBIG while the limit lives; the old 5-byte text was written
    // before the limit, and the block lifts the limit before the file is read back.
    const FileSizeLimit limit(4);
    result = replace_file(dir / "record.txt", "2.0.0-with-a-longer-name");
  }
  EXPECT_EQ(result, std::unexpected(std::string(std::strerror(EFBIG))));
  EXPECT_EQ(read_file(dir / "record.txt"), "1.0.0");
  // One entry: the target alone, so the temporary is removed on failure.
  EXPECT_EQ(entries(dir.path()), 1u) << "the temporary is removed";
}

TEST(ReplaceFile, OtherFailuresLeaveTheTargetAndNoTemporary) {
  TempDir dir;
  // A folder where the file should be: the rename fails.
  fs::create_directories(dir / "taken/inside");
  // The rename cannot put a file over a folder, so the call fails with EISDIR and the folder and
  // its contents stay.
  EXPECT_EQ(replace_file(dir / "taken", "x"), std::unexpected(std::string(std::strerror(EISDIR))));
  EXPECT_TRUE(fs::is_directory(dir / "taken/inside"));
  EXPECT_EQ(entries(dir.path()), 1u);
  // A missing parent folder fails with ENOENT before anything is written.
  EXPECT_EQ(replace_file(dir / "missing/file", "x"),
            std::unexpected(std::string(std::strerror(ENOENT))));
}

// Writers at the same time each use a temporary of their own; the file is one of them, whole.
TEST(ReplaceFile, WritersAtTheSameTimeDoNotMix) {
  TempDir dir;
  const fs::path target = dir / "shared";
  std::vector<std::string> texts;
  // Eight texts of 200000 copies of one letter each, a through h.
  for (char c = 'a'; c < 'a' + 8; ++c)
    texts.emplace_back(200000, c);
  {
    std::vector<std::jthread> writers;
    for (const std::string& text : texts)
      writers.emplace_back([&] {
        for (int i = 0; i < 5; ++i)
          EXPECT_TRUE(replace_file(target, text).has_value());
      });
  }
  const std::string result = read_file(target);
  // The file must equal one whole text, not a mix of several.
  EXPECT_NE(std::find(texts.begin(), texts.end(), result), texts.end());
  // Only the shared file remains; every writer's temporary is gone.
  EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
}  // namespace dorva
