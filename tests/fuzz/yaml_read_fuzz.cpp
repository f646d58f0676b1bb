// YAML text as users hand it over: resource files, the configuration file and
// the auth file. Reading never loops, exhausts memory or crashes, the two
// ways of reading documents agree, and a record read from a file and written
// back as YAML reads back to itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "appconfig/yaml_io.hpp"
#include "core/codec/codec.hpp"
#include "fuzz_support.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"

namespace velquarin::fuzz {
namespace {

using service::v1alpha2::connection::Connection;

void ReadsItsOwnYamlBack(const Connection& record) {
  const auto written = codec::EncodeYaml(record);
  if (!written) return;
  auto back = codec::DecodeYaml<Connection>(*written);
  Require(back.has_value(), "the program reads its own YAML back");
  const auto again = codec::EncodeYaml(*back);
  Require(again.has_value() && *again == *written, "YAML written and read back is written the same");
}

}  // namespace
}  // namespace velquarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin;
  using namespace velquarin::fuzz;
  const std::string_view text = Text(data, size);

  const auto all = codec::LoadYamlDocuments(text);
  const auto first = codec::LoadFirstYamlDocument(text);
  Require(all.has_value() == first.has_value(), "both readers accept the same texts");
  if (all) {
    Require(all->empty() != first->has_value(), "both readers find the same first document");
    for (const YAML::Node& document : *all) (void)codec::YamlToJson(document);
  }

  Connection record;
  if (codec::DecodeYamlInto(text, record)) ReadsItsOwnYamlBack(record);

  appconfig::Config config;
  (void)appconfig::DecodeConfigYaml(text, config);
  appconfig::Auth auth;
  (void)appconfig::DecodeAuthYaml(text, auth);
  return 0;
}
