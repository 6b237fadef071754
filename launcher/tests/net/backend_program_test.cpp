// The test backend as a program, as the end-to-end test and the demo start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/api_client.h"
#include "net/http.h"
#include "support/temp_dir.h"

// Declared here because posix_spawn takes the environment explicitly; the backend runs with the
// test's own environment.
extern char** environ;

namespace dorva {
namespace {

// A pid of -1 and a null out stream mean the start failed; each test checks out against null
// before it reads or waits.
struct Started {
  pid_t pid = -1;
  FILE* out = nullptr;
};

// Puts the backend program's path in front as argv[0] and spawns it with its stdout going into a
// pipe; the read end comes back as out. The argv pointers point into args, which lives until start
// returns, after posix_spawn has copied them.
Started start(std::vector<std::string> args) {
  args.insert(args.begin(), DORVA_TEST_BACKEND_PROGRAM);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the pipe's write end, and both original descriptors are closed,
  // so the child keeps no spare copy of either end.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  Started started;
  const int spawned = posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return {};
  }
  started.out = ::fdopen(pipe_fds[0], "r");
  return started;
}

// Reads up to a newline or EOF and drops the newline; a child that dies before printing gives "",
// which the starts_with assertions then show.
std::string read_line(FILE* in) {
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF && c != '\n';)
    line += static_cast<char>(c);
  return line;
}

// Blocks until the child ends: its exit code, or -1 if a signal killed it, so 0 after SIGTERM
// means the backend caught the signal and exited on its own.
int wait_for_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BackendProgramTest, PrintsItsBaseUrlServesAndStopsOnTerm) {
  testing::TempDir build;
  testing::write_file(build / "dorvantelm", "#!/bin/sh\n");
  testing::write_file(build / "data/a.pak", "pak");
  // The account is split at its first colon: account "ana", password "pass:word", as the login
  // below shows.
  Started backend = start({"--sample", "--account", "ana:pass:word", "--build",
                           build.path().string(), "--version", "3.1"});
  ASSERT_NE(backend.out, nullptr);
  const std::string base = read_line(backend.out);
  ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;

  auto api = ApiClient::create(base);
  EXPECT_TRUE(api->login("ana", "pass:word"));
  EXPECT_EQ(api->account()->account, "ana");
  EXPECT_EQ(api->worlds()->size(), 3u);
  EXPECT_FALSE(api->news()->empty());
  auto manifest = api->manifest();
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "3.1");
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].path, "data/a.pak");
  // The backend reports each request on stdout as method, path and status; the line after the base
  // URL is the login's.
  EXPECT_EQ(read_line(backend.out), "POST /api/auth/login 200");

  ::kill(backend.pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(backend.pid), 0);
  std::fclose(backend.out);
}

// The end-to-end test holds the downloads until it has seen them in the window, then opens the
// gate with SIGUSR1.
TEST(BackendProgramTest, HoldsFilesUntilSigusr1) {
  testing::TempDir files;
  // The 5,000-byte file is far longer than the 1,000 bytes that pass the gate, so a held body
  // cannot end on its own.
  const std::string body(5000, 'x');
  testing::write_file(files / "f.bin", body);
  Started backend = start({"--files", files.path().string(), "--hold-files", "1000"});
  ASSERT_NE(backend.out, nullptr);
  const std::string base = read_line(backend.out);
  ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;

  // The held body stops after its first 1,000 bytes: the read times out, which only a body
  // that stopped can do.
  {
    AgentOptions options;
    options.read_timeout = std::chrono::seconds(5);
    HttpAgent agent(options);
    HttpRequest request;
    request.url = base + "/files/f.bin";
    auto held = agent.send(request);
    ASSERT_TRUE(held.has_value());
    std::size_t received = 0;
    char buffer[4096];
    std::expected<std::size_t, ReadError> read;
    while ((read = held->body->read(buffer)) && *read > 0)
      received += *read;
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().timed_out) << read.error().description;
    EXPECT_EQ(received, 1000u);

    ::kill(backend.pid, SIGUSR1);
    // With the gate open, a fresh request on the same agent gets the whole body.
    auto open = agent.send(request);
    ASSERT_TRUE(open.has_value());
    received = 0;
    while ((read = open->body->read(buffer)) && *read > 0)
      received += *read;
    ASSERT_TRUE(read.has_value()) << read.error().description;
    EXPECT_EQ(received, body.size());
  }  // the agent's connections close, so the backend need not wait for them to stop

  ::kill(backend.pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(backend.pid), 0);
  std::fclose(backend.out);
}

TEST(BackendProgramTest, HelpAndBadOptions) {
  Started help = start({"--help"});
  ASSERT_NE(help.out, nullptr);
  EXPECT_TRUE(read_line(help.out).starts_with("Usage: dorvantelm-test-backend"));
  EXPECT_EQ(wait_for_exit(help.pid), 0);
  std::fclose(help.out);

  // An account with no colon is rejected before the backend starts serving; the exit code is 2.
  Started bad = start({"--account", "no-password-separator"});
  ASSERT_NE(bad.out, nullptr);
  EXPECT_EQ(wait_for_exit(bad.pid), 2);
  std::fclose(bad.out);
}

}  // namespace
}  // namespace dorva
