#include "net/download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/api_client.h"
#include "net/sha256.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_backend.h"

namespace dorva {
namespace {

using testing::eventually;
using ::testing::IsEmpty;
using testing::read_file;
using ::testing::StartsWith;
using testing::TempDir;
using testing::TestBackend;
using testing::write_file;

std::string sha256_of(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.hex_digest().value();
}

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// The published counter values of one or more downloads that share a counter.
struct Progress {
  std::atomic<std::uint64_t> done = 0;
  TempFileRegistry temporaries;
  std::mutex mutex;
  std::vector<std::uint64_t> published;

  DownloadProgress handle() {
    return {done,
            [this](std::uint64_t value) {
              std::lock_guard lock(mutex);
              published.push_back(value);
            },
            temporaries};
  }
};

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    backend.serve_folder("/files", served.path());
    client = ApiClient::create(backend.base_url());
  }

  // Downloads `path` expecting the digest of the file served for it, unless told another.
  std::expected<void, std::string> download(std::string_view base, std::string_view path,
                                            const std::filesystem::path& destination,
                                            std::optional<std::string> sha256 = std::nullopt) {
    std::string served_path(path);
    std::ranges::replace(served_path, '\\', '/');
    if (!sha256)
      sha256 = sha256_of(read_file(served / served_path));
    auto handle = progress.handle();
    auto result = download_file(*client, base, path, destination, *sha256, handle);
    if (!result)
      return std::unexpected(result.error().failed_verification ? "failed verification"
                                                                : std::move(result.error().text));
    return {};
  }

  TestBackend backend;
  TempDir served;
  TempDir install;
  std::shared_ptr<ApiClient> client;
  Progress progress;
};

TEST_F(DownloadTest, FetchesBelowTheBaseWithSlashesAndCreatesTheFolders) {
  const std::string body = pattern(200000, 'a');
  write_file(served / "data/a.pak", body);
  // The name on disk keeps its backslash; only the URL reads it as a separator.
  const auto destination = install / "new/folder/data\\a.pak";
  ASSERT_TRUE(download("/files/", "data\\a.pak", destination).has_value());

  EXPECT_EQ(read_file(destination), body);
  EXPECT_EQ(backend.requests_to("/files/data/a.pak").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(install / "new/folder/data\\a.part"));
}

// The access token of a signed-in player never goes out with a file request.
TEST_F(DownloadTest, DownloadsAreAnonymousEvenWhenSignedIn) {
  backend.add_account("pass", testing::sample_profile("ana"));
  ASSERT_TRUE(client->login("ana", "pass").has_value());
  ASSERT_TRUE(client->account().has_value());  // the token is held and sent where it belongs
  write_file(served / "f", "data");
  ASSERT_TRUE(download("/files", "f", install / "f").has_value());
  ASSERT_TRUE(download_file_quiet(*client, "/files", "f", install / "g").has_value());
  for (const auto& request : backend.requests_to("/files/f"))
    EXPECT_EQ(request.header_count("Authorization"), 0u);
  EXPECT_EQ(backend.requests_to("/files/f").size(), 2u);
  EXPECT_EQ(backend.requests_to("/api/account").at(0).header_count("Authorization"), 1u);
}

TEST_F(DownloadTest, AnEmptyBaseFetchesBelowTheRoot) {
  backend.set_answer("/top.bin", testing::Answer::of(200, "top"));
  ASSERT_TRUE(download("", "top.bin", install / "top.bin", sha256_of("top")).has_value());
  EXPECT_EQ(read_file(install / "top.bin"), "top");
}

TEST_F(DownloadTest, ReplacesAnExistingFileOnlyOnceTheBodyIsWhole) {
  write_file(served / "big.pak", pattern(300000, 'b'));
  write_file(install / "big.pak", "old");
  backend.cut_off("/files/big.pak", 100000);

  const auto result = download("/files", "big.pak", install / "big.pak");
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().empty());
  EXPECT_EQ(read_file(install / "big.pak"), "old");
  // What had arrived stays in the temporary beside it.
  EXPECT_TRUE(std::filesystem::exists(install / "big.part"));

  backend.clear_faults();
  ASSERT_TRUE(download("/files", "big.pak", install / "big.pak").has_value());
  EXPECT_EQ(read_file(install / "big.pak"), pattern(300000, 'b'));
}

