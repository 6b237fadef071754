// The one byte-stream interface: an HTTP answer body, a file or a string, pulled in chunks.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace dorva {

struct ReadError {
  std::string description;
  bool timed_out = false;  // the peer stopped sending for longer than the read time-out
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the front of `buffer` with the next bytes and returns their count; 0 at the end.
  virtual std::expected<std::size_t, ReadError> read(std::span<char> buffer) = 0;
};

// A source over bytes held in memory, handed out in chunks of at most `chunk` bytes.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = 65536);
  std::expected<std::size_t, ReadError> read(std::span<char> buffer) override;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

}  // namespace dorva
