/*
 * Checks that the four plain stream formats refuse a record of another codec type, returning an
 * ErrWrongType error with a fixed message and writing nothing to the output.
 */
#include "v1alpha2/stream/format.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/service/v1alpha2/stream/stream.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

// A record of another kind that has what a stream view reads.
struct NotAStream {
  std::string Id;
  std::string Name;
  static constexpr auto Codec() {
    return codec::Record("stream.NotAStream", codec::Field("id", &NotAStream::Id),
                         codec::Field("name", &NotAStream::Name));
  }
};

TEST(PlainStreamFormats, RefuseRecordsThatAreNotStreams) {
  PlainStreamCreatedFormat created;
  PlainStreamUpdatedFormat updated;
  PlainStreamGetFormat get;
  PlainStreamListFormat list;
  // Each format is called through the shared OutputFormat pointer, so the same refusal is checked
  // for all four.
  for (formats::OutputFormat* format : std::initializer_list<formats::OutputFormat*>{&created, &updated, &get, &list}) {
    std::ostringstream out;
    const auto done = format->Format(out, NotAStream{"s1", "orders"});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), "wrong type for stream formatter");
    EXPECT_TRUE(done.error().Is(ErrWrongType));
    // Output must stay empty, so a refused record leaves no partial text behind.
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace velquarin::v1alpha2::stream
