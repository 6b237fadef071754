/*
 * Computes SHA-256 digests as lowercase hex through OpenSSL's EVP interface. update streams bytes
 * in, and hex_digest finalizes and then restarts the context, so one object can hash one input
 * after another. A library failure is remembered in the context and makes the next digest
 * std::nullopt.
 */
#include "net/sha256.h"

#include <openssl/evp.h>

namespace dorva {
namespace {

std::string to_hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(length * 2, '0');
  for (unsigned i = 0; i < length; ++i) {
    // High nibble first: the byte 0xA5 becomes a5.
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

}  // namespace

struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // A failure of the library is kept until the digest is asked for.
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;

  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (context_->ok && !bytes.empty())
    context_->ok = EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) == 1;
}

std::optional<std::string> Sha256::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  const bool ok = context_->ok && EVP_DigestFinal_ex(context_->ctx, digest, &length) == 1;
  // The context is reinitialized whether or not finalizing worked, so the next update starts a
  // fresh digest. A past failure is cleared if this init succeeds.
  context_->ok = context_->ctx && EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) == 1;
  if (!ok)
    return std::nullopt;
  return to_hex(digest, length);
}

}  // namespace dorva