// A body whose digest is not the one the build list gives never replaces the installed file:
// a Repair against a server with a bad copy keeps the player's good one.
TEST_F(DownloadTest, ABodyWithAnotherDigestReplacesNothing) {
  const std::string good = pattern(200000, 'k');
  write_file(served / "data/a.pak", pattern(200000, 'l'));  // the server's copy is damaged
  write_file(install / "data/a.pak", good);
  struct Case {
    const char* name;
    std::string sha256;
  } const cases[] = {
      {"another file's digest", sha256_of(good)},
      {"the right digest in upper case",
       [] {
         std::string upper = sha256_of(pattern(200000, 'l'));
         std::ranges::transform(upper, upper.begin(),
                                [](unsigned char c) { return std::toupper(c); });
         return upper;
       }()},
      {"a digest cut short", sha256_of(pattern(200000, 'l')).substr(0, 63)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download("/files", "data/a.pak", install / "data/a.pak", c.sha256),
              std::unexpected(std::string("failed verification")))
        << c.name;
    EXPECT_EQ(read_file(install / "data/a.pak"), good) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install / "data"),
                            std::filesystem::directory_iterator()),
              1)
        << c.name << ": the temporary is left behind";
  }

  // A file that was not installed yet stays missing.
  EXPECT_EQ(download("/files", "data/a.pak", install / "new/a.pak", sha256_of(good)),
            std::unexpected(std::string("failed verification")));
  EXPECT_FALSE(std::filesystem::exists(install / "new/a.pak"));
  EXPECT_FALSE(std::filesystem::exists(install / "new/a.part"));
  // The body was counted as it arrived, like any other.
  EXPECT_EQ(progress.done, 4u * 200000u);
}

// Build-list names hold characters a URL cannot: they go out percent-encoded, as a browser
// sends them, and arrive under their own names.
TEST_F(DownloadTest, NamesThatAURLCannotHoldAreFetched) {
  struct Case {
    std::string path;
    std::string target;
  } const cases[] = {
      {"Sound Effects/x.ogg", "/files/Sound%20Effects/x.ogg"},
      {"say \"hi\".txt", "/files/say%20%22hi%22.txt"},
      {"{brace}.pak", "/files/%7Bbrace%7D.pak"},
      {"\u00e9t\u00e9.ogg", "/files/%C3%A9t%C3%A9.ogg"},
      {"100%", "/files/100%"},
      {"data\\tab\tand <angle> `tick`.bin", "/files/data/tab%09and%20%3Cangle%3E%20%60tick%60.bin"},
  };
  for (const auto& c : cases) {
    std::string served_path = c.path;
    std::ranges::replace(served_path, '\\', '/');
    const std::string body = pattern(1000 + c.path.size(), 'm');
    write_file(served / served_path, body);
    const auto destination = install / c.path;
    const auto result = download("/files", c.path, destination);
    ASSERT_TRUE(result.has_value()) << c.path << ": " << result.error();
    EXPECT_EQ(read_file(destination), body) << c.path;
    EXPECT_EQ(backend.requests_to(c.target).size(), 1u) << c.path;
  }
  // The quiet download goes the same way.
  ASSERT_TRUE(download_file_quiet(*client, "/files", "Sound Effects/x.ogg", install / "q.ogg"));
  EXPECT_EQ(backend.requests_to("/files/Sound%20Effects/x.ogg").size(), 2u);
}

TEST_F(DownloadTest, PublishesTheSharedCounterAfterEveryChunk) {
  write_file(served / "one", pattern(150000, 'c'));
  write_file(served / "two", pattern(70000, 'd'));
  ASSERT_TRUE(download("/files", "one", install / "one").has_value());
  const std::size_t after_first = progress.published.size();
  ASSERT_GE(after_first, 3u);  // 150,000 bytes take at least three 65,536-byte chunks
  EXPECT_EQ(progress.published.back(), 150000u);
  ASSERT_TRUE(download("/files", "two", install / "two").has_value());

  EXPECT_EQ(progress.done, 220000u);
  EXPECT_EQ(progress.published.back(), 220000u);  // counts both files, not the current one
  EXPECT_GT(progress.published[after_first], 150000u);
  for (std::size_t i = 1; i < progress.published.size(); ++i)
    EXPECT_LT(progress.published[i - 1], progress.published[i]);
}

