// Kits placed in the map over the relay: the master hands each to the first
// player who asks from beside it, every client hides it for its respawn
// time (a later joiner for what is left of it), and only the taker gets its
// content. Forged, distant and early requests, and anyone else's writing of
// the kits' state, change nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/weapons/ks_ItemManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Ref;
using engine::Vector3;
using engine::World;
using game::ks_ItemManager;

class PlacedKits : public ::testing::Test {
 protected:
  void SetUp() override {
    match_ = StagedPlayers(3, 6);
    ASSERT_TRUE(match_);
    // Everyone away from the kits.
    for (int i = 0; i < 3; ++i) Stand(i, Vector3{0.0f, 3.1f, 0.0f} + Vector3{1.0f * i, 0, 0});
    match_->run(1.0);
  }

  Ref<ks_ItemManager> Items(int i) {
    World::Scope scope(match_->world(i));
    return ks_ItemManager::Instance();
  }
  // The first ammunition kit of the map, as every client numbers it.
  int AmmoKit() {
    const auto& store = Items(0)->store;
    for (std::size_t k = 0; k < store.size(); ++k)
      if (dynamic_cast<game::ks_AmmoKit*>(store[k].get()) != nullptr) return static_cast<int>(k);
    return -1;
  }
  Vector3 KitAt(int id) {
    return Items(0)->store.at(static_cast<std::size_t>(id))->transform().position();
  }
  bool Shown(int i, int id) {
    return Items(i)->store.at(static_cast<std::size_t>(id))->gameObject().activeSelf();
  }
  void Stand(int i, Vector3 at) { StandAt(*match_, i, at); }
  int TookBy(int i) { return LoggedBy(log_, *match_, i, "Took the"); }
  void Forge(int i, std::string_view method, std::vector<net::Value> args,
             net::RpcTarget target = net::RpcTarget::MasterClient) {
    CallAs(*match_, i, game::kItemManagerViewId, std::string(method).c_str(), std::move(args),
           target);
  }

  engine::LogCapture log_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(PlacedKits, TheFirstPlayerOnAKitTakesItAndEveryoneSeesItGoneForItsTime) {
  const int kit = AmmoKit();
  ASSERT_GE(kit, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shown(i, kit)) << i;
  Stand(1, KitAt(kit));
  Stand(2, KitAt(kit) + Vector3{0.3f, 0.0f, 0.0f});
  // The master sees the copies there a moment later; the players ask again each second.
  match_->run(2.5);
  EXPECT_EQ(TookBy(1) + TookBy(2), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Shown(i, kit)) << i;
    EXPECT_GT(Items(i)->RespawnLeft(kit), 12.0f) << i;
  }
  // A player who joins now sees it gone for what is left of its time.
  match_->run(5.0);
  const int late = match_->addClient(Role::Player);
  ASSERT_TRUE(match_->runUntilSpawned(5.0));
  EXPECT_FALSE(Shown(late, kit));
  EXPECT_NEAR(Items(late)->RespawnLeft(kit), Items(0)->RespawnLeft(kit), 0.2f);
  EXPECT_LT(Items(late)->RespawnLeft(kit), 10.0f);
  // Back after its time, and taken again by whoever still stands on it.
  match_->run(Items(0)->RespawnLeft(kit) + 1.5);
  EXPECT_EQ(TookBy(1) + TookBy(2), 2);
}

TEST_F(PlacedKits, ForgedDistantAndEarlyRequestsAreRefused) {
  const int kit = AmmoKit();
  ASSERT_GE(kit, 0);
  Stand(1, KitAt(kit));
  match_->run(2.5);
  ASSERT_EQ(TookBy(1), 1);
  Stand(1, KitAt(kit) + Vector3{20.0f, 0.0f, 0.0f});
  match_->run(0.5);
  struct Case {
    const char* what;
    std::vector<net::Value> args;
    const char* refused;
  };
  for (const Case& c :
       {Case{"a kit that is not in the map", {999}, "kit 999 is not in the map"},
        Case{"a taken kit", {kit}, "is taken"},
        Case{"malformed", {std::string("Kit0")}, "argument 0 (id) is not an int"}}) {
    SCOPED_TRACE(c.what);
    Forge(2, game::TakeKitCall::name, c.args);
    EXPECT_TRUE(log_.contains(c.refused));
  }
  // Another kit asked for from afar.
  const int other = kit == 0 ? 1 : 0;
  Forge(2, game::TakeKitCall::name, {other});
  EXPECT_TRUE(log_.contains("farther than 3 m"));
  EXPECT_TRUE(Shown(0, other));
  EXPECT_EQ(TookBy(2), 0);
  // The master's answer and the kits' state from another client.
  Forge(2, game::DisableKitCall::name, {other, 3}, net::RpcTarget::All);
  EXPECT_TRUE(log_.contains("DisableGO is for the master client only"));
  match_->client(2).setRoomProperties(
      net::Hashtable{{ks_ItemManager::kKitsKey, net::Value(std::vector<std::int32_t>{})}});
  match_->run(0.5);
  EXPECT_TRUE(log_.contains("room property \"Kits\" is for the master client only"));
  EXPECT_EQ(TookBy(2), 0);
  EXPECT_TRUE(Shown(0, other));
  EXPECT_FALSE(Shown(0, kit));
  // Kits and items go by id: a destroy by name of another scene object has
  // no call to land in, on any client.
  Forge(2, "DestroyGOSync", {std::string("Match")}, net::RpcTarget::All);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(match_->world(i).find("Match")) << i;
}

}  // namespace
}  // namespace zorn::app::bots
