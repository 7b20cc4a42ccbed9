// Weapons on the ground over the relay: the master numbers every item and
// grants each to the first player who asks from beside it; what the taker
// gets is the item's own record. Forged, distant and repeated requests, and
// a player's own spawn or removal of an item, change nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_PickGunManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Ref;
using engine::Vector3;
using engine::World;
using game::ks_PickGunManager;

// Three clients share one relay. Client 0 is the master, so its manager holds the deciding list of
// items, and client i plays as actor i + 1: a refusal of "actor 3" is about client 2. Tests act
// through Throw, Stand and Ask, let the match run so that the messages arrive, then read every
// client's manager.
class GroundWeapons : public ::testing::Test {
 protected:
  void SetUp() override {
    match_ = StagedPlayers(3, 5);
    ASSERT_TRUE(match_);
    match_->run(1.0);
  }

  Ref<ks_PickGunManager> Manager(int i) {
    // Instance() answers for the world in scope, so without this line client i could be given
    // another client's manager.
    World::Scope scope(match_->world(i));
    return ks_PickGunManager::Instance();
  }
  Ref<game::ks_GunManager> Guns(int i) {
    return match_->playerOf(i, i)->getComponentInChildren<game::ks_GunManager>(true);
  }
  Vector3 Where(int i) { return match_->playerOf(i, i)->transform().position(); }
  void Stand(int i, Vector3 at) { StandAt(*match_, i, at); }
  // The item the master made last, as every client has it.
  std::int32_t Throw(int i) {
    {
      // The scope closes before the match runs, since run() steps every client's world and not
      // just this one.
      World::Scope scope(match_->world(i));
      Guns(i)->ThrwoCurrent(false);
    }
    match_->run(0.5);
    return LastItem();
  }
  // Reads the master's world and takes the highest number there. An empty ground gives 0, which is
  // why the tests check the result of Throw against 0 first.
  std::int32_t LastItem() {
    std::int32_t last = 0;
    for (const auto& item : match_->world(0).findObjectsOfType<game::ks_GunPickUp>())
      last = std::max(last, item->ItemId);
    return last;
  }
  // An honest request: it goes through the client's own manager, unlike Forge, which makes the
  // call directly on the pick-up view.
  void Ask(int i, std::int32_t item) {
    World::Scope scope(match_->world(i));
    Manager(i)->SendPickUp(item);
  }
  // The log is kept for the whole test, so this is a running total and not the count since the
  // last request.
  int PickedUpBy(int i) { return LoggedBy(log_, *match_, i, "Picked up the"); }
  void Forge(int i, std::string_view method, std::vector<net::Value> args,
             net::RpcTarget target = net::RpcTarget::MasterClient) {
    CallAs(*match_, i, game::kPickUpViewId, std::string(method).c_str(), std::move(args), target);
  }