TEST_F(DownloadTest, AnEmptyBodyGivesAnEmptyFileAndNoProgress) {
  write_file(served / "empty", "");
  ASSERT_TRUE(download("/files", "empty", install / "empty").has_value());
  EXPECT_TRUE(std::filesystem::exists(install / "empty"));
  EXPECT_EQ(std::filesystem::file_size(install / "empty"), 0u);
  EXPECT_THAT(progress.published, IsEmpty());
}

TEST_F(DownloadTest, AFailedRequestGivesItsErrorTextAndTouchesNothing) {
  backend.set_answer("/files/gone", testing::Answer::of(404, R"({"error":"No such file."})"));
  backend.set_answer("/files/broken", testing::Answer::of(500, "oops"));
  struct Case {
    const char* path;
    const char* error;
  } const cases[] = {{"gone", "No such file."}, {"broken", "Server error (500)"}};
  for (const auto& c : cases) {
    const auto destination = install / "sub" / c.path;
    EXPECT_EQ(download("/files", c.path, destination), std::unexpected(std::string(c.error)));
    EXPECT_FALSE(std::filesystem::exists(install / "sub")) << c.path;
  }

  // Nothing listens on port 1 of the loopback.
  auto unreachable = ApiClient::create("http://127.0.0.1:1");
  auto handle = progress.handle();
  const auto result =
      download_file(*unreachable, "/files", "x", install / "x", sha256_of(""), handle);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().failed_verification);
  EXPECT_THAT(result.error().text, StartsWith("Cannot reach the server ("));
}

TEST_F(DownloadTest, AFileSystemErrorIsTheSystemsOwnDescription) {
  write_file(served / "f", "data");
  write_file(install / "plain-file", "in the way");
  EXPECT_EQ(download("/files", "f", install / "plain-file/f"),
            std::unexpected(std::string(std::strerror(ENOTDIR))));
}

TEST_F(DownloadTest, QuietDownloadTouchesNoCounter) {
  write_file(served / "DorvantelmLauncher-linux", pattern(100000, 'e'));
  const auto destination = install / "launcher.new";
  ASSERT_TRUE(
      download_file_quiet(*client, "/files", "DorvantelmLauncher-linux", destination).has_value());
  EXPECT_EQ(read_file(destination), pattern(100000, 'e'));
  EXPECT_FALSE(std::filesystem::exists(install / "launcher.part"));
  EXPECT_EQ(progress.done, 0u);
}

// A destination whose own name ends in ".part" must not be written through itself.
TEST_F(DownloadTest, ADestinationNamedLikeItsTemporaryStillArrivesWhole) {
  write_file(served / "c.part", pattern(150000, 'f'));
  write_file(install / "c.part", "old");
  backend.cut_off("/files/c.part", 70000);
  ASSERT_FALSE(download("/files", "c.part", install / "c.part").has_value());
  EXPECT_EQ(read_file(install / "c.part"), "old");

  backend.clear_faults();
  ASSERT_TRUE(download("/files", "c.part", install / "c.part").has_value());
  EXPECT_EQ(read_file(install / "c.part"), pattern(150000, 'f'));
  ASSERT_TRUE(download_file_quiet(*client, "/files", "c.part", install / "q/c.part").has_value());
  EXPECT_EQ(read_file(install / "q/c.part"), pattern(150000, 'f'));
}

std::uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code missing;
  return std::filesystem::file_size(file, missing);
}

std::size_t entries_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// a.pak and a.idx share the plain temporary a.part; in flight together they must not mix.
TEST_F(DownloadTest, TwoDownloadsWithOneTemporaryNameDoNotMix) {
  const std::string pak = pattern(3 << 20, 'g');
  const std::string idx = pattern(2 << 20, 'h');
  write_file(served / "a.pak", pak);
  write_file(served / "a.idx", idx);
  // Both wait part written at the gate until each has its temporary on disk.
  backend.hold_files(100000);

  std::expected<void, std::string> pak_result, idx_result;
  bool together = false;
  {
    std::jthread first([&] { pak_result = download("/files", "a.pak", install / "a.pak"); });
    std::jthread second([&] { idx_result = download("/files", "a.idx", install / "a.idx"); });
    together =
        backend.wait_until_held(2) && eventually([&] { return entries_in(install.path()) == 2; });
    backend.open_files();
  }
  ASSERT_TRUE(together) << "the two downloads never held two temporaries at once";
  ASSERT_TRUE(pak_result.has_value()) << pak_result.error();
  ASSERT_TRUE(idx_result.has_value()) << idx_result.error();
  EXPECT_EQ(read_file(install / "a.pak"), pak);
  EXPECT_EQ(read_file(install / "a.idx"), idx);
  EXPECT_EQ(backend.max_in_flight(), 2u);
  // No temporary is left behind.
  EXPECT_EQ(entries_in(install.path()), 2u);
}

