/*
 * Checks the plain-text output formats for connections, pipelines and streams through the common
 * OutputFormat interface. Each format accepts only its own record type. Given another kind, it
 * fails with a message naming its own formatter group and writes nothing. A list format prints its
 * column header once, just before the first row, and it keeps that state across calls on the same
 * object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"
#include "v1alpha1/connection/format.hpp"
#include "v1alpha1/pipeline/format.hpp"
#include "v1alpha1/stream/format.hpp"

namespace velquarin::v1alpha1 {
namespace {

// Each plain format takes its own kind of record only, and writes nothing for another.
TEST(LegacyPlainFormatsTest, RefuseRecordsOfAnotherKind) {
  const service::v1alpha1::connection::Connection connection{.Id = "c1", .Name = "k", .Type = "kafka"};
  const service::v1alpha1::pipeline::Pipeline pipeline{.Id = "p1", .Name = "p"};
  const service::v1alpha1::stream::Stream stream{.Id = "s1", .Name = "s"};
  struct Case {
    std::string name;
    std::shared_ptr<formats::OutputFormat> format;
    std::function<core::Status(formats::OutputFormat&, std::ostream&)> foreign;
    std::string error;
  };
  // given wraps a record into a call on whichever format a case holds. The inner lambda captures
  // the record by reference, which holds because connection, pipeline and stream outlive the loop.
  const auto given = [](const auto& record) {
    return [&record](formats::OutputFormat& f, std::ostream& w) { return f.Format(w, record); };
  };
  const std::string forConnection = "wrong type for connection formatter";
  const std::string forPipeline = "wrong type for pipeline formatter";
  const std::string forStream = "wrong type for stream formatter";
  // Each format receives a record of a kind other than its own. The expected message depends only
  // on the format's group, not on the record it was given.
  const Case cases[] = {
      {"connection created", std::make_shared<connection::PlainConnectionCreatedFormat>(), given(stream),
       forConnection},
      {"connection updated", std::make_shared<connection::PlainUpdateFormat>(), given(pipeline), forConnection},
      {"connection view", std::make_shared<connection::PlainConnectionFormat>(), given(stream), forConnection},
      {"connection list", std::make_shared<connection::PlainConnectionListFormat>(), given(pipeline), forConnection},
      {"pipeline created", std::make_shared<pipeline::PlainPipelineCreatedFormat>(), given(connection), forPipeline},
      {"pipeline view", std::make_shared<pipeline::PlainPipelineFormat>(), given(stream), forPipeline},
      {"pipeline list", std::make_shared<pipeline::PlainPipelineListFormat>(), given(connection), forPipeline},
      {"stream created", std::make_shared<stream::PlainStreamCreatedFormat>(), given(pipeline), forStream},
      {"stream updated", std::make_shared<stream::PlainStreamUpdatedFormat>(), given(connection), forStream},
      {"stream view", std::make_shared<stream::PlainStreamFormat>(), given(pipeline), forStream},
      {"stream list", std::make_shared<stream::PlainStreamListFormat>(), given(connection), forStream},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    const auto status = c.foreign(*c.format, out);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().message(), c.error) << c.name;
    // Nothing may reach the stream before the type check fails.
    EXPECT_EQ(out.str(), "") << c.name;
  }
}

// The list header comes with the first row of the run, whatever page it is on.
TEST(LegacyPlainFormatsTest, ListHeaderComesOnceBeforeTheFirstRow) {
  pipeline::PlainPipelineListFormat format;
  std::ostringstream out;
  // Two separate Format calls are made on one object, and the header appears only before p1. An
  // unset create time prints as 0001-01-01T00:00:00Z, and every column is padded with blanks to a
  // fixed width.
  for (const char* id : {"p1", "p2"}) {
    ASSERT_TRUE(format.Format(out, service::v1alpha1::pipeline::Pipeline{.Id = id, .Name = "n"}));
  }
  EXPECT_EQ(out.str(),
            "id         name                     create time                  \n"
            "p1         n                        0001-01-01T00:00:00Z         \n"
            "p2         n                        0001-01-01T00:00:00Z         \n");
}

}  // namespace
}  // namespace velquarin::v1alpha1
