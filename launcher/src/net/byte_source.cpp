#include "net/byte_source.h"

#include <algorithm>
#include <cstring>

namespace dorva {

StringSource::StringSource(std::string bytes, std::size_t chunk)
    : bytes_(std::move(bytes)), chunk_(std::max<std::size_t>(chunk, 1)) {}

std::expected<std::size_t, ReadError> StringSource::read(std::span<char> buffer) {
  const std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - offset_});
  std::memcpy(buffer.data(), bytes_.data() + offset_, n);
  offset_ += n;
  return n;
}

}  // namespace dorva
