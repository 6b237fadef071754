// The URL opener against GIO's real lookup of the desktop's default handler: a handler for the
// "https" scheme, registered in a private XDG data folder, records what it was asked to open.
#include "main/platform/url_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace dorva {
namespace {

using dorva::testing::read_file;
using dorva::testing::TempDir;
using dorva::testing::write_file;

class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto data = dir_ / "data";
    const auto config = dir_ / "config";
    write_file(dir_ / "record", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + out_.string() +
                                    ".part\" && mv \"" + out_.string() + ".part\" \"" +
                                    out_.string() + "\"\n");
    ::chmod((dir_ / "record").c_str(), 0755);
    write_file(data / "applications" / "recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                   (dir_ / "record").string() + " %u\nMimeType=x-scheme-handler/https;\n");
    write_file(config / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n");
    // GIO reads these once, at its first lookup in this process.
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir_ / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir_ / "none").c_str(), 1);
  }

  // The handler's record; the deadline only bounds a hang.
  std::string wait_for_record() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(out_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return read_file(out_);
  }

  TempDir dir_;
  std::filesystem::path out_ = dir_ / "opened.txt";
};

TEST_F(UrlOpenerTest, HandsTheAddressToTheDesktopsHandler) {
  auto opener = make_desktop_url_opener();
  const std::string url = "https://dorvantelm.example//register.html";
  ASSERT_TRUE(opener->open(url));
  EXPECT_EQ(wait_for_record(), url);
}

TEST_F(UrlOpenerTest, ReportsAnAddressNothingCanOpen) {
  auto opener = make_desktop_url_opener();
  EXPECT_FALSE(opener->open("no-such-scheme-dorvantelm:whatever"));
}

}  // namespace
}  // namespace dorva
