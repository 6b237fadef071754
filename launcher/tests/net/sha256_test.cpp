/*
 * Checks that Sha256 gives the same digest however the input is split across update calls, and
 * that each hex_digest call leaves the hasher empty for the next message, even after a move.
 */
#include "net/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace dorva {
namespace {

// The body of a download arrives in chunks of any size; the digest is that of the whole.
TEST(Sha256, DigestOfPiecesIsTheDigestOfTheWhole) {
  struct Case {
    std::string bytes;
    std::string digest;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // 63 is one byte short of a 64-byte block, so pieces straddle block edges; 1 feeds byte by
    // byte; 65536 sends most inputs whole. With empty input no update is made at all.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{65536}}) {
      Sha256 hasher;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece)
        hasher.update(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(hasher.hex_digest(), c.digest) << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256, StartsAgainAfterEachDigest) {
  Sha256 hasher;
  hasher.update("ab");
  hasher.update("c");
  EXPECT_EQ(hasher.hex_digest(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // No update since the last digest, so this is the empty input's digest: the hasher was reset.
  EXPECT_EQ(hasher.hex_digest(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 moved = std::move(hasher);
  moved.update("abc");
  EXPECT_EQ(moved.hex_digest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace dorva
