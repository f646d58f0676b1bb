#include "v1alpha2/schema/schema.hpp"

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"

namespace velquarin::v1alpha2::schema {
namespace {

namespace api = service::v1alpha2::schema;

api::FieldV2 Physical(std::string name, std::string type) {
  return api::PhysicalField{.Name = std::move(name), .Type = std::move(type)};
}

std::string Json(const std::optional<SchemaV2>& schema) {
  if (!schema) return "absent";
  return *codec::EncodeJson(*schema);
}

const SchemaV2 kStored{
    .Fields = {Physical("id", "BIGINT"), api::ComputedField{.Name = "total", .Expression = "price * qty"}},
    .Constraints = api::Constraints{.PrimaryKey = {"id"}},
    .Watermarks = codec::List<std::optional<api::Watermark>>{{.Name = "ts", .Expression = "ts - INTERVAL '5' SECOND"}},
};

struct MergeCase {
  const char* name;
  std::optional<SchemaV2> stored;
  std::optional<SchemaV2> given;
  SchemaV2 want;
};

class MergeChangesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeChangesTest, MergesTheGivenChangesIntoTheStoredSchema) {
  const auto& c = GetParam();
  const SchemaV2 merged = MergeChanges(c.stored, c.given);
  EXPECT_EQ(merged, c.want) << "merged: " << Json(merged) << "\nwant:   " << Json(c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeChangesTest,
    ::testing::Values(MergeCase{"WatermarkAloneKeepsFieldsAndKey", kStored,
                                SchemaV2{.Fields = {},
                                         .Constraints = {},
                                         .Watermarks = codec::List<std::optional<api::Watermark>>{{"w", "w"}}},
                                SchemaV2{.Fields = kStored.Fields,
                                         .Constraints = kStored.Constraints,
                                         .Watermarks = codec::List<std::optional<api::Watermark>>{{"w", "w"}}}},
                      MergeCase{"FieldsReplaceTheStoredListWhole", kStored,
                                SchemaV2{.Fields = {Physical("a", "INT")}, .Constraints = {}, .Watermarks = {}},
                                SchemaV2{.Fields = {Physical("a", "INT")},
                                         .Constraints = kStored.Constraints,
                                         .Watermarks = kStored.Watermarks}},
                      MergeCase{"EmptyWatermarkListClearsThem", kStored,
                                SchemaV2{.Fields = {},
                                         .Constraints = {},
                                         .Watermarks = codec::List<std::optional<api::Watermark>>::Empty()},
                                SchemaV2{.Fields = kStored.Fields,
                                         .Constraints = kStored.Constraints,
                                         .Watermarks = codec::List<std::optional<api::Watermark>>::Empty()}},
                      MergeCase{"EmptyPrimaryKeyReplacesTheStoredConstraints", kStored,
                                SchemaV2{.Fields = {}, .Constraints = api::Constraints{}, .Watermarks = {}},
                                SchemaV2{.Fields = kStored.Fields,
                                         .Constraints = api::Constraints{},
                                         .Watermarks = kStored.Watermarks}},
                      MergeCase{"NothingStoredLeavesAbsentPartsAbsent", std::nullopt,
                                SchemaV2{.Fields = {Physical("a", "INT")}, .Constraints = {}, .Watermarks = {}},
                                SchemaV2{.Fields = {Physical("a", "INT")}, .Constraints = {}, .Watermarks = {}}},
                      MergeCase{"NothingGivenKeepsTheStoredSchema", kStored, std::nullopt, kStored},
                      MergeCase{"NeitherGivesAnEmptySchema", std::nullopt, std::nullopt, SchemaV2{}},
                      MergeCase{"PartsTheStoredSchemaLacksStayAbsent",
                                SchemaV2{.Fields = {Physical("id", "INT")}, .Constraints = {}, .Watermarks = {}},
                                SchemaV2{.Fields = {},
                                         .Constraints = {},
                                         .Watermarks = codec::List<std::optional<api::Watermark>>{{"w", "w"}}},
                                SchemaV2{.Fields = {Physical("id", "INT")},
                                         .Constraints = {},
                                         .Watermarks = codec::List<std::optional<api::Watermark>>{{"w", "w"}}}}),
    [](const auto& info) { return info.param.name; });

TEST(ValidateForCreate, NeedsAField) {
  EXPECT_TRUE(ValidateV1ForCreate({}).error().Is(ErrNoFieldDefined));
  EXPECT_TRUE(ValidateV1ForCreate({{.Name = "id", .Type = "INT"}}));

  EXPECT_TRUE(ValidateForCreate(std::nullopt).error().Is(ErrNoFieldDefined));
  // Watermarks or a key alone define no field.
  EXPECT_TRUE(ValidateForCreate(SchemaV2{.Fields = {}, .Constraints = api::Constraints{{"id"}}, .Watermarks = {}})
                  .error()
                  .Is(ErrNoFieldDefined));
  EXPECT_EQ(ErrNoFieldDefined.message(), "at least one field must be defined");
  EXPECT_TRUE(ValidateForCreate(SchemaV2{.Fields = {Physical("id", "INT")}, .Constraints = {}, .Watermarks = {}}));
}

}  // namespace
}  // namespace velquarin::v1alpha2::schema
