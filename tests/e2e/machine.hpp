#pragma once
// One user's machine for tests of the built program: a temporary home with the
// configuration and auth files, and the stateful fake platform they point at.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_program.hpp"
#include "support/platform/stateful_platform.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::e2e {

using velquarin::testing::Json;
using velquarin::testing::PlatformOptions;
using velquarin::testing::RecordedRequest;
using velquarin::testing::StatefulPlatform;

inline constexpr const char* kUserAgent = "velquarin-cli/" VELQUARIN_VERSION;
inline constexpr const char* kBearer = "Bearer fake-access-token";
inline constexpr const char* kLater = "2099-01-01T00:00:00Z";

// One user's machine: a home with the configuration and auth files, an empty
// working directory, and the platform the profile points at.
class Machine {
 public:
  // apiVersion: VELQUARIN_API_VERSION for every run (nullopt: unset).
  explicit Machine(PlatformOptions options = {}, std::optional<std::string> apiVersion = std::nullopt)
      : platform(std::move(options)), apiVersion_(std::move(apiVersion)) {
    WriteConfig(/*withDataPlaneUrl=*/true);
    WriteAuth("fake-access-token", kLater);
  }

  void WriteConfig(bool withDataPlaneUrl) {
    std::string text =
        "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
        "        base-url: " +
        platform.Url() + "\n";
    if (withDataPlaneUrl) text += "        data-plane-base-url: " + platform.Url() + "\n";
    testing::ScratchDir::Write(scratch.home + "/.velquarin/config", text, 0600);
  }

  void WriteAuth(const std::string& accessToken, const std::string& expiry) {
    testing::ScratchDir::Write(scratch.home + "/.velquarin/auth",
                               "version: 1.0.0\ntokens:\n    e2e:\n        access_token: " + accessToken +
                                   "\n        expiry: " + expiry + "\n",
                               0600);
  }

  // The invocation as this machine runs it: VELQUARIN_FEATURES unset and
  // VELQUARIN_API_VERSION as the machine's, unless the invocation sets them.
  Invocation Prepared(Invocation invocation) const {
    invocation.environment.try_emplace("VELQUARIN_FEATURES", std::nullopt);
    invocation.environment.try_emplace("VELQUARIN_API_VERSION", apiVersion_);
    return invocation;
  }

  // The program with no input; features as given (nullopt: unset).
  Outcome Run(std::vector<std::string> args, std::optional<std::string> features = std::nullopt) {
    return RunProgram(
        Prepared({.args = std::move(args), .environment = {{"VELQUARIN_FEATURES", std::move(features)}}}));
  }

  // The program reading `input` on its standard input; features as in Run.
  Outcome RunWithInput(std::vector<std::string> args, const std::string& input,
                       std::optional<std::string> features = std::nullopt) {
    const std::string path = scratch.root + "/stdin";
    testing::ScratchDir::Write(path, input, 0600);
    return RunProgram(Prepared(
        {.args = std::move(args), .environment = {{"VELQUARIN_FEATURES", std::move(features)}}, .stdinPath = path}));
  }

  // The program writing its standard output to stdoutPath (the full node ...).
  Outcome RunTo(std::vector<std::string> args, const std::string& stdoutPath) {
    return RunProgram(Prepared({.args = std::move(args), .stdoutPath = stdoutPath}));
  }

  std::vector<RecordedRequest> Requests() const { return platform.Requests(); }

  testing::ScratchDir scratch;  // the working directory and HOME of the runs
  StatefulPlatform platform;

 private:
  std::optional<std::string> apiVersion_;
};

// Waits up to 20 s for the platform to have received `count` requests.
inline bool AwaitRequests(const Machine& m, std::size_t count) {
  const auto start = std::chrono::steady_clock::now();
  while (m.Requests().size() < count) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A command line the program must refuse, and the error it names.
struct Refusal {
  std::string name;               // shown when the case fails
  std::vector<std::string> args;  // after the command's words
  std::string error;              // the text after "Error: "
};

// "METHOD path?query" of each request.
inline std::vector<std::string> Lines(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> lines;
  for (const auto& r : requests) lines.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
  return lines;
}

// Runs `command` followed by each case's arguments, with the features and the
// standard input given, and expects every run refused with the case's error
// and nothing sent. Returns the outcomes, in case order, for further checks.
inline std::vector<Outcome> ExpectRefused(Machine& m, const std::vector<std::string>& command,
                                          const std::vector<Refusal>& cases,
                                          const std::optional<std::string>& features = std::nullopt,
                                          const std::optional<std::string>& input = std::nullopt) {
  std::vector<Outcome> outcomes;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name.empty() ? c.error : c.name);
    std::vector<std::string> args = command;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto before = Lines(m.Requests());
    outcomes.push_back(input ? m.RunWithInput(args, *input, features) : m.Run(args, features));
    EXPECT_TRUE(RefusedWith(outcomes.back(), c.error));
    EXPECT_EQ(Lines(m.Requests()), before) << "sent by this run";
  }
  return outcomes;
}

inline std::vector<Json> JsonDocuments(const std::string& text) {
  std::vector<Json> documents;
  std::istringstream in(text);
  while ((in >> std::ws).peek() != std::char_traits<char>::eof()) {
    Json document;
    in >> document;
    documents.push_back(std::move(document));
  }
  return documents;
}

}  // namespace velquarin::e2e
