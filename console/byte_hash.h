// A hash of bytes taken as they pass, so that a file can later be told to
// hold what was read without a copy of it being kept: SipHash-2-4 with its
// 128-bit output. A collision of 128 bits comes by chance about never, and
// SipHash is built so that none can be crafted without its key either; a
// fixed key is enough here all the same, since whoever could craft one may
// write the file anyway. SHA-256 would need a library the program does not
// link (each shared library mapped costs every run memory) or four times
// this code, for nothing a user gains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelt {

using Hash128 = std::array<uint64_t, 2>;

class ByteHasher {
 public:
  // The key's two halves, as the algorithm reads its 16 bytes (little-endian).
  explicit ByteHasher(uint64_t key0 = 0, uint64_t key1 = 0);
  void Add(const void* bytes, size_t size);
  // The hash of every byte added so far; more may still be added.
  Hash128 Hash() const;
  uint64_t count() const { return count_; }

 private:
  std::array<uint64_t, 4> v_;
  uint64_t pending_ = 0;  // the bytes of an unfinished word, the first lowest
  uint64_t count_ = 0;
};

}  // namespace quelt
