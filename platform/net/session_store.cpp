#include "platform/net/session_store.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zorn::net {

namespace {
constexpr std::size_t keyBytes = 32;       // 64 hex characters
constexpr std::size_t identityBytes = 12;  // 24 hex characters, after "u"

// What this service issues as an identity: "u" and 24 lowercase hex digits.
bool isIdentity(std::string_view text) {
  return text.size() == 1 + identityBytes * 2 && text[0] == 'u' &&
         std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace

std::string randomHex(std::size_t bytes) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

SessionStore::SessionStore(std::size_t maxDevices) : maxDevices_(maxDevices ? maxDevices : 1) {}

SessionStore::Digest SessionStore::digestOf(std::string_view key) {
  Digest digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
  return digest;
}

std::string SessionStore::hexOf(const Digest& digest) {
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

void SessionStore::remember(const Digest& digest, const std::string& identity) {
  if (identities_.size() >= maxDevices_) {
    identities_.erase(byAge_.begin()->second);
    byAge_.erase(byAge_.begin());
  }
  identities_[digest] = {++serial_, identity};
  byAge_[serial_] = digest;
}

SessionStore::Opened SessionStore::open(std::string_view deviceKey) {
  if (!deviceKey.empty()) {
    const Digest digest = digestOf(deviceKey);
    auto it = identities_.find(digest);
    if (it != identities_.end()) {
      // Seen again: it is young again.
      auto node = byAge_.extract(it->second.first);
      node.key() = ++serial_;
      it->second.first = serial_;
      byAge_.insert(std::move(node));
      // Its use keeps it in the shared store too, or puts it back there (it
      // was issued while the store was away, or its time there ran out).
      if (shared_.find) {
        const std::optional<std::string> held = shared_.find(hexOf(digest));
        if (held && held->empty() && shared_.remember)
          shared_.remember(hexOf(digest), it->second.second);
      }
      return {it->second.second, {}, true};
    }
    if (shared_.find) {
      const std::optional<std::string> held = shared_.find(hexOf(digest));
      if (!held) return {"u" + randomHex(identityBytes), {}, false, true};
      // The store is shared: what it holds is checked like anything off the wire.
      if (isIdentity(*held)) {
        remember(digest, *held);
        return {*held, {}, true};
      }
    }
  }
  Opened opened{"u" + randomHex(identityBytes), randomHex(keyBytes), false};
  const Digest digest = digestOf(opened.newKey);
  remember(digest, opened.identity);
  if (shared_.remember) shared_.remember(hexOf(digest), opened.identity);
  return opened;
}

}  // namespace zorn::net
