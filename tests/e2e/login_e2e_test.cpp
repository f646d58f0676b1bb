// Login and the config group of the built program, with no terminal: the
// answers come from standard input, and a stand-in browser launcher on PATH
// records what it was asked to open.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "held_lock.hpp"
#include "machine.hpp"
#include "support/platform/sign_in.hpp"
#include "support/platform/wire.hpp"
#include "support/platform_tls.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ScratchDir;

constexpr const char* kIntro =
    "To login, you'll need to authenticate with your browser.\n"
    "Once authenticated, you will receive an auth code and state.\n"
    "Copy these values and paste them into the prompts below.\n";
constexpr const char* kPressEnter = "\nPress Enter to open auth.velquarin.example in your browser...\n";
constexpr const char* kStateMismatch = "request state invalid or response state does not match request state";

// The shared machine, with a ghost profile (named, no account) beside e2e, no
// auth file, and a PATH holding only a stand-in browser launcher that records
// its arguments.
class LoginMachine : public Machine {
 public:
  LoginMachine() {
    ScratchDir::Write(scratch.home + "/.velquarin/config",
                      "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                      "    ghost:\n",
                      0600);
    std::filesystem::remove(authPath);
    ScratchDir::Write(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + "'\n", 0755);
    std::filesystem::create_directories(emptyBin);
  }

  // The program with the given standard input.
  Outcome Type(std::vector<std::string> args, std::optional<std::string> input = std::nullopt,
               bool withLauncher = true) {
    std::string stdinPath;
    if (input) stdinPath = ScratchDir::Write(scratch.root + "/stdin", *input, 0600);
    return TypeFrom(std::move(args), stdinPath, withLauncher);
  }

  // The program reading the file at stdinPath ("": none) as its standard input.
  Outcome TypeFrom(std::vector<std::string> args, const std::string& stdinPath, bool withLauncher = true) {
    return RunProgram(
        {.args = std::move(args),
         .environment = {{"VELQUARIN_API_VERSION", std::nullopt}, {"PATH", withLauncher ? bin : emptyBin}},
         .stdinPath = stdinPath});
  }

  void WriteAuth(const std::string& content) { ScratchDir::Write(authPath, content, 0600); }

  // The launcher's arguments, or nothing when it never ran.
  [[nodiscard]] std::vector<std::string> Launched() const {
    std::vector<std::string> lines;
    std::istringstream in(ScratchDir::Read(record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string bin = scratch.root + "/bin";
  std::string emptyBin = scratch.root + "/nothing";
  std::string record = scratch.root + "/launched";
  std::string authPath = scratch.home + "/.velquarin/auth";
};

std::string UnableToLoad(const std::string& path) {
  return "Checking for auth state...\nUnable to load auth state from " + path + " - stat " + path +
         ": no such file or directory\n";
}

TEST(LoginE2E, ValidStoredTokensLeaveTheFileUntouched) {
  LoginMachine m;
  m.WriteAuth(
      "version: 1.0.0\ntokens:\n    e2e:\n        access_token: a\n        refresh_token: r\n"
      "        expiry: 2099-01-01T00:00:00Z\n");
  const std::string before = ScratchDir::Read(m.authPath);
  const Outcome outcome = m.Type({"login"});
  ASSERT_TRUE(Succeeded(outcome));
  const std::string lead = "Checking for auth state...\nLoading auth state from " + m.authPath +
                           "\nTokens still valid - you're logged in! (valid for ";
  EXPECT_TRUE(outcome.out.starts_with(lead)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("s)\n")) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ScratchDir::Read(m.authPath), before);
  EXPECT_TRUE(m.Launched().empty());
}

TEST(LoginE2E, StandInBrowserReceivesTheAuthorizationUrlAsOneArgument) {
  LoginMachine m;
  const Outcome outcome = m.Type({"login"}, "\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, UnableToLoad(m.authPath) + kIntro + kPressEnter + "Enter authentication code: Error: EOF\n");

  const auto launched = m.Launched();
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[0], "1") << "one argument";
  const std::string& url = launched[1];
  ASSERT_TRUE(url.starts_with("https://auth.velquarin.example/authorize?")) << url;
  const std::string query = url.substr(url.find('?') + 1);
  std::vector<std::string> keys;
  for (std::size_t start = 0; start < query.size();) {
    const auto end = std::min(query.find('&', start), query.size());
    keys.push_back(query.substr(start, query.find('=', start) - start));
    start = end + 1;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"audience", "client_id", "code_challenge", "code_challenge_method",
                                            "redirect_uri", "response_type", "scope", "state"}));
  const auto values = velquarin::testing::ParseQuery(query);
  EXPECT_EQ(velquarin::testing::QueryValue(values, "code_challenge_method"), "S256");
  EXPECT_EQ(velquarin::testing::QueryValue(values, "code_challenge").value_or("").size(), 43u);
  EXPECT_EQ(velquarin::testing::QueryValue(values, "state").value_or("").size(), 43u);
  EXPECT_EQ(velquarin::testing::QueryValue(values, "redirect_uri"), "https://app.velquarin.example/callback/cli/auth");
  EXPECT_FALSE(std::filesystem::exists(m.authPath));