// A run stopped while a.pak held the plain a.part and a.idx its own a.idx.part leaves both; the
// next run may give a.idx the plain name, and must not leave a.idx.part on the disk for good.
TEST_F(DownloadTest, AnInterruptedRunLeavesNoTemporaryBehindForGood) {
  const std::string idx = pattern(200000, 'j');
  write_file(served / "a.pak", pattern(300000, 'i'));
  write_file(served / "a.idx", idx);
  backend.hold_files(50000);
  backend.cut_off("/files/a.pak", 100000);
  backend.cut_off("/files/a.idx", 100000);

  std::expected<void, std::string> pak_result, idx_result;
  bool in_order = false;
  {
    std::jthread pak([&] { pak_result = download("/files", "a.pak", install / "a.pak"); });
    in_order = eventually([&] { return std::filesystem::exists(install / "a.part"); });
    std::jthread idx([&] { idx_result = download("/files", "a.idx", install / "a.idx"); });
    in_order =
        eventually([&] { return std::filesystem::exists(install / "a.idx.part"); }) && in_order;
    backend.open_files();
  }
  ASSERT_TRUE(in_order) << "a.pak did not take a.part, then a.idx a.idx.part, at once";
  ASSERT_FALSE(pak_result.has_value());
  ASSERT_FALSE(idx_result.has_value());
  ASSERT_TRUE(std::filesystem::exists(install / "a.part"));

  // The next run fetches a.idx alone: no download of the stopped run holds a name any more.
  backend.clear_faults();
  ASSERT_TRUE(download("/files", "a.idx", install / "a.idx").has_value());
  EXPECT_EQ(read_file(install / "a.idx"), idx);
  EXPECT_FALSE(std::filesystem::exists(install / "a.part"));
  EXPECT_FALSE(std::filesystem::exists(install / "a.idx.part"));
  EXPECT_EQ(entries_in(install.path()), 1u);
}

// a.idx's other temporary name stays while a download in flight writes it: a.pak through the
// plain a.part, or a.idx.pak, whose plain name is a.idx.part.
TEST_F(DownloadTest, ATemporaryInUseOutlivesTheDownloadThatDidNotUseIt) {
  struct Case {
    const char* in_flight;
    const char* its_temporary;
  } const cases[] = {{"a.pak", "a.part"}, {"a.idx.pak", "a.idx.part"}};
  const std::string idx = pattern(20000, 'n');  // short enough to pass the gate whole
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_flight);
    const auto folder = install / c.in_flight;
    write_file(served / c.in_flight, pattern(300000, 'o'));
    write_file(served / "a.idx", idx);
    write_file(folder / "a.idx.part", "left by an earlier run");
    backend.hold_files(50000);

    std::expected<void, std::string> held_result, idx_result;
    bool kept = false;
    {
      std::jthread held(
          [&] { held_result = download("/files", c.in_flight, folder / c.in_flight); });
      // Its first bytes are in its temporary (the earlier run's a.idx.part is written over).
      if (eventually([&] { return size_of(folder / c.its_temporary) == 50000; })) {
        idx_result = download("/files", "a.idx", folder / "a.idx");
        kept = std::filesystem::exists(folder / c.its_temporary);
      }
      backend.open_files();
    }
    ASSERT_TRUE(idx_result.has_value())
        << "a.idx was not fetched while " << c.its_temporary << " was in use";
    EXPECT_TRUE(kept) << c.its_temporary << " was removed while in use";
    ASSERT_TRUE(held_result.has_value()) << held_result.error();
    EXPECT_EQ(read_file(folder / c.in_flight), pattern(300000, 'o'));
    EXPECT_EQ(read_file(folder / "a.idx"), idx);
    EXPECT_EQ(entries_in(folder), 2u) << "a temporary is left behind";
  }
}

}  // namespace
}  // namespace dorva
