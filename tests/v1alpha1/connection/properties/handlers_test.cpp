/*
 * Exercises the property handlers that check and rewrite a connection's given properties before
 * they are sent. The fixture fills an in-memory file system with a PEM certificate, a key followed
 * by that certificate, the key alone and a DER copy, then builds the default registry over it, so
 * that @path values can be read. The kafka handler upper-cases security.protocol and allows only
 * PLAINTEXT, TLS or the empty value. Under TLS it requires a broker certificate, and for
 * certificate properties it replaces an @file value with the file's content, which must hold a PEM
 * certificate. Any other type string gets a handler that passes the properties through unchanged,
 * while a registry made by NewHandlerRegistry has no handler for any type.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/certificates.hpp"
#include "support/memory_fs.hpp"
#include "v1alpha1/connection/properties/kafka/kafka.hpp"
#include "v1alpha1/connection/properties/registry.hpp"

namespace velquarin::v1alpha1::connection::properties {
namespace {

using service::v1alpha1::connection::Connection;
using testing::SelfSignedCertificate;

// An absent value asks for the property's removal on update. A removed protocol is sent as the
// empty string, while a removed certificate stays absent in what is sent.
constexpr std::nullopt_t kRemove = std::nullopt;

// Members initialise in declaration order, so fs exists before BuildHandlerRegistry receives it.
// The constructor body writes the files only after both members are built, and before any test
// case reads them.
struct KafkaHandlerTest : ::testing::Test {
  KafkaHandlerTest() {
    fs->Write("broker.pem", SelfSignedCertificate().pem, 0600);
    fs->Write("bundle.pem", SelfSignedCertificate().key_pem + SelfSignedCertificate().pem, 0600);
    fs->Write("key.pem", SelfSignedCertificate().key_pem, 0600);
    fs->Write("broker.der", SelfSignedCertificate().der, 0600);
  }
  std::shared_ptr<testing::MemoryFs> fs = std::make_shared<testing::MemoryFs>();
  std::unique_ptr<HandlerRegistry> registry = BuildHandlerRegistry(fs);
};

TEST_F(KafkaHandlerTest, ChecksAndRewritesTheProperties) {
  const std::string pem = SelfSignedCertificate().pem;
  const Connection storedTls{.Type = "kafka",
                             .Properties = {{"security.protocol", "TLS"}, {"tls.broker.certificate", pem}}};
  const Connection storedTlsWithoutCert{.Type = "kafka", .Properties = {{"security.protocol", "TLS"}}};
  const Connection storedLowerTls{.Type = "kafka", .Properties = {{"security.protocol", "tls"}}};
  struct Case {
    std::string name;
    std::optional<Connection> stored;  // none: a create
    Properties given;
    Properties sent;    // when error is empty
    std::string error;  // the refusal's text
  };
  // On update the TLS rule is checked against the stored properties with the given changes
  // applied. A stored "tls" in lower case is compared as stored and does not trigger the rule, but
  // giving "tls" again is normalised and does. A bundle holding a key and then a certificate is
  // sent whole, while a key alone fails the PEM check. "@" reads the empty path, so the read error
  // names an empty file twice.
  const Case cases[] = {
      {"protocol in lower case with a certificate",
       std::nullopt,
       {{"security.protocol", "tls"}, {"tls.broker.certificate", pem}},
       {{"security.protocol", "TLS"}, {"tls.broker.certificate", pem}},
       ""},
      {"TLS without a certificate", std::nullopt, {{"security.protocol", "tls"}}, {}, kafka::ErrCertRequired.message()},
      {"TLS with an empty certificate",
       std::nullopt,
       {{"security.protocol", "TLS"}, {"tls.broker.certificate", ""}},
       {},
       "invalid certificate: expected X.509 cert in PEM format"},
      {"ssl is no protocol",
       std::nullopt,
       {{"security.protocol", "ssl"}},
       {},
       "invalid protocol: expected one of (PLAINTEXT,TLS)"},
      {"a blank before TLS",
       std::nullopt,
       {{"security.protocol", " TLS"}},
       {},
       "invalid protocol: expected one of (PLAINTEXT,TLS)"},
      {"Plaintext", std::nullopt, {{"security.protocol", "Plaintext"}}, {{"security.protocol", "PLAINTEXT"}}, ""},
      {"the empty protocol needs no certificate",
       std::nullopt,
       {{"security.protocol", ""}},
       {{"security.protocol", ""}},
       ""},
      {"a certificate file is sent as its content",
       std::nullopt,
       {{"tls.broker.certificate", "@broker.pem"}, {"other", "@kept"}},
       {{"tls.broker.certificate", pem}, {"other", "@kept"}},
       ""},
      {"a key followed by a certificate is sent whole",
       std::nullopt,
       {{"tls.broker.signed_client_certificate", "@bundle.pem"}},
       {{"tls.broker.signed_client_certificate", SelfSignedCertificate().key_pem + pem}},
       ""},
      {"a missing file",
       std::nullopt,
       {{"tls.broker.certificate", "@absent.pem"}},
       {},
       "could not read file absent.pem: open absent.pem: no such file or directory"},
      {"an at sign alone reads the empty path",
       std::nullopt,
       {{"tls.broker.certificate", "@"}},
       {},
       "could not read file : open : no such file or directory"},
      {"a file holding only a key",
       std::nullopt,
       {{"tls.broker.signed_client_certificate", "@key.pem"}},
       {},
       "invalid certificate: expected X.509 cert in PEM format"},
      {"a DER certificate",
       std::nullopt,
       {{"tls.broker.certificate", "@broker.der"}},
       {},
       "invalid certificate: expected X.509 cert in PEM format"},
      {"update: removing the stored certificate under TLS",
       storedTls,
       {{"tls.broker.certificate", kRemove}},
       {},
       kafka::ErrCertRequired.message()},
      {"update: removing the protocol sends it empty",
       storedTls,
       {{"security.protocol", kRemove}, {"tls.broker.certificate", kRemove}},
       {{"security.protocol", ""}, {"tls.broker.certificate", kRemove}},
       ""},
      {"update: only the name, stored TLS without a certificate",
       storedTlsWithoutCert,
       {},
       {},
       kafka::ErrCertRequired.message()},
      {"update: a stored protocol is compared as stored", storedLowerTls, {{"a", "1"}}, {{"a", "1"}}, ""},
      {"update: setting the protocol applies the rule",
       storedLowerTls,
       {{"security.protocol", "tls"}},
       {},
       kafka::ErrCertRequired.message()},
      {"update: the stored certificate satisfies the rule",
       storedTls,
       {{"security.protocol", "tls"}},
       {{"security.protocol", "TLS"}},
       ""},
  };
  auto handler = registry->Get("kafka");
  ASSERT_TRUE(handler);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stored connection selects HandleUpdate, which also sees what is stored. Without one,
    // HandleCreate checks the given properties alone.
    auto got = c.stored ? (*handler)->HandleUpdate(*c.stored, c.given) : (*handler)->HandleCreate(c.given);
    // An empty error string marks a case that must succeed and send exactly c.sent.
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, c.sent);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
    }
  }
}

// The type match is exact and case-sensitive. "Kafka", another type and the empty type all fall to
// the default handler, which returns the properties unchanged even with an invalid protocol and a
// missing @file.
TEST_F(KafkaHandlerTest, OnlyTheExactTypeGetsTheKafkaRules) {
  const Properties given{{"security.protocol", "ssl"}, {"tls.broker.certificate", "@absent.pem"}};
  for (const std::string type : {"Kafka", "mysql", ""}) {
    auto handler = registry->Get(type);
    ASSERT_TRUE(handler) << type;
    auto got = (*handler)->HandleCreate(given);
    ASSERT_TRUE(got) << type;
    EXPECT_EQ(*got, given) << type;
  }
}

// A registry from NewHandlerRegistry has no fallback and, here, nothing registered. Even "kafka"
// therefore fails, and the message names the type asked for.
TEST(HandlerRegistryTest, WithoutADefaultAnUnknownTypeIsAnError) {
  auto registry = NewHandlerRegistry();
  auto missing = registry->Get("kafka");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No property handler registered for connectionType: kafka");
}

}  // namespace
}  // namespace velquarin::v1alpha1::connection::properties
