#include "app/play_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/ks_GameData.h"
#include "game/match/MatchTypes.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_PlayerSettings.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/character_controller.h"

namespace zorn::app {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// The game data's team colours, as the HUD shows them; the free-for-all's
// one team in yellow.
Vector3 TeamColor(game::Team team) {
  const game::ks_GameData* data = game::ks_GameData::Instance();
  if (data != nullptr && (team == game::Team::Delta || team == game::Team::Recon)) {
    const engine::Color& color = team == game::Team::Delta ? data->Team1Color : data->Team2Color;
    return {color.r, color.g, color.b};
  }
  return {0.95f, 0.80f, 0.20f};
}

// A box of `size` centred `offset` from the root in its frame.
render::BoxInstance Box(const GameObject& root, Vector3 offset, Vector3 size, Vector3 color) {
  const engine::Transform& transform = root.transform();
  engine::Matrix4 model = glm::translate(engine::Matrix4{1.0f}, transform.position());
  model *= glm::mat4_cast(transform.rotation());
  model = glm::translate(model, offset);
  model = glm::scale(model, size);
  return render::BoxInstance{model, color};
}

// The parts of a body whose feet are `feet` below its root, head `head` above.
// A body the camera is inside is left out: drawn, it would hide the whole
// picture (the kill camera starts at its target and pulls back from there).
void AddBody(PlayView& view, const GameObject& root, float feet, float head, Vector3 color) {
  constexpr float kHeadSize = 0.32f;
  const Vector3 eye = glm::inverse(root.transform().rotation()) *
                      (view.camera.position - root.transform().position());
  if (std::abs(eye.x) < 0.45f && std::abs(eye.z) < 0.45f && eye.y > feet - 0.3f &&
      eye.y < head + 0.3f)
    return;
  const float shoulders = head - kHeadSize * 0.6f;
  view.boxes.push_back(Box(root, Vector3{0.0f, (shoulders + feet) * 0.5f, 0.0f},
                           Vector3{0.62f, shoulders - feet, 0.36f}, color));
  // The head a lighter tone of the team's, so it reads apart from the body.
  view.boxes.push_back(Box(root, Vector3{0.0f, head, 0.0f}, Vector3{kHeadSize},
                           glm::mix(color, Vector3{1.0f, 0.85f, 0.7f}, 0.55f)));
  view.boxes.push_back(Box(root, Vector3{0.22f, shoulders - 0.25f, 0.35f},
                           Vector3{0.08f, 0.1f, 0.55f}, Vector3{0.12f}));
}

game::Team TeamOf(const GameObject& player) {
  Ref<net::NetworkViewComponent> view = player.getComponent<net::NetworkViewComponent>();
  if (!view || view->owner() == nullptr) return game::Team::None;
  return game::PlayerProperties::GetPlayerTeam(*view->owner());
}

// The camera over a corner of the map, looking at its middle: it renders
// while no other camera does (before the first spawn, after a death).
Ref<engine::Camera> OverviewCamera(engine::World& world, const std::array<Vector3, 2>& mapBounds) {
  constexpr const char* kName = "Overview Camera";
  Ref<GameObject> object = world.find(kName);
  if (!object) {
    object = world.createObject(kName);
    Ref<engine::Camera> camera = object->addComponent<engine::Camera>();
    camera->depth = -100.0f;
  }
  const Vector3 middle = (mapBounds[0] + mapBounds[1]) * 0.5f;
  const Vector3 extent = mapBounds[1] - mapBounds[0];
  const Vector3 eye = Vector3{mapBounds[0].x, mapBounds[1].y, mapBounds[0].z} +
                      Vector3{0.0f, std::max(extent.x, extent.z) * 0.35f, 0.0f};
  object->transform().setPositionAndRotation(
      eye, engine::quat::lookRotation(glm::normalize(middle - eye), engine::vec3::up));
  return object->getComponent<engine::Camera>();
}

}  // namespace

PlayView CollectPlayView(engine::World& world, const std::array<Vector3, 2>& mapBounds) {
  engine::World::Scope scope(world);
  PlayView view;
  Ref<game::ks_GameManager> manager = game::ks_GameManager::Instance();
  const GameObject* own = manager && manager->OurPlayer ? manager->OurPlayer.get() : nullptr;
  OverviewCamera(world, mapBounds);
  Ref<engine::Camera> camera = engine::Camera::current(world);
  view.camera = render::viewOf(*camera);
  view.firstPerson = own != nullptr && camera->transform().isChildOf(own->transform());
  if (view.firstPerson) {
    // The held gun, low on the right of the view.
    engine::Matrix4 gun = glm::translate(engine::Matrix4{1.0f}, view.camera.position);
    gun *= glm::mat4_cast(view.camera.rotation);
    gun = glm::translate(gun, Vector3{0.22f, -0.2f, 0.45f});
    gun = glm::scale(gun, Vector3{0.07f, 0.09f, 0.5f});
    view.boxes.push_back(render::BoxInstance{gun, Vector3{0.14f, 0.14f, 0.15f}});
  }
  std::vector<Ref<GameObject>> players;
  for (std::string_view tag : game::PlayerTags)
    for (Ref<GameObject>& player : world.findGameObjectsWithTag(tag)) players.push_back(player);
  for (const Ref<GameObject>& player : players) {
    if (!player || player.get() == own || !player->activeInHierarchy()) continue;
    Ref<physics::CharacterController> capsule =
        player->getComponent<physics::CharacterController>();
    if (capsule && !capsule->enabled()) continue;
    const float half = capsule ? capsule->height * 0.5f : 1.0f;
    AddBody(view, *player, -half, game::kPlayerEyeHeight, TeamColor(TeamOf(*player)));
  }
  for (const Ref<game::ks_AIShooterAgent>& bot :
       world.findObjectsOfType<game::ks_AIShooterAgent>()) {
    if (!bot || bot->death || !bot->gameObject().activeInHierarchy()) continue;
    AddBody(view, bot->gameObject(), 0.0f, 1.65f, TeamColor(bot->AITeam));
  }
  return view;
}

}  // namespace zorn::app
