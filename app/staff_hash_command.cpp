/*
 * Implements the staff-hash subcommand, which reads a password from standard input and prints its
 * verifier. Someone at a terminal has to type the password twice, while piped input is read once.
 * run() wipes its password strings before it returns, and a non-zero status leaves the callback as
 * a CLI::RuntimeError.
 */
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/commands.h"
#include "game/config/StaffPassword.h"

namespace zorn::app {
namespace {

// Reads one line from standard input; at a terminal the typed characters are
// not echoed. Returns false at end of input.
bool readSecretLine(const char* prompt, std::string& line) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the newline, so the next output starts on a fresh line after Enter.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // A last line without a newline still counts as read; only end of input with no characters gives
  // false.
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // Input with CRLF line ends would otherwise hash the carriage return as part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return got;
}

void wipe(std::string& secret) {
  // A plain memset could be optimised away. This must come before clear(), which sets the size to
  // 0.
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

int run(bool moderate) {
  std::string password;
  std::string again;
  if (!readSecretLine("Staff password: ", password) || password.empty()) {
    std::fputs("zorn staff-hash: no password given\n", stderr);
    wipe(password);
    return 1;
  }
  if (::isatty(STDIN_FILENO) != 0) {
    // At end of input again stays empty and cannot equal the non-empty password, so the result
    // needs no test.
    readSecretLine("Repeat the password: ", again);
    const bool same = again == password;
    wipe(again);
    if (!same) {
      std::fputs("zorn staff-hash: the passwords differ\n", stderr);
      wipe(password);
      return 1;
    }
  }
  auto verifier = game::StaffPassword::MakeVerifier(
      password, moderate ? game::StaffPassword::Strength::Moderate
                         : game::StaffPassword::Strength::Interactive);
  wipe(password);
  if (!verifier) {
    std::fputs("zorn staff-hash: hashing failed (out of memory?)\n", stderr);
    return 1;
  }
  // Only the verifier goes to standard output, so it can be piped into content.
  std::puts(verifier->c_str());
  return 0;
}

}  // namespace

void addStaffHashCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "staff-hash",
      "Read a staff password at a prompt (without echo) and print its verifier for the "
      "\"Password\" field of a GameTeam entry in the server's staff file (zorn server --staff)");
  // The flag is bound by reference and read after this function returns, so the callback shares
  // its ownership.
  auto moderate = std::make_shared<bool>(false);
  command->add_flag("--moderate", *moderate,
                    "Use libsodium's moderate Argon2id limits (256 MiB) instead of interactive");
  command->callback([moderate] {
    const int status = run(*moderate);
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace zorn::app
