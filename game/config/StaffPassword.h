#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorn::game {

// Password verifiers of the reserved staff names: Argon2id through libsodium,
// a random salt per verifier, the cost parameters kept inside the verifier
// text ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"). Verification runs in
// constant time with respect to the password.
class StaffPassword {
 public:
  enum class Strength {
    // Cheapest legal parameters: only for tests, which verify many times.
    Minimal,
    // libsodium's interactive limits (64 MiB, 2 passes): a login on a phone.
    Interactive,
    // libsodium's moderate limits (256 MiB, 3 passes).
    Moderate,
  };

  // A verifier for `password`; none when hashing fails (out of memory).
  static std::optional<std::string> MakeVerifier(std::string_view password,
                                                 Strength strength = Strength::Interactive);
  // True when `password` matches `verifier`; false for anything that is not
  // a well-formed Argon2id verifier.
  static bool Verify(std::string_view verifier, std::string_view password);
  // Whether `text` has the form of an Argon2id verifier (and so is not a
  // password written in clear).
  static bool IsVerifier(std::string_view text);
};

}  // namespace zorn::game
