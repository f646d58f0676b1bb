#include "sdk/operation.hpp"

#include <gtest/gtest.h>

#include "support/recording_transport.hpp"

namespace velquarin {
namespace {

using testing::RecordedClient;
using testing::RecordingTransport;

// Decodes a body as plain text, enough to see what reached the result variable.
core::Status TextUnmarshaller(std::string_view body, const std::any& target) {
  *std::any_cast<std::string*>(target) = std::string(body);
  return core::Ok();
}

struct Fixture {
  RecordingTransport rec;
  std::shared_ptr<Client> client;
  Fixture() { client = RecordedClient(rec, {WithServerOverride("https://cp.example/base")}); }
  http::Request Sent() { return rec.Requests().at(0); }
};

const Operation kGet{"/%s", "GET", "/v1alpha2/connections", "application/json", "", true, nullptr};

TEST(OperationExecutor, BuildsPathQueryAndHeaders) {
  struct Case {
    std::string id, path;
  };
  const Case cases[] = {
      {"plain", "/base/v1alpha2/connections/plain"},
      {"a/b", "/base/v1alpha2/connections/a%2Fb"},
      {"..", "/base/v1alpha2/connections/%2E%2E"},
      {".", "/base/v1alpha2/connections/%2E"},
      {"a b", "/base/v1alpha2/connections/a%20b"},
      {"100%", "/base/v1alpha2/connections/100%25"},
      {"q?x=1", "/base/v1alpha2/connections/q%3Fx=1"},
      {"é", "/base/v1alpha2/connections/%C3%A9"},
      {"../secrets/s1", "/base/v1alpha2/connections/..%2Fsecrets%2Fs1"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.rec.Push(RecordingTransport::Json(200, "x"));
    std::string out;
    auto status = kGet.NewExecutor(*f.client)
                      .AddPathParam(c.id)
                      .SetResponseRouter(NewResponseRouter().Add({200, "application/json", TextUnmarshaller, &out}))
                      .Execute();
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(f.Sent().url, "https://cp.example" + c.path) << c.id;
  }
}

TEST(OperationExecutor, SendsQueryParamsAndHeadersInTheirWireForms) {
  Fixture f;
  f.rec.Push(RecordingTransport::Json(204, "", ""));
  const Operation op{"/%s/%s", "POST", "/v1alpha2/x", "application/json", "application/json", true, nullptr};
  auto status = op.NewExecutor(*f.client)
                    .AddPathParam(42)
                    .AddPathParam(true)
                    .AddQueryParam("view", "full list")
                    .AddQueryParam("view", "a&b")
                    .AddOptionalQueryParam("page_token", std::string())
                    .AddOptionalQueryParam("force", false)
                    .AddOptionalQueryParam("limit", 0)
                    .AddHeader("velquarin-token", "t1")
                    .AddHeader("accept", "text/plain")
                    .AddBearerToken("dp-token")
                    .SetResponseRouter(NewResponseRouter().Add({204, "", nullptr, {}}))
                    .Execute();
  ASSERT_TRUE(status) << status.error().message();
  const auto sent = f.Sent();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, "https://cp.example/base/v1alpha2/x/42/true?force=false&limit=0&view=full+list&view=a%26b");
  EXPECT_EQ(sent.header.Get("Velquarin-Token"), "t1");
  EXPECT_EQ(sent.header.Values("Accept"), (std::vector<std::string>{"application/json", "text/plain"}));
  EXPECT_EQ(sent.header.Get("Authorization"), "Bearer dp-token");
  EXPECT_EQ(sent.header.Get("Content-Type"), "application/json");
  bool canonical = false;
  for (const auto& [name, value] : sent.header.Fields()) canonical |= name == "Velquarin-Token";
  EXPECT_TRUE(canonical);
}

TEST(OperationExecutor, RequestBodiesNeedAMarshaller) {
  Fixture f;
  auto missing = kGet.NewExecutor(*f.client).AddPathParam("a").SetRequest(std::string("{}")).Execute();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no marshaller configured");
  EXPECT_TRUE(f.rec.Requests().empty());

  Operation failing = kGet;
  failing.Marshaller = JSONMarshaller;  // a plain string has no JSON form bound
  auto unhandled = failing.NewExecutor(*f.client).AddPathParam("a").SetRequest(std::string("{}")).Execute();
  ASSERT_FALSE(unhandled);
  EXPECT_EQ(unhandled.error().message(), "unhandled type");

  Operation raw = kGet;
  raw.Method = "PATCH";
  raw.Marshaller = [](const RequestValue& v) -> core::Result<std::string> {
    return *std::any_cast<std::string>(&v.value);
  };
  f.rec.Push(RecordingTransport::Json(200, "", ""));
  auto sent = raw.NewExecutor(*f.client)
                  .AddPathParam("a")
                  .SetRequest(std::string("opaque request"))
                  .SetResponseRouter(NewResponseRouter().Add({200, "", nullptr, {}}))
                  .Execute();
  ASSERT_TRUE(sent) << sent.error().message();
  EXPECT_EQ(f.Sent().body, "opaque request");
  EXPECT_EQ(f.Sent().method, "PATCH");
}

struct RouteCase {
  const char* name;
  int status;
  std::string content_type;
  std::string body;
  std::string want_error;  // "" means success
};

TEST(ResponseRouter, MapsStatusAndContentType) {
  const RouteCase cases[] = {
      {"ok", 200, "application/json", "body", ""},
      {"charset does not match", 200, "application/json; charset=utf-8", "x",
       "unsupported api response: 200 (OK), content-type: application/json; charset=utf-8"},
      {"no content type", 302, "", "", "unsupported api response: 302 (Found), content-type: (none)"},
      {"404 with generic body", 404, "application/json",
       R"({"message":"connection not found","request_id":"r1","timestamp":"2024-01-02T03:04:05.5+01:00"})",
       "404: connection not found"},
      {"404 not json", 404, "text/html", "<html>", "404: Not Found"},
      {"401 without message", 401, "application/json", R"({"error":"x"})",
       "401: Unauthorized: Please ensure you've logged in and try again"},
      {"401 with message", 401, "application/json", R"({"message":"token revoked"})", "401: token revoked"},
      {"unknown status", 499, "", "", "499: An error has occurred."},
      {"message not a string", 500, "application/json", R"({"message":5})", "500: Internal Server Error"},
      {"details keep strings", 400, "application/json", R"({"message":"bad","details":{"field":"name","n":3}})",
       "400: bad { field: name }"},
      {"array body", 400, "application/json", R"([{"message":"x"}])", "400: Bad Request"},
  };
  for (const auto& c : cases) {
    Fixture f;
    http::Response response = RecordingTransport::Json(c.status, c.body, c.content_type);
    f.rec.Push(response);
    std::string out;
    auto status = kGet.NewExecutor(*f.client)
                      .AddPathParam("a")
                      .SetResponseRouter(NewResponseRouter().Add({200, "application/json", TextUnmarshaller, &out}))
                      .Execute();
    if (c.want_error.empty()) {
      ASSERT_TRUE(status) << c.name << ": " << status.error().message();
      EXPECT_EQ(out, c.body) << c.name;
    } else {
      ASSERT_FALSE(status) << c.name;
      EXPECT_EQ(status.error().message(), c.want_error) << c.name;
    }
  }
}

TEST(ResponseRouter, ApiErrorsAreInspectable) {
  const auto parsed = ParseGenericError(
      404, R"({"message":"gone","request_id":"r1","timestamp":"2024-01-02T03:04:05.5+01:00","details":{"a":"b"}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Code, 404);
  EXPECT_EQ(parsed->RequestId, "r1");
  EXPECT_EQ(parsed->Time.FormatRFC3339Nano(), "2024-01-02T03:04:05.5+01:00");
  EXPECT_EQ(parsed->String(), "404: gone { a: b }");

  // "time" wins over "timestamp"; a non-string "time" does not fall back.
  EXPECT_EQ(
      ParseGenericError(400, R"({"message":"m","time":"2024-01-01T00:00:00Z","timestamp":"2025-01-01T00:00:00Z"})")
          ->Time.FormatRFC3339(),
      "2024-01-01T00:00:00Z");
  EXPECT_TRUE(ParseGenericError(400, R"({"message":"m","time":5,"timestamp":"2025-01-01T00:00:00Z"})")->Time.IsZero());
  EXPECT_FALSE(ParseGenericError(400, "not json"));
  EXPECT_FALSE(ParseGenericError(400, R"({"message":"m"} trailing)"));

  const core::Error wrapped = parsed->AsError().Wrap("context");
  ASSERT_NE(wrapped.As<Error>(), nullptr);
  EXPECT_TRUE(parsed->Is(wrapped));
  Error other = *parsed;
  other.Details = std::map<std::string, std::string>{{"a", "c"}};
  EXPECT_FALSE(other.Is(wrapped));
  other.Details.reset();
  EXPECT_FALSE(other.Equal(*parsed));
  Error a, b;
  a.Details = std::map<std::string, std::string>{};
  EXPECT_TRUE(a.Equal(b));  // an absent map counts as empty

  const UnsupportedResponseError u{204, ""};
  EXPECT_TRUE(u.Is(UnsupportedResponseError{204, "text/plain"}.AsError()));
  EXPECT_FALSE(u.Is(UnsupportedResponseError{200, ""}.AsError()));
}

// A server's text beyond 64 KiB reaches an error shortened, each part on its own.
TEST(ResponseRouter, LongServerTextsAreShortenedInErrors) {
  const std::string longText(70000, 'm');
  const std::string shortened = std::string(65536, 'm') + "\u2026 (70000 bytes, 5 KiB left out)";
  const std::string body = R"({"message":")" + longText + R"(","details":{"a":")" + longText + R"("}})";
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(500, body));
  rec.Push(RecordingTransport::Json(200, "{}", longText));
  auto client = RecordedClient(rec);
  const auto call = [&] {
    std::string out;
    auto executor = kGet.NewExecutor(*client);
    executor.AddPathParam("c1");
    executor.SetResponseRouter(NewResponseRouter().Add({200, "application/json", TextUnmarshaller, &out}));
    return executor.Execute();
  };

  const auto failed = call();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "500: " + shortened + " { " + "a: " + std::string(65533, 'm') + "\u2026 (70003 bytes, 5 KiB left out) }");
  ASSERT_NE(failed.error().As<Error>(), nullptr);
  EXPECT_EQ(failed.error().As<Error>()->Message, longText) << "the record keeps the whole text";

