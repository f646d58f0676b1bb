// The login dialogue in-process: the stored tokens, the prompts, the browser
// and the token exchange against the fake platform, whose token endpoint the
// session reaches through an injected HTTP client.

#include "login/login.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "appconfig/auth.hpp"
#include "core/os_error.hpp"
#include "support/auth_fixtures.hpp"
#include "support/fault_fs.hpp"
#include "support/platform/sign_in.hpp"
#include "support/platform/stateful_platform.hpp"
#include "support/recording_transport.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_signals.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::login {
namespace {

using service::auth::testing::CountingSource;
using service::auth::testing::FakeClock;
using service::auth::testing::kFirstState;
using service::auth::testing::kFirstVerifier;
using service::auth::testing::kNow;
using velquarin::testing::kFakeRefreshToken;
using velquarin::testing::PlatformOptions;
using velquarin::testing::RecordingTransport;
using velquarin::testing::ScratchDir;
using velquarin::testing::SignInAt;
using velquarin::testing::StatefulPlatform;

// Every token request must start with this prefix; ToPlatform cuts off exactly its length and puts
// the fake platform's URL in its place, so the path after the host is kept.
constexpr const char* kAuthHost = "https://auth.velquarin.example";
// Printed whenever a new dialogue starts, with or without a browser. Forced runs print nothing
// before it, because they read no stored tokens first.
constexpr const char* kIntro =
    "To login, you'll need to authenticate with your browser.\n"
    "Once authenticated, you will receive an auth code and state.\n"
    "Copy these values and paste them into the prompts below.\n";
// Printed only when a browser is given. The tests then feed a blank line, so the wait for Enter
// ends before the browser opens.
constexpr const char* kPressEnter = "\nPress Enter to open auth.velquarin.example in your browser...\n";
// Both prompts are written without line feeds, so they run together in the output. A blank answer
// repeats a prompt, as the test without a browser shows.
constexpr const char* kPrompts = "Enter authentication code: Enter state: ";

// Sends the token requests of the production environment to the fake.
http::Transport ToPlatform(const StatefulPlatform& platform) {
  // The transport is made once and captured by value, so every request of a run goes through the
  // same transport.
  auto curl = http::NewCurlTransport();
  // The platform's URL is captured as a string when the client is built, so the platform must be
  // constructed first. The fixture declares `platform` before `httpClient` for that reason.
  return [curl, base = platform.Url()](http::Request& request) mutable -> core::Result<http::Response> {
    // EXPECT, not ASSERT: a request to another host fails the test but is still sent, with its
    // first characters replaced all the same.
    EXPECT_TRUE(request.url.starts_with(kAuthHost)) << request.url;
    // The copy leaves the caller's request unchanged. For example, the auth host followed by
    // "/oauth/token" becomes the platform's URL followed by "/oauth/token".
    http::Request local = request;
    local.url = base + request.url.substr(std::string_view(kAuthHost).size());
    return curl(local);
  };
}

// Records each URL it is asked to open. It runs `onOpen` before it reports failure, so even a
// browser that "cannot open" lets the simulated user sign in.
class BrowserDouble final : public Browser {
 public:
  // Kept in the order opened. Tests check that it is empty wherever no dialogue may start.
  std::vector<std::string> urls;
  std::function<void(const std::string&)> onOpen;  // what the user does in the browser
  bool fail = false;

  core::Status OpenURL(const std::string& url) override {
    urls.push_back(url);
    if (onOpen) onOpen(url);
    // By now `onOpen` has already put the code and state into the input. The session's fallback of
    // printing the URL therefore still finds answers to its prompts.
    if (fail) return core::Fail("no display");
    return core::Ok();
  }
};

// Builds one profile's entry under the `tokens:` map, with four spaces before the profile and
// eight before each field. An empty `refresh` leaves out the refresh_token line, which gives the
// "expired without refresh token" case.
std::string TokenEntry(const std::string& profile, const std::string& access, const std::string& refresh,
                       const std::string& expiry) {
  std::string entry = "    " + profile + ":\n        access_token: " + access + "\n";
  if (!refresh.empty()) entry += "        refresh_token: " + refresh + "\n";
  return entry + "        expiry: " + expiry + "\n";
}

// Each test gets a fresh scratch folder, fake platform, input and output streams, and a clock
// fixed at kNow. State passes between runs in one test only through files and these members.
class LoginTest : public ::testing::Test {
 protected:
  ScratchDir scratch;                              // the working directory
  // Home lies inside the scratch folder, so the config and auth files never touch the real home of
  // the user running the tests.
  const std::string home = scratch.root + "/ada";  // $HOME, not the process's
  // Options() is static because it is called while members are initialised, before the constructor
  // body runs.
  StatefulPlatform platform{Options()};
  // Tests write typed answers here before Run. The browser callback adds the code and state during
  // the run, and the login reads from this stream.
  std::stringstream input;
  std::ostringstream output;
  // A fixed clock makes the validity shown exact. For example, an expiry of kNow plus 45 minutes
  // is shown as "45m0s".
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow);
  std::shared_ptr<BrowserDouble> browser = std::make_shared<BrowserDouble>();
  // Tests may replace this before calling Run. Run reads the member at call time, so the
  // replacement takes effect.
  std::shared_ptr<http::HttpClient> httpClient = std::make_shared<http::HttpClient>(ToPlatform(platform));
  std::string authPath = home + "/.velquarin/auth";
  // Used only when a test passes it to Run explicitly. Run's default argument makes a new OS file
  // system of its own.
  util::fs::FileSystemPtr fs = util::fs::NewOsFs();

