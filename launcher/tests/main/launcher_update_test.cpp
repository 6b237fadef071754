// The launcher-update check against the build lists a backend may send, and the swap of the
// launcher's executable against the test backend, with a small script served as the new launcher.
#include "main/launcher_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "main/child_process.h"
#include "net/api_client.h"
#include "support/temp_dir.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::eventually;
using testing::read_file;
using testing::TempDir;
using testing::TestBackend;
using testing::write_file;

namespace fs = std::filesystem;

// A build list case holds the test name, the JSON text appended after the empty files array, and
// the expected (version, digest) offer, or nullopt for none.
struct CheckCase {
  const char* name;
  const char* launcher_fields;  // what the build list adds after its files
  std::optional<std::pair<std::string, std::string>> offer;
};

class LauncherUpdateCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LauncherUpdateCheck, OffersOnlyAnotherVersionWithItsDigest) {
  TestBackend backend;
  // The build list is version 1.0.0 with base "/build" and no files, followed by the case's
  // launcher fields.
  backend.set_answer("/api/client/manifest",
                     testing::Answer::of(200, std::string(R"({"version":"1.0.0","base":"/build",)"
                                                          R"("files":[])") +
                                                  GetParam().launcher_fields + "}"));
  auto [tx, rx] = make_channel<AppEvent>();
  launcher_update_check_job(ApiClient::create(backend.base_url()), std::move(tx));
  // The channel is read without waiting, so the job has sent its event, if any, by the time the
  // call returns.
  auto event = rx.try_recv();
  if (!GetParam().offer) {
    EXPECT_FALSE(event);
    return;
  }
  ASSERT_TRUE(event);
  auto* offer = std::get_if<AppEvent::LauncherUpdateAvailable>(&event->value);
  ASSERT_TRUE(offer);
  EXPECT_EQ(std::pair(offer->version, offer->sha256), *GetParam().offer);
}

