// The window draws through the camera that renders: after the player's
// death the kill camera, which follows the bot that killed him, and the
// spectator's camera for a player who watches.

#include <gtest/gtest.h>

#include "app/play_view.h"
#include "game/hud/ks_KillCam.h"
#include "game/hud/ks_SpectatorCamera.h"
#include "game/hud/ks_UIReferences.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "tests/play/play_match.h"

namespace zorn::app {
namespace {

using engine::Vector3;

// Where a world point lands in the picture, in -1..1 across both axes.
engine::Vector2 InPicture(const PlayView& view, Vector3 point) {
  const engine::Vector4 clip =
      render::viewProjection(view.camera, 16.0f / 9.0f) * engine::Vector4{point, 1.0f};
  if (clip.w <= 0.0f) return engine::Vector2{9.0f};
  return engine::Vector2{clip.x / clip.w, clip.y / clip.w};
}

// Whether a drawn box holds the eye: it would fill the whole picture.
bool EyeInsideABox(const PlayView& view) {
  for (const render::BoxInstance& box : view.boxes) {
    const engine::Vector4 local =
        glm::inverse(box.model) * engine::Vector4{view.camera.position, 1.0f};
    if (std::abs(local.x) <= 0.52f && std::abs(local.y) <= 0.52f && std::abs(local.z) <= 0.52f)
      return true;
  }
  return false;
}

TEST(PlayCameras, AfterABotKillsThePlayerTheViewFollowsTheBot) {
  // Every bot is an enemy in the free-for-all.
  std::unique_ptr<HeadlessMatch> match = SpawnedPlayMatch(2, 6, "FFA");
  ASSERT_TRUE(match);
  engine::World& world = match->world(0);
  // The player stands where he spawned, unarmed by his thumbs, until a bot gets him.
  engine::Ref<game::ks_KillCam> cam;
  for (int frame = 0; frame < 60 * 120 && !(cam && cam->FollowsKiller()); ++frame) {
    match->run(HeadlessMatch::kFrame);
    cam = world.findObjectOfType<game::ks_KillCam>();
  }
  ASSERT_TRUE(cam && cam->FollowsKiller()) << "no bot killed the player in two minutes";
  EXPECT_EQ(cam->target->name().rfind("BOT ", 0), 0u) << cam->target->name();
  // The pull-back starts inside the killer: his body is not drawn around the
  // eye. Past the pull-back the camera orbits him.
  EXPECT_FALSE(EyeInsideABox(CollectPlayView(world, kPlayMapBox)));
  for (int frame = 0; frame < 70 && cam && cam->FollowsKiller(); ++frame) {
    match->run(HeadlessMatch::kFrame);
    EXPECT_FALSE(EyeInsideABox(CollectPlayView(world, kPlayMapBox))) << "frame " << frame;
  }
  ASSERT_TRUE(cam && cam->FollowsKiller());

  const PlayView view = CollectPlayView(world, kPlayMapBox);
  EXPECT_FALSE(view.firstPerson);
  EXPECT_LT(engine::distance(view.camera.position, cam->transform().position()), 1e-4f);
  const engine::Vector2 killer =
      InPicture(view, cam->target->transform().position() + Vector3{0.0f, 1.0f, 0.0f});
  EXPECT_NEAR(killer.x, 0.0f, 0.05f);
  EXPECT_NEAR(killer.y, 0.0f, 0.05f);
  // The killer's body is among what is drawn, in front of the camera.
  EXPECT_LT(std::abs(InPicture(view, cam->target->transform().position()).x), 0.2f);

  // A few frames later the camera is still on him as he moves.
  for (int frame = 0; frame < 30 && cam && cam->FollowsKiller(); ++frame)
    match->run(HeadlessMatch::kFrame);
  if (cam && cam->FollowsKiller()) {
    const PlayView later = CollectPlayView(world, kPlayMapBox);
    const engine::Vector2 still =
        InPicture(later, cam->target->transform().position() + Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(still.x, 0.0f, 0.05f);
    EXPECT_NEAR(still.y, 0.0f, 0.05f);
  }
}

TEST(PlayCameras, ASpectatorSeesThroughTheSpectatorCamera) {
  std::unique_ptr<HeadlessMatch> match = SpawnedPlayMatch(3, 6);
  ASSERT_TRUE(match);
  engine::World& world = match->world(0);
  {
    engine::World::Scope scope(world);
    game::ks_UIReferences::Instance()->SpectatorMode(true);
  }
  match->run(0.5);
  engine::Ref<game::ks_SpectatorCamera> spectator =
      world.findObjectOfType<game::ks_SpectatorCamera>();
  ASSERT_TRUE(spectator);
  const PlayView view = CollectPlayView(world, kPlayMapBox);
  EXPECT_FALSE(view.firstPerson);
  EXPECT_LT(engine::distance(view.camera.position, spectator->transform().position()), 1e-4f);
}

}  // namespace
}  // namespace zorn::app
