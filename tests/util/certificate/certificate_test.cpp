#include "util/certificate/certificate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/encoding.hpp"
#include "support/certificates.hpp"
#include "support/memory_fs.hpp"

namespace velquarin::util::certificate {
namespace {

using testing::SelfSignedCertificate;

// The certificate's PEM with its base64 body replaced.
std::string WithBody(const std::string& pem, const std::string& body) {
  const auto begin = pem.find('\n') + 1;
  const auto end = pem.find("-----END");
  return pem.substr(0, begin) + body + pem.substr(end);
}

// The base64 body of a PEM block.
std::string BodyOf(const std::string& pem) {
  const auto begin = pem.find('\n') + 1;
  return pem.substr(begin, pem.find("-----END") - begin);
}

TEST(ValidateX509PemCertTest, AcceptsOnlyAHeaderlessCertificateBlockThatParsesWhole) {
  const auto& cert = SelfSignedCertificate();
  const std::string asKey = "-----BEGIN PUBLIC KEY-----\n" + BodyOf(cert.pem) + "-----END PUBLIC KEY-----\n";
  const std::string withHeader =
      "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n\n" + BodyOf(cert.pem) + "-----END CERTIFICATE-----\n";
  // One byte more in the DER: a certificate followed by trailing data, in
  // lines of 64 characters as PEM writes them.
  std::string padded;
  const std::string encoded = core::Base64Encode(cert.der + '\0');
  for (std::size_t at = 0; at < encoded.size(); at += 64) padded += encoded.substr(at, 64) + "\n";
  // A block left without its end line: its BEGIN line and the first line of its body.
  const auto cutShort = [](const std::string& pem) { return pem.substr(0, pem.find('\n', pem.find('\n') + 1) + 1); };
  const std::string beginLine = cert.pem.substr(0, cert.pem.find('\n') + 1);
  const std::string head = cutShort(cert.pem);
  struct Case {
    std::string name;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"a certificate", cert.pem, true},
      {"text around the block", "broker cert:\n" + cert.pem + "trailing words\n", true},
      {"a private key, then a certificate", cert.key_pem + cert.pem, true},
      {"a malformed block, then a certificate", WithBody(cert.pem, "@@@@\n") + cert.pem, true},
      {"a private key without its end line, then a certificate", cutShort(cert.key_pem) + cert.pem, true},
      {"a certificate without its end line, then a certificate", cutShort(cert.pem) + cert.pem, true},
      {"a key's end line closing a certificate, then a certificate",
       cutShort(cert.pem) + "-----END PRIVATE KEY-----\n" + cert.pem, true},
      {"empty", "", false},
      {"a private key alone", cert.key_pem, false},
      {"the certificate in DER form", cert.der, false},
      {"certificate bytes under another block type", asKey, false},
      {"a certificate block with headers", withHeader, false},
      {"a certificate block that is not a certificate", WithBody(cert.pem, "aGVsbG8gd29ybGQ=\n"), false},
      {"a certificate with trailing bytes inside its block", WithBody(cert.pem, padded), false},
      {"a block without its end line", cert.pem.substr(0, cert.pem.find("-----END")), false},
      {"a BEGIN line inside a certificate's body", head + beginLine + cert.pem.substr(head.size()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateX509PemCert(c.text), c.accepted) << c.name;
  }
}

TEST(ResolveFileMagicTest, ReadsTheFileAnAtSignNames) {
  testing::MemoryFs fs;
  fs.Write("/home/ada/broker.pem", "PEM TEXT\n", 0600);

  auto inline_value = ResolveFileMagic(fs, "plain value");
  ASSERT_TRUE(inline_value);
  EXPECT_EQ(*inline_value, "plain value");
  EXPECT_TRUE(fs.files_read.empty());

  auto from_file = ResolveFileMagic(fs, "@/home/ada/broker.pem");
  ASSERT_TRUE(from_file);
  EXPECT_EQ(*from_file, "PEM TEXT\n");
  EXPECT_EQ(fs.files_read, std::vector<std::string>{"/home/ada/broker.pem"});

  auto missing = ResolveFileMagic(fs, "@missing.pem");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "could not read file missing.pem: open missing.pem: no such file or directory");

  auto bare = ResolveFileMagic(fs, "@");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message(), "could not read file : open : no such file or directory");
}

}  // namespace
}  // namespace velquarin::util::certificate
