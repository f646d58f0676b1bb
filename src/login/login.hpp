#pragma once
// The login command: uses the stored tokens while they are valid or can be
// refreshed; otherwise runs the authorization-code flow with PKCE by hand (the
// user opens the authorization URL, signs in, and pastes the code and state
// shown) and stores the new tokens in the auth file.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/service/auth/code_verifier.hpp"
#include "sdk/service/auth/config.hpp"
#include "util/fs/fs.hpp"
#include "util/line_reader.hpp"

namespace velquarin::login {

// Opens a URL for the user.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual core::Status OpenURL(const std::string& url) = 0;
};

class Login final : public command::Command, public command::ConfigAware {
 public:
  // From the session profile and the command line.
  std::string ProfileName;
  std::string Account;
  std::string BaseUrl;
  bool Force = false;
  bool EnableCallback = false;  // no flag sets it
  std::string AuthFile;         // --file; "-" reads no file

  // What the run works with; NewLogin fills them, tests replace them.
  util::fs::FileSystemPtr fs;
  std::string home;  // $HOME, where the default auth file is
  std::shared_ptr<util::LineReader> in;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;  // the command's error writer: where a wait for the auth file's lock is told
  service::auth::Int63Source randSource;
  std::shared_ptr<http::HttpClient> httpClient;
  std::shared_ptr<const service::auth::Clock> clock;
  std::shared_ptr<Browser> browser;  // none: the URL is printed for the user to open

  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  // The first non-blank line typed after the prompt, trimmed; a last line
  // without a line feed counts. The end of the input is ErrEOF.
  core::Result<std::string> promptInput(std::string_view prompt);

 private:
  // Writes a message of the dialogue and flushes it; a failed write is an
  // error that ends the run at once.
  core::Status say(std::string_view text);
};

// Reads `in` through one buffered reader and writes every message to `out`;
// the OAuth context gets a secure random source, a new HTTP client over
// libcurl with the environment's settings and the wall clock.
std::shared_ptr<Login> NewLogin(util::fs::FileSystemPtr fs, const appconfig::Environment& env, std::istream& in,
                                std::ostream& out, std::shared_ptr<Browser> browser);

// "login" with the override flags, --force and --file/-f.
std::unique_ptr<cli::Command> NewLoginCommand(std::shared_ptr<Login> login, util::fs::FileSystemPtr fs,
                                              const appconfig::Environment& env);

// The command as the trees add it, over the process's standard input and
// output. The current tree opens the URL with the system browser; the legacy
// tree prints it for the user to open.
std::unique_ptr<cli::Command> NewBrowserLoginCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewPrintUrlLoginCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env);

}  // namespace velquarin::login
