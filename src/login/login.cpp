#include "login/login.hpp"

#include <iostream>

#include <fmt/format.h>

#include "appconfig/auth.hpp"
#include "appconfig/clients.hpp"
#include "appconfig/flags.hpp"
#include "appconfig/options.hpp"
#include "appconfig/stored_tokens.hpp"
#include "browser/browser.hpp"
#include "cli/must_write.hpp"
#include "command/cobra_flags/flag_support.hpp"
#include "command/completion.hpp"
#include "core/gotext.hpp"
#include "sdk/hosts.hpp"
#include "sdk/service/auth/context.hpp"
#include "util/terminal.hpp"

namespace velquarin::login {
namespace {

using service::auth::TokenSet;

class SystemBrowser final : public Browser {
 public:
  explicit SystemBrowser(std::string path) : browser_{.Path = std::move(path)} {}
  core::Status OpenURL(const std::string& url) override { return browser_.OpenURL(url); }

 private:
  browser::Browser browser_;
};

}  // namespace

core::Status Login::say(std::string_view text) {
  *out << text;
  return cli::MustWrite(*out);
}

core::Status Login::AcceptConfig(const appconfig::ConfigPtr& config) {
  ProfileName = config->GetSessionProfileName();
  auto profile = config->GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  Account = (*profile)->Account;
  BaseUrl = (*profile)->BaseUrl;
  const auto file = config->Flags.find("file");
  AuthFile = file != config->Flags.end() ? file->second : "";
  Force = config->Flags.contains("force");
  EnableCallback = config->Flags.contains("callback");
  err = config->Err;
  return core::Ok();
}

core::Result<std::string> Login::promptInput(std::string_view prompt) {
  for (;;) {
    if (auto said = say(prompt); !said) return core::Fail(said.error());
    auto line = in->ReadLine();
    if (line.error && line.text.empty()) return core::Fail(*line.error);
    std::string answer = command::cobra_flags::TrimSpace(line.text);
    if (!answer.empty()) return answer;
  }
}

core::Status Login::Run() {
  appconfig::AuthPtr auth = *appconfig::NewAuth({});
  if (!ProfileName.empty() && Account.empty()) {
    return core::Failf("No account information for profile: {}", ProfileName);
  }

  if (!Force && AuthFile != "-") {
    if (auto said = say("Checking for auth state...\n"); !said) return said;
    auto resolved = appconfig::AuthPathOrDefault(AuthFile, home);
    if (!resolved) return core::Fail(resolved.error());
    const std::string& path = *resolved;
    if (auto info = fs->Stat(path); !info) {
      auth->FilePath = AuthFile;
      if (auto said = say(fmt::format("Unable to load auth state from {} - {}\n", path, info.error().message())); !said)
        return said;
    } else {
      if (auto said = say(fmt::format("Loading auth state from {}\n", path)); !said) return said;
      auto loaded = appconfig::NewAuth({appconfig::WithAuthYamlFile(fs, path)});
      if (!loaded) return core::Fail(loaded.error());
      auth = *loaded;
    }
  }

  const appconfig::StoredTokensPlace place{fs, home, auth->FilePath, ProfileName, err};
  if (const auto stored = auth->Tokens.find(ProfileName); stored != auth->Tokens.end() && stored->second) {
    const TokenSet previous = *stored->second;
    // The stored tokens are refreshed as every run refreshes them: one run at
    // a time, the new set stored before another may look (the refresh token
    // is spent once the server has answered).
    auto session = appconfig::NewStoredAuthContext(Account, clock, httpClient, randSource, BaseUrl, place,
                                                   std::make_shared<TokenSet>(previous));
    if (!session) return core::Fail(session.error());
    const auto validFor = [&](const core::Time& expiry) { return core::DurationString(expiry.Sub(clock->Now())); };
    const auto sayRefreshed = [&](const core::Time& expiry) {
      return say(fmt::format("Refreshed access tokens - you're logged in! (valid for {})\n", validFor(expiry)));
    };
    auto token = (*session)->GetToken();
    if (token) {
      if (token->AccessToken == previous.AccessToken && token->RefreshToken == previous.RefreshToken) {
        return say(fmt::format("Tokens still valid - you're logged in! (valid for {})\n", validFor(token->Expiry)));
      }
      // Stored already, with the stored refresh token kept when the answer had none.
      return sayRefreshed(token->Expiry);
    }
    // The refresh went through and only storing its answer failed: that is
    // the run's error, told after what the refresh achieved.
    if (const auto* unstored = token.error().As<appconfig::TokensNotStored>()) {
      if (auto said = sayRefreshed(unstored->Expiry); !said) return said;
      return std::unexpected(token.error());
    }
    // Only tokens that cannot be used call for a new login: a lock, a file or
    // a network that failed would fail it too, after the code is spent.
    if (!service::auth::AreUnusable(token.error())) return std::unexpected(token.error());
    if (auto said =
            say(fmt::format("Can't use existing auth state: {}\n", util::EscapeControls(token.error().message())));
        !said)
      return said;
  }

  // The file must be able to take the new tokens before the user signs in for
  // them; the code's answer is stored as the session takes it, under the
  // file's lock, the stop signals held from the answer to the rename.
  if (auto storable = appconfig::CheckTokensStorable(place); !storable) return storable;
  auto context = appconfig::NewStoredAuthContext(Account, clock, httpClient, randSource, BaseUrl, place,
                                                 std::make_shared<TokenSet>());
  if (!context) return core::Fail(context.error());

  const auto url = (*context)->AuthUrl();
  if (!url) return std::unexpected(url.error());
  const std::string intro =
      "To login, you'll need to authenticate with your browser.\n"
      "Once authenticated, you will receive an auth code and state.\n"
      "Copy these values and paste them into the prompts below.\n";
  if (auto said = say(intro); !said) return said;
  if (browser) {
    if (auto said = say(fmt::format("\nPress Enter to open {} in your browser...", hosts::kProdAuthHost)); !said)
      return said;
    // Only the key press counts, not what was typed or whether input ended;
    // a line past the bound ends the run, as at every prompt.
    if (auto line = in->ReadLine(); line.error && line.error->Is(util::ErrLineTooLong)) return core::Fail(*line.error);
    if (auto said = say("\n"); !said) return said;
    if (auto opened = browser->OpenURL(*url); !opened) {
      const std::string text =
          fmt::format("Could not open browser automatically. Navigate to this URL to login:\n\n{}\n\n", *url);
      if (auto said = say(text); !said) return said;
    }
  } else {
    if (auto said = say(fmt::format("\nNavigate to this URL to login:\n\n{}\n\n", *url)); !said) return said;
  }

  auto code = promptInput("Enter authentication code: ");
  if (!code) return core::Fail(code.error());
  auto state = promptInput("Enter state: ");
  if (!state) return core::Fail(state.error());

  if (auto exchanged = (*context)->ExchangeCode(*code, *state); !exchanged) {
    if (!exchanged.error().As<appconfig::TokensNotStored>()) return core::Fail(exchanged.error());
    // Signed in, but the auth file could not take the tokens: that is told
    // after the sign-in, as the run's error.
    if (auto said = say("You're logged in!\n"); !said) return said;
    return std::unexpected(exchanged.error());
  }
  if (auto token = (*context)->GetToken(); !token) return core::Fail(token.error());
  return say("You're logged in!\n");
}

std::shared_ptr<Login> NewLogin(util::fs::FileSystemPtr fs, const appconfig::Environment& env, std::istream& in,
                                std::ostream& out, std::shared_ptr<Browser> browser) {
  auto login = std::make_shared<Login>();
  login->fs = std::move(fs);
  login->home = env.Home;
  login->in = std::make_shared<util::LineReader>(in);
  login->out = &out;
  login->randSource = appconfig::MustNewRandSource();
  login->httpClient = std::make_shared<http::HttpClient>(http::NewCurlTransport(env.Http));
  login->clock = service::auth::WallClock;
  login->browser = std::move(browser);
  return login;
}

std::unique_ptr<cli::Command> NewLoginCommand(std::shared_ptr<Login> login, util::fs::FileSystemPtr fs,
                                              const appconfig::Environment& env) {
  auto command = std::make_unique<cli::Command>("login");
  command->ValidArgsFunction = command::DisableFileCompletion;
  command->Flags().AddFlagSet(appconfig::OverrideFlagSet());
  command->Flags().Bool("force", "", false, "force login even if cached token is valid");
  command->Flags().String("file", "f", "", "auth file path or -");
  // --account and --base-url are accepted and change nothing.
  command->RunE = command::BindCommandRunner(
      std::move(login), {appconfig::WithConfFileSupport(std::move(fs), env),
                         appconfig::BindFlags({{"profile", appconfig::ToConf("active-profile")}})});
  return command;
}

std::unique_ptr<cli::Command> NewBrowserLoginCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  return NewLoginCommand(NewLogin(fs, env, std::cin, std::cout, std::make_shared<SystemBrowser>(env.Path)), fs, env);
}

std::unique_ptr<cli::Command> NewPrintUrlLoginCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  return NewLoginCommand(NewLogin(fs, env, std::cin, std::cout, nullptr), fs, env);
}

}  // namespace velquarin::login
