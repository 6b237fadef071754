/*
 * Tests the executable path helpers: beside_executable builds a sibling path by swapping or adding
 * an extension, and running_executable names the running test program.
 */
#include "main/executable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dorva {
namespace {

TEST(BesideExecutable, ReplacesOrAddsTheExtension) {
  struct Case {
    const char* exe;
    const char* old;
  };
  // Only the last extension is swapped ("tar.gz" gives "tar.old"); a name starting with a dot and
  // dots in folder names count as no extension.
  for (const Case& c : {Case{"/opt/games/launcher", "/opt/games/launcher.old"},
                        Case{"/opt/games/launcher.bin", "/opt/games/launcher.old"},
                        Case{"/opt/games/launcher.tar.gz", "/opt/games/launcher.tar.old"},
                        Case{"/opt/games/.launcher", "/opt/games/.launcher.old"},
                        Case{"/opt/v1.2/launcher", "/opt/v1.2/launcher.old"}}) {
    EXPECT_EQ(beside_executable(c.exe, "old"), c.old) << c.exe;
  }
}

TEST(RunningExecutable, IsThisTestProgram) {
  auto exe = running_executable();
  ASSERT_TRUE(exe);
  // The running test program's file name is "executable_tests".
  EXPECT_EQ(exe->filename(), "executable_tests");
}

}  // namespace
}  // namespace dorva