  const Outcome again = m.Type({"login"}, "\n");
  EXPECT_NE(m.Launched()[1], url) << "every login draws a new state and verifier";
}

TEST(LoginE2E, WithoutALauncherTheUrlIsPrinted) {
  LoginMachine m;
  const Outcome outcome = m.Type({"login"}, "\n", /*withLauncher=*/false);
  EXPECT_EQ(outcome.status, 1);
  const std::string lead = UnableToLoad(m.authPath) + kIntro + kPressEnter +
                           "Could not open browser automatically. Navigate to this URL to login:\n\n"
                           "https://auth.velquarin.example/authorize?audience=";
  EXPECT_TRUE(outcome.out.starts_with(lead)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\n\nEnter authentication code: Error: EOF\n")) << outcome.out;
}

TEST(LoginE2E, OlderApiTreePrintsTheUrlWithoutLaunchingABrowser) {
  LoginMachine m;
  const std::string stdinPath = ScratchDir::Write(m.scratch.root + "/typed", "", 0600);
  const Outcome outcome = RunProgram({.args = {"login"},
                                      .environment = {{"VELQUARIN_API_VERSION", "v1alpha1"}, {"PATH", m.bin}},
                                      .stdinPath = stdinPath});
  EXPECT_EQ(outcome.status, 1);
  const std::string lead = UnableToLoad(m.authPath) + kIntro +
                           "\nNavigate to this URL to login:\n\nhttps://auth.velquarin.example/authorize?audience=";
  EXPECT_TRUE(outcome.out.starts_with(lead)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\n\nEnter authentication code: Error: EOF\n")) << outcome.out;
  EXPECT_TRUE(m.Launched().empty());
}

TEST(LoginE2E, DialogueFailuresEndTheRunAndWriteNoFile) {
  struct Case {
    std::string name;
    std::string typed;
    std::string ending;
  };
  const Case cases[] = {
      {"wrong state", "\nthe-code\nforged\n",
       "Enter authentication code: Enter state: Error: " + std::string(kStateMismatch) + "\n"},
      {"no input at all", "", "Enter authentication code: Error: EOF\n"},
      {"end of input at the code prompt", "\n \n",
       "Enter authentication code: Enter authentication code: Error: EOF\n"},
      {"end of input at the state prompt", "\nthe-code\n", "Enter authentication code: Enter state: Error: EOF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoginMachine m;
    const Outcome outcome = m.Type({"login"}, c.typed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, UnableToLoad(m.authPath) + kIntro + kPressEnter + c.ending);
    EXPECT_FALSE(std::filesystem::exists(m.authPath));
  }
}

// A random source that cannot supply bytes ends the login with its error
// before any authorization URL exists, and writes no file.
TEST(LoginE2E, ARandomSourceThatFailsEndsTheRunWithItsError) {
  LoginMachine m;
  const std::string stdinPath = ScratchDir::Write(m.scratch.root + "/typed", "\nthe-code\nstate\n", 0600);
  const Outcome outcome = RunProgram({.args = {"login"},
                                      .environment = {{"VELQUARIN_API_VERSION", std::nullopt},
                                                      {"PATH", m.bin},
                                                      {"LD_LIBRARY_PATH", VELQUARIN_FAILING_LIBCRYPTO_DIR}},
                                      .stdinPath = stdinPath});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.out, UnableToLoad(m.authPath) +
                             "Error: secure random source failed: error:1:random number generator::no entropy "
                             "source\n");
  EXPECT_TRUE(m.Launched().empty());
  EXPECT_FALSE(std::filesystem::exists(m.authPath));
}

TEST(LoginE2E, ExpiredTokenWithoutRefreshTokenStartsANewLogin) {
  LoginMachine m;
  m.WriteAuth("version: 1.0.0\ntokens:\n    e2e:\n        access_token: a\n        expiry: 2001-01-01T00:00:00Z\n");
  const std::string before = ScratchDir::Read(m.authPath);
  const Outcome outcome = m.Type({"login"}, "\nthe-code\nforged\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Checking for auth state...\nLoading auth state from " + m.authPath +
                             "\nCan't use existing auth state: no refresh token available and token expired\n" +
                             kIntro + kPressEnter + "Enter authentication code: Enter state: Error: " + kStateMismatch +
                             "\n");
  EXPECT_EQ(ScratchDir::Read(m.authPath), before);
}

TEST(LoginE2E, ProfileWithoutAccountTouchesNoFile) {
  LoginMachine m;
  m.WriteAuth("not an auth file");
  for (const char* profile : {"ghost", "undefined"}) {
    const Outcome outcome = m.Type({"login", "--profile", profile}, "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, std::string("Error: No account information for profile: ") + profile + "\n");
  }
  EXPECT_EQ(ScratchDir::Read(m.authPath), "not an auth file");
  EXPECT_TRUE(m.Launched().empty());
}

// A message that cannot be written ends the run at once, reported on
// standard error alone.
TEST(LoginE2E, FailedWritesEndTheRunAtOnce) {
  const std::string full = "write /dev/stdout: no space left on device\n";
  LoginMachine m;
  const Outcome dialogue =
      RunProgram({.args = {"login"}, .environment = {{"PATH", m.bin}}, .stdoutPath = Devices().full});
  EXPECT_EQ(dialogue.status, 1);
  EXPECT_EQ(dialogue.err, full);
  EXPECT_TRUE(m.Launched().empty());

  const std::string path = m.scratch.root + "/generated";
  const Outcome setup = RunProgram({.args = {"config", "setup", "acme", "-o", path}, .stdoutPath = Devices().full});
  EXPECT_EQ(setup.status, 1);
  EXPECT_EQ(setup.err, full);
  EXPECT_TRUE(ScratchDir::Read(path).ends_with("account: acme\n")) << "the file was written before the notice";
}

// A login that sends nothing loads neither the HTTP library nor TLS.
TEST(LoginE2E, StoredTokensCheckLoadsNoNetworkLibrary) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  LoginMachine m;
  m.WriteAuth("version: 1.0.0\ntokens:\n    e2e:\n        access_token: a\n        expiry: 2099-01-01T00:00:00Z\n");
  const std::string trace = m.scratch.root + "/trace";
  const Outcome outcome = RunProgram({.args = {"login"},
                                      .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                                      .wrapper = {"strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace}});
  if (outcome.status != 0 && outcome.err.find("ptrace") != std::string::npos) GTEST_SKIP() << outcome.err;
  ASSERT_TRUE(Succeeded(outcome));
  const std::string opened = ScratchDir::Read(trace);
  EXPECT_NE(opened.find(m.authPath), std::string::npos) << "the trace recorded nothing";
  for (const char* library : {"libcurl", "libssl", "openssl.cnf", "httplib"}) {
    EXPECT_EQ(opened.find(library), std::string::npos) << library;
  }
}

// Standard input that the test types into while the program runs: a named
// pipe held open for writing, so that the program blocks at each prompt.
class Keyboard {
 public:
  explicit Keyboard(const std::string& path) : path_(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Read and write, so that opening it blocks neither side.
    fd_ = ::open(path.c_str(), O_RDWR);
    EXPECT_GE(fd_, 0);
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  ~Keyboard() { Close(); }

  [[nodiscard]] const std::string& Path() const { return path_; }
  void Type(const std::string& text) const { EXPECT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size())); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The program run as a user does: Enter opens the browser, the user signs in
// at the platform, and pastes the code and state shown.
Outcome SignInAndPaste(LoginMachine& m, const velquarin::testing::PlatformTls& tls, std::vector<std::string> args) {
  Keyboard keyboard(m.scratch.root + "/keyboard");
  auto environment = tls.Environment();
  environment["PATH"] = m.bin;
  environment["VELQUARIN_API_VERSION"] = std::nullopt;
  Process program({.args = std::move(args), .environment = environment, .stdinPath = keyboard.Path()});
  keyboard.Type("\n");
  for (int i = 0; i < 500 && m.Launched().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto launched = m.Launched();
  EXPECT_EQ(launched.size(), 2u) << "the browser was not opened";
  if (launched.size() == 2) {
    const auto signIn = velquarin::testing::SignInAt(m.platform.Port(), launched[1]);
    EXPECT_EQ(signIn.status, 302);
    keyboard.Type(signIn.code + "\n" + signIn.state + "\n");
  }
  keyboard.Close();
  return program.Wait();
}

// The whole login as a user does it: Enter opens the browser, the user signs
// in, and pastes the code and state shown; the program exchanges them at
// https://auth.velquarin.example, reached through the proxy, for tokens it
// stores beside the other profiles' ones.
TEST(LoginE2E, PastedCodeAndStateAreExchangedThroughTheProxy) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string before;  // the auth file before the run
  };
  const std::string other = "    other:\n        access_token: other-access\n        expiry: 2099-01-01T00:00:00Z\n";
  const std::string staleE2e = "    e2e:\n        access_token: stale\n        expiry: 2001-01-01T00:00:00Z\n";
  const std::string head = "version: 1.0.0\ntokens:\n";
  const Case cases[] = {
      {"stored tokens unusable", {"login"}, head + other + staleE2e},
      {"forced", {"login", "--force"}, head + other + staleE2e},
      {"no file read", {"login", "--file", "-"}, head + other},
      // An empty file holds no tokens to keep.
      {"forced over an empty file", {"login", "--force"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoginMachine m;
    auto tls = velquarin::testing::PlatformTls::Start(m.platform.Server(), m.scratch.root);
    ASSERT_TRUE(tls) << tls.error().message();
    ScratchDir::Write(m.authPath, c.before, 0644);

    const Outcome outcome = SignInAndPaste(m, **tls, c.args);
    ASSERT_TRUE(Succeeded(outcome));
    EXPECT_TRUE(
        outcome.out.ends_with(std::string(kPressEnter) + "Enter authentication code: Enter state: You're logged in!\n"))
        << outcome.out;
    EXPECT_EQ((*tls)->ProxyRequestLines(), std::vector<std::string>{"CONNECT auth.velquarin.example:443 HTTP/1.1"});
    EXPECT_EQ(ScratchDir::Perm(m.authPath), 0600u);
    const YAML::Node tokens = YAML::LoadFile(m.authPath)["tokens"];
    EXPECT_EQ(tokens["e2e"]["access_token"].as<std::string>(), "access-token-0001");
    EXPECT_EQ(tokens["e2e"]["refresh_token"].as<std::string>(), "refresh-token-0001");
    if (c.before.empty()) {
      EXPECT_EQ(tokens.size(), 1u);
    } else {
      EXPECT_EQ(tokens["other"]["access_token"].as<std::string>(), "other-access");
      EXPECT_EQ(tokens.size(), 2u);
    }
  }
}

// The code and the verifier go to the token endpoint and nowhere else: a
// redirect to another host is refused, and nothing is stored.
TEST(LoginE2E, TheCodeExchangeFollowsNoRedirectToAnotherHost) {
  LoginMachine m;
  velquarin::testing::FakePlatform elsewhere;
  auto tls = velquarin::testing::PlatformTls::Start(m.platform.Server(), m.scratch.root);
  ASSERT_TRUE(tls) << tls.error().message();
  m.platform.Faults().FailNext(
      "POST", "/oauth/token", velquarin::testing::Reply{307, "", "", {{"Location", elsewhere.Url() + "/oauth/token"}}});
  const Outcome outcome = SignInAndPaste(m, **tls, {"login"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with(std::string(kPressEnter) +
                                    "Enter authentication code: Enter state: Error: Post "
                                    "\"https://auth.velquarin.example/oauth/token\": not following the redirect to \"" +
                                    elsewhere.Url() +
                                    "/oauth/token\": another origin, and the request carries a body\n"))
      << outcome.out;
  EXPECT_TRUE(elsewhere.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(m.authPath));
}

// A code exchanged for an answer without an access token logs nobody in:
// the run ends with the refusal and writes no auth file.
TEST(LoginE2E, AnExchangeAnswerWithoutAnAccessTokenStoresNothing) {
  LoginMachine m;
  auto tls = velquarin::testing::PlatformTls::Start(m.platform.Server(), m.scratch.root);
  ASSERT_TRUE(tls) << tls.error().message();
  m.platform.Faults().FailNext("POST", "/oauth/token", velquarin::testing::Reply{200, "application/json", "{}", {}});
  const Outcome outcome = SignInAndPaste(m, **tls, {"login"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with(std::string(kPressEnter) +
                                    "Enter authentication code: Enter state: Error: token request failed: response "
                                    "holds no access_token\n"))
      << outcome.out;
  EXPECT_FALSE(std::filesystem::exists(m.authPath));
}

// A line typed at a prompt holds at most 64 KiB: one longer ends the run at
// that prompt.
TEST(LoginE2E, ALineOver64KiBAtAnyPromptEndsTheRun) {
  LoginMachine m;
  const std::string tooLong = "Error: input line too long (more than 64 KiB)\n";
  const std::string beforeEnter =
      UnableToLoad(m.authPath) + kIntro + "\nPress Enter to open auth.velquarin.example in your browser...";
  const std::string line(64 << 10, 'x');
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string typed;
    std::string out;
    bool opened;  // the browser was opened
  };
  const Case cases[] = {
      {"login, at Enter", {"login"}, line + "x\n", beforeEnter + tooLong, false},
      {"login, at the code",
       {"login"},
       "\n" + line + "x\nthe-code\n",
       UnableToLoad(m.authPath) + kIntro + kPressEnter + "Enter authentication code: " + tooLong,
       true},
      {"login, at the state",
       {"login"},
       "\nthe-code\n" + line + "x\n",
       UnableToLoad(m.authPath) + kIntro + kPressEnter + "Enter authentication code: Enter state: " + tooLong,
       true},
      // Exactly 64 KiB is a name, which the file lacks.
      {"activate, at the limit",
       {"config", "profile", "activate"},
       line + "\n",
       "Enter a profile name to activate: Error: no such profile: " + line + "\n",
       false},
      {"activate",
       {"config", "profile", "activate"},
       line + "x\n",
       "Enter a profile name to activate: " + tooLong,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(m.record);
    const Outcome outcome = m.Type(c.args, c.typed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(m.Launched().empty(), !c.opened);
  }
}

// An input that never ends a line, a zero device (the test's own node), ends
// the run at the first prompt instead of being read on for ever.
TEST(LoginE2E, AnEndlessLineEndsTheRunAtThePrompt) {
  LoginMachine m;
  const std::string& zero = Devices().zero;
  const std::string tooLong = "Error: input line too long (more than 64 KiB)\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"config", "profile", "activate"}, "Enter a profile name to activate: " + tooLong},
      {{"login"},
       UnableToLoad(m.authPath) + kIntro + "\nPress Enter to open auth.velquarin.example in your browser..." + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Process run(
        {.args = c.args, .environment = {{"VELQUARIN_API_VERSION", std::nullopt}, {"PATH", m.bin}}, .stdinPath = zero});
    const Outcome outcome = run.WaitAtMost(std::chrono::seconds(30));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
  }
  EXPECT_TRUE(m.Launched().empty());
  EXPECT_FALSE(std::filesystem::exists(m.authPath));
}

// Stored tokens that no request could carry are no session to go on with.
TEST(LoginE2E, AStoredTokenOfMegabytesStartsANewLogin) {
  LoginMachine m;
  m.WriteAuth("version: 1.0.0\ntokens:\n    e2e:\n        access_token: " + std::string(1 << 20, 'a') +
              "\n        expiry: 2099-01-01T00:00:00Z\n");
  const Outcome outcome = m.Type({"login"}, "\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.starts_with("Checking for auth state...\nLoading auth state from " + m.authPath +
                                      "\nCan't use existing auth state: the stored access_token is longer than 64 KiB "
                                      "(1048576 bytes)\n" +
                                      kIntro))
      << outcome.out.substr(0, 400);
}

// Another run holds the auth file's lock when the user has pasted the code:
// the code is not sent while it does. The run says what it waits for, and
// either Ctrl-C ends it at once, with nothing spent or written, or the lock's
// release lets it exchange the code and store the tokens.
TEST(LoginE2E, TheCodeExchangeWaitsForTheAuthFilesLockInTheOpen) {
  for (const bool interrupted : {true, false}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "lock released");
    LoginMachine m;
    auto tls = velquarin::testing::PlatformTls::Start(m.platform.Server(), m.scratch.root);
    ASSERT_TRUE(tls) << tls.error().message();
    Keyboard keyboard(m.scratch.root + "/keyboard");
    auto environment = (*tls)->Environment();
    environment["PATH"] = m.bin;
    environment["VELQUARIN_API_VERSION"] = std::nullopt;
    Process program({.args = {"login"}, .environment = environment, .stdinPath = keyboard.Path()});
    keyboard.Type("\n");
    for (int i = 0; i < 500 && m.Launched().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m.Launched().size(), 2u) << "the browser was not opened";

    HeldLock held(m.authPath);
    const auto signIn = velquarin::testing::SignInAt(m.platform.Port(), m.Launched()[1]);
    ASSERT_EQ(signIn.status, 302);
    keyboard.Type(signIn.code + "\n" + signIn.state + "\n");
    ASSERT_TRUE(program.AwaitErr(WaitingLine(m.authPath), std::chrono::seconds(20)));
    const auto tokenRequests = [&] {
      const auto requests = m.platform.Requests();
      return std::count_if(requests.begin(), requests.end(),
                           [](const RecordedRequest& r) { return r.path == "/oauth/token"; });
    };
    EXPECT_EQ(tokenRequests(), 0) << "the code was sent while another run held the lock";

    if (interrupted) {
      program.Signal(SIGINT);
      const Outcome outcome = program.WaitAtMost(std::chrono::seconds(1));
      EXPECT_EQ(outcome.signal, SIGINT) << outcome.out << outcome.err;
      EXPECT_EQ(tokenRequests(), 0);
      EXPECT_EQ(ScratchDir::Names(m.scratch.home + "/.velquarin"), (std::vector<std::string>{"auth.lock", "config"}));
    } else {
      held.Release();
      keyboard.Close();
      const Outcome outcome = program.WaitAtMost(std::chrono::seconds(30));
      ASSERT_TRUE(Succeeded(outcome));
      EXPECT_TRUE(outcome.out.ends_with("You're logged in!\n")) << outcome.out;
      EXPECT_EQ(outcome.err, WaitingLine(m.authPath));
      EXPECT_EQ(tokenRequests(), 1);
      EXPECT_EQ(YAML::LoadFile(m.authPath)["tokens"]["e2e"]["access_token"].as<std::string>(), "access-token-0001");
    }
  }
}

// A lock that cannot be taken, or a file that could not take new tokens, is
// the run's error before any dialogue starts: whatever the stored tokens, no
// browser is opened and no code could be spent on tokens that are lost.
TEST(LoginE2E, AnAuthFileThatCannotTakeTokensEndsTheLoginBeforeTheDialogue) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> auth;  // the auth file, if any
    bool lockIsADirectory;
    std::string lead;   // what is written before the error
    std::string error;  // "@" stands for the scratch root
  };
  const std::string head = "version: 1.0.0\ntokens:\n    e2e:\n        access_token: a\n";
  const std::string loading = "Checking for auth state...\nLoading auth state from @/home/.velquarin/auth\n";
  const std::string lockError = "open @/home/.velquarin/auth.lock: is a directory";
  const Case cases[] = {
      {"expired tokens with a refresh token",
       {"login"},
       head + "        refresh_token: r\n        expiry: 2001-01-01T00:00:00Z\n",
       true,
       loading,
       lockError},
      {"expired tokens without a refresh token",
       {"login"},
       head + "        expiry: 2001-01-01T00:00:00Z\n",
       true,
       loading + "Can't use existing auth state: no refresh token available and token expired\n",
       lockError},
      {"no auth file", {"login"}, std::nullopt, true, UnableToLoad("@/home/.velquarin/auth"), lockError},
      {"forced", {"login", "--force"}, std::nullopt, true, "", lockError},
      {"--file through a link into a missing folder",
       {"login", "--file", "@/link"},
       std::nullopt,
       false,
       UnableToLoad("@/link"),
       "open @/missing/auth.lock: no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginMachine m;
    const auto scratched = [&](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, m.scratch.root);
      return text;
    };
    if (c.auth) m.WriteAuth(*c.auth);
    if (c.lockIsADirectory) std::filesystem::create_directories(m.authPath + ".lock");
    std::filesystem::create_symlink(m.scratch.root + "/missing/auth", m.scratch.root + "/link");
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) arg = scratched(arg);

    const Outcome outcome = m.Type(args, "\nthe-code\nthe-state\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, scratched(c.lead + "Error: " + c.error + "\n"));
    EXPECT_TRUE(m.Launched().empty());
    EXPECT_FALSE(std::filesystem::exists(m.scratch.root + "/missing"));
  }
}

TEST(ConfigE2E, SetupWritesOnceThenListAndActivateUseTheFile) {
  LoginMachine m;
  const std::string path = m.scratch.root + "/conf/config";
  const Outcome setup = m.Type({"config", "setup", "acme", "-o", path, "--profile", "dev"});
  ASSERT_TRUE(Succeeded(setup));
  EXPECT_EQ(setup.out, "Generated file: " + path + "\n");
  const std::string generated = ScratchDir::Read(path);
  EXPECT_TRUE(generated.starts_with("# Velquarin configuration file.\n#\n# Generated by ")) << generated;
  EXPECT_TRUE(generated.ends_with("\n\nversion: 1.0.0\nactive-profile: dev\n\nprofiles:\n  dev:\n    account: acme\n"))
      << generated;
  EXPECT_EQ(ScratchDir::Perm(path), 0600u);

  const Outcome refused = m.Type({"conf", "setup", "acme", "-o", path});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Error: refusing to overwrite config " + path + ": use --force if you mean it\n");

  const Outcome printed = m.Type({"config", "setup", "beta", "-o", "-"});
  EXPECT_TRUE(Succeeded(printed));
  EXPECT_TRUE(printed.out.ends_with("profiles:\n  default:\n    account: beta\n")) << printed.out;

  const Outcome listed = m.Type({"config", "profile", "list"});
  EXPECT_TRUE(Succeeded(listed));
  EXPECT_EQ(listed.out,
            "profile name         account              active\n"
            "e2e                  acme                 true\n"
            "ghost                                     false\n");

  const Outcome activated = m.Type({"config", "prof", "activate"}, "  ghost\n");
  EXPECT_TRUE(Succeeded(activated));
  EXPECT_EQ(activated.out, "Enter a profile name to activate: ");
  EXPECT_EQ(ScratchDir::Read(m.scratch.home + "/.velquarin/config"),
            "version: 1.0.0\nactive-profile: ghost\nprofiles:\n    e2e:\n        account: acme\n    ghost: null\n");

  const Outcome unknown = m.Type({"config", "profile", "activate", "staging"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "Error: no such profile: staging\n");

  const Outcome ended = m.Type({"config", "profile", "activate"}, "e2e");
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "Enter a profile name to activate: Error: EOF\n");
}

// A file-size limit of 1 KiB, which the messages stay below, makes the write
// of a new file with a long account name fail: the old file stays whole, and
// no part of the new one is left beside it.
TEST(ConfigE2E, SetupThatCannotWriteLeavesTheOldFile) {
  LoginMachine m;
  const std::string path = m.scratch.home + "/.velquarin/config";
  const std::string before = ScratchDir::Read(path);
  const Outcome outcome = RunProgram({.args = {"config", "setup", std::string(2000, 'a'), "--force", "-o", path},
                                      .wrapper = {"bash", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "limited"}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.starts_with("Generated file: " + path + "\nError: write " + path + ".tmp-")) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with(": file too large\n")) << outcome.out << outcome.err;
  EXPECT_EQ(ScratchDir::Read(path), before);
  EXPECT_EQ(ScratchDir::Names(m.scratch.home + "/.velquarin"), (std::vector<std::string>{"config", "config.lock"}));
}

// Names typed at setup that YAML would read otherwise are quoted in the file,
// so that later runs read them back as typed; listing them shows their
// control characters and line breaks as escapes, one row per profile.
TEST(ConfigE2E, SetupQuotesWhatWouldNotReadBackAndListEscapesIt) {
  LoginMachine m;
  const Outcome setup = m.Type({"config", "setup", "acme\nactive-profile: x", "--profile", "\x1b]0;t\x07", "--force",
                                "-o", m.scratch.home + "/.velquarin/config"});
  ASSERT_TRUE(Succeeded(setup));
  const Outcome listed = m.Type({"config", "profile", "list"});
  EXPECT_TRUE(Succeeded(listed));
  EXPECT_EQ(listed.out,
            "profile name         account              active\n"
            "\\x1b]0;t\\x07         acme\\nactive-profile: x true\n");
}

// A configuration file linked into place is rewritten where it is kept.
TEST(ConfigE2E, ActivateThroughALinkKeepsTheLink) {
  LoginMachine m;
  const std::string path = m.scratch.home + "/.velquarin/config";
  const std::string kept = m.scratch.root + "/dotfiles/config";
  std::filesystem::create_directories(m.scratch.root + "/dotfiles");
  std::filesystem::rename(path, kept);
  std::filesystem::create_symlink(kept, path);

  const Outcome activated = m.Type({"config", "profile", "activate", "ghost"});
  EXPECT_TRUE(Succeeded(activated));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(ScratchDir::Read(kept).starts_with("version: 1.0.0\nactive-profile: ghost\n")) << ScratchDir::Read(kept);
}

}  // namespace
}  // namespace velquarin::e2e