  static PlatformOptions Options() {
    PlatformOptions options;
    // With kOmit, refresh answers carry no refresh token. This is why the refresh test expects the
    // stored refresh token to be kept.
    options.oauth.refresh_policy = velquarin::testing::RefreshTokenPolicy::kOmit;
    return options;
  }

  void SetUp() override {
    // Profile e2e has an account and is active. Profile ghost has no account, which the profile
    // test relies on.
    ScratchDir::Write(home + "/.velquarin/config",
                      "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                      "    ghost:\n",
                      0600);
  }

  // The user signs in when the browser opens and types the code and state shown.
  void SignInWhenTheBrowserOpens() {
    // This runs inside OpenURL, after Enter has been read and before the prompts. The code and
    // state it appends are the next lines the prompts read.
    browser->onOpen = [this](const std::string& url) {
      const auto signIn = SignInAt(platform.Port(), url);
      // The fake answers a successful sign-in with 302. Any other status means the code and state
      // typed below are not usable.
      EXPECT_EQ(signIn.status, 302);
      input << signIn.code << "\n" << signIn.state << "\n";
    };
  }

  void WriteAuthFile(const std::string& entries, const std::string& path = "") {
    // Writes the version and `tokens:` header before the entries, with mode 0600, to the default
    // auth path unless another path is given.
    ScratchDir::Write(path.empty() ? authPath : path, "version: 1.0.0\ntokens:\n" + entries, 0600);
  }

  // Builds a fresh Login and command tree on each call. Several runs in one test share only the
  // files, the streams, the clock and the HTTP client.
  core::Status Run(std::vector<std::string> args, bool withBrowser = true,
                   util::fs::FileSystemPtr fs = util::fs::NewOsFs(),
                   std::shared_ptr<const service::auth::Clock> runClock = nullptr) {
    const appconfig::Environment env{.Home = home};
    // Passing no browser makes the session print the URL instead of opening it.
    auto login = NewLogin(fs, env, input, output, withBrowser ? browser : nullptr);
    // The clock given for the run wins. The stop test uses this to pass a clock that raises a
    // signal.
    login->clock = runClock ? std::move(runClock) : clock;
    // A counting random source makes the state and PKCE verifier predictable as kFirstState and
    // kFirstVerifier. Tests that type the state or check the request body depend on this.
    login->randSource = CountingSource();
    login->httpClient = httpClient;
    cli::Command root("velquarin");
    // The parser's output goes to its own stream, so `output` holds only what the login writes.
    std::ostringstream parserErrors;
    root.SetOut(parserErrors);
    root.SetErr(parserErrors);
    root.AddCommand(NewLoginCommand(login, fs, env));
    // The subcommand name is added here, so callers pass only flags.
    args.insert(args.begin(), "login");
    return root.Execute(args);
  }

  // The auth file's token sets, or the error reading it.
  std::map<std::string, service::auth::TokenSet> StoredTokens(const std::string& path = "") {
    // Reads through a fresh OS file system, not the run's. A faulty file system used by the run
    // therefore cannot disturb the check.
    auto auth = appconfig::NewAuth({appconfig::WithAuthYamlFile(util::fs::NewOsFs(), path.empty() ? authPath : path)});
    // EXPECT rather than ASSERT because the function returns a value. On failure the map comes
    // back empty.
    EXPECT_TRUE(auth) << auth.error().message();
    std::map<std::string, service::auth::TokenSet> tokens;
    if (auth) {
      // A profile whose set is null maps to an empty TokenSet, so indexing the map never
      // dereferences null.
      for (const auto& [name, set] : (*auth)->Tokens) tokens[name] = set ? *set : service::auth::TokenSet{};
    }
    return tokens;
  }

  [[nodiscard]] std::string LoadingLines() const {
    // The output when the auth file exists and is read.
    return "Checking for auth state...\nLoading auth state from " + authPath + "\n";
  }
  // The output when the auth file is missing: the stat error follows the path.
  [[nodiscard]] std::string UnableToLoadLines(const std::string& path) const {
    return "Checking for auth state...\nUnable to load auth state from " + path + " - stat " + path +
           ": no such file or directory\n";
  }
};