  const auto unsupported = call();
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().message(), "unsupported api response: 200 (OK), content-type: " + shortened);
}

TEST(OperationResponse, ChecksTheAnswerAgainstTheExpectedOne) {
  struct Case {
    const char* name;
    OperationResponse expected;
    http::Response response;
    std::string want;
  };
  std::string out;
  const Case cases[] = {
      {"204 without body", {204, "", nullptr, {}}, RecordingTransport::Json(204, "", ""), ""},
      {"body without result variable",
       {200, "", nullptr, {}},
       RecordingTransport::Json(200, "fifteen bytes!!", ""),
       "no response object configured but 15B response received"},
      {"no unmarshaller",
       {200, "", nullptr, &out},
       RecordingTransport::Json(200, "x", ""),
       "no unmarshaller configured"},
      {"status differs",
       {201, "", nullptr, {}},
       RecordingTransport::Json(200, "", ""),
       "misconfigured operation response (expected status 201, received 200)"},
      {"accept differs",
       {200, "application/json", TextUnmarshaller, &out},
       RecordingTransport::Json(200, "x", "text/plain"),
       "no acceptable response (want application/json, received text/plain)"},
  };
  for (const auto& c : cases) {
    auto status = c.expected.Handle(c.response);
    if (c.want.empty()) {
      EXPECT_TRUE(status) << c.name;
    } else {
      ASSERT_FALSE(status) << c.name;
      EXPECT_EQ(status.error().message(), c.want) << c.name;
    }
  }

  Error apiError;
  const OperationResponse errorTarget{409, "text/plain",
                                      [](std::string_view body, const std::any& target) {
                                        std::any_cast<Error*>(target)->Message = std::string(body);
                                        return core::Ok();
                                      },
                                      &apiError};
  ASSERT_TRUE(errorTarget.Handle(RecordingTransport::Json(409, "conflict", "text/plain")));
  EXPECT_EQ(apiError.Code, 409);
  EXPECT_EQ(apiError.Message, "conflict");
}

}  // namespace
}  // namespace velquarin
