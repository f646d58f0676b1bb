/*
 * Tests the data-plane upload of a pipeline job file. UploadFile reads a file named relative to
 * the scratch working directory and wraps it in a two-part multipart body around a fixed boundary:
 * the grant's JSON job details first, then the raw file bytes. It POSTs that body with the grant's
 * bearer token. Lower-level tests call the upload marshaller, buildMultipartForm and JobFile::Open
 * directly. They cover the boundary scan over file pieces, piecewise body reads, detecting a file
 * rewritten after it was opened, and refusing files that are not regular.
 */
#include "sdk/service/v1alpha2/pipeline/upload.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "support/recording_transport.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::service::v1alpha2::pipeline {
namespace {

using testing::RecordedClient;
using testing::RecordingTransport;

// The boundary the platform expects, spelled out: it is part of the wire contract.
const std::string kBoundary = "2f0377ce-9343-4925-97e4-40b322de7e65";

DataPlaneClient RecordedDataPlane(RecordingTransport& rec) {
  return {RecordedClient(rec, {WithServerOverride("https://dp.example")})};
}

struct UploadTest : ::testing::Test {
  RecordingTransport rec;
  velquarin::testing::ScratchDir dir;  // the working directory: job files are named relative to it
  DataPlaneClient dp = RecordedDataPlane(rec);
  // The request text holds <, & and >, so comparing it with ExpectedBody checks that it lands in
  // the body byte for byte, with no HTML escaping; the token becomes "Bearer up-tok".
  const common::DataPlaneRequestAndToken grant{.DataPlaneRequest = R"({"job":"x <&>"})", .Token = "up-tok"};