TEST(LoginCommand, OffersItsFlagsWithTheirUsage) {
  auto command = NewPrintUrlLoginCommand(util::fs::NewOsFs(), {});
  EXPECT_EQ(command->Use, "login");
  EXPECT_EQ(command->Short, "");
  std::vector<std::string> flags;
  // Each flag is joined as name|shorthand|default|usage. The expected list is in name order, and
  // only `force` has a default ("false") and only `file` and `profile` have shorthands.
  command->Flags().VisitAll(
      [&](const cli::Flag& f) { flags.push_back(f.Name + "|" + f.Shorthand + "|" + f.DefValue + "|" + f.Usage); });
  EXPECT_EQ(flags, (std::vector<std::string>{
                       "account|||override the account",
                       "base-url|||override the control plane base URL",
                       "conf-file|||specify (or override) the conf file location",
                       "file|f||auth file path or -",
                       "force||false|force login even if cached token is valid",
                       "profile|p||override active profile",
                   }));
}

TEST_F(LoginTest, ValidStoredTokensAreReportedAndTheFileLeftAlone) {
  struct Case {
    std::chrono::nanoseconds left;
    std::string shown;
  };
  using namespace std::chrono_literals;
  // The shown validity is expiry minus kNow, written as a Go-style duration. A 1500 µs remainder
  // shows as "1.5ms", and an expiry of exactly now still counts as valid ("0s").
  const Case cases[] = {
      {23h + 59min + 58s + 500ms, "23h59m58.5s"},
      {45min, "45m0s"},
      {1500us, "1.5ms"},
      {0s, "0s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The output stream is emptied before each case, because every run appends to it.
    output.str("");
    WriteAuthFile(TokenEntry("e2e", "stored-access", kFakeRefreshToken, kNow.Add(c.left).FormatRFC3339Nano()));
    // The file's bytes are kept so the case can prove a valid token leaves the file untouched.
    const std::string before = ScratchDir::Read(authPath);
    ASSERT_TRUE(Run({}));
    EXPECT_EQ(output.str(), LoadingLines() + "Tokens still valid - you're logged in! (valid for " + c.shown + ")\n");
    EXPECT_EQ(ScratchDir::Read(authPath), before);
  }
  // Valid tokens reach neither the platform nor the browser in any case.
  EXPECT_TRUE(platform.Requests().empty());
  EXPECT_TRUE(browser->urls.empty());
}

TEST_F(LoginTest, ExpiredTokensAreRefreshedKeepingTheRefreshTokenAndOtherProfiles) {
  // The e2e token is expired and has a refresh token, so it is refreshed. The other profile's
  // entry must come through the rewrite unchanged.
  WriteAuthFile(TokenEntry("e2e", "stale-access", kFakeRefreshToken, "2024-03-01T11:00:00Z") +
                TokenEntry("other", "other-access", "other-refresh", "2030-01-01T00:00:00Z"));
  ASSERT_TRUE(Run({}));
  // The platform's token answer lasts one hour, hence "1h0m0s" and the expiry check at kNow plus
  // one hour.
  EXPECT_EQ(output.str(), LoadingLines() + "Refreshed access tokens - you're logged in! (valid for 1h0m0s)\n");
  auto tokens = StoredTokens();
  EXPECT_EQ(tokens["e2e"].AccessToken, "access-token-0001");
  EXPECT_EQ(tokens["e2e"].RefreshToken, kFakeRefreshToken) << "the answer carried none";
  EXPECT_TRUE(tokens["e2e"].Expiry.Equal(kNow.Add(std::chrono::hours(1))));
  EXPECT_EQ(tokens["other"].AccessToken, "other-access");
  // The rewritten file keeps mode 0600.
  EXPECT_EQ(ScratchDir::Perm(authPath), 0600u);
}

// The refresh happened, so it is told; the file that could not take its
// answer is the run's error, and no new login is started.
TEST_F(LoginTest, ARefreshWhoseTokensCannotBeStoredEndsWithTheWriteError) {
  WriteAuthFile(TokenEntry("e2e", "stale-access", kFakeRefreshToken, "2024-03-01T11:00:00Z"));
  const std::string before = ScratchDir::Read(authPath);
  // Every rename fails. The new tokens never replace the file, which stays byte for byte as
  // before.
  const auto run = Run({}, true, std::make_shared<velquarin::testing::FaultFs>("rename"));
  ASSERT_FALSE(run);
  EXPECT_TRUE(run.error().message().starts_with("rename ")) << run.error().message();
  // The refresh message is printed before the failing store.
  EXPECT_EQ(output.str(), LoadingLines() + "Refreshed access tokens - you're logged in! (valid for 1h0m0s)\n");
  EXPECT_EQ(ScratchDir::Read(authPath), before);
  EXPECT_TRUE(browser->urls.empty());
}

// The code is spent once the server has answered: the sign-in is told, then
// the file that could not take its tokens.
TEST_F(LoginTest, AnExchangeWhoseTokensCannotBeStoredEndsWithTheWriteError) {
  SignInWhenTheBrowserOpens();
  input << "\n";
  // The code exchange succeeds on the platform, but the rename that would store its tokens fails.
  // So "You're logged in!" is printed and no auth file appears.
  const auto run = Run({}, true, std::make_shared<velquarin::testing::FaultFs>("rename"));
  ASSERT_FALSE(run);
  EXPECT_TRUE(run.error().message().starts_with("rename ")) << run.error().message();
  EXPECT_EQ(output.str(), UnableToLoadLines(authPath) + kIntro + kPressEnter + kPrompts + "You're logged in!\n");
  EXPECT_FALSE(std::filesystem::exists(authPath));
}

// A stop that arrives with the code's answer takes effect once its tokens are
// in the auth file, not before: the code cannot be exchanged again. The stop
// is sent when the session reads the clock for the answer's expiry.
TEST_F(LoginTest, AStopArrivingWithTheExchangeWaitsUntilItsTokensAreStored) {
  // Raises SIGINT on the first Now() after being armed. std::exchange disarms it, so only one
  // signal is raised. `armed` is mutable because Now() is const.
  struct StopAtTheAnswer final : service::auth::Clock {
    mutable bool armed = false;  // by the token answer
    [[nodiscard]] core::Time Now() const override {
      if (std::exchange(armed, false)) ::raise(SIGINT);
      return kNow;
    }
  };
  // Records, at each rename, how many stops had been delivered so far. This shows whether the
  // signal took effect before the tokens were stored.
  struct WatchedRenames final : util::fs::OsFileSystem {
    std::vector<int> stopsDelivered;  // at each rename
    core::Status Rename(const std::string& from, const std::string& to) override {
      stopsDelivered.push_back(velquarin::testing::CountedStops::Delivered());
      return OsFileSystem::Rename(from, to);
    }
  };
  // Counts SIGINT deliveries while it lives, so it must outlive the run.
  const velquarin::testing::CountedStops stops;
  const auto stopping = std::make_shared<StopAtTheAnswer>();
  // The token endpoint arms the clock and answers with tokens, so the session's next clock read,
  // for the expiry, raises the stop.
  httpClient = std::make_shared<http::HttpClient>([stopping](http::Request&) -> core::Result<http::Response> {
    stopping->armed = true;
    return RecordingTransport::Json(200, R"({"access_token":"pasted-access","expires_in":60})");
  });
  const auto fs = std::make_shared<WatchedRenames>();
  // No browser, so there is no Enter line: the code first, then the state the counting source
  // produces.
  input << "the-code\n" << kFirstState << "\n";
  ASSERT_TRUE(Run({}, /*withBrowser=*/false, fs, stopping));
  // One rename happened, and at that moment no stop had been delivered. The signal was held back
  // until then.
  EXPECT_EQ(fs->stopsDelivered, std::vector<int>{0}) << "the stop came before the tokens were stored";
  // The single stop was delivered after storing, and the run still succeeded.
  EXPECT_EQ(velquarin::testing::CountedStops::Delivered(), 1);
  EXPECT_EQ(StoredTokens()["e2e"].AccessToken, "pasted-access");
}

TEST_F(LoginTest, BrowserDialogueExchangesTheCodeAndWritesTheDefaultFile) {
  SignInWhenTheBrowserOpens();
  // Answers the Enter prompt. The code and state follow from the browser callback.
  input << "\n";  // Enter
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(output.str(), UnableToLoadLines(authPath) + kIntro + kPressEnter + kPrompts + "You're logged in!\n");

  ASSERT_EQ(browser->urls.size(), 1u);
  const std::string& url = browser->urls.front();
  ASSERT_TRUE(url.starts_with("https://auth.velquarin.example/authorize?")) << url;
  std::vector<std::string> keys;
  const auto query = velquarin::testing::ParseQuery(url.substr(url.find('?') + 1));
  for (const auto& [key, value] : query) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"audience", "client_id", "code_challenge", "code_challenge_method",
                                            "redirect_uri", "response_type", "scope", "state"}));
  EXPECT_EQ(url.find("&audience="), std::string::npos) << "keys are sent in ascending order";
  EXPECT_EQ(velquarin::testing::QueryValue(query, "code_challenge_method"), "S256");
  EXPECT_EQ(velquarin::testing::QueryValue(query, "state"), kFirstState);
  // The same client id appears again in the token request body checked in the test without a
  // browser.
  EXPECT_EQ(velquarin::testing::QueryValue(query, "client_id"), "Tn5WqK8xRm2ZbV7cJp4LsH9dGf3YaE6u");

  auto tokens = StoredTokens();
  ASSERT_EQ(tokens.size(), 1u);
  // The fake numbers the tokens it issues. The first exchange of a fresh platform gives the 0001
  // pair.
  EXPECT_EQ(tokens["e2e"].AccessToken, "access-token-0001");
  EXPECT_EQ(tokens["e2e"].RefreshToken, "refresh-token-0001");
  EXPECT_EQ(ScratchDir::Perm(authPath), 0600u);
}

