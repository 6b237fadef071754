// SHA-256 over bytes that arrive in pieces, such as a download while it streams to disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dorva {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  // Adds the next bytes.
  void update(std::string_view bytes);
  // The digest of everything added, as 64 lowercase hex digits (the form build lists write);
  // none when the crypto library failed at any step. The hasher then starts again from empty
  // input.
  std::optional<std::string> hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace dorva
