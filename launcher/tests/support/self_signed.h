// A self-signed certificate for "127.0.0.1" and "localhost", made on the spot.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace dorva::testing {

struct SelfSigned {
  std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  std::string certificate_pem;
};

// Throws std::runtime_error when OpenSSL fails.
SelfSigned make_self_signed_certificate();

}  // namespace dorva::testing