TEST_F(LoginTest, WithoutABrowserTheUrlIsPrintedAndBlankAnswersAreAskedAgain) {
  RecordingTransport endpoint;
  // One answer is queued, so the run may make exactly one token request.
  endpoint.Push(RecordingTransport::Json(200, R"({"access_token":"pasted-access","expires_in":60})"));
  httpClient = endpoint.HttpClient();
  // A line of blanks is asked again. Surrounding blanks are trimmed, giving "the-code". The final
  // state has no line feed and is still read up to end of input.
  input << "  \n\t the-code  \n" << kFirstState;  // the last line has no line feed
  ASSERT_TRUE(Run({}, /*withBrowser=*/false));

  const std::string text = output.str();
  const std::string lead = "\nNavigate to this URL to login:\n\n";
  const auto start = text.find(lead);
  ASSERT_NE(start, std::string::npos) << text;
  // Takes the URL from just after the lead up to the next line feed.
  const std::string url = text.substr(start + lead.size(), text.find('\n', start + lead.size()) - start - lead.size());
  EXPECT_TRUE(url.starts_with("https://auth.velquarin.example/authorize?audience=")) << url;
  EXPECT_EQ(text, UnableToLoadLines(authPath) + kIntro + lead + url +
                      "\n\nEnter authentication code: Enter authentication code: Enter state: You're logged in!\n");

  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://auth.velquarin.example/oauth/token");
  // The body is form-encoded with keys in ascending order, and the redirect URI is
  // percent-encoded.
  EXPECT_EQ(requests[0].body, std::string("client_id=Tn5WqK8xRm2ZbV7cJp4LsH9dGf3YaE6u&code=the-code&code_verifier=") +
                                  kFirstVerifier +
                                  "&grant_type=authorization_code&redirect_uri=https%3A%2F%2Fapp.velquarin.example%2F"
                                  "callback%2Fcli%2Fauth");
  EXPECT_EQ(StoredTokens()["e2e"].AccessToken, "pasted-access");
}

