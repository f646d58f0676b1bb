// Flag values as typed on a command line. The input is a list of values
// separated by NUL bytes, all given in turn to one value of each kind, as
// repeated flags are. No value crashes a parser, and what a value renders
// after a successful parse is what it holds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/value.hpp"
#include "command/cobra_flags/schema_flags.hpp"
#include "command/cobra_flags/string_to_string.hpp"
#include "fuzz_support.hpp"

namespace velquarin::fuzz {
namespace {

namespace flags = command::cobra_flags;

std::vector<std::string> Values(std::string_view text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\0', start);
    values.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return values;
    start = end + 1;
  }
}

void GiveAll(cli::FlagValue& value, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    if (value.Set(text)) (void)value.String();
  }
}

// An integer that parsed renders as a text that parses to the same integer.
template <class I>
void IntegersRoundTrip(cli::FlagValuePtr (*make)(I&), const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    I held{};
    auto value = make(held);
    if (!value->Set(text)) continue;
    I again{};
    auto reread = make(again);
    Require(reread->Set(value->String()).has_value() && again == held, "an integer flag renders what it holds");
  }
}

}  // namespace
}  // namespace velquarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin;
  using namespace velquarin::fuzz;
  const std::vector<std::string> texts = Values(Text(data, size));

  IntegersRoundTrip<std::int64_t>(&cli::NewIntValue, texts);
  IntegersRoundTrip<std::uint64_t>(&cli::NewUintValue, texts);
  bool boolean = false;
  GiveAll(*cli::NewBoolValue(boolean), texts);
  std::vector<std::string> array;
  GiveAll(*cli::NewStringArrayValue(array), texts);
  std::map<std::string, std::string> pairs;
  GiveAll(*cli::NewStringToStringValue(pairs), texts);

  flags::StringMap properties;
  flags::StringToStringFlagValue property(properties);
  GiveAll(property, texts);
  flags::StringUpdateMap updates;
  flags::SetStringToStringUpdateFlagValue set(updates);
  flags::DeleteStringToStringUpdateFlagValue remove(updates);
  for (const std::string& text : texts) {
    (void)set.Set(text);
    (void)remove.Set(text);
  }

  flags::OptionalSchema schema;
  flags::PhysicalFieldFlagValue physical(schema);
  flags::ComputedFieldFlagValue computed(schema);
  flags::MetadataFieldFlagValue metadata(schema);
  flags::WatermarkFlagValue watermark(schema);
  flags::PrimaryKeyFlagValue primaryKey(schema);
  for (cli::FlagValue* value :
       std::initializer_list<cli::FlagValue*>{&physical, &computed, &metadata, &watermark, &primaryKey}) {
    GiveAll(*value, texts);
  }
  return 0;
}
