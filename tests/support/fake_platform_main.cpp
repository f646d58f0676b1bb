// The fake platform as a program, for the demo and the benchmark: serves until
// SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "support/platform/stateful_platform.hpp"

int main(int argc, char** argv) {
  using velquarin::testing::PlatformOptions;
  using velquarin::testing::StatefulPlatform;

  CLI::App app{"Serves the platform's API from memory on 127.0.0.1."};
  int port = 0;
  PlatformOptions options;
  std::vector<std::string> tokens;
  std::vector<std::string> refresh_tokens;
  app.add_option("--port", port, "port to listen on (0 picks a free one)");
  app.add_option("--seed", options.seed, "number of connections, and of streams, to create at start");
  app.add_option("--seed-secrets", options.seed_secrets, "number of secrets to create at start");
  app.add_option("--token", tokens, "accepted access token (repeatable)");
  app.add_option("--refresh-token", refresh_tokens, "accepted refresh token (repeatable)");
  app.add_option("--data-plane-host", options.account.data_plane_hostname,
                 "data_plane_hostname of the account (default localhost:PORT)");
  app.add_option("--account", options.account.name, "the one account name served (default any)");
  CLI11_PARSE(app, argc, argv);
  if (!tokens.empty()) options.access_tokens = tokens;
  if (!refresh_tokens.empty()) options.refresh_tokens = refresh_tokens;

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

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
  std::cout << "listening on " << (*platform)->Url() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  platform->reset();
  return 0;
}