  // Queues a 200 reply with an empty body and no content type, the one answer
  // AnswersOtherThanAnEmpty200AreErrors shows the upload accepts.
  UploadTest() { rec.Push(RecordingTransport::Json(200, "", "")); }
};

// The filename argument must already be in its escaped form. Each part ends with CRLF before the
// next delimiter, and the closing delimiter carries a trailing "--".
std::string ExpectedBody(std::string_view filename, std::string_view content) {
  return "--" + kBoundary + "\r\n" +
         "Content-Disposition: form-data; name=\"job_details\"\r\n"
         "Content-Type: application/json\r\n"
         "\r\n"
         "{\"job\":\"x <&>\"}\r\n"
         "--" +
         kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"job_file\"; filename=\"" + std::string(filename) +
         "\"\r\n" +
         "Content-Type: application/octet-stream\r\n"
         "\r\n" +
         std::string(content) + "\r\n" + "--" + kBoundary + "--\r\n";
}

TEST_F(UploadTest, SendsTheWholeFileAsAMultipartBody) {
  struct Case {
    std::string name, path, content;
  };
  // The length 10 is needed because the literal holds a NUL after "PK\x03\x04"; without it the
  // string would stop at 4 bytes. The empty file checks that a zero-length part still gets its
  // headers and line end.
  const Case cases[] = {
      {"relative path with a directory, binary bytes", "build/job.jar", std::string("PK\x03\x04\0\xff\r\n-x", 10)},
      {"empty file", "empty.jar", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.path, c.content);
    // Counting the requests before each call lets every case check that exactly one new request
    // was sent.
    const auto before = rec.Requests().size();
    const auto status = dp.UploadFile(grant, "p 1", c.path);
    ASSERT_TRUE(status) << status.error().message();
    ASSERT_EQ(rec.Requests().size(), before + 1);
    const http::Request sent = rec.Requests().back();
    EXPECT_EQ(sent.method, "POST");
    // The pipeline id "p 1" is percent-encoded into the path as p%201.
    EXPECT_EQ(sent.url, "https://dp.example/v1alpha2/pipelines/custom/p%201");
    EXPECT_EQ(sent.header.Values("Content-Type"),
              std::vector<std::string>{"multipart/form-data; boundary=\"" + kBoundary + "\""});
    EXPECT_FALSE(sent.header.Has("Accept"));
    EXPECT_EQ(sent.header.Values("Authorization"), std::vector<std::string>{"Bearer up-tok"});
    // The disposition filename is the path exactly as passed, directory included, e.g.
    // "build/job.jar".
    EXPECT_EQ(sent.body, ExpectedBody(c.path, c.content));
  }
}

// A double quote or backslash in the name gets a backslash in front of it; non-ASCII bytes pass
// through unchanged.
TEST_F(UploadTest, FileNamesAreEscapedInTheDisposition) {
  struct Case {
    std::string path, filename;
  };
  const Case cases[] = {
      {"say \"hi\".jar", "say \\\"hi\\\".jar"},
      {"back\\slash.jar", "back\\\\slash.jar"},
      {"ünï code.jar", "ünï code.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dir.Write(c.path, "bytes");
    ASSERT_TRUE(dp.UploadFile(grant, "p1", c.path));
    EXPECT_EQ(rec.Requests().back().body, ExpectedBody(c.filename, "bytes"));
  }
}

// Every case fails before a request is built, so the fixture's queued reply stays unused and no
// request is recorded. For "dir", opening succeeds and the read is what fails, so the message
// names the read step. A name with LF or CR is refused, and the message shows it with escapes.
TEST_F(UploadTest, FailuresSendNothing) {
  dir.Write("line\nbreak.jar", "x");
  dir.Write("carriage\rreturn.jar", "x");
  dir.Write("dir/inside.jar", "x");
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {"", "must provide a file to upload"},
      {"missing.jar", "open missing.jar: no such file or directory"},
      {"nowhere/missing.jar", "open nowhere/missing.jar: no such file or directory"},
      {"dir", "read dir: is a directory"},
      {"line\nbreak.jar", "job file name \"line\\nbreak.jar\" holds a line break"},
      {"carriage\rreturn.jar", "job file name \"carriage\\rreturn.jar\" holds a line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto status = dp.UploadFile(grant, "p1", c.path);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.error);
  }
  EXPECT_TRUE(rec.Requests().empty());
}

// Each case uses its own transport, so the fixture's queued 200 is not consumed. A 204 is an
// unsupported status, and a 200 with a body is refused because the upload expects no response
// object.
TEST_F(UploadTest, AnswersOtherThanAnEmpty200AreErrors) {
  dir.Write("job.jar", "x");
  struct Case {
    std::string name;
    http::Response answer;
    std::string error;
  };
  const Case cases[] = {
      {"204", RecordingTransport::Json(204, "", ""),
       "unsupported api response: 204 (No Content), content-type: (none)"},
      {"200 with a body", RecordingTransport::Json(200, "{}", ""),
       "no response object configured but 2B response received"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTransport local;
    local.Push(c.answer);
    const auto status = RecordedDataPlane(local).UploadFile(grant, "p1", "job.jar");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.error);
  }
}

TEST(UploadMarshallerTest, RefusesAnythingButAnUploadRequest) {
  // A plain string value in place of an upload request is refused before any body is built.
  const auto body = uploadFileMarshaller(RequestValue{.value = std::string("job.jar"), .json = nullptr});
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "could not handle source; not of type FileUploadRequest");
}

// A "--XYZ" in the middle of a line is allowed, because only a delimiter at the start of a line
// ends a part.
TEST(MultipartFormTest, LaysOutPartsAroundTheGivenBoundary) {
  const std::vector<formPart> parts = {
      {"a", "form-data; name=\"a\"", "text/plain", "one", nullptr},
      {"b", "form-data; name=\"b\"", "text/plain", "mid-line --XYZ is fine", nullptr},
  };
  const auto body = buildMultipartForm(parts, "XYZ");
  ASSERT_TRUE(body) << body.error().message();
  const std::string expected =
      "--XYZ\r\nContent-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain\r\n\r\none\r\n"
      "--XYZ\r\nContent-Disposition: form-data; name=\"b\"\r\nContent-Type: text/plain\r\n\r\n"
      "mid-line --XYZ is fine\r\n--XYZ--\r\n";
  // The body knows its full size before any read, which a transport needs to send a length up
  // front.
  EXPECT_EQ(body->size, expected.size());
  // Read in pieces that end inside every segment, and from a later offset.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    const auto read = RecordingTransport::ReadAll(*body, piece);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, expected) << "pieces of " << piece;
  }
  // read(offset, buffer) fills at most the buffer's size from that offset and returns the byte
  // count; here it reads the last 10 bytes.
  std::string tail(10, '\0');
  const auto n = body->read(expected.size() - 10, tail);
  ASSERT_TRUE(n);
  EXPECT_EQ(tail.substr(0, *n), expected.substr(expected.size() - 10));
}

