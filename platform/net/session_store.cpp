#include "platform/net/session_store.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zorn::net {

namespace {
constexpr std::size_t keyBytes = 32;       // 64 hex characters
constexpr std::size_t identityBytes = 12;  // 24 hex characters, after "u"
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

SessionStore::Opened SessionStore::open(std::string_view deviceKey) {
  if (!deviceKey.empty()) {
    auto it = identities_.find(digestOf(deviceKey));
    if (it != identities_.end()) {
      // Seen again: it is young again.
      auto node = byAge_.extract(it->second.first);
      node.key() = ++serial_;
      it->second.first = serial_;
      byAge_.insert(std::move(node));
      return {it->second.second, {}, true};
    }
  }
  Opened opened{"u" + randomHex(identityBytes), randomHex(keyBytes), false};
  if (identities_.size() >= maxDevices_) {
    identities_.erase(byAge_.begin()->second);
    byAge_.erase(byAge_.begin());
  }
  const Digest digest = digestOf(opened.newKey);
  identities_[digest] = {++serial_, opened.identity};
  byAge_[serial_] = digest;
  return opened;
}

}  // namespace zorn::net
