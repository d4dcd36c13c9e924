// OpenSSL, loaded on first use rather than when a program starts: most
// commands of the command-line tool never speak TLS, and mapping libssl and
// libcrypto costs every process about 1.7 MB of resident memory.
//
// The functions the project calls are pointers named like the library's own
// functions. Code inside namespace quillo that includes this header calls
// them (OpenSSL's macros too, which expand to SSL_ctrl and SSL_CTX_ctrl):
// ordinary lookup finds the pointers before the headers' declarations. They
// may be called only after LoadOpenSsl answered true.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

#define QUILLO_OPENSSL_FUNCTIONS(X)                                                                    \
  X(ERR_clear_error) X(ERR_error_string_n) X(ERR_get_error) X(EVP_Digest) X(EVP_md5) X(SSL_CTX_ctrl)   \
  X(SSL_CTX_free) X(SSL_CTX_load_verify_locations) X(SSL_CTX_new) X(SSL_CTX_set_default_verify_paths) \
  X(SSL_CTX_set_verify) X(SSL_connect) X(SSL_ctrl) X(SSL_free) X(SSL_get0_param) X(SSL_get_error)      \
  X(SSL_get_verify_result) X(SSL_new) X(SSL_pending) X(SSL_read) X(SSL_set_fd) X(SSL_shutdown)         \
  X(SSL_write) X(TLS_client_method) X(X509_VERIFY_PARAM_set1_host) X(X509_VERIFY_PARAM_set1_ip_asc)    \
  X(X509_VERIFY_PARAM_set_hostflags) X(X509_verify_cert_error_string)

namespace quillo {

// Loads the library once per process; false, with the reason in `error`,
// when it or one of its functions cannot be found.
bool LoadOpenSsl(std::string& error);

#define QUILLO_OPENSSL_DECLARE(name) extern decltype(&::name) name;
QUILLO_OPENSSL_FUNCTIONS(QUILLO_OPENSSL_DECLARE)
#undef QUILLO_OPENSSL_DECLARE

}  // namespace quillo