// An offer needs both fields as strings and a version that differs as text from the running
// "0.5.687". A trailing space counts as a different version, an older version is still offered, an
// empty version and digest still make an offer, and the digest passes through with its letter case
// ("AB").
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherUpdateCheck,
    ::testing::Values(
        CheckCase{"running_version", R"(,"launcher_version":"0.5.687","launcher_sha256":"ab")",
                  std::nullopt},
        CheckCase{"version_absent", R"(,"launcher_sha256":"ab")", std::nullopt},
        CheckCase{"digest_absent", R"(,"launcher_version":"0.6.0")", std::nullopt},
        CheckCase{"version_null", R"(,"launcher_version":null,"launcher_sha256":"ab")",
                  std::nullopt},
        CheckCase{"digest_null", R"(,"launcher_version":"0.6.0","launcher_sha256":null)",
                  std::nullopt},
        CheckCase{"no_launcher", "", std::nullopt},
        CheckCase{"running_version_with_a_space",
                  R"(,"launcher_version":"0.5.687 ","launcher_sha256":"ab")",
                  std::pair<std::string, std::string>("0.5.687 ", "ab")},
        CheckCase{"older_version", R"(,"launcher_version":"0.5.1","launcher_sha256":"AB")",
                  std::pair<std::string, std::string>("0.5.1", "AB")},
        CheckCase{"empty_version", R"(,"launcher_version":"","launcher_sha256":"")",
                  std::pair<std::string, std::string>("", "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherUpdateCheckFailure, AFailedRequestOffersNothing) {
  TestBackend backend;  // no build list published: 404
  auto [tx, rx] = make_channel<AppEvent>();
  launcher_update_check_job(ApiClient::create(backend.base_url()), std::move(tx));
  EXPECT_FALSE(rx.try_recv());
}

// The swap in a temporary folder: `exe` stands for the running launcher.
class ReplaceLauncher : public ::testing::Test {
 protected:
  ReplaceLauncher() {
    write_file(exe, "the running launcher");
    // The new launcher records how it was started, then says it is through. A bash script: bash
    // hands its commands the signals it was started with, where dash would clear their mask.
    write_file(served,
               "#!/bin/bash\n"
               "{ echo started; echo \"$#\"; pwd -P; ls -l /proc/self/fd;"
               " grep '^Sig' /proc/self/status; } > '" +
                   record.string() + ".part' && mv '" + record.string() + ".part' '" +
                   record.string() + "'\n");
    // The script writes its record to a ".part" file and renames it, so the record appears whole.
    // The tests poll for the record to exist and then read it at once. The record holds "started",
    // the argument count, the physical working directory, the open descriptors, and the signal
    // lines of /proc/self/status.
    backend.publish_launcher(served, "9.9.9");
    sha256_of_served = digest_of(served);
  }

  static std::string digest_of(const fs::path& file) {
    // The served folder holds only the served file, so the build list made for it has that file as
    // its single entry.
    return testing::manifest_for_folder(file.parent_path(), "", "").files.at(0).sha256;
  }

  std::expected<void, std::string> replace(std::optional<std::string> sha256 = std::nullopt) {
    // The default digest is the served file's own, so replace() passes the hash check unless a
    // test hands it another.
    return replace_launcher(*api, exe, sha256.value_or(digest()), "9.9.9");
  }
  std::string digest() const { return sha256_of_served; }

  TempDir dir;
  // ".new" receives the download, and ".old" receives the running launcher once it steps aside.
  fs::path exe = dir / "app" / "dorvantelm-launcher";
  fs::path new_exe = dir / "app" / "dorvantelm-launcher.new";
  fs::path old_exe = dir / "app" / "dorvantelm-launcher.old";
  fs::path served = dir / "served" / "DorvantelmLauncher-linux";
  fs::path record = dir / "record";
  TestBackend backend;
  std::shared_ptr<ApiClient> api = ApiClient::create(backend.base_url());
  std::string sha256_of_served;
};

TEST_F(ReplaceLauncher, SwapsTheExecutablesAndStartsTheNewOne) {
  // Extra inheritable descriptors are held open while the new launcher starts. Its record must
  // still list exactly three descriptors.
  const testing::InheritableDescriptors held;
  ASSERT_TRUE(held.ok());
  auto replaced = replace();
  ASSERT_TRUE(replaced) << replaced.error();

  ASSERT_TRUE(eventually([&] { return fs::exists(record); })) << "the new launcher did not run";
  const std::string started = read_file(record);
  // The new launcher starts with no arguments, in the test's own working directory.
  EXPECT_TRUE(started.starts_with("started\n0\n" + fs::current_path().string() + "\n")) << started;
  EXPECT_EQ(testing::listed_descriptors(started).size(), 3u) << started;

  // After the swap, exe has the served bytes with mode 0755 and ".old" has the running launcher.
  // Neither ".new" nor a ".part" file is left.
  EXPECT_EQ(read_file(exe), read_file(served));
  EXPECT_EQ(fs::status(exe).permissions(), fs::perms(0755));
  EXPECT_EQ(read_file(old_exe), "the running launcher");
  EXPECT_FALSE(fs::exists(new_exe));
  EXPECT_FALSE(fs::exists(dir / "app" / "dorvantelm-launcher.part"));
  const auto downloads = backend.requests_to("/files/DorvantelmLauncher-linux");
  ASSERT_EQ(downloads.size(), 1u);
  // The download is sent without an Authorization header.
  EXPECT_FALSE(downloads[0].header("Authorization"));
}

TEST_F(ReplaceLauncher, TheNewLauncherStartsWithTheSignalsOfAShell) {
  // With the test's signal changes in force, the record must show no standard signal ignored or
  // blocked.
  const testing::AlteredSignals altered;
  ASSERT_TRUE(testing::AlteredSignals::in_force());
  auto replaced = replace();
  ASSERT_TRUE(replaced) << replaced.error();
  ASSERT_TRUE(eventually([&] { return fs::exists(record); })) << "the new launcher did not run";
  const std::string started = read_file(record);
  EXPECT_EQ(testing::standard_signals(started, "SigIgn"), std::vector<int>{}) << started;
  EXPECT_EQ(testing::standard_signals(started, "SigBlk"), std::vector<int>{}) << started;
}

TEST_F(ReplaceLauncher, ALeftoverOldFileDoesNotBlockIt) {
  // A ".old" left from an earlier update is replaced by the running launcher, and the swap goes
  // on.
  write_file(old_exe, "a launcher of an earlier update");
  auto replaced = replace();
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(read_file(old_exe), "the running launcher");
  EXPECT_TRUE(eventually([&] { return fs::exists(record); }));
}

TEST_F(ReplaceLauncher, ADigestInUpperCaseFailsTheCheck) {
  std::string upper = digest();
  // Uppercasing changes the hex letters of the digest, and the check rejects them, so the
  // comparison is case-sensitive.
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  auto replaced = replace(upper);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "downloaded launcher failed its hash check");
  // On a failed hash check the download is not kept, exe is untouched, and nothing is stepped
  // aside.
  EXPECT_FALSE(fs::exists(new_exe));
  EXPECT_EQ(read_file(exe), "the running launcher");
  EXPECT_FALSE(fs::exists(old_exe));
}

TEST_F(ReplaceLauncher, AFailedStepAsideLeavesTheRunningLauncher) {
  // An "old" that cannot be deleted nor replaced: a folder with something in it.
  write_file(old_exe / "something", "");
  auto replaced = replace();
  ASSERT_FALSE(replaced);
  // Stepping aside fails with the filesystem's "Is a directory" text, and the download stays at
  // ".new".
  EXPECT_EQ(replaced.error(), "cannot step aside: Is a directory");
  EXPECT_EQ(read_file(exe), "the running launcher");
  EXPECT_EQ(read_file(new_exe), read_file(served));
}

TEST_F(ReplaceLauncher, AFailedInstallPutsTheRunningLauncherBack) {
  // Each case says whether moving ".old" back to exe also fails.
  struct Case {
    const char* name;
    bool move_back_fails;
  };
  for (const Case& c : {Case{"moved_back", false}, Case{"move_back_fails_too", true}}) {
    SCOPED_TRACE(c.name);
    write_file(exe, "the running launcher");
    fs::remove(old_exe);
    std::vector<std::pair<fs::path, fs::path>> moves;
    // Refuses to put the new launcher in place, and the way back too when asked to.
    const MoveFile refusing = [&](const fs::path& from, const fs::path& to) {
      moves.emplace_back(from, to);
      // Only the moves from ".new" and, when asked, from ".old" fail. Every other move is a real
      // rename.
      if (from == new_exe)
        return std::make_error_code(std::errc::read_only_file_system);
      if (from == old_exe && c.move_back_fails)
        return std::make_error_code(std::errc::permission_denied);
      return rename_file(from, to);
    };
    auto replaced = replace_launcher(*api, exe, digest(), "9.9.9", refusing);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "cannot install new launcher: Read-only file system");
    // The moves are: step aside, install (refused), then the way back.
    const std::vector<std::pair<fs::path, fs::path>> expected_moves{
        {exe, old_exe}, {new_exe, exe}, {old_exe, exe}};
    EXPECT_EQ(moves, expected_moves);
    EXPECT_EQ(read_file(new_exe), read_file(served));
    // If the way back also fails, there is no exe, and the running launcher survives at ".old".
    if (c.move_back_fails) {
      EXPECT_FALSE(fs::exists(exe));
      EXPECT_EQ(read_file(old_exe), "the running launcher");
    } else {
      EXPECT_EQ(read_file(exe), "the running launcher");
      EXPECT_FALSE(fs::exists(old_exe));
    }
  }
  // Neither case starts any launcher.
  EXPECT_FALSE(fs::exists(record)) << "nothing was started";
}

