// The one byte-stream interface: an HTTP answer body, a file or bytes in memory, pulled in chunks.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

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
  // The next bytes, for a reader that needs no copy of its own: a view of the source's own memory
  // when it holds the bytes, valid until the next call on the source; otherwise what read() put
  // into `buffer`. Empty at the end.
  virtual std::expected<std::span<const char>, ReadError> read_view(std::span<char> buffer);
};

// A source over bytes in memory that the caller keeps alive and unchanged while it is read,
// handed out in chunks of at most `chunk` bytes.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 65536);
  std::expected<std::size_t, ReadError> read(std::span<char> buffer) override;
  std::expected<std::span<const char>, ReadError> read_view(std::span<char> buffer) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// A source over bytes that it holds itself, handed out in chunks of at most `chunk` bytes.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = 65536);
  StringSource(const StringSource&) = delete;  // the view points into this object's bytes
  StringSource& operator=(const StringSource&) = delete;
  std::expected<std::size_t, ReadError> read(std::span<char> buffer) override;
  std::expected<std::span<const char>, ReadError> read_view(std::span<char> buffer) override;

 private:
  std::string bytes_;
  MemorySource view_;
};

}  // namespace dorva
