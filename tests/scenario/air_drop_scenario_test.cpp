// Air drops over the relay: the master sends a carrier for a call it checks
// (the caller's class, his calls left in this life, the spot within reach of
// his live copy, a request rate); the kit it leaves is on every client and
// goes to the first taker only. Calls over any limit, and anyone else's
// carriers, change nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/match/PlayerProperties.h"
#include "game/weapons/AirDrops.h"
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
using game::AirDrops;
using game::kFirstDroppedKit;
using game::ks_ItemManager;

const Vector3 kSpot{0.0f, 3.1f, 0.0f};

class AirDropScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    match_ = StagedPlayers(3, 6);
    ASSERT_TRUE(match_);
    for (int i = 0; i < 3; ++i) Stand(i, kSpot + Vector3{3.0f * i, 0.0f, 8.0f});
    match_->run(1.0);
  }

  Ref<ks_ItemManager> Items(int i) {
    World::Scope scope(match_->world(i));
    return ks_ItemManager::Instance();
  }
  Ref<AirDrops> Drops(int i) { return Items(i)->gameObject().getComponent<AirDrops>(); }
  bool HasKit(int i, int id) { return static_cast<bool>(Items(i)->Kit(id)); }
  void Stand(int i, Vector3 at) { StandAt(*match_, i, at); }
  void Call(int i, std::vector<net::Value> args) {
    CallAs(*match_, i, game::kItemManagerViewId, std::string(game::CallAirDropCall::name).c_str(),
           std::move(args), net::RpcTarget::MasterClient);
  }
  // The class chosen in the room menu, which the client shows the master.
  void SetClass(int i, game::PlayerClass playerClass) {
    {
      World::Scope scope(match_->world(i));
      game::PlayerProperties::SavePlayerClass(playerClass);
    }
    match_->run(0.5);
  }

  int Sent() const {
    return static_cast<int>(
        std::count_if(log_.entries().begin(), log_.entries().end(), [](const engine::LogEntry& e) {
          return e.message.starts_with("An air drop is on its way");
        }));
  }

  engine::LogCapture log_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(AirDropScenario, ACheckedCallDropsOneKitEveryoneSeesAndTheFirstTakerGets) {
  // At the caller's feet: he takes it as it lands.
  Call(1, {game::kAmmoDrop, kSpot + Vector3{3.0f, 0.0f, 8.0f}});
  EXPECT_EQ(Sent(), 3);  // a carrier on each client
  match_->run(2.5);
  EXPECT_EQ(LoggedBy(log_, *match_, 1, "Took the ammunition kit Kit1024"), 1);
  EXPECT_EQ(LoggedBy(log_, *match_, 2, "Took the"), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(HasKit(i, kFirstDroppedKit)) << i;
}

TEST_F(AirDropScenario, CallsOverTheirLimitsAreRefused) {
  Drops(0)->RequestRate = 100.0f;
  Drops(0)->RequestBurst = 100.0f;
  SetClass(2, game::PlayerClass::Support);
  const Vector3 near = kSpot + Vector3{0.0f, 0.0f, 8.0f};
  struct Case {
    const char* what;
    int from;
    std::vector<net::Value> args;
    const char* refused;  // nullptr: granted
  };
  for (const Case& c : {
           Case{"a medical drop from an Assault",
                1,
                {game::kMedicalDrop, near},
                "medical drops are for the Support and Engineer classes"},
           Case{"a drop out of reach",
                1,
                {game::kAmmoDrop, near + Vector3{60.0f, 0.0f, 0.0f}},
                "farther than 30 m"},
           Case{"a kind that does not exist",
                1,
                {2, near},
                "RpcCallKit from actor 2 dropped: argument 0 (t_type) is 2, outside 0..1"},
           Case{"a spot that is no vector",
                1,
                {game::kAmmoDrop, 5},
                "argument 1 (m_position) is not a vector3"},
           Case{"the first medical drop of a Support", 2, {game::kMedicalDrop, near}, nullptr},
           Case{"the second", 2, {game::kMedicalDrop, near}, nullptr},
           Case{"the third", 2, {game::kMedicalDrop, near}, nullptr},
           Case{"a fourth in one life",
                2,
                {game::kMedicalDrop, near},
                "no calls of that kind left in this life"},
       }) {
    SCOPED_TRACE(c.what);
    const int before = Sent();
    Call(c.from, c.args);
    if (c.refused != nullptr) {
      EXPECT_TRUE(log_.contains(c.refused));
      EXPECT_EQ(Sent(), before);
    } else {
      EXPECT_EQ(Sent(), before + 3);  // a carrier on each client
    }
  }
  match_->run(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(HasKit(i, kFirstDroppedKit + 2)) << i;
    EXPECT_FALSE(HasKit(i, kFirstDroppedKit + 3)) << i;
  }
}

TEST_F(AirDropScenario, CallsTooFastAndAnyoneElsesCarriersChangeNothing) {
  for (int n = 0; n < 4; ++n) Call(1, {game::kAmmoDrop, kSpot});
  EXPECT_TRUE(log_.contains("RpcCallKit from actor 2 refused: requests too fast"));
  // A carrier sent by a player: the relay refuses it.
  CallAs(*match_, 1, game::kItemManagerViewId, std::string(game::SyncKitCall::name).c_str(),
         {kSpot, game::kAmmoDrop, 5000}, net::RpcTarget::All);
  EXPECT_TRUE(log_.contains("SyncKitCall is for the master client only"));
  match_->run(1.0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(HasKit(i, 5000)) << i;
}

}  // namespace
}  // namespace zorn::app::bots
