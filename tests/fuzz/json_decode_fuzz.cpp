// JSON text from the platform, read into the records of the services by every
// decoding path the codec has (../support/json_paths.hpp). The paths must
// agree on every input: the outcome, the error text, and the record they
// leave behind.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/json_paths.hpp"
#include "fuzz_support.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/preview/preview.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"

namespace velquarin::fuzz {
namespace {

namespace api = service::v1alpha2;
namespace v1 = service::v1alpha1;

// `exact`: the record keeps values as their text (codec::ExactJson), which
// the parsed value rounds (integers beyond 64 bits, -0); only the outcomes
// are compared then. An integer beyond the range of a double the parsed value
// cannot hold at all: for a text holding one, the paths that read the text
// are compared with each other.
template <class T>
void AllPathsAgree(std::string_view text, bool exact = false) {
  const std::size_t reference = exact && testing::ParsedValueRefusesAWideInteger(text) ? 1 : 0;
  const testing::PathResult first = testing::DecodeThrough<T>(reference, text);
  for (std::size_t path = reference + 1; path < testing::kDecodePathCount; ++path) {
    const testing::PathResult other = testing::DecodeThrough<T>(path, text);
    Require(other.outcome == first.outcome, "every decoding path gives the same outcome");
    Require(exact || other.record == first.record, "every decoding path leaves the same record");
  }
}

}  // namespace
}  // namespace velquarin::fuzz

// The first byte picks the record, the rest is the JSON text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin::fuzz;
  if (size == 0) return 0;
  const std::string_view text = Text(data + 1, size - 1);
  switch (data[0] % 16) {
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
    case 7:
      AllPathsAgree<api::Metrics>(text);
      break;
    case 8:
      AllPathsAgree<api::secret::Secret>(text);
      break;
    case 9:
      AllPathsAgree<api::pipeline::ActivateDeactivatePipelineResponse>(text);
      break;
    case 10:
      AllPathsAgree<api::stream::StreamPreview>(text, true);
      break;
    case 11:
      AllPathsAgree<api::preview::Preview>(text, true);
      break;
    case 12:
      AllPathsAgree<v1::connection::ListConnectionsResponse>(text);
      break;
    case 13:
      AllPathsAgree<v1::stream::ListStreamsResponse>(text);
      break;
    case 14:
      AllPathsAgree<v1::pipeline::ListPipelinesResponse>(text);
      break;
    default:
      AllPathsAgree<v1::pipeline::Pipeline>(text);
      break;
  }
  return 0;
}
