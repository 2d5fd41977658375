// The hash the reading takes of a file's bytes: SipHash-2-4 with its 128-bit
// output, as the algorithm's authors' vectors give it, the same however the
// bytes come in pieces.
#include "console/byte_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quelt {
namespace {

// The hash as the 16 bytes the algorithm's reference gives, in hex.
std::string Hex(const Hash128& hash) {
  std::string text;
  for (const uint64_t half : hash) {
    for (int byte = 0; byte < 8; ++byte) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>((half >> (8 * byte)) & 0xff));
      text += two;
    }
  }
  return text;
}

std::string Counting(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The key 00 01 .. 0f and the message 00 01 .. (size - 1): the reference
// vectors for every length around a word's end.
TEST(ByteHash, GivesTheReferenceVectors) {
  const struct {
    size_t size;
    const char* hash;
  } cases[] = {
      {0, "a3817f04ba25a8e66df67214c7550293"},  {1, "da87c1d86b99af44347659119b22fc45"},
      {7, "a1f1ebbed8dbc153c0b84aa61ff08239"},  {8, "3b62a9ba6258f5610f83e264f31497b4"},
      {15, "5493e99933b0a8117e08ec0f97cfc3d9"}, {16, "6ee2a4ca67b054bbfd3315bf85230577"},
      {63, "5150d1772f50834a503e069a973fbd7c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ByteHasher hasher(0x0706050403020100, 0x0f0e0d0c0b0a0908);
    const std::string bytes = Counting(c.size);
    hasher.Add(bytes.data(), bytes.size());
    EXPECT_EQ(Hex(hasher.Hash()), c.hash);
    EXPECT_EQ(hasher.count(), c.size);
  }
}

// A 1 MiB and 5 bytes under the program's own key, whole and in pieces of
// every awkward size (one byte, a word and one, pieces that leave a word
// unfinished across many calls); asking for the hash on the way changes
// nothing.
TEST(ByteHash, IsTheSameHoweverTheBytesArePieced) {
  std::string bytes;
  for (size_t i = 0; i < 1048576 + 5; ++i) bytes += static_cast<char>((i * 7 + 3) % 251);
  const char* const wanted = "ee5cf811b770e090827dff72842e6c1d";
  for (const size_t piece : std::vector<size_t>{bytes.size(), 1, 3, 9, 4096, 65536 + 5}) {
    SCOPED_TRACE(piece);
    ByteHasher hasher;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      hasher.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
      if (at == piece * 3) (void)hasher.Hash();
    }
    hasher.Add(bytes.data(), 0);
    EXPECT_EQ(Hex(hasher.Hash()), wanted);
    EXPECT_EQ(hasher.count(), bytes.size());
  }
  ByteHasher other;
  bytes[bytes.size() / 2] ^= 1;
  other.Add(bytes.data(), bytes.size());
  EXPECT_NE(Hex(other.Hash()), wanted);
}

}  // namespace
}  // namespace quelt
