#include "patcher/patch_run.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/api_client.h"
#include "patcher/digest.h"
#include "patcher/state_recorder.h"
#include "patcher/workers.h"
#include "support/temp_dir.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::read_file;
using testing::StateRecorder;
using testing::TempDir;
using testing::TestBackend;
using ::testing::UnorderedElementsAreArray;
using testing::write_file;

using Checking = PatchState::Checking;
using Downloading = PatchState::Downloading;
using Failed = PatchState::Failed;
using UpToDate = PatchState::UpToDate;
using UpdateAvailable = PatchState::UpdateAvailable;

std::string contents_of(const std::string& path, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(path.size() * 31 + i * 13 % 241);
  return bytes;
}

Manifest build_list(std::string version, std::string base, std::vector<ManifestFile> files) {
  Manifest manifest;
  manifest.version = std::move(version);
  manifest.base = std::move(base);
  manifest.files = std::move(files);
  return manifest;
}

std::string upper(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string verification_error(const std::string& path) {
  return "Downloaded file failed verification: " + path + " - try Repair.";
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// The mode a file gets when created with 0666 under this process's file-creation mask.
mode_t created_mode(const TempDir& dir) {
  const auto probe = dir / "probe";
  ::close(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  const mode_t mode = mode_of(probe);
  std::filesystem::remove(probe);
  return mode;
}

// One state per line, for readable failures.
std::vector<std::string> kinds(const std::vector<PatchState>& states) {
  static constexpr const char* names[] = {"Idle",        "Checking", "UpToDate", "UpdateAvailable",
                                          "Downloading", "Failed"};
  std::vector<std::string> out;
  for (const auto& s : states) {
    const std::string name = names[s.value.index()];
    if (out.empty() || out.back() != name || name != "Downloading")
      out.push_back(name);
  }
  return out;
}

class PatchRunTest : public ::testing::Test {
 protected:
  PatchRunTest() : client(ApiClient::create(backend.base_url())), install(root / "games/dorva") {}

  // Files below the served build folder, and a build list naming them in the order given.
  Manifest publish(const std::vector<std::pair<std::string, std::size_t>>& files,
                   std::string version = "1.0.0") {
    Manifest manifest = build_list(std::move(version), "/build/", {});
    for (const auto& [path, size] : files) {
      std::string served_path = path;
      std::ranges::replace(served_path, '\\', '/');
      const std::string bytes = contents_of(path, size);
      write_file(build / served_path, bytes);
      manifest.files.push_back({path, *sha256_file(build / served_path), size});
    }
    backend.serve_folder("/build", build.path());
    backend.set_manifest(manifest);
    return manifest;
  }

  std::expected<void, std::string> run(PatchCommand command) {
    return run_patch(*client, install, state, command != PatchCommand::Check,
                     command == PatchCommand::Repair);
  }

  std::size_t file_requests() const {
    std::size_t count = 0;
    for (const auto& r : backend.requests())
      count += r.target.starts_with("/build/");
    return count;
  }

  std::vector<PatchState> states_since(std::size_t first) const {
    auto all = recorder.states();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
  }

  TestBackend backend;
  TempDir build;
  TempDir root;
  std::shared_ptr<ApiClient> client;
  std::filesystem::path install;
  SharedPatchState state;
  StateRecorder recorder{state};
};

TEST_F(PatchRunTest, CheckInstallAndRepairBringTheFolderInLine) {
  const Manifest manifest = publish({{"bin/dorvantelm", 1000},
                                     {"data/a.pak", 300000},
                                     {"data/b.pak", 70000},
                                     {"dorvantelm", 5000}});
  const std::uint64_t total = 1000 + 300000 + 70000 + 5000;

  // Check on a folder that does not exist yet: everything is to fetch, nothing is written.
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_THAT(recorder.states(),
              ElementsAre(PatchState{Checking{}}, PatchState{UpdateAvailable{total, 4, "1.0.0"}}));
  EXPECT_EQ(file_requests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(install));

  // Install: downloads, each published with the run's total, then the build is recorded.
  std::size_t mark = recorder.states().size();
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  auto states = states_since(mark);
  EXPECT_THAT(kinds(states), ElementsAre("Checking", "Downloading", "UpToDate"));
  EXPECT_EQ(states.back(), PatchState{UpToDate{"1.0.0"}});
  std::set<std::string> published_files;
  std::uint64_t highest = 0;
  for (const auto& s : states)
    if (const auto* d = std::get_if<Downloading>(&s.value)) {
      EXPECT_EQ(d->total, total);
      published_files.insert(d->file);
      highest = std::max(highest, d->done);
    }
  EXPECT_EQ(highest, total);
  EXPECT_EQ(published_files,
            (std::set<std::string>{"bin/dorvantelm", "data/a.pak", "data/b.pak", "dorvantelm"}));
  for (const auto& f : manifest.files)
    EXPECT_EQ(read_file(install / f.path), contents_of(f.path, f.size)) << f.path;
  EXPECT_EQ(read_file(install / "version.txt"), "1.0.0");
  EXPECT_EQ(mode_of(install / "dorvantelm"), 0755u);
  EXPECT_EQ(mode_of(install / "bin/dorvantelm"), created_mode(root));
  EXPECT_EQ(file_requests(), 4u);

  // A check of the installed folder finds nothing.
  mark = recorder.states().size();
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_THAT(states_since(mark),
              ElementsAre(PatchState{Checking{}}, PatchState{UpToDate{"1.0.0"}}));
  EXPECT_EQ(file_requests(), 4u);

  // Install fetches only what differs; Repair fetches everything.
  write_file(install / "data/b.pak", "damaged");
  backend.reset_counters();
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  EXPECT_EQ(file_requests(), 1u);
  EXPECT_EQ(backend.requests_to("/build/data/b.pak").size(), 1u);
  backend.reset_counters();
  ASSERT_TRUE(run(PatchCommand::Repair).has_value());
  EXPECT_EQ(file_requests(), 4u);
  EXPECT_EQ(state.get(), PatchState{UpToDate{"1.0.0"}});
}

TEST_F(PatchRunTest, NothingToFetchRecordsTheBuildForEveryCommand) {
  for (const auto command : {PatchCommand::Check, PatchCommand::Install, PatchCommand::Repair}) {
    std::filesystem::remove_all(root / "games");
    backend.set_manifest(build_list(" 2.0 ", "/build", {}));
    const std::size_t mark = recorder.states().size();
    ASSERT_TRUE(run(command).has_value());
    EXPECT_THAT(states_since(mark),
                ElementsAre(PatchState{Checking{}}, PatchState{UpToDate{" 2.0 "}}));
    // The missing folders are made; the version is kept with its spaces.
    EXPECT_EQ(read_file(install / "version.txt"), " 2.0 ");
  }
  // A matching folder is the same case as an empty build list.
  publish({{"a", 10}});
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  std::filesystem::remove(install / "version.txt");
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_EQ(read_file(install / "version.txt"), "1.0.0");
}

TEST_F(PatchRunTest, AnUnreachableBuildListFailsTheRun) {
  backend.set_answer("/api/client/manifest",
                     testing::Answer::of(503, R"({"error":"Patching is paused."})"));
  EXPECT_EQ(run(PatchCommand::Install),
            std::unexpected(std::string("No published build available: Patching is paused.")));
  EXPECT_THAT(recorder.states(), ElementsAre(PatchState{Checking{}}));
}

TEST_F(PatchRunTest, AnUnsafePathRefusesTheWholeBuildList) {
  for (const std::string bad : {"../x", "..\\data", "/etc/passwd", "\\a", "c:x", "./a", ""}) {
    Manifest manifest = publish({{"a.pak", 100}, {"data/b.pak", 100}});
    manifest.files.push_back({bad, std::string(64, '0'), 1});
    backend.set_manifest(manifest);
    backend.reset_counters();
    EXPECT_EQ(
        run(PatchCommand::Repair),
        std::unexpected("Refusing this update: the build list contains an unsafe file path (" +
                        bad + "). Nothing was downloaded. Please report this."));
    EXPECT_EQ(file_requests(), 0u) << bad;
    EXPECT_FALSE(std::filesystem::exists(install)) << bad;
  }
}

// "dorvantelm\0.pak" would be hashed, downloaded and renamed as "dorvantelm", the game itself.
TEST_F(PatchRunTest, APathWithANulByteRefusesTheWholeBuildList) {
  const Manifest installed = publish({{"dorvantelm", 1000}});
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  Manifest manifest = installed;
  manifest.files.push_back({std::string("dorvantelm\0.pak", 15), std::string(64, '0'), 5});
  backend.set_manifest(manifest);
  backend.reset_counters();
  for (const auto command : {PatchCommand::Install, PatchCommand::Repair}) {
    EXPECT_EQ(run(command),
              std::unexpected(std::string(
                  "Refusing this update: the build list contains an unsafe file path "
                  "(dorvantelm\\u0000.pak). Nothing was downloaded. Please report this.")));
  }
  EXPECT_EQ(file_requests(), 0u);
  EXPECT_EQ(read_file(install / "dorvantelm"), contents_of("dorvantelm", 1000));
  EXPECT_EQ(mode_of(install / "dorvantelm"), 0755u);
}

// The server's copy of a file is damaged: neither an Update nor a Repair may cost the player the
// good copy already installed, and the installed build stays recorded.
TEST_F(PatchRunTest, AFileThatFailsVerificationReplacesNothing) {
  const Manifest first = publish({{"a.pak", 50000}, {"b.pak", 60000}});
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  const std::string old_b = read_file(install / "b.pak");

  // Build 2 changes b.pak, but the server's copy is not the one its build list names.
  Manifest next = first;
  next.version = "2.0.0";
  next.files[1].sha256 = std::string(64, 'b');
  write_file(build / "b.pak", "build 2 of b, damaged");
  backend.set_manifest(next);

  for (const auto command : {PatchCommand::Install, PatchCommand::Repair}) {
    EXPECT_EQ(run(command), std::unexpected(verification_error("b.pak")));
    EXPECT_EQ(read_file(install / "b.pak"), old_b);
    EXPECT_EQ(read_file(install / "a.pak"), contents_of("a.pak", 50000));
    EXPECT_EQ(read_file(install / "version.txt"), "1.0.0");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install))
      names.push_back(entry.path().filename());
    EXPECT_THAT(names, UnorderedElementsAreArray({"a.pak", "b.pak", "version.txt"}));
  }
}

TEST_F(PatchRunTest, ABackslashPathIsFetchedWithSlashesAndStoredAsWritten) {
  publish({{"data\\a.pak", 1000}});
  ASSERT_TRUE(run(PatchCommand::Install).has_value());
  EXPECT_EQ(backend.requests_to("/build/data/a.pak").size(), 1u);
  EXPECT_EQ(read_file(install / "data\\a.pak"), contents_of("data\\a.pak", 1000));
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_EQ(state.get(), PatchState{UpToDate{"1.0.0"}});
}

// Upper-case digests never match: every file is to fetch, and each download fails verification.
// A worker stops after its first file, so the first two entries are never taken.
TEST_F(PatchRunTest, UpperCaseDigestsNeverVerify) {
  std::vector<std::pair<std::string, std::size_t>> files;
  for (int i = 1; i <= 8; ++i)
    files.push_back({std::string("f").append(std::to_string(i)), 20000});
  Manifest manifest = publish(files);
  for (auto& f : manifest.files)
    f.sha256 = upper(f.sha256);
  backend.set_manifest(manifest);

  // Even a folder that holds the right files differs from it.
  for (const auto& f : manifest.files)
    write_file(install / f.path, contents_of(f.path, f.size));
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_EQ(state.get(), (PatchState{UpdateAvailable{8 * 20000, 8, "1.0.0"}}));

  // Every worker has taken its file before any answer comes.
  backend.hold_files();
  testing::GateOpener opener(backend, 6);
  const auto result = run(PatchCommand::Install);
  EXPECT_EQ(opener.held_at_opening(), 6u) << "downloads that reached the gate";
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(file_requests(), 6u);
  EXPECT_THAT(backend.requests_to("/build/f1"), IsEmpty());
  EXPECT_THAT(backend.requests_to("/build/f2"), IsEmpty());
  bool named = false;
  for (const auto& f : manifest.files) {
    // What was installed stays: a body that does not verify replaces nothing.
    EXPECT_EQ(read_file(install / f.path), contents_of(f.path, f.size)) << f.path;
    named = named || result.error() == verification_error(f.path);
  }
  EXPECT_TRUE(named) << result.error();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install),
                          std::filesystem::directory_iterator()),
            8)
      << "a temporary is left behind";
  EXPECT_FALSE(std::filesystem::exists(install / "version.txt"));
}

