// Device sessions shared by relays: a key issued by one relay opens the
// same identity on another, and a store that cannot be asked or holds
// garbage never costs the device its key.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/net/session_store.h"

namespace zorn::net {
namespace {

// What relays share, as the directory's store would hold it.
struct SharedStore {
  std::map<std::string, std::string> identities;  // key hash -> identity
  bool reachable = true;
  std::string forEveryKey;  // what a broken store answers for any hash

  SharedSessions sessions() {
    return {[this](const std::string& digest) -> std::optional<std::string> {
              if (!reachable) return std::nullopt;
              if (!forEveryKey.empty()) return forEveryKey;
              auto it = identities.find(digest);
              return it == identities.end() ? std::string() : it->second;
            },
            [this](const std::string& digest, const std::string& identity) {
              if (reachable) identities.emplace(digest, identity);
            }};
  }
};

// Two relays' sessions on one shared store.
struct TwoRelays {
  SharedStore store;
  SessionStore east;
  SessionStore west;
  TwoRelays() {
    east.share(store.sessions());
    west.share(store.sessions());
  }
};

TEST(SharedSessionTest, AKeyIssuedByOneRelayOpensTheSameIdentityOnAnother) {
  TwoRelays relays;
  auto& [store, east, west] = relays;
  const SessionStore::Opened issued = east.open("");
  ASSERT_FALSE(issued.newKey.empty());
  ASSERT_EQ(store.identities.size(), 1u);

  const SessionStore::Opened there = west.open(issued.newKey);
  EXPECT_TRUE(there.restored);
  EXPECT_EQ(there.identity, issued.identity);
  EXPECT_TRUE(there.newKey.empty());
  // Known here from now on, even while the store is away.
  store.reachable = false;
  EXPECT_EQ(west.open(issued.newKey).identity, issued.identity);
}

TEST(SharedSessionTest, AKeyIssuedWhileTheStoreWasAwayIsSharedAtItsNextUse) {
  TwoRelays relays;
  auto& [store, east, west] = relays;
  store.reachable = false;
  const SessionStore::Opened issued = east.open("");
  ASSERT_FALSE(issued.newKey.empty());
  EXPECT_TRUE(store.identities.empty());

  store.reachable = true;
  EXPECT_TRUE(east.open(issued.newKey).restored);
  EXPECT_EQ(west.open(issued.newKey).identity, issued.identity);
}

TEST(SharedSessionTest, AnUnknownKeyIsANewDeviceUnlessTheStoreCannotBeAsked) {
  struct Case {
    const char* name;
    bool reachable;
    std::string held;  // what the store holds for the key
    bool newKey;       // the device is given a new key (and so a lasting identity)
  };
  const Case cases[] = {
      {"a key no relay issued", true, "", true},
      {"a store that holds no identity of ours", true, "u; DROP", true},
      {"a store that cannot be asked", false, "", false},
  };
  for (const Case& c : cases) {
    SharedStore store;
    store.reachable = c.reachable;
    store.forEveryKey = c.held;
    SessionStore relay;
    relay.share(store.sessions());
    const std::string key(64, 'b');
    const SessionStore::Opened opened = relay.open(key);
    EXPECT_FALSE(opened.restored) << c.name;
    EXPECT_NE(opened.identity, c.held) << c.name;
    EXPECT_EQ(opened.identity.size(), 25u) << c.name;
    EXPECT_EQ(!opened.newKey.empty(), c.newKey) << c.name;
    EXPECT_EQ(opened.forNow, !c.reachable) << c.name;
    // Only a lasting identity is told to the other relays.
    EXPECT_EQ(store.identities.size(), c.newKey ? 1u : 0u) << c.name;
  }
}

TEST(SharedSessionTest, ARelayWithoutASharedStoreKeepsItsOwn) {
  SessionStore east;
  SessionStore west;
  const SessionStore::Opened issued = east.open("");
  EXPECT_TRUE(east.open(issued.newKey).restored);
  const SessionStore::Opened there = west.open(issued.newKey);
  EXPECT_FALSE(there.restored);
  EXPECT_NE(there.identity, issued.identity);
  EXPECT_FALSE(there.newKey.empty());
}

}  // namespace
}  // namespace zorn::net
