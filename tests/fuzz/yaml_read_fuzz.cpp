// YAML text as users hand it over: resource files, the configuration file and
// the auth file. Reading never loops, exhausts memory or crashes, the two
// ways of reading documents agree on the first, and a record read from a file and written
// back as YAML reads back to itself (for the configuration and the auth file,
// when the text is valid UTF-8: other bytes are written replaced).

#include <cstddef>
#include <cstdint>
#include <string>

#include "appconfig/yaml_io.hpp"
#include "core/codec/codec.hpp"
#include "core/utf8.hpp"
#include "fuzz_support.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"

namespace velquarin::fuzz {
namespace {

using service::v1alpha2::connection::Connection;

template <class Record>
void ReadsItsOwnYamlBack(const Record& record) {
  const auto written = codec::EncodeYaml(record);
  if (!written) return;
  auto back = codec::DecodeYaml<Record>(*written);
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
  // The first document's reader does not read what follows it, so it may
  // accept a text the reader of all documents refuses, never the other way.
  Require(!all.has_value() || first.has_value(), "a text whose documents are read has a first document read");
  if (all) {
    Require(all->empty() != first->has_value(), "both readers find the same first document");
    for (const YAML::Node& document : *all) (void)codec::YamlToJson(document);
  }

  Connection record;
  if (codec::DecodeYamlInto(text, record)) ReadsItsOwnYamlBack(record);

  const bool utf8 = core::ToValidUtf8(text) == text;
  appconfig::Config config;
  if (appconfig::DecodeConfigYaml(text, config) && utf8) ReadsItsOwnYamlBack(config);
  appconfig::Auth auth;
  if (appconfig::DecodeAuthYaml(text, auth) && utf8) ReadsItsOwnYamlBack(auth);
  return 0;
}
