#pragma once

// Device sessions: the server hands each new device a random key and an
// identity; the device keeps the key and shows it again to come back as
// the same user. Only a hash of each key is kept, so a copy of the store
// gives no one a way in.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorn::net {

// Sessions every relay of a shared directory knows, by the key's hash (hex).
struct SharedSessions {
  // The identity held for a hash, empty when none is; none when the store
  // could not be asked.
  std::function<std::optional<std::string>(const std::string&)> find;
  std::function<void(const std::string&, const std::string&)> remember;
};

class SessionStore {
 public:
  struct Opened {
    std::string identity;
    std::string newKey;     // set when a new device key was issued
    bool restored = false;  // the key was known
    bool forNow = false;    // the shared store could not be asked: this connection's only
  };
  // [Limit: >= 1] devices remembered; past it the oldest is forgotten.
  explicit SessionStore(std::size_t maxDevices = 100'000);

  // A known key gets its identity back; any other (empty, forged, forgotten)
  // gets a new device key and a new identity.
  // With a shared store, a key another relay issued gets its identity too;
  // while that store cannot be asked, a key this relay does not know gets an
  // identity for this connection only and no new key, so the device keeps
  // the one it has.
  Opened open(std::string_view deviceKey);
  void share(SharedSessions shared) { shared_ = std::move(shared); }
  std::size_t size() const { return identities_.size(); }

 private:
  using Digest = std::array<std::uint8_t, 32>;
  static Digest digestOf(std::string_view key);
  static std::string hexOf(const Digest& digest);
  void remember(const Digest& digest, const std::string& identity);

  std::size_t maxDevices_;
  std::uint64_t serial_ = 0;
  std::map<Digest, std::pair<std::uint64_t, std::string>> identities_;  // serial, identity
  std::map<std::uint64_t, Digest> byAge_;
  SharedSessions shared_;
};

// Random bytes as lowercase hex, from the system's secure source.
std::string randomHex(std::size_t bytes);

}  // namespace zorn::net
