// JSON text from the platform, read into the records of the services by every
// decoding path the codec has (../support/json_paths.hpp). The paths must
// agree on every input (the parsed value as far as it holds the text's
// numbers): the outcome, the error text, and the record they leave behind.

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

// The paths that read the text agree exactly. The parsed value agrees with
// them but for what it cannot hold: a text holding a number beyond the range
// of a double, which it refuses, and the literal of a number an error names,
// which it names by its value. `exact`: the record keeps values as their text
// (codec::ExactJson), which the parsed value rounds (integers beyond 64 bits,
// -0); only the outcomes are compared with it then.
template <class T>
void AllPathsAgree(std::string_view text, bool exact = false) {
  const testing::PathResult first = testing::DecodeThrough<T>(1, text);
  for (std::size_t path = 2; path < testing::kDecodePathCount; ++path) {
    const testing::PathResult other = testing::DecodeThrough<T>(path, text);
    Require(other.outcome == first.outcome, "every path that reads the text gives the same outcome");
    Require(other.record == first.record, "every path that reads the text leaves the same record");
  }
  if (testing::ParsedValueRefusesANumber(text)) return;
  const testing::PathResult parsed = testing::DecodeThrough<T>(0, text);
  Require(parsed.outcome == testing::NumbersAsParsed(first.outcome), "the parsed value gives the same outcome");
  Require(exact || parsed.record == first.record, "the parsed value leaves the same record");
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
