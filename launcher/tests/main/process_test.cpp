// Starting programs for real: what the child inherits, its command line, environment and folder,
// the system's reasons when it cannot start, and that nothing is left behind when it ends.
#include "main/platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/child_process.h"
#include "main/scoped_env.h"
#include "support/temp_dir.h"

namespace dorva {
namespace {

using testing::eventually;
using testing::read_file;
using testing::reaped;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// Each test gets its own temporary folder for outputs and scripts.
class StartDetached : public ::testing::Test {
 protected:
  // Runs `program` with its standard output into a file and gives what it wrote once it ended.
  std::string output_of(ProcessOptions options) {
    const auto out = dir / "out";
    // This file's descriptor is handed to the child as its standard output.
    OwnedFd file = create_for_writing(out).value();
    options.standard_output = file.get();
    auto pid = start_detached(options);
    if (!pid) {
      ADD_FAILURE() << pid.error();
      return {};
    }
    // The test closes its own copy of the descriptor once the child has started, so the file stays
    // open only in the child.
    file = OwnedFd();
    // Waits until the child has ended and been reaped, so no finished child is left behind, before
    // reading what it wrote.
    EXPECT_TRUE(eventually([&] { return reaped(*pid); })) << "the child is still there";
    return read_file(out);
  }

  TempDir dir;
};

// While held exists, the child's own listing of /proc/self/fd must show only 0, 1 and 2, with 1
// pointing at the output file.
TEST_F(StartDetached, TheChildHoldsOnlyItsStandardStreams) {
  const testing::InheritableDescriptors held;
  ASSERT_TRUE(held.ok());
  const auto fds = testing::listed_descriptors(
      output_of({.program = "/bin/ls", .arguments = {"-l", "/proc/self/fd"}}));
  std::vector<int> numbers;
  for (const auto& [fd, target] : fds)
    numbers.push_back(fd);
  EXPECT_EQ(numbers, (std::vector{0, 1, 2}));
  EXPECT_EQ(fds.at(1), (dir / "out").string());
}

// Arguments arrive unchanged: sh is $0, two words stays one argument, the empty one is kept, and *
// is not expanded. The given environment replaces DORVA_REPLACED and adds DORVA_ADDED while the
// inherited DORVA_KEPT stays, and pwd -P is compared with the resolved work folder.
TEST_F(StartDetached, PassesArgumentsEnvironmentAndFolder) {
  ScopedEnv env{{"DORVA_REPLACED", "old"}, {"DORVA_KEPT", "kept"}};
  std::filesystem::create_directories(dir / "work");
  const std::string out =
      output_of({.program = "/bin/sh",
                 .arguments = {"-c", R"(printf '%s|' "$@"; pwd -P; env | grep '^DORVA_' | sort)",
                               "sh", "two words", "", "*"},
                 .environment = {{"DORVA_REPLACED", "new"}, {"DORVA_ADDED", "1"}},
                 .working_directory = dir / "work"});
  EXPECT_EQ(out, "two words||*|" + std::filesystem::canonical(dir / "work").string() +
                     "\nDORVA_ADDED=1\nDORVA_KEPT=kept\nDORVA_REPLACED=new\n");
}

TEST_F(StartDetached, FindsARelativeProgramFromTheLaunchersFolder) {
  write_file(dir / "bin" / "tool", "#!/bin/sh\necho ran\n");
  ::chmod((dir / "bin" / "tool").c_str(), 0755);
  std::filesystem::create_directories(dir / "elsewhere");
  const auto cwd = std::filesystem::current_path();
  // A relative program is looked up from the current folder at start time, dir here, not from the
  // child's working folder, elsewhere; the current folder is restored afterwards.
  std::filesystem::current_path(dir.path());
  const std::string out = output_of({.program = "bin/tool", .working_directory = "elsewhere"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(out, "ran\n");
}

// Failures return the system's error text: a missing file, a missing interpreter and a missing
// working folder all read No such file or directory, and a file without execute permission reads
// Permission denied.
TEST_F(StartDetached, GivesTheSystemsReasonWhenItCannotStart) {
  write_file(dir / "plain", "#!/bin/sh\n");
  ::chmod((dir / "plain").c_str(), 0644);
  write_file(dir / "no_interpreter", "#!/nonexistent/interpreter\n");
  ::chmod((dir / "no_interpreter").c_str(), 0755);
  struct Case {
    ProcessOptions options;
    const char* error;
  };
  for (const Case& c : {
           Case{{.program = dir / "missing"}, "No such file or directory"},
           Case{{.program = dir / "plain"}, "Permission denied"},
           Case{{.program = dir / "no_interpreter"}, "No such file or directory"},
           Case{{.program = "/bin/true", .working_directory = dir / "gone"},
                "No such file or directory"},
       }) {
    auto started = start_detached(c.options);
    ASSERT_FALSE(started) << c.options.program;
    EXPECT_EQ(started.error(), c.error) << c.options.program;
  }
}

// Standard error goes to the given descriptor, and the test closes its copy before waiting, as
// output_of does.
TEST_F(StartDetached, StandardErrorGoesWhereItIsSent) {
  const auto err = dir / "err";
  OwnedFd file = create_for_writing(err).value();
  auto pid = start_detached({.program = "/bin/sh",
                             .arguments = {"-c", "echo problem >&2"},
                             .standard_error = file.get()});
  ASSERT_TRUE(pid) << pid.error();
  file = OwnedFd();
  ASSERT_TRUE(eventually([&] { return reaped(*pid); }));
  EXPECT_EQ(read_file(err), "problem\n");
}

}  // namespace
}  // namespace dorva
