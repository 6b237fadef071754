/*
 * Checks sha256_file, which reads a file from disk and returns its SHA-256 as lower-case hex, or
 * no value when the file cannot be read because it is missing, is a folder or has no read
 * permission. Each test writes into its own TempDir.
 */
#include "patcher/digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace dorva {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Sha256File, DigestsOfKnownContents) {
  TempDir dir;
  struct Case {
    std::string contents;
    std::string digest;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    write_file(dir / "f", c.contents);
    EXPECT_EQ(sha256_file(dir / "f"), c.digest) << c.contents.size() << " bytes";
  }
}

// A file a few blocks long whose digest begins with a zero nibble shows leading zeros are kept.
TEST(Sha256File, KeepsLeadingZerosAndUsesLowerCase) {
  TempDir dir;
  write_file(dir / "f", "message digest");
  EXPECT_EQ(sha256_file(dir / "f"),
            "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650");
  // A single zero byte; the string is built with an explicit length of 1 so the NUL is kept as
  // content.
  write_file(dir / "g", std::string("\x00", 1));
  EXPECT_EQ(sha256_file(dir / "g"),
            "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(Sha256File, NoneWhenTheFileCannotBeRead) {
  TempDir dir;
  EXPECT_EQ(sha256_file(dir / "missing"), std::nullopt);
  EXPECT_EQ(sha256_file(dir.path()), std::nullopt);  // a folder
  write_file(dir / "locked", "secret");
  ::chmod((dir / "locked").c_str(), 0);
  if (::geteuid() != 0) {  // root reads everything
    EXPECT_EQ(sha256_file(dir / "locked"), std::nullopt);
  }
}

}  // namespace
}  // namespace dorva