TEST(MultipartFormTest, RefusesContentHoldingADelimiterLine) {
  // The first content is refused because part content always starts at the beginning of a line.
  // The second is refused because its delimiter follows a CRLF.
  for (const std::string content : {"--XYZ--\r\n", "head\r\n--XYZ\r\ntail"}) {
    const auto body =
        buildMultipartForm({{"job_file", "form-data", "application/octet-stream", content, nullptr}}, "XYZ");
    ASSERT_FALSE(body) << content;
    EXPECT_EQ(body.error().message(), "form part \"job_file\" holds the multipart boundary");
  }
}

// A job file is never read whole: the body reads it in the pieces the
// transport asks for, and the boundary check reads it in pieces too, so a
// delimiter split across two of them must still be found.
TEST_F(UploadTest, LargeFilesAreReadInPieces) {
  // 3 MiB + 17 bytes spans four 1 MiB check pieces, the last only 17 bytes long.
  std::string content(3 * 1024 * 1024 + 17, '\0');
  // Varied bytes, NUL included, make any misplaced or repeated piece change the body.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) % 251);
  dir.Write("big.jar", content);
  ASSERT_TRUE(dp.UploadFile(grant, "p1", "big.jar"));
  EXPECT_EQ(rec.Requests().back().body, ExpectedBody("big.jar", content));

  // The CRLF-prefixed form is the one that ends a part; with the 36-character boundary it is 40
  // bytes long.
  const std::string delimiter = "\r\n--" + kBoundary;
  const std::size_t piece = std::size_t{1} << 20;  // the check's piece size
  // Positions: 0 is the file start; piece - 3 straddles the first piece boundary; 2 * piece - 40
  // ends exactly at the second boundary; size - 40 makes the delimiter the file's last 40 bytes,
  // inside the short tail.
  for (const std::size_t at : {std::size_t{0}, piece - 3, 2 * piece - delimiter.size(), content.size() - 40}) {
    SCOPED_TRACE(at);
    std::string spoiled = content;
    spoiled.replace(at, delimiter.size(), delimiter);
    dir.Write("spoiled.jar", spoiled);
    // The boundary check runs in Open itself, so a spoiled file is refused before any upload.
    const auto opened = JobFile::Open("spoiled.jar");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "job file \"spoiled.jar\" holds the multipart boundary");
  }
  // A file that opens with the delimiter line itself, without the line end.
  dir.Write("opens.jar", "--" + kBoundary + "--\r\n");
  // No leading CRLF is needed, because file content starts a line in the body.
  EXPECT_FALSE(JobFile::Open("opens.jar"));
}

// The shorter and longer cases change the size, and the same-length case is caught by its later
// modification time, which the sleep ensures. The "Post <url>:" prefix shows the failure is
// reported while the request is being sent.
TEST_F(UploadTest, AFileChangedAfterItWasOpenedIsNotSent) {
  struct Case {
    std::string name, replacement;
  };
  const Case cases[] = {
      {"shorter", "abc"},
      {"longer", "abcdefgh-and-more"},
      {"same length", "ABCDEFGH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("job.jar", "abcdefgh");
    // UploadFile also takes an already opened JobFile, which is what lets the file change between
    // opening and sending.
    auto opened = JobFile::Open("job.jar");
    ASSERT_TRUE(opened) << opened.error().message();
    // A later modification time, as a rewrite some time after opening has.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir.Write("job.jar", c.replacement);
    const auto status = dp.UploadFile(grant, "p1", *opened);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(),
              "Post \"https://dp.example/v1alpha2/pipelines/custom/p1\": job file \"job.jar\" changed while it was "
              "being sent");
  }
}

TEST_F(UploadTest, OnlyRegularFilesAreSent) {
  // Creates a named pipe in the scratch working directory. It is refused as a non-regular file
  // before anything is sent.
  ASSERT_EQ(::mkfifo("pipe.jar", 0600), 0);
  const auto status = dp.UploadFile(grant, "p1", "pipe.jar");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "job file \"pipe.jar\" is not a regular file");
  EXPECT_TRUE(rec.Requests().empty());
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::pipeline
