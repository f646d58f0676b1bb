#pragma once
// A session against a scripted token endpoint, with a clock the test sets and
// a counting random source (0, 1, 2, ...), so that states and verifiers are known.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "sdk/service/auth/context.hpp"
#include "support/recording_transport.hpp"

namespace velquarin::service::auth::testing {

// Decodes URL-safe Base64 without padding.
inline std::string DecodeRawUrl(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  const std::size_t padding = (4 - text.size() % 4) % 4;
  text.append(padding, '=');
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  EXPECT_GE(n, 0) << text;
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n) - padding);
  return out;
}

// Every value is 255 modulo 256: a byte taken from the low bits would be 255.
inline Int63Source AllOnesLowByte() {
  auto next = std::make_shared<std::atomic<std::int64_t>>(0);
  return [next] { return 255 + 256 * next->fetch_add(1); };
}

// 2024-03-01T12:00:00Z
inline const core::Time kNow = core::Time::FromUnix(1709294400);

class FakeClock final : public Clock {
 public:
  explicit FakeClock(core::Time now) : now_(now) {}
  [[nodiscard]] core::Time Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Set(core::Time now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }

 private:
  mutable std::mutex mutex_;
  core::Time now_;
};

inline Int63Source CountingSource() {
  auto next = std::make_shared<std::atomic<std::int64_t>>(0);
  return [next] { return next->fetch_add(1); };
}

// What a counting source gives the first authorization URL of a context.
inline constexpr const char* kFirstState = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
inline constexpr const char* kFirstVerifier =
    "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj9AQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eXw";
inline constexpr const char* kFirstChallenge = "Km5sF6zEMhweSOikOc3zs5eaKGo5iCw9Oi9bcrc_IJw";

inline constexpr const char* kProdTokenUrl = "https://auth.velquarin.example/oauth/token";

// One session with its own endpoint script; it stays where it was made.
class Session {
 public:
  Session() {
    config->Client = endpoint.HttpClient();
    config->RandSource = CountingSource();
    config->ClientId = "cli-client";
    config->RedirectUrl = "https://app.velquarin.example/callback/cli/auth";
    config->Clock = clock;
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Scripts the answer of the token endpoint; the last one repeats.
  void Answer(int status, std::string body) {
    endpoint.Push(velquarin::testing::RecordingTransport::Json(status, std::move(body)));
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow);
  velquarin::testing::RecordingTransport endpoint;
  std::shared_ptr<Config> config = std::make_shared<Config>();
  std::shared_ptr<Context> context = NewContext(config);
};

class SessionTest : public ::testing::Test, public Session {};

}  // namespace velquarin::service::auth::testing
