// SipHash-2-4, 128-bit output: two rounds for each 8-byte word, four to
// finish each half of the hash.
#include "console/byte_hash.h"

#include <bit>
#include <cstring>

namespace quelt {

namespace {

using State = std::array<uint64_t, 4>;

// One mixing round on the four state words, changed in place. Each line uses what the ones before
// it left, so their order is part of the algorithm.
void Round(State& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13) ^ v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17) ^ v[2];
  v[2] = std::rotl(v[2], 32);
}

void Compress(State& v, uint64_t word) {
  v[3] ^= word;
  Round(v);
  Round(v);
  v[0] ^= word;
}

uint64_t Finish(State& v) {
  for (int round = 0; round < 4; ++round) Round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace

// The 0xee mixed into the second word belongs to the 128-bit variant; without it the hashes would
// differ from the standard ones.
ByteHasher::ByteHasher(uint64_t key0, uint64_t key1)
    : v_{0x736f6d6570736575 ^ key0, 0x646f72616e646f6d ^ key1 ^ 0xee, 0x6c7967656e657261 ^ key0,
         0x7465646279746573 ^ key1} {}

void ByteHasher::Add(const void* bytes, size_t size) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  const unsigned char* const end = next + size;
  // An unfinished word is finished first, a byte at a time.
  if (count_ % 8 != 0) {
    // Byte n of a word goes to bits 8n and up: with count_ at 5, the next byte is shifted by 40.
    for (; count_ % 8 != 0 && next != end; ++next, ++count_) pending_ |= uint64_t{*next} << (8 * (count_ % 8));
    if (count_ % 8 != 0) return;
    Compress(v_, pending_);
    pending_ = 0;
  }
  for (; end - next >= 8; next += 8, count_ += 8) {
    uint64_t word;
    std::memcpy(&word, next, sizeof word);
    // Words load little-endian, matching pending_, so splitting the input differently between
    // calls leaves the hash unchanged.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    Compress(v_, word);
  }
  for (; next != end; ++next, ++count_) pending_ |= uint64_t{*next} << (8 * (count_ % 8));
}

Hash128 ByteHasher::Hash() const {
  State v = v_;
  // At most seven bytes are pending, which leaves the top byte for the length modulo 256: 300
  // bytes put 44 there.
  Compress(v, pending_ | count_ << 56);
  v[2] ^= 0xee;
  const uint64_t first = Finish(v);
  v[1] ^= 0xdd;
  return {first, Finish(v)};
}

}  // namespace quelt
