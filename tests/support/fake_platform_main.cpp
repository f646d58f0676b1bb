// The fake platform as a program, for `make demo`, `make fake` and the benchmark: serves until
// SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "support/platform/stateful_platform.hpp"

// Reads the options, blocks the stop signals, starts the platform with scripted answers, prints
// its address and then waits for a stop signal.
int main(int argc, char** argv) {
  using velquarin::testing::PlatformOptions;
  using velquarin::testing::StatefulPlatform;

  CLI::App app{
      "Serves the platform's API from memory on 127.0.0.1 until SIGINT or SIGTERM, and prints its\n"
      "address. Every request must carry one of the --token values as its bearer token\n"
      "(fake-access-token when none is given); others are answered 401. Point a profile's base-url\n"
      "and data-plane-base-url at the address and put the token in the auth file: see README.md."};
  // 0 asks Listen for a free port; the check refuses anything outside 0 to 65535 before a server
  // starts.
  int port = 0;
  PlatformOptions options;
  std::vector<std::string> tokens;
  std::vector<std::string> refresh_tokens;
  app.add_option("--port", port, "port to listen on (0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--seed", options.seed, "number of connections, and of streams, to create at start");
  app.add_option("--seed-secrets", options.seed_secrets, "number of secrets to create at start");
  app.add_option("--token", tokens, "access token the requests must carry (repeatable; default fake-access-token)");
  app.add_option("--refresh-token", refresh_tokens,
                 "refresh token the token endpoint accepts (repeatable; default fake-refresh-token)");
  app.add_option("--data-plane-host", options.account.data_plane_hostname,
                 "data_plane_hostname of the account (default localhost:PORT)");
  app.add_option("--account", options.account.name, "the one account name served (default any)");
  CLI11_PARSE(app, argc, argv);
  // An empty list keeps the options' own token lists, so the defaults named in the help stand
  // unless --token or --refresh-token is given.
  if (!tokens.empty()) options.access_tokens = tokens;
  if (!refresh_tokens.empty()) options.refresh_tokens = refresh_tokens;

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads created later inherit this mask, which is why it must come before Listen starts the
  // server threads; a stop signal that reached one of them would otherwise take its default action
  // and end the process without the wait below.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // On failure the error's message goes to standard error and the program exits with status 1.
  auto platform = StatefulPlatform::Listen(port, std::move(options));
  if (!platform) {
    std::cerr << "fake_platform: " << platform.error().message() << '\n';
    return 1;
  }
  (*platform)->Server().RecordRequests(false);
  // A query that never yields a record: empty pages, each with a next token.
  (*platform)->Previews().Script("SELECT * FROM idle", {.pages = {}, .endless = true});
  // What a scan of a MySQL database finds.
  (*platform)->External().SetScanResult("mysql-cdc", velquarin::testing::Json::parse(R"([
    {"specifier": {"database-name": "shop", "table-name": "orders"},
     "schema_fields": [{"name": "id", "type": "INT"}, {"name": "note", "type": "VARCHAR"},
                       {"name": "placed", "type": "TIMESTAMP"}],
     "configuration": {"primary_key": ["id"]}},
    {"specifier": {"database-name": "shop", "table-name": "users"},
     "schema_fields": [{"name": "id", "type": "BIGINT"}, {"name": "name", "type": "TEXT"},
                       {"name": "active", "type": "BOOLEAN"}]}])"));
  // endl flushes, so a script reading the output through a pipe sees the address at once.
  std::cout << "listening on " << (*platform)->Url() << std::endl;

  int received = 0;
  // sigwait takes a pending signal from the blocked set; which one arrived is not used.
  sigwait(&stop_signals, &received);
  // Destroying the platform here, while main still runs, shuts it down before status 0 is
  // returned.
  platform->reset();
  return 0;
}