TEST_F(PatchRunTest, ABodyThatBreaksOffKeepsTheOldFileAndItsTemporary) {
  publish({{"data/a.pak", 400000}});
  write_file(install / "data/a.pak", "old");
  write_file(install / "version.txt", "0.9");
  backend.cut_off("/build/data/a.pak", 100000);

  EXPECT_FALSE(run(PatchCommand::Install).has_value());
  EXPECT_EQ(read_file(install / "data/a.pak"), "old");
  EXPECT_TRUE(std::filesystem::exists(install / "data/a.part"));
  EXPECT_EQ(read_file(install / "version.txt"), "0.9");
  EXPECT_FALSE(recorder.states().back().is<UpToDate>());
}

TEST_F(PatchRunTest, RunsAtMostSixDownloadsAtOnce) {
  for (const std::size_t count : {1u, 3u, 20u}) {
    std::vector<std::pair<std::string, std::size_t>> files;
    for (std::size_t i = 0; i < count; ++i)
      files.push_back(
          {std::string("n").append(std::to_string(count)).append("/f") + std::to_string(i), 1000});
    publish(files);
    backend.reset_counters();
    const std::size_t workers = std::min<std::size_t>(count, 6);
    backend.hold_files();
    // Shut a while longer once they are all there: a worker too many would come to wait too.
    testing::GateOpener opener(backend, workers, std::chrono::milliseconds(200));
    ASSERT_TRUE(run(PatchCommand::Install).has_value());
    EXPECT_EQ(opener.held_at_opening(), workers) << count << " files";
    EXPECT_EQ(file_requests(), count);
    EXPECT_EQ(backend.max_in_flight(), workers) << count << " files";
  }
}

