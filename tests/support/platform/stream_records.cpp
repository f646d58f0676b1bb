/*
 * Builds stream records in the form the platform writes them. CanonicalStream orders the given
 * fields by kStreamKeys through CanonicalRecord and supplies create and update times from the
 * given time. SeedStream derives a fixed stream from its number. DefaultPreviewRecords supplies
 * the preview text a stream serves until it is cleared or given other records.
 */
#include "support/platform/stream_records.hpp"

#include <array>
#include <set>
#include <string_view>

#include <fmt/format.h>

namespace velquarin::testing {
namespace {

// Seeded streams are created an hour apart from here.
const core::Time kSeedEpoch = core::Time::FromUnix(1709283600);  // 2024-03-01T09:00:00Z

// The stream record's keys in order.
constexpr std::array kStreamKeys = {
    RecordKey{"id", false},           RecordKey{"name", false},        RecordKey{"description", true},
    RecordKey{"schema", true},        RecordKey{"schema_v2", true},    RecordKey{"type", true},
    RecordKey{"partition_key", true}, RecordKey{"watermark", true},    RecordKey{"properties", true},
    RecordKey{"create_time", false},  RecordKey{"update_time", false},
};

// Keys that create and update take from a body. id, type and the times are not among them.
const std::set<std::string, std::less<>> kWritableKeys = {
    "name", "description", "schema", "schema_v2", "partition_key", "watermark", "properties",
};

constexpr std::array<std::string_view, 5> kSeedNames = {"orders", "payments", "clicks", "inventory", "shipments"};

Json SeedSchemaV2() {
  return Json::parse(R"json({"fields":[
      {"kind":"physical","name":"id","type":"BIGINT"},
      {"kind":"physical","name":"payload","type":"STRING"},
      {"kind":"computed","name":"size","expression":"CHAR_LENGTH(payload)"},
      {"kind":"metadata","name":"ts","type":"TIMESTAMP_LTZ(3)","key":"timestamp"}],
    "constraints":{"primary_key":["id"]},
    "watermarks":[{"name":"ts","expression":"ts - INTERVAL '5' SECOND"}]})json");
}

Json SeedFlatSchema() {
  return Json::parse(R"json([{"name":"id","type":"BIGINT"},{"name":"payload","type":"STRING"}])json");
}

}  // namespace

bool IsWritableStreamKey(const std::string& key) { return kWritableKeys.contains(key); }

Json CanonicalStream(const Json& fields, const core::Time& now) {
  return CanonicalRecord(fields, kStreamKeys, [&now](std::string_view key) -> Json {
    // Only the two time keys get a default. Any other key the fields lack gets null.
    if (key == "create_time" || key == "update_time") return now.FormatRFC3339();
    return nullptr;
  });
}

// For example, n=3 gives index 2, a creation two hours after kSeedEpoch and the name clicks-0003.
// Being odd, it gets a description, the flat schema and watermark ts. Being divisible by 3, it
// also gets properties.
Json SeedStream(int n, const std::string& id) {
  // n counts from 1.
  const auto index = static_cast<std::size_t>(n - 1);
  const core::Time created = kSeedEpoch.Add(std::chrono::hours(n - 1));
  Json fields;
  fields["id"] = id;
  fields["name"] = fmt::format("{}-{:04}", kSeedNames[index % kSeedNames.size()], n);
  if (n % 2 == 1) fields["description"] = fmt::format("seeded stream {}", n);
  if (n % 2 == 0) {
    fields["schema_v2"] = SeedSchemaV2();
  } else {
    fields["schema"] = SeedFlatSchema();
    fields["watermark"] = "ts";
  }
  fields["partition_key"] = Json::array({"id"});
  if (n % 3 == 0) fields["properties"] = {{"retention.ms", "604800000"}};
  fields["create_time"] = created.FormatRFC3339();
  // update_time is 15 minutes after create_time. Both are set here, so CanonicalStream's defaults
  // do not apply to seeds.
  fields["update_time"] = created.Add(std::chrono::minutes(15)).FormatRFC3339();
  return CanonicalStream(fields, created);
}

// The line separator and the invalid UTF-8 byte are spliced between raw strings as ordinary C++
// literals, because inside a raw string their escapes would stay as text.
std::string DefaultPreviewRecords() {
  return "["
         R"({"_timestamp":1709283600000,"key":{"id":1},"value":{"id":1,"amount":9007199254740993,)"
         R"("payload":"<b>hello</b> & welcome"}},)"
         R"({"_timestamp":1709283601000,"key":{"id":2},"value":{"payload":"line)"
         "\u2028"
         R"(break","id":2,"amount":12345678901234567890}},)"
         R"({"_timestamp":1709283602000,"value":{"id":3,"amount":1.0,"ratio":1e21,"big":123456789012345678901234567890}},)"
         R"({"_timestamp":1709283603000,"key":null,"value":{"id":4,"amount":1e-7,"zero":-0,"bytes":")"
         "\xff"
         R"("}},)"
         R"({"_timestamp":1709283604000,"key":"k5","value":"a bare text value"})"
         "]";
}

}  // namespace velquarin::testing
