/*
 * Implements the byte-stream reads: a default read_view built on read, and sources over memory
 * that hand out bytes in bounded chunks. MemorySource moves an offset through a view the caller
 * owns; StringSource owns its string and forwards both calls to a MemorySource over it.
 */
#include "net/byte_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dorva {

std::expected<std::span<const char>, ReadError> ByteSource::read_view(std::span<char> buffer) {
  auto got = read(buffer);
  if (!got)
    return std::unexpected(std::move(got.error()));
  return std::span<const char>(buffer.data(), *got);
}

MemorySource::MemorySource(std::string_view bytes, std::size_t chunk)
    : bytes_(bytes), chunk_(std::max<std::size_t>(chunk, 1)) {}

std::expected<std::size_t, ReadError> MemorySource::read(std::span<char> buffer) {
  // At the end n is 0, which marks the end; chunk_ is at least 1, so a non-empty buffer always
  // gets bytes while any remain.
  const std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - offset_});
  std::memcpy(buffer.data(), bytes_.data() + offset_, n);
  offset_ += n;
  return n;
}

std::expected<std::span<const char>, ReadError> MemorySource::read_view(std::span<char>) {
  // The caller's buffer is ignored: the view points straight into the held bytes.
  const std::size_t n = std::min(chunk_, bytes_.size() - offset_);
  const std::span<const char> view(bytes_.data() + offset_, n);
  offset_ += n;
  return view;
}

StringSource::StringSource(std::string bytes, std::size_t chunk)
    : bytes_(std::move(bytes)), view_(bytes_, chunk) {}

std::expected<std::size_t, ReadError> StringSource::read(std::span<char> buffer) {
  return view_.read(buffer);
}

std::expected<std::span<const char>, ReadError> StringSource::read_view(std::span<char> buffer) {
  return view_.read_view(buffer);
}

}  // namespace dorva