TEST_F(ReplaceLauncher, AFailedDownloadLeavesEverythingAsItWas) {
  // A ".new" from an earlier attempt survives a 404. The error text is taken from the answer's
  // "error" field.
  write_file(new_exe, "a download of an earlier attempt");
  backend.set_answer("/files/DorvantelmLauncher-linux",
                     testing::Answer::of(404, R"({"error":"Not found."})"));
  auto replaced = replace();
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "download failed: Not found.");
  EXPECT_EQ(read_file(exe), "the running launcher");
  EXPECT_EQ(read_file(new_exe), "a download of an earlier attempt");
}

TEST_F(ReplaceLauncher, ANewLauncherThatCannotStartStaysInPlace) {
  // The digest is computed again for this script, so the hash check passes and the failure comes
  // only when starting it.
  write_file(served, "#!/nonexistent/interpreter\n");
  sha256_of_served = digest_of(served);
  auto replaced = replace();
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "new launcher v9.9.9 failed to start: No such file or directory");
  // A launcher that fails to start is not rolled back: it stays as exe, and the old one stays at
  // ".old".
  EXPECT_EQ(read_file(exe), "#!/nonexistent/interpreter\n");
  EXPECT_EQ(read_file(old_exe), "the running launcher");
}

}  // namespace
}  // namespace dorva
