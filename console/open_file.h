// What the three files of the file services share: the state of one open
// numbered file and the buffers' sizes.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "console/file_services.h"

namespace quelt::file_services {

constexpr size_t kReadBufferSize = 64 * 1024;
constexpr size_t kWriteBufferSize = 32 * kRecordSize;

}  // namespace quelt::file_services

namespace quelt {

struct FileServices::OpenFile {
  int fd = -1;
  bool writing = false;
  std::string name;   // the name in the directory
  std::string shown;  // how messages name the file
  std::vector<uint8_t> buffer;
  size_t position = 0;     // reading: next byte in buffer
  bool endOfData = false;  // reading: no more bytes from the file
  bool markSeen = false;   // reading: a 1Ah ended the data
  uint64_t bufferStart = 0;    // reading: the file offset of buffer[0]
  uint64_t markOffset = 0;     // reading: where the 1Ah that ended the data stands
  int64_t nextLineNumber = 1;  // reading: the line the next byte belongs to
  LinePlace place;             // reading: where the last ReadLine's text stood
  uint64_t limit = std::numeric_limits<uint64_t>::max();  // reading: the most bytes the file may give
  std::string bound;            // reading: the limit as messages show it
  uint64_t written = 0;    // writing: bytes handed to the system
  ByteHasher hash;         // reading: every byte read so far
};

}  // namespace quelt
