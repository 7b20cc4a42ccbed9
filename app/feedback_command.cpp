// `zorn feedback`: our feedback endpoint. The game posts the player's
// feedback here; this process holds the mail account (in its config file,
// never in a client build) and sends each feedback as a mail.

#include <signal.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/config_file.h"
#include "platform/engine/log.h"
#include "platform/services/feedback_endpoint.h"

namespace zorn::app {

namespace {

using engine::Log;

struct FeedbackOptions {
  services::FeedbackEndpointSettings endpoint;
  std::string logLevel = "info";
  std::string config;
};

int runFeedbackEndpoint(const FeedbackOptions& options) {
  Log::setLevel(engine::parseLogLevel(options.logLevel).value_or(engine::LogLevel::Info));
  if (std::string problem = services::feedbackEndpointProblem(options.endpoint); !problem.empty()) {
    Log::error("Feedback endpoint failed to start: {}", problem);
    return 2;
  }
  // Blocked before the endpoint's threads start, so they inherit the mask and
  // SIGINT and SIGTERM reach the wait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  services::FeedbackEndpoint endpoint(options.endpoint);
  if (!endpoint.start()) return 1;
  int signal = 0;
  sigwait(&stop, &signal);
  Log::info("Feedback endpoint stopping on {}", strsignal(signal));
  endpoint.stop();
  return 0;
}

// Every option; the same list parses the command line and, key for key, the config file.
void addFeedbackOptions(CLI::App& command, FeedbackOptions& options) {
  services::FeedbackEndpointSettings& e = options.endpoint;
  command.add_option("--bind", e.bind, "127.x.x.x address to listen on")->capture_default_str();
  command.add_option("--port", e.port, "TCP port (0: any free port)")->capture_default_str();
  command.add_option("--smtp-host", e.smtp.host, "mail submission server (required)");
  command.add_option("--smtp-port", e.smtp.port, "its port")->capture_default_str();
  command.add_option("--smtp-user", e.smtp.username, "the sender account's login");
  command.add_option("--smtp-password", e.smtp.password, "its password (config file only)");
  command.add_option("--smtp-ca-file", e.smtp.caFile,
                     "CA bundle to check the server's certificate with (default: the system's)");
  command
      .add_option("--smtp-require-tls", e.smtp.requireTls,
                  "STARTTLS required (false only for a server on 127.x.x.x)")
      ->default_str("true");
  command.add_option("--smtp-timeout", e.smtp.timeoutSeconds, "seconds per mail")
      ->check(CLI::Range(1, 300))
      ->capture_default_str();
  command.add_option("--mail-from", e.mailFrom,
                     "the sender, e.g. \"Zorn <feedback@example.org>\" (required)");
  command.add_option("--mail-to", e.mailTo, "the recipient of every feedback (required)");
  command.add_option("--max-request-bytes", e.maxRequestBytes, "largest feedback request")
      ->check(CLI::Range(256, 1024 * 1024))
      ->capture_default_str();
  command.add_option("--log-level", options.logLevel, "lowest level of log lines written")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
      ->capture_default_str();
}

// The command's own arguments with the config file they name (the command
// line wins); a key that names no option is an error.
std::string loadFeedbackOptions(const std::vector<std::string>& arguments,
                                FeedbackOptions& options) {
  CLI::App parser{"zorn feedback", "zorn feedback"};
  addFeedbackOptions(parser, options);
  return ParseWithConfigFile(parser, arguments, "the keys are the long options without --");
}

}  // namespace

void addFeedbackCommand(CLI::App& app, const std::vector<std::string>& arguments) {
  CLI::App* command = app.add_subcommand(
      "feedback", "run the feedback endpoint that mails the players' feedback (127.0.0.1 only)");
  auto shown = std::make_shared<FeedbackOptions>();
  addFeedbackOptions(*command, *shown);
  // Read by loadFeedbackOptions; declared here too so --help lists it.
  command->add_option("--config", shown->config,
                      "read options from this TOML file (keys: the long option names without "
                      "--; the command line wins); keep smtp-password here, not on the command "
                      "line");
  // Held by the callback: CLI11 writes into these fields while it parses.
  command->callback([arguments, shown] {
    const auto name = std::find(arguments.begin(), arguments.end(), "feedback");
    const std::vector<std::string> own(name == arguments.end() ? name : name + 1, arguments.end());
    FeedbackOptions options;
    if (std::string problem = loadFeedbackOptions(own, options); !problem.empty()) {
      fmt::print(stderr, "zorn feedback: {}\n", problem);
      throw CLI::RuntimeError(2);
    }
    if (const int status = runFeedbackEndpoint(options); status != 0)
      throw CLI::RuntimeError(status);
  });
}

}  // namespace zorn::app
