// What the window draws of a client world: the camera at the player's eye
// looking where the player looks, and a body per bot in its team's colour.

#include "app/play_view.h"

#include <gtest/gtest.h>

#include "app/headless_match.h"
#include "app/headless_player.h"
#include "game/config/ks_GameData.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::app {
namespace {

using engine::Vector3;

constexpr std::array<Vector3, 2> kBounds{Vector3{-40.0f, 0.0f, -40.0f},
                                         Vector3{40.0f, 8.0f, 40.0f}};

TEST(PlayView, TheCameraIsThePlayersEyeAndLooksAtTheBotItAimsAt) {
  HeadlessMatchOptions options;
  options.seed = 2;
  options.bots = 4;
  options.waitForPlayers = 1;
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  ASSERT_TRUE(made.match) << made.error;
  HeadlessMatch& match = *made.match;
  match.addClient();
  match.setScripted(0, false);
  EXPECT_FALSE(CollectPlayView(match.world(0), kBounds).firstPerson);
  ASSERT_TRUE(match.runUntilSpawned(15.0));
  match.run(1.0);

  engine::GameObject& player = *match.manager(0)->OurPlayer;
  const std::vector<HeadlessMatch::BotSeen> bots = match.bots(0);
  ASSERT_FALSE(bots.empty());
  // The pilot's look follows the first bot as it walks.
  const std::int32_t aimed = bots.front().viewId;
  auto aimPoint = [&] {
    for (const HeadlessMatch::BotSeen& seen : match.bots(0))
      if (seen.viewId == aimed) return seen.position + Vector3{0.0f, 1.2f, 0.0f};
    return Vector3{0.0f};
  };
  for (int frame = 0; frame < 90; ++frame) {
    player.getComponent<HeadlessPlayer>()->aimAt = aimPoint();
    match.run(HeadlessMatch::kFrame);
  }

  const PlayView view = CollectPlayView(match.world(0), kBounds);
  ASSERT_TRUE(view.firstPerson);
  EXPECT_LT(engine::distance(view.camera.position, EyePosition(player)), 1e-4f);
  // The held gun, then body, head and gun per live bot.
  int live = 0;
  for (const HeadlessMatch::BotSeen& seen : match.bots(0)) live += seen.dead ? 0 : 1;
  EXPECT_EQ(view.boxes.size(), 1u + 3u * static_cast<std::size_t>(live));
  const game::ks_GameData& data = *[&] {
    engine::World::Scope scope(match.world(0));
    return game::ks_GameData::Instance();
  }();
  for (std::size_t i = 1; i < view.boxes.size(); i += 3) {
    const Vector3 body = view.boxes[i].color;
    const bool delta = body == Vector3{data.Team1Color.r, data.Team1Color.g, data.Team1Color.b};
    const bool recon = body == Vector3{data.Team2Color.r, data.Team2Color.g, data.Team2Color.b};
    EXPECT_TRUE(delta || recon) << i;
  }

  // The aimed-at bot is in the middle of the picture, not mirrored or behind.
  const Vector3 at = aimPoint();
  const engine::Vector4 clip =
      render::viewProjection(view.camera, 16.0f / 9.0f) * engine::Vector4{at, 1.0f};
  ASSERT_GT(clip.w, 0.0f);
  EXPECT_NEAR(clip.x / clip.w, 0.0f, 0.15f);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 0.25f);
  // A point to the player's right is on the right of the picture.
  const Vector3 right = view.camera.position + view.camera.rotation * Vector3{1.0f, 0.0f, 4.0f};
  const engine::Vector4 side =
      render::viewProjection(view.camera, 16.0f / 9.0f) * engine::Vector4{right, 1.0f};
  EXPECT_GT(side.x / side.w, 0.1f);
}

}  // namespace
}  // namespace zorn::app
