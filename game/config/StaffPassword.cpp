/*
 * Makes and checks Argon2id password verifiers through libsodium. MakeVerifier and Verify both
 * need sodiumReady to succeed, and IsVerifier is the form test that Verify applies before it
 * copies the text.
 */
#include "game/config/StaffPassword.h"

#include <sodium.h>

#include "platform/engine/log.h"

namespace zorn::game {
namespace {

// sodium_init gives 0 on the first start, 1 when already started and -1 on failure, so both 0 and
// 1 count as ready.
bool sodiumReady() {
  // sodium_init is idempotent and thread-safe; the result never changes.
  static const bool ready = sodium_init() >= 0;
  if (!ready) engine::Log::error("Password hashing is unavailable: libsodium failed to start");
  return ready;
}

}  // namespace

std::optional<std::string> StaffPassword::MakeVerifier(std::string_view password,
                                                       Strength strength) {
  if (!sodiumReady()) return std::nullopt;
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (strength == Strength::Minimal) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    memory = crypto_pwhash_MEMLIMIT_MIN;
  } else if (strength == Strength::Moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    memory = crypto_pwhash_MEMLIMIT_MODERATE;
  }
  char verifier[crypto_pwhash_STRBYTES];
  // The algorithm is named outright so that the text starts with the "$argon2id$" prefix
  // IsVerifier looks for.
  if (crypto_pwhash_str_alg(verifier, password.data(), password.size(), ops, memory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(verifier);
}

bool StaffPassword::IsVerifier(std::string_view text) {
  return text.starts_with("$argon2id$") && text.size() < crypto_pwhash_STRBYTES;
}

bool StaffPassword::Verify(std::string_view verifier, std::string_view password) {
  // The form test comes first because its length limit keeps the copy below inside the buffer,
  // with the last byte left zero.
  if (!IsVerifier(verifier) || !sodiumReady()) return false;
  // libsodium wants a terminated string of at most STRBYTES - 1 characters.
  char text[crypto_pwhash_STRBYTES] = {};
  verifier.copy(text, verifier.size());
  return crypto_pwhash_str_verify(text, password.data(), password.size()) == 0;
}

}  // namespace zorn::game
