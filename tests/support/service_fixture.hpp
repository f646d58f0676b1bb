#pragma once
// Shared by the tests of both API versions' services: a client of the loopback
// fake, the check of what one call sent and of a request's validation.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/error.hpp"
#include "support/fake_platform.hpp"

namespace velquarin::testing {

struct ServiceFixture {
  FakePlatform fake;
  std::shared_ptr<Client> client = *NewClient("acme", {WithServerOverride(fake.Url())});

  // The one request the fake received.
  RecordedRequest Only() const {
    const auto requests = fake.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.back();
  }
};

inline Reply Answer(int status, std::string content_type, std::string body) {
  Reply reply;
  reply.status = status;
  reply.content_type = std::move(content_type);
  reply.body = std::move(body);
  return reply;
}

// "a=1&b=&a=2" as {"a=1", "a=2", "b="}: the order across names is not fixed.
inline std::multiset<std::string> QuerySet(std::string_view raw) {
  std::multiset<std::string> pairs;
  while (!raw.empty()) {
    const auto amp = raw.find('&');
    pairs.emplace(raw.substr(0, amp));
    if (amp == std::string_view::npos) break;
    raw.remove_prefix(amp + 1);
  }
  return pairs;
}

// A request's validation and the error it must give ("" when valid).
struct ValidationCase {
  std::string name;
  core::Status status;
  std::string error;
};

inline void ExpectValidation(std::span<const ValidationCase> cases) {
  for (const auto& c : cases) {
    if (c.error.empty()) {
      EXPECT_TRUE(c.status) << c.name << ": " << c.status.error().message();
    } else {
      ASSERT_FALSE(c.status) << c.name;
      EXPECT_EQ(c.status.error().message(), c.error) << c.name;
    }
  }
}

// What one call must send; an empty header text means the header is absent.
struct ExpectedRequest {
  std::string method;
  std::string path;  // raw, still escaped
  std::multiset<std::string> query;
  std::string accept;
  std::string content_type;
  std::string authorization;
  std::string body;
};

inline void ExpectSent(const RecordedRequest& got, const ExpectedRequest& want) {
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.path, want.path);
  EXPECT_EQ(QuerySet(got.query), want.query) << "raw query: " << got.query;
  const auto header = [&](std::string_view name, const std::string& value) {
    if (value.empty()) {
      EXPECT_FALSE(got.header.Has(name)) << name << ": " << got.header.Get(name);
    } else {
      EXPECT_EQ(got.header.Values(name), std::vector<std::string>{value}) << name;
    }
  };
  header("Accept", want.accept);
  header("Content-Type", want.content_type);
  header("Authorization", want.authorization);
  EXPECT_EQ(got.body, want.body);
}

// One call of a service, the answer it gets and the request it must send.
template <class... Clients>
struct SentCase {
  std::string name;
  std::function<core::Status(Clients&...)> call;
  Reply reply;
  ExpectedRequest want;
};

// Serves each case's reply on the route of the request it wants, makes its
// call with `clients`, and checks that the call succeeded having sent that one
// request. Returns what each case sent, in order, for further checks.
template <class Cases, class... Clients>
std::vector<RecordedRequest> ExpectEachSent(ServiceFixture& f, const Cases& cases, Clients&... clients) {
  std::vector<RecordedRequest> sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.fake.ClearRequests();
    f.fake.Route(c.want.method, c.want.path, c.reply);
    const core::Status status = c.call(clients...);
    EXPECT_TRUE(status) << status.error().message();
    sent.push_back(f.Only());
    ExpectSent(sent.back(), c.want);
  }
  return sent;
}

template <class T>
core::Status Done(const core::Result<T>& result) {
  if (!result) return core::Fail(result.error());
  return core::Ok();
}

// The status of an unsupported response the error carries, or 0.
inline int UnsupportedStatus(const core::Status& status) {
  if (status) return 0;
  const auto* cause = status.error().As<UnsupportedResponseError>();
  return cause ? cause->StatusCode : 0;
}

// The code of the API error the status carries, or 0.
inline int ApiErrorCode(const core::Status& status) {
  if (status) return 0;
  const auto* cause = status.error().As<Error>();
  return cause ? cause->Code : 0;
}

// An answer a service must refuse, and how it refuses it.
template <class Clients>
struct RefusedAnswer {
  std::string label;
  Reply reply;
  std::function<core::Status(const Clients&)> call;
  int unsupported = 0;  // the status of the unsupported-response error
  int api = 0;          // or the code of the API error
  std::string message;  // or the error text ("" when the kind says enough)
};

// Serves each case's reply to its call, on a fresh fake each, and checks
// that the call fails the way the case says. clientsFor: ServiceFixture ->
// Clients.
template <class Clients, class ClientsFor>
void ExpectRefused(const std::vector<RefusedAnswer<Clients>>& cases, ClientsFor clientsFor) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ServiceFixture f;
    f.fake.Fallback([&](const RecordedRequest&) { return c.reply; });
    const core::Status status = c.call(clientsFor(f));
    ASSERT_FALSE(status);
    EXPECT_EQ(UnsupportedStatus(status), c.unsupported) << status.error().message();
    EXPECT_EQ(ApiErrorCode(status), c.api) << status.error().message();
    if (!c.message.empty()) {
      EXPECT_EQ(status.error().message(), c.message);
    }
  }
}

}  // namespace velquarin::testing