  // Declared before the match, so it is destroyed after it and still captures while the clients
  // shut down.
  engine::LogCapture log_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(GroundWeapons, TwoPlayersGrabbingOneWeaponGetItOnce) {
  const std::int32_t item = Throw(0);
  ASSERT_NE(item, 0);
  // The throw must have reached all three clients under the same number before two of them compete
  // for it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Manager(i)->Item(item)) << i;
  const Vector3 at = Manager(0)->Item(item)->transform().position();
  Stand(1, at);
  // Half a metre off is still well within the 3 m the master allows, so distance cannot be what
  // decides between the two.
  Stand(2, at + Vector3{0.5f, 0.0f, 0.0f});
  // The master judges by where it sees the players, so their new places have to reach it before
  // the requests do.
  match_->run(0.5);
  // No frame runs between the two requests. The first is granted and removes the item, so the
  // second, from actor 3, finds nothing under that number.
  Ask(1, item);
  Ask(2, item);
  match_->run(0.5);
  EXPECT_EQ(PickedUpBy(1) + PickedUpBy(2), 1);
  EXPECT_TRUE(log_.contains("PickUp from actor 3 refused: This Gun does not exist in this scene"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Manager(i)->Item(item)) << i;
  // Asked again, it is gone.
  Ask(2, item);
  match_->run(0.5);
  EXPECT_EQ(PickedUpBy(1) + PickedUpBy(2), 1);
}

TEST_F(GroundWeapons, APlayerWhoJoinsLaterSeesTheWeaponsOnTheGroundAndCanTakeOne) {
  const std::int32_t first = Throw(0);
  const std::int32_t second = Throw(1);
  ASSERT_NE(first, second);
  // Client 0 has not moved since its throw, so it is near enough without a Stand.
  Ask(0, first);  // taken before the joiner comes: he never sees it
  match_->run(0.5);
  const int late = match_->addClient(Role::Player);
  ASSERT_TRUE(match_->runUntilSpawned(5.0));
  EXPECT_FALSE(Manager(late)->Item(first));
  ASSERT_TRUE(Manager(late)->Item(second));
  const Vector3 at = Manager(0)->Item(second)->transform().position();
  // The joiner was not there for the throw, so place and ammunition must come from the master's
  // record of the item.
  EXPECT_LT(engine::distance(Manager(late)->Item(second)->transform().position(), at), 0.01f);
  EXPECT_EQ(Manager(late)->Item(second)->Info.Clips, Manager(0)->Item(second)->Info.Clips);
  Stand(late, at);
  match_->run(0.5);
  Ask(late, second);
  match_->run(0.5);
  EXPECT_EQ(PickedUpBy(late), 1);
  for (int i = 0; i <= late; ++i) EXPECT_FALSE(Manager(i)->Item(second)) << i;
}

TEST_F(GroundWeapons, ForgedDistantAndMalformedRequestsAreRefused) {
  const std::int32_t item = Throw(0);
  ASSERT_NE(item, 0);
  // 20 m away is far beyond the 3 m limit, so client 2 can serve as the distant asker with a
  // correct item number.
  Stand(2, Manager(0)->Item(item)->transform().position() + Vector3{20.0f, 0.0f, 0.0f});
  match_->run(0.5);
  struct Case {
    const char* what;
    int from;
    std::string_view method;
    std::vector<net::Value> args;
    const char* refused;
  };
  // The thrower's own place and a gun it really holds. With these, each forged throw below is
  // wrong in one argument only, and the refusal names that one: weapon 200, 30 m against the 6 m
  // limit, or -1 clips.
  const Vector3 near = Where(1);
  const int gun = Guns(1)->PlayerEquip[0]->GunID;
  for (const Case& c : {
           Case{"a forged item id",
                1,
                game::PickUpCall::name,
                {item + 100},
                "PickUp from actor 2 refused: This Gun does not exist in this scene"},
           Case{"from afar", 2, game::PickUpCall::name, {item}, "farther than 3 m"},
           Case{"malformed",
                1,
                game::PickUpCall::name,
                {std::string("PickUp_x")},
                "PickUp from actor 2 dropped: argument 0 (item) is not an int"},
           Case{"a throw of no weapon",
                1,
                game::ThrowGunCall::name,
                {200, near, 3, 30, false},
                "weapon 200 is not in the weapon table"},
           Case{"a throw far from the thrower",
                1,
                game::ThrowGunCall::name,
                {gun, near + Vector3{30.0f, 0.0f, 0.0f}, 3, 30, false},
                "farther than 6 m"},
           Case{"a throw with impossible ammunition",
                1,
                game::ThrowGunCall::name,
                {gun, near, -1, 30, false},
                "TrowGunRPC from actor 2 dropped: argument 2 (clips) is -1, outside 0..1000"},
       }) {
    SCOPED_TRACE(c.what);
    // An unchanged count shows that no forged throw added an item and no forged request removed
    // one.
    const std::size_t before = Manager(0)->ItemCount();
    Forge(c.from, c.method, c.args);
    EXPECT_TRUE(log_.contains(c.refused));
    EXPECT_EQ(Manager(0)->ItemCount(), before);
    EXPECT_TRUE(Manager(0)->Item(item));
  }
  EXPECT_EQ(PickedUpBy(1) + PickedUpBy(2), 0);
  // The master's own answers from another client: the relay refuses them,
  // and no client would take them.
  Forge(1, game::TakeGunCall::name, {item, 2}, net::RpcTarget::All);
  // Number 77 belongs to no item, so finding it on a client would mean that the client had
  // accepted this spawn.
  Forge(1, game::SpawnGunCall::name, {77, gun, near, 3, 30, false, 2}, net::RpcTarget::All);
  EXPECT_TRUE(log_.contains("TakeGunRPC is for the master client only"));
  EXPECT_TRUE(log_.contains("SpawnGunRPC is for the master client only"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Manager(i)->Item(item)) << i;
    EXPECT_FALSE(Manager(i)->Item(77)) << i;
  }
  EXPECT_EQ(PickedUpBy(1), 0);
}

TEST_F(GroundWeapons, APickedUpWeaponKeepsItsSpareBullets) {
  // A gun of the thrower's that the taker does not carry.
  Ref<game::ks_Gun> thrown;
  for (const Ref<game::ks_Gun>& gun : Guns(0)->PlayerEquip) {
    // Empty slots are passed over, and the clip size must be above 0 because the spare bullets are
    // counted in whole magazines below.
    if (!gun || gun->AmmoType != game::AmmunitionType::Bullets || gun->bulletsPerClip <= 0)
      continue;
    // The taker must have the gun in its own list, as the test reads the result from there.
    if (!Guns(1)->GetGunOnListById(gun->GunID)) continue;
    const auto& held = Guns(1)->PlayerEquip;
    if (std::none_of(held.begin(), held.end(),
                     [&](const Ref<game::ks_Gun>& h) { return h && h->GunID == gun->GunID; })) {
      thrown = gun;
      break;
    }
  }
  ASSERT_TRUE(thrown) << "the loadouts share every bullet-model gun";
  {
    World::Scope scope(match_->world(0));
    // ThrwoCurrent throws the gun in the current slot, so the chosen one is put there first.
    Guns(0)->PlayerEquip[static_cast<std::size_t>(Guns(0)->m_Current)] = thrown;
    // For this ammunition type numberOfClips counts bullets, while the item's record counts
    // magazines. With 30 bullets per clip, 90 are set here, the record says 3, and the taker must
    // end up with 90 again.
    thrown->numberOfClips = 3 * thrown->bulletsPerClip;  // three magazines of spare bullets
  }
  const std::int32_t item = Throw(0);
  ASSERT_NE(item, 0);
  EXPECT_EQ(Manager(1)->Item(item)->Info.Clips, 3);
  Stand(1, Manager(1)->Item(item)->transform().position());
  match_->run(0.5);
  Ask(1, item);
  match_->run(2.0);
  ASSERT_EQ(PickedUpBy(1), 1);
  // This is the taker's own copy of the gun, so its count can only match if the item's record was
  // applied to it.
  Ref<game::ks_Gun> picked = Guns(1)->GetGunOnListById(thrown->GunID);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->numberOfClips, 3 * thrown->bulletsPerClip);
}

}  // namespace
}  // namespace zorn::app::bots