TEST_F(LoginTest, BrowserThatCannotOpenLeavesTheUrlToTheUser) {
  // The browser fails, but its callback still signs in, so after the printed URL the prompts find
  // their answers.
  browser->fail = true;
  SignInWhenTheBrowserOpens();
  input << "\n";
  ASSERT_TRUE(Run({}));
  ASSERT_EQ(browser->urls.size(), 1u);
  EXPECT_EQ(output.str(), UnableToLoadLines(authPath) + kIntro + kPressEnter +
                              "Could not open browser automatically. Navigate to this URL to login:\n\n" +
                              browser->urls.front() + "\n\n" + kPrompts + "You're logged in!\n");
}

// --force and --file - read nothing for this profile and write the default
// file, which keeps the other profiles' tokens.
TEST_F(LoginTest, ForcedLoginReplacesOnlyThisProfilesTokens) {
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{"--force"}, {"--force=false"}, {"--file", "-"}, {"--force", "-f", "elsewhere"}}) {
    SCOPED_TRACE(flags.front());
    output.str("");
    browser->urls.clear();
    // Both tokens are valid until 2030, so only a forced run would replace the e2e token.
    WriteAuthFile(TokenEntry("e2e", "still-good", kFakeRefreshToken, "2030-01-01T00:00:00Z") +
                  TokenEntry("other", "other-access", "other-refresh", "2030-01-01T00:00:00Z"));
    SignInWhenTheBrowserOpens();
    input << "\n";
    ASSERT_TRUE(Run(flags));
    // No loading lines: the dialogue starts without consulting the stored tokens.
    EXPECT_EQ(output.str(), std::string(kIntro) + kPressEnter + kPrompts + "You're logged in!\n");
    auto tokens = StoredTokens();
    EXPECT_TRUE(tokens["e2e"].AccessToken.starts_with("access-token-")) << tokens["e2e"].AccessToken;
    EXPECT_EQ(tokens["other"].AccessToken, "other-access");
    EXPECT_EQ(tokens.size(), 2u);
  }
  // The relative name "elsewhere" would resolve in the working folder, and no file appears there.
  EXPECT_FALSE(std::filesystem::exists(scratch.work + "/elsewhere"));
}