// a.pak, a.idx and a.part all have the plain temporary a.part, which is also a game file; c.part
// would be its own temporary.
TEST_F(PatchRunTest, FilesWithOneTemporaryNameAllArriveWhole) {
  const Manifest manifest = publish(
      {{"d/a.pak", 900000}, {"d/a.idx", 800000}, {"d/a.part", 700000}, {"d/c.part", 600000}});
  // All four are part written when the gate opens.
  backend.hold_files(100000);
  testing::GateOpener opener(backend, 4);
  ASSERT_TRUE(run(PatchCommand::Install).has_value()) << state.get().value.index();
  EXPECT_EQ(opener.held_at_opening(), 4u) << "downloads that reached the gate";
  for (const auto& f : manifest.files)
    EXPECT_EQ(read_file(install / f.path), contents_of(f.path, f.size)) << f.path;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(install / "d"))
    names.push_back(entry.path().filename());
  EXPECT_THAT(names, UnorderedElementsAreArray({"a.pak", "a.idx", "a.part", "c.part"}));
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_EQ(state.get(), PatchState{UpToDate{"1.0.0"}});
}

// Declared sizes are the server's word: their sum stops at the largest value instead of wrapping.
TEST_F(PatchRunTest, DeclaredSizesAddUpWithoutWrapping) {
  backend.set_manifest(
      build_list("3", "/build",
                 {{"a", std::string(64, '0'), std::numeric_limits<std::uint64_t>::max()},
                  {"b", std::string(64, '0'), 5}}));
  ASSERT_TRUE(run(PatchCommand::Check).has_value());
  EXPECT_EQ(state.get(),
            (PatchState{UpdateAvailable{std::numeric_limits<std::uint64_t>::max(), 2, "3"}}));
}

