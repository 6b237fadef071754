#include "patcher/path_safety.h"

#include <gtest/gtest.h>

#include <string>

namespace dorva {
namespace {

TEST(IsSafePath, AcceptsRelativePathsOfPlainNames) {
  for (const std::string path : {"a", "a/b", "a//b", "a/./b", "a/", ".cfg", "a/.cfg", "a/...",
                                 "data\\a.pak", "data\\sub\\b.idx", "..a", "a..", "dorvantelm"})
    EXPECT_TRUE(is_safe_path(path)) << path;
}

TEST(IsSafePath, RefusesPathsThatLeaveOrNameTheFolder) {
  for (const std::string path :
       {"", ".", "./a", ".\\a", "..", "a/..", "a/../b", "..\\data", "a\\..\\..\\b", "/a", "\\a",
        "//a", "c:x", "a/b:c", "C:\\game", "a/b/..", "./"})
    EXPECT_FALSE(is_safe_path(path)) << path;
}

// The file system would end the name at the NUL and write "dorvantelm", the game itself.
TEST(IsSafePath, RefusesANulByteAnywhere) {
  using namespace std::string_literals;
  for (const std::string& path : {"dorvantelm\0.pak"s, "\0"s, "data/a.pak\0"s, "a\0/b"s})
    EXPECT_FALSE(is_safe_path(path)) << path.size() << " bytes";
}

}  // namespace
}  // namespace dorva