// The default file that --force and --file - write to is read for its other
// profiles' tokens only: an empty one has none, and one it cannot decode is
// refused, naming it, before the dialogue starts.
TEST_F(LoginTest, ForcedLoginKeepsOtherProfilesOnlyFromAFileItCanRead) {
  struct Case {
    std::string name;
    std::string content;
    std::string error;  // empty: the login succeeds
  };
  // Only the empty file lets the login go on. Each bad file is refused with its path before any
  // output, and stays unchanged.
  const Case cases[] = {
      {"empty file", "", ""},
      {"unknown version", "version: 9.0.0\ntokens: {}\n",
       ": unrecognized auth file format - please upgrade your CLI or use a different file"},
      {"not YAML", "tokens: [\n", ": unrecognized auth file format - please upgrade your CLI or use a different file"},
      {"older version", "version: 0.9.0\n", ": auth file format is no longer supported - please use a different file"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& flags : {std::vector<std::string>{"--force"}, {"--file", "-"}}) {
      SCOPED_TRACE(c.name + " " + flags.front());
      output.str("");
      // Both calls are needed. str("") drops leftover answers from a refused case, and clear()
      // resets the end-of-input flags the previous run may have set.
      input.str("");
      input.clear();
      browser->urls.clear();
      ScratchDir::Write(authPath, c.content, 0600);
      SignInWhenTheBrowserOpens();
      input << "\n";
      auto result = Run(flags);
      if (!c.error.empty()) {
        ASSERT_FALSE(result);
        // The error begins with the auth file's path, followed by the case's text.
        EXPECT_EQ(result.error().message(), authPath + c.error);
        EXPECT_EQ(output.str(), "");
        EXPECT_TRUE(browser->urls.empty());
        EXPECT_EQ(ScratchDir::Read(authPath), c.content);
        continue;
      }
      ASSERT_TRUE(result) << result.error().message();
      EXPECT_EQ(output.str(), std::string(kIntro) + kPressEnter + kPrompts + "You're logged in!\n");
      auto tokens = StoredTokens();
      EXPECT_EQ(tokens.size(), 1u);
      EXPECT_TRUE(tokens["e2e"].AccessToken.starts_with("access-token-")) << tokens["e2e"].AccessToken;
    }
  }
}

// The file is read again when the tokens are stored: what another run stored
// while the user signed in is kept, and a file reached through a link is
// rewritten where it is.
TEST_F(LoginTest, StoringKeepsWhatAnotherRunStoredMeanwhile) {
  // The real file lives here, and the default auth path is a symbolic link to it.
  const std::string kept = scratch.root + "/vault/auth";
  for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"--force"}}) {
    SCOPED_TRACE(flags.empty() ? "stored tokens unusable" : flags.front());
    output.str("");
    // create_symlink fails if the path exists, so the previous iteration's link is removed first.
    std::filesystem::remove(authPath);
    WriteAuthFile(TokenEntry("e2e", "stale", "", "2024-03-01T11:00:00Z"), kept);
    std::filesystem::create_symlink(kept, authPath);
    // While the user signs in, the callback writes a second profile into the target, as another
    // run might. The store must read the file again and keep it.
    browser->onOpen = [this, kept](const std::string& url) {
      WriteAuthFile(TokenEntry("e2e", "stale", "", "2024-03-01T11:00:00Z") +
                        TokenEntry("other", "other-access", "other-refresh", "2030-01-01T00:00:00Z"),
                    kept);
      const auto signIn = SignInAt(platform.Port(), url);
      input << signIn.code << "\n" << signIn.state << "\n";
    };
    input << "\n";
    ASSERT_TRUE(Run(flags));
    // The link survives, so the new content went to its target and did not replace the link.
    EXPECT_TRUE(std::filesystem::is_symlink(authPath));
    auto tokens = StoredTokens(kept);
    EXPECT_TRUE(tokens["e2e"].AccessToken.starts_with("access-token-")) << tokens["e2e"].AccessToken;
    EXPECT_EQ(tokens["other"].AccessToken, "other-access");
    EXPECT_EQ(tokens.size(), 2u);
  }
}

TEST_F(LoginTest, FileFlagNamingAMissingFileCreatesIt) {
  // Names a file that does not exist yet. It is created with mode 0600, and the default file stays
  // absent.
  const std::string path = scratch.root + "/keys/auth";
  SignInWhenTheBrowserOpens();
  input << "\n";
  ASSERT_TRUE(Run({"--file", path}));
  EXPECT_TRUE(output.str().starts_with(UnableToLoadLines(path))) << output.str();
  EXPECT_EQ(StoredTokens(path)["e2e"].AccessToken, "access-token-0001");
  EXPECT_EQ(ScratchDir::Perm(path), 0600u);
  EXPECT_FALSE(std::filesystem::exists(authPath));
}

