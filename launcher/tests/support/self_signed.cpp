#include "support/self_signed.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace dorva::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  // Subject and issuer are both the certificate itself, which is what the "hash" key identifier
  // reads its public key from.
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  const int added = X509_add_ext(cert, extension, -1);
  // X509_add_ext stores its own copy, so this one is freed whether or not adding succeeded.
  X509_EXTENSION_free(extension);
  check(added == 1, "add extension");
}

}  // namespace

SelfSigned make_self_signed_certificate() {
  SelfSigned made;
  made.key.reset(EVP_EC_gen("P-256"));
  check(made.key != nullptr, "key");

  made.certificate.reset(X509_new());
  X509* cert = made.certificate.get();
  check(cert != nullptr, "certificate");
  // The value is zero-based, so 2 means X.509 v3, which extensions require.
  check(X509_set_version(cert, 2) == 1, "version");
  unsigned char serial[8];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  serial[0] &= 0x7f;  // positive
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  check(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)), "serial");
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  // The public key must be set before the subject key identifier extension is added below, since
  // its hash is taken from it.
  check(X509_set_pubkey(cert, made.key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes the certificate self-issued.
  check(X509_set_issuer_name(cert, name) == 1, "issuer");
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert, NID_subject_key_identifier, "hash");
  add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // Signing comes last, because any later change to the fields would void the signature.
  check(X509_sign(cert, made.key.get(), EVP_sha256()) > 0, "sign");

  BIO* pem = BIO_new(BIO_s_mem());
  check(pem && PEM_write_bio_X509(pem, cert) == 1, "PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(pem, &data);
  // The memory BIO's data has no terminating NUL, so it is copied by its returned length, before
  // BIO_free releases it.
  made.certificate_pem.assign(data, static_cast<std::size_t>(size));
  BIO_free(pem);
  return made;
}

}  // namespace dorva::testing
