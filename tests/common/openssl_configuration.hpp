#pragma once
// An OpenSSL configuration file that would break TLS if it were read, for the
// tests that show it is not.

#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace bq::test {

// Once read, it leaves no algorithm of the default provider fetchable.
inline constexpr std::string_view BREAKING_OPENSSL_CONFIGURATION =
    "openssl_conf = openssl_init\n"
    "[openssl_init]\n"
    "alg_section = algorithms\n"
    "[algorithms]\n"
    "default_properties = provider=bq-nowhere\n";

// Whether SHA-256 can be fetched from `context` (null: the default one).
inline bool fetches_a_digest(OSSL_LIB_CTX* context) {
  EVP_MD* digest = EVP_MD_fetch(context, "SHA256", nullptr);
  EVP_MD_free(digest);
  ERR_clear_error();
  return digest != nullptr;
}

// The file at `path` breaks a library context that is told to read it, so
// that a test cannot pass for want of a file that matters.
inline void expect_it_breaks_a_context_that_reads_it(const std::string& path) {
  OSSL_LIB_CTX* asked = OSSL_LIB_CTX_new();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(OSSL_LIB_CTX_load_config(asked, path.c_str()), 1);
  EXPECT_FALSE(fetches_a_digest(asked));
  OSSL_LIB_CTX_free(asked);
}

}  // namespace bq::test