TEST_F(LoginTest, UnusableStoredTokensLeadToANewLogin) {
  struct Case {
    std::string name;
    std::string entry;
    std::string reason;
  };
  // Both cases print the reason the stored tokens could not be used, then run the full dialogue.
  // "revoked-refresh" is a refresh token the fake refuses with invalid_grant.
  const Case cases[] = {
      {"expired without refresh token", TokenEntry("e2e", "stale", "", "2024-03-01T11:00:00Z"),
       "no refresh token available and token expired"},
      {"refresh refused", TokenEntry("e2e", "stale", "revoked-refresh", "2024-03-01T11:00:00Z"),
       "invalid_grant: unknown or expired refresh token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output.str("");
    WriteAuthFile(c.entry);
    SignInWhenTheBrowserOpens();
    input << "\n";
    ASSERT_TRUE(Run({}));
    EXPECT_EQ(output.str(), LoadingLines() + "Can't use existing auth state: " + c.reason + "\n" + kIntro +
                                kPressEnter + kPrompts + "You're logged in!\n");
    EXPECT_TRUE(StoredTokens()["e2e"].AccessToken.starts_with("access-token-"));
  }
}

// The operating system's files, but once `refusing` is set no new file can
// be made (as in a folder that is read-only to the user).
struct NoNewFilesFs final : util::fs::OsFileSystem {
  // Starts refusing. ACodeIsNotSentForTokensThatCouldNotBeStored turns it off, then on once the
  // browser opens.
  bool refusing = true;
  core::Result<util::fs::FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override {
    // O_EXCL marks the opening of a file meant to be new. The EACCES path error reads "open
    // <path>: permission denied".
    if (refusing && (flags & O_EXCL) != 0) return std::unexpected(core::MakePathError("open", path, EACCES));
    return OsFileSystem::OpenFile(path, flags, perm);
  }
};

// Only tokens that cannot be used start a new login. A lock that cannot be
// taken, a file that could not take new tokens or a token endpoint out of
// reach is the run's error, before any dialogue: a new login would end the
// same way, after the code is spent.
TEST_F(LoginTest, ALockFileOrNetworkFailureIsTheRunsErrorNotANewLogin) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    bool stored;  // expired tokens with a refresh token
    std::function<void()> arrange;
    std::string lead;   // the output
    std::string error;  // "@" stands for the auth file's path
  };
  // A folder at the lock's path makes opening the lock fail with "is a directory" before anything
  // is read or sent.
  const auto lockIsADirectory = [this] { std::filesystem::create_directories(authPath + ".lock"); };
  const std::string lockError = "open @.lock: is a directory";
  // Each case fails before any dialogue. The expected output is what was printed up to the
  // failure: loading lines, unable-to-load lines, or nothing when forced.
  const Case cases[] = {
      {"lock a directory, tokens to refresh", {}, true, lockIsADirectory, LoadingLines(), lockError},
      {"lock a directory, no tokens", {}, false, lockIsADirectory, UnableToLoadLines(authPath), lockError},
      {"lock a directory, forced", {"--force"}, true, lockIsADirectory, "", lockError},
      {"no new file beside the auth file",
       {},
       true,
       [this] { fs = std::make_shared<NoNewFilesFs>(); },
       LoadingLines(),
       "open @.tmp-*: permission denied"},
      {"token endpoint out of reach",
       {},
       true,
       [this] {
         httpClient = std::make_shared<http::HttpClient>(
             [](http::Request&) -> core::Result<http::Response> { return core::Fail("connection refused"); });
       },
       LoadingLines(),
       "Post \"https://auth.velquarin.example/oauth/token\": connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output.str("");
    // Clears the lock folder and auth file a previous case left behind.
    std::filesystem::remove_all(home + "/.velquarin/auth.lock");
    std::filesystem::remove(authPath);
    if (c.stored) WriteAuthFile(TokenEntry("e2e", "stale", kFakeRefreshToken, "2024-03-01T11:00:00Z"));
    const std::string before = ScratchDir::Read(authPath);
    // Restores the file system and client, because an earlier case's arrange may have replaced
    // them.
    fs = util::fs::NewOsFs();
    httpClient = std::make_shared<http::HttpClient>(ToPlatform(platform));
    c.arrange();
    SignInWhenTheBrowserOpens();
    input << "\n";
    // The fixture's `fs` is passed explicitly, because Run's default argument would ignore a
    // NoNewFilesFs set by arrange.
    auto result = Run(c.flags, true, fs);
    ASSERT_FALSE(result);
    std::string error = c.error;
    // Puts the auth file's path in place of "@".
    if (const auto at = error.find('@'); at != std::string::npos) error.replace(at, 1, authPath);
    // Temporary file names carry a varying suffix, so they are masked to "*" before comparing.
    EXPECT_EQ(ScratchDir::MaskTemporaryNames(result.error().message()), error);
    EXPECT_EQ(output.str(), c.lead);
    EXPECT_TRUE(browser->urls.empty());
    EXPECT_EQ(ScratchDir::Read(authPath), before);
  }
  // Across all cases the fake platform got no request. Even the network case failed inside its own
  // client.
  EXPECT_TRUE(platform.Requests().empty());
}

