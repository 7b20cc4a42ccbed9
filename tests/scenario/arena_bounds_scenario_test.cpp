// Falling out of the shipped arena kills: a player dropped outside its walls
// falls into the out-of-bounds zone, dies when the zone's countdown ends, and
// respawns inside.

#include <gtest/gtest.h>

#include <cmath>

#include "app/headless_match.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::app {
namespace {

using engine::Vector3;

class ArenaBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessMatchOptions options;
    options.map = "arena";
    options.seed = 5;
    // The case moves the player off the map by hand.
    options.rules.checkMovement = false;
    options.print = [](const std::string&) {};
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    match_ = std::move(made.match);
    match_->addClient();
    ASSERT_TRUE(match_->runUntilSpawned(5.0));
    match_->setScripted(false);
    ASSERT_TRUE(RunUntil(12.0, [&] {
      game::ks_PlayerDamageManager* health = Health();
      return match_->manager(0)->GameMatchState == game::MatchState::Playing && health &&
             !health->isProtectionEnable();
    }));
  }

  template <class Done>
  bool RunUntil(double seconds, Done done) {
    for (double t = 0.0; t < seconds; t += HeadlessMatch::kFrame) {
      if (done()) return true;
      match_->run(HeadlessMatch::kFrame);
    }
    return done();
  }
  game::ks_PlayerDamageManager* Health() {
    engine::Ref<engine::GameObject> player = match_->playerOf(0, 0);
    return player ? player->getComponent<game::ks_PlayerDamageManager>().get() : nullptr;
  }
  int Deaths() { return game::PlayerProperties::GetDeaths(*match_->client(0).localPlayer()); }

  engine::LogCapture log_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(ArenaBounds, APlayerWhoFallsOffTheMapDiesAndRespawnsInside) {
  // Beyond each outer wall, and from higher up: the faster the fall, the
  // sooner a shallow zone is crossed.
  for (const Vector3 outside :
       {Vector3{46.0f, 2.0f, 0.0f}, Vector3{0.0f, 12.0f, -46.0f}, Vector3{-46.0f, 30.0f, 20.0f}}) {
    const int before = Deaths();
    {
      engine::World::Scope scope(match_->world(0));
      match_->playerOf(0, 0)->transform().setPosition(outside);
    }
    // The zone's five seconds, the fall into it and a frame or two.
    EXPECT_TRUE(RunUntil(8.0, [&] { return Deaths() == before + 1; }))
        << "dropped at " << outside.x << ", " << outside.y << ", " << outside.z;
    ASSERT_TRUE(RunUntil(15.0,
                         [&] {
                           const std::optional<Vector3> at = match_->ownPosition(0);
                           game::ks_PlayerDamageManager* health = Health();
                           return at && health && health->health > 0.0f &&
                                  !health->isProtectionEnable() && std::abs(at->x) < 40.0f &&
                                  std::abs(at->z) < 40.0f && at->y > -1.0f;
                         }))
        << "no respawn inside after the drop at " << outside.x << ", " << outside.y << ", "
        << outside.z;
  }
}

}  // namespace
}  // namespace zorn::app