// With one worker the order of taking is plain to see: from the end of the build list.
TEST_F(PatchRunTest, WorkersTakeFromTheEndAndStopAtTheFirstError) {
  Manifest manifest = publish({{"a", 1000}, {"b", 1000}, {"c", 1000}});
  const RunInputs inputs{*client, state, install, manifest.base};
  {
    PatchRun run;
    run.queue = manifest.files;
    run_download_workers(run, 1, inputs);
    EXPECT_EQ(run.first_error, std::nullopt);
    std::vector<std::string> order;
    for (const auto& r : backend.requests())
      if (r.target.starts_with("/build/"))
        order.push_back(r.target);
    EXPECT_THAT(order, ElementsAre("/build/c", "/build/b", "/build/a"));
  }

  backend.reset_counters();
  write_file(install / "c", "previous");
  PatchRun run;
  run.queue = manifest.files;
  run.queue.back().sha256 = std::string(64, 'f');
  run_download_workers(run, 1, inputs);
  EXPECT_EQ(run.first_error, verification_error("c"));
  EXPECT_EQ(read_file(install / "c"), "previous");  // kept; the next check fetches it again
  EXPECT_EQ(file_requests(), 1u);                   // a and b are never started
  EXPECT_EQ(run.queue.size(), 2u);
}

}  // namespace
}  // namespace dorva