// The file that is to take the code's tokens is made ready, under its lock,
// before the code is sent: when it cannot be, the code is not spent.
TEST_F(LoginTest, ACodeIsNotSentForTokensThatCouldNotBeStored) {
  const auto noNewFiles = std::make_shared<NoNewFilesFs>();
  // Files may be created until the browser opens, so the steps before the dialogue succeed.
  noNewFiles->refusing = false;
  browser->onOpen = [this, noNewFiles](const std::string& url) {
    // From here on, no new file can be made, so the temporary file for the tokens cannot be
    // prepared.
    noNewFiles->refusing = true;
    const auto signIn = SignInAt(platform.Port(), url);
    input << signIn.code << "\n" << signIn.state << "\n";
  };
  input << "\n";
  auto result = Run({}, true, noNewFiles);
  ASSERT_FALSE(result);
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(result.error().message()), "open " + authPath + ".tmp-*: permission denied");
  // The output stops after the prompts: no "You're logged in!".
  EXPECT_EQ(output.str(), UnableToLoadLines(authPath) + kIntro + kPressEnter + kPrompts);
  // The platform saw the sign-in but never the token request, so the code stays unspent.
  for (const auto& request : platform.Requests()) EXPECT_NE(request.path, "/oauth/token");
  EXPECT_FALSE(std::filesystem::exists(authPath));
}

TEST_F(LoginTest, FailedDialogueWritesNoFile) {
  struct Case {
    std::string name;
    std::string typed;
    std::string error;
  };
  // Each typed text starts with the Enter line. "forged-state" fails the state check before any
  // exchange. "never-issued" reaches the fake, which refuses it. A blank state is asked again and
  // then meets end of input.
  const Case cases[] = {
      {"wrong state", "\nthe-code\nforged-state\n",
       "request state invalid or response state does not match request state"},
      {"code not issued", "\nnever-issued\n" + std::string(kFirstState) + "\n",
       "invalid_grant: unknown, used or expired authorization code"},
      {"end of input at the code prompt", "\n", "EOF"},
      {"end of input at the state prompt", "\nthe-code\n  \n", "EOF"},
      {"end of input before Enter", "", "EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing is needed here because earlier cases end at end of input, which leaves the stream's
    // fail flags set.
    input.str("");
    input.clear();
    input << c.typed;
    auto result = Run({});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_FALSE(std::filesystem::exists(authPath));
  }
}

TEST_F(LoginTest, TokenEndpointFailuresEndTheRun) {
  using velquarin::testing::JsonReply;
  using velquarin::testing::Reply;
  struct Case {
    std::string name;
    Reply reply;
    std::string error;
  };
  const Case cases[] = {
      {"refusal with a reason", JsonReply(503, {{"error", "temporarily_unavailable"}, {"error_description", "later"}}),
       "temporarily_unavailable: later"},
      {"refusal without a reason", JsonReply(401, velquarin::testing::Json::object()), ": "},
      {"status outside the protocol", JsonReply(404, {{"error", "nope"}}),
       "token request failed: unsupported api response 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The next POST to /oauth/token gets this reply instead of tokens. Each case queues one fault
    // for its own run.
    platform.Faults().FailNext("POST", "/oauth/token", c.reply);
    SignInWhenTheBrowserOpens();
    input << "\n";
    auto result = Run({});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_FALSE(std::filesystem::exists(authPath));
  }
}

TEST_F(LoginTest, ProfileWithoutAccountStopsBeforeTheAuthFile) {
  // The auth file is not YAML, yet the error names the profile, so the profile check comes before
  // the auth file is read.
  ScratchDir::Write(authPath, "not an auth file", 0600);
  // "ghost" exists in the config but has no account. "nowhere" is not in the config at all. Both
  // end with the same message.
  for (const std::vector<std::string>& flags : {std::vector<std::string>{"--profile", "ghost"}, {"-p", "nowhere"}}) {
    auto result = Run(flags);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "No account information for profile: " + flags[1]);
  }
  EXPECT_EQ(output.str(), "");
  EXPECT_TRUE(browser->urls.empty());
}

TEST_F(LoginTest, UnreadableAuthFileEndsTheRun) {
  // An old version in the default file ends the run after the loading lines. Unlike the forced
  // case, the message has no path in front of it.
  ScratchDir::Write(authPath, "version: 0.9.0\ntokens: {}\n", 0600);
  auto result = Run({});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "auth file format is no longer supported - please use a different file");
  EXPECT_EQ(output.str(), LoadingLines());
}

}  // namespace
}  // namespace velquarin::login
