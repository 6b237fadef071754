// Feeds arbitrary bytes to the answer decoders. The first byte picks the form and the chunk size
// of a second decoding, which must give the same result as decoding the rest of the input whole;
// so must a third from a source that copies its bytes, as an answer body does, rather than
// lending them. A decoded untyped value must read back unchanged from its compact text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/byte_source.h"
#include "net/decode.h"
#include "net/json_value.h"
#include "net/records.h"

namespace {

// Copies its bytes into the reader's buffer, as an answer body does, rather than lending them.
class CopyingSource final : public dorva::ByteSource {
 public:
  CopyingSource(const std::string& bytes, std::size_t chunk) : bytes_(bytes, chunk) {}
  std::expected<std::size_t, dorva::ReadError> read(std::span<char> buffer) override {
    return bytes_.read(buffer);
  }

 private:
  dorva::MemorySource bytes_;
};

template <class T>
bool same(const std::expected<T, std::string>& a, const std::expected<T, std::string>& b) {
  if (a.has_value() != b.has_value())
    return false;
  return a ? *a == *b : a.error() == b.error();
}

template <class T>
void check(const std::string& text, std::size_t chunk) {
  dorva::StringSource whole(text);
  const auto decoded = dorva::decode_answer<T>(whole);
  dorva::StringSource pieces(text, chunk);
  CopyingSource copies(text, chunk);
  if (!same(decoded, dorva::decode_answer<T>(pieces)) ||
      !same(decoded, dorva::decode_answer<T>(copies)))
    std::abort();
  if constexpr (std::is_same_v<T, dorva::JsonValue>) {
    if (!decoded)
      return;
    dorva::StringSource compact(dorva::to_compact_json(*decoded));
    const auto again = dorva::decode_answer<dorva::JsonValue>(compact);
    if (!again || !(*again == *decoded))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const unsigned selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t chunk = 1 + selector / 8;
  switch (selector % 6) {
    case 0:
      check<dorva::Profile>(text, chunk);
      break;
    case 1:
      check<dorva::Ticket>(text, chunk);
      break;
    case 2:
      check<dorva::N>(text, chunk);
      break;
    case 3:
      check<dorva::W>(text, chunk);
      break;
    case 4:
      check<dorva::Manifest>(text, chunk);
      break;
    default:
      check<dorva::JsonValue>(text, chunk);
      break;
  }
  return 0;
}
