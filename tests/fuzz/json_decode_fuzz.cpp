// JSON text from the platform, read into the records of the services by every
// decoding path the codec has. The paths must agree on every input: the
// outcome, the error text, and the record they leave behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec/codec.hpp"
#include "fuzz_support.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"

namespace velquarin::fuzz {
namespace {

namespace api = service::v1alpha2;

template <class T>
core::Status ThroughParsedValue(std::string_view text, T& out) {
  auto parsed = codec::ParseJson(text);
  if (!parsed) return core::Fail(parsed.error());
  return codec::DecodeJsonValue(*parsed, out);
}

template <class T>
core::Status ThroughCheckedText(std::string_view text, T& out) {
  if (auto checked = codec::CheckJson(text); !checked) return checked;
  return codec::DecodeCheckedJsonInto(text, out);
}

// Every way the codec reads JSON into a record; each must give what the first gives.
template <class T>
constexpr std::array kDecoders = {
    &ThroughParsedValue<T>,
    &ThroughCheckedText<T>,
};

std::string Outcome(const core::Status& status) { return status ? "ok" : "error: " + status.error().message(); }

template <class T>
void AllPathsAgree(std::string_view text) {
  T first{};
  const core::Status expected = kDecoders<T>[0](text, first);
  const auto firstJson = codec::EncodeJson(first);
  for (std::size_t i = 1; i < kDecoders<T>.size(); ++i) {
    T other{};
    const core::Status got = kDecoders<T>[i](text, other);
    Require(Outcome(got) == Outcome(expected), "every decoding path gives the same outcome");
    const auto otherJson = codec::EncodeJson(other);
    Require(otherJson.has_value() == firstJson.has_value() && (!otherJson || *otherJson == *firstJson),
            "every decoding path leaves the same record");
  }
}

}  // namespace
}  // namespace velquarin::fuzz

// The first byte picks the record, the rest is the JSON text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin::fuzz;
  if (size == 0) return 0;
  const std::string_view text = Text(data + 1, size - 1);
  switch (data[0] % 8) {
    case 0:
      AllPathsAgree<api::connection::Connection>(text);
      break;
    case 1:
      AllPathsAgree<api::connection::ListConnectionsResponse>(text);
      break;
    case 2:
      AllPathsAgree<api::stream::Stream>(text);
      break;
    case 3:
      AllPathsAgree<api::stream::ListStreamsResponse>(text);
      break;
    case 4:
      AllPathsAgree<api::pipeline::Pipeline>(text);
      break;
    case 5:
      AllPathsAgree<api::pipeline::ListPipelinesResponse>(text);
      break;
    case 6:
      AllPathsAgree<api::secret::ListSecretsResponse>(text);
      break;
    default:
      AllPathsAgree<api::Metrics>(text);
      break;
  }
  return 0;
}
