#include "app/headless_player.h"

#include <algorithm>
#include <cmath>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/controls/TouchControls.h"
#include "game/controls/ks_Joystick.h"
#include "game/hud/ks_UIReferences.h"
#include "game/lobby/ks_WeaponsUI.h"
#include "game/match/PlayerProperties.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerSettings.h"
#include "game/weapons/AirDrops.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_ItemManager.h"
#include "game/weapons/ks_PickGunManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/rect_transform.h"

namespace zorn::app {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;
using net::NetworkViewComponent;

namespace {

constexpr float kArrived = 0.5f;  // [m]
// Stick travel towards the target: below the controller's run threshold.
constexpr float kWalkInput = 0.7f;
// Turn input per degree of heading error, and its bound.
constexpr float kTurnGain = 0.05f;
// A waypoint not reached in this long (a wall in the way) is given up. [s]
constexpr float kGiveUp = 6.0f;
// How often the pilot looks around for enemies. [s]
constexpr float kLookInterval = 0.25f;
// [s] between two air drops a pilot calls (it has three ammunition drops a life).
constexpr float kAirDropInterval = 20.0f;
// A target out of sight this long is given up. [s]
constexpr float kForget = 0.75f;
// Aimed at the chest: above the capsule centre, below the eyes. [m]
constexpr float kChest = 0.3f;
// Targets farther than this are fought aiming down the sights. [m]
constexpr float kAimFrom = 12.0f;
using engine::mathf::rad2Deg;

// A bot answers by its death flag, anyone else by an enabled character controller; an object with
// neither counts as alive.
bool IsAlive(const GameObject& player) {
  if (!player.activeInHierarchy() || player.name().find("(die)") != std::string::npos) return false;
  if (Ref<game::ks_AIShooterAgent> bot = player.getComponent<game::ks_AIShooterAgent>())
    return !bot->death;
  Ref<physics::CharacterController> capsule = player.getComponent<physics::CharacterController>();
  return !capsule || capsule->enabled();
}

// Without a network system everyone is an enemy, and so in FFA. Otherwise teams are compared, and
// a player whose owner is unknown is no enemy, so the pilot holds its fire when it cannot tell.
bool IsEnemy(World& world, const GameObject& self, const GameObject& other) {
  net::NetworkSystem* system = net::NetworkSystem::of(world);
  if (system == nullptr) return true;
  const net::Room* room = system->client().currentRoom();
  const std::optional<std::string> mode =
      room ? game::PlayerProperties::ReadString(room->customProperties,
                                                game::PropertiesKeys::GameModeKey)
           : std::nullopt;
  if (mode && game::ParseGameMode(*mode) == game::GameMode::FFA) return true;
  Ref<NetworkViewComponent> mine = self.getComponent<NetworkViewComponent>();
  if (!mine || mine->owner() == nullptr) return false;
  const game::Team team = game::PlayerProperties::GetPlayerTeam(*mine->owner());
  if (Ref<game::ks_AIShooterAgent> bot = other.getComponent<game::ks_AIShooterAgent>())
    return bot->AITeam != team;
  Ref<NetworkViewComponent> theirs = other.getComponent<NetworkViewComponent>();
  if (!theirs || theirs->owner() == nullptr) return false;
  return team != game::PlayerProperties::GetPlayerTeam(*theirs->owner());
}

Vector3 AimPoint(const GameObject& target) {
  // A bot is aimed at where other bots aim: its chest marker.
  if (Ref<game::ks_AIShooterAgent> bot = target.getComponent<game::ks_AIShooterAgent>();
      bot && bot->AimTarget)
    return bot->AimTarget->transform().position();
  return target.transform().position() + Vector3{0.0f, kChest, 0.0f};
}

}  // namespace

// ---------------------------------------------------------------- fingers

void HeadlessFingers::Stick(engine::InputState& input, const game::TouchControls& controls,
                            engine::Vector2 value) {
  const int finger = FingerOf(Control::Joystick);
  Ref<ui::RectTransform> back = controls.RectOf(Control::Joystick);
  const float length = glm::length(value);
  if (!back || length < 1e-4f) {
    if (stickAt_) input.endTouch(finger);
    stickAt_.reset();
    return;
  }
  // The stick reads the finger's reach from the centre, past its dead zone.
  const float deadZone = controls.Joystick ? controls.Joystick->DeadZone : 0.0f;
  const float reach = deadZone + std::min(length, 1.0f) * (1.0f - deadZone);
  const ui::Rect rect = back->rect();
  const engine::Vector2 at = rect.center() + value / length * reach * rect.size * 0.5f;
  if (!stickAt_)
    input.beginTouch(finger, at);
  else if (*stickAt_ != at)
    input.moveTouch(finger, at);
  stickAt_ = at;
}

void HeadlessFingers::Look(engine::InputState& input, const game::TouchControls& controls,
                           engine::Vector2 look, float dt) {
  // A finger far out on an idle look comes back to the middle of the pad.
  constexpr float kRecentre = 300.0f;
  const engine::Vector2 home = controls.LookPoint();
  const bool idle = glm::length(look) < 1e-6f;
  if (lookAt_ && idle && glm::length(*lookAt_ - home) > kRecentre) {
    input.endTouch(kLookFinger);
    lookAt_.reset();
    return;
  }
  if (!lookAt_) {
    input.beginTouch(kLookFinger, home);
    lookAt_ = home;
    return;
  }
  if (idle || dt <= 0.0f) return;
  // The pad hands the controller the drag times the frame time.
  *lookAt_ += look / dt;
  input.moveTouch(kLookFinger, *lookAt_);
}

void HeadlessFingers::Hold(engine::InputState& input, const game::TouchControls& controls,
                           Control control, bool down) {
  bool& held = held_[static_cast<std::size_t>(control)];
  if (down == held) return;
  if (down)
    input.beginTouch(FingerOf(control), controls.Center(control));
  else
    input.endTouch(FingerOf(control));
  held = down;
}

void HeadlessFingers::Tap(engine::InputState& input, const game::TouchControls& controls,
                          Control control) {
  if (isHeld(control)) return;
  input.beginTouch(FingerOf(control), controls.Center(control));
  input.endTouch(FingerOf(control));
}

// Button fingers are numbered here by their index in held_, which must agree with the numbers
// FingerOf gave when they went down. The state is cleared along with them, so a second call does
// nothing.
void HeadlessFingers::LiftAll(engine::InputState& input) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i]) input.endTouch(kFirstFinger + static_cast<int>(i));
    held_[i] = false;
  }
  if (stickAt_) input.endTouch(FingerOf(Control::Joystick));
  if (lookAt_) input.endTouch(kLookFinger);
  stickAt_.reset();
  lookAt_.reset();
}

// ---------------------------------------------------------------- pilot

Vector3 EyePosition(const GameObject& player) {
  if (Ref<game::ks_FirstPersonController> controller =
          player.getComponent<game::ks_FirstPersonController>();
      controller && controller->HeatRoot)
    return controller->HeatRoot->transform().position();
  return player.transform().position();
}

// Casts a ray at the aim point and lets the nearest hit outside the pilot's own body decide: the
// target means visible, anything else is cover. A ray that meets nothing also counts as not seen.
bool CanSee(World& world, const GameObject& self, Vector3 eye, const GameObject& target) {
  const Vector3 to = AimPoint(target) - eye;
  const float distance = engine::magnitude(to);
  if (distance < 1e-3f) return true;
  // The ray runs half a metre past the aim point, so a collider whose surface lies just behind
  // that point is still hit.
  std::vector<physics::PhysicsHit> hits =
      physics::PhysicsSystem::of(world).raycastAll(eye, to / distance, distance + 0.5f);
  std::sort(hits.begin(), hits.end(),
            [](const auto& a, const auto& b) { return a.distance < b.distance; });
  const engine::Transform& targetRoot = target.transform().root();
  for (const physics::PhysicsHit& hit : hits) {
    if (!hit.gameObject) continue;
    // Roots are compared because a hit may be on a child object, such as a limb of the same body.
    const engine::Transform& root = hit.gameObject->transform().root();
    if (&root == &self.transform().root()) continue;
    return &root == &targetRoot;
  }
  return false;
}

Ref<GameObject> NearestVisibleEnemy(World& world, const GameObject& self, float range) {
  const Vector3 eye = EyePosition(self);
  Ref<GameObject> best;
  float bestDistance = range;
  auto consider = [&](const Ref<GameObject>& other) {
    if (!other || other.get() == &self || !IsAlive(*other)) return;
    const float distance = engine::distance(other->transform().position(), eye);
    if (distance >= bestDistance || !IsEnemy(world, self, *other)) return;
    if (!CanSee(world, self, eye, *other)) return;
    best = other;
    bestDistance = distance;
  };
  for (std::string_view tag : game::PlayerTags)
    for (const Ref<GameObject>& other : world.findGameObjectsWithTag(tag)) consider(other);
  for (const Ref<game::ks_AIShooterAgent>& bot : world.findObjectsOfType<game::ks_AIShooterAgent>())
    consider(bot->gameObject().ref());
  return best;
}

bool HeadlessPlayer::isMine() const {
  Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
  return view && view->isMine();
}

void HeadlessPlayer::start() {
  if (HeadlessPilotSettings* settings = world().findLocal<HeadlessPilotSettings>()) {
    if (waypoints.empty()) waypoints = settings->waypoints;
    seed = settings->seed;
    scripted = settings->scripted;
    if (isMine()) settings->pilots.emplace_back(this);
  }
  random_.seed(seed);
  waypoint_ = transform().position();
  Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
  if (view && view->owner()) gameObject().setName(view->owner()->nickName);
}

void HeadlessPlayer::onDestroy() {
  HeadlessPilotSettings* settings = world().findLocal<HeadlessPilotSettings>();
  if (settings != nullptr)
    std::erase_if(settings->pilots, [this](const Ref<HeadlessPlayer>& pilot) {
      return !pilot || pilot.get() == this;
    });
  // The thumbs leave the screen with the life they steered.
  if (input_ != nullptr && settings != nullptr) settings->fingers.LiftAll(*input_);
}

void HeadlessPlayer::PickWaypoint() {
  stuckTime_ = 0.0f;
  if (waypoints.empty()) return;
  // One draw per statement: the order of a single expression's operands is
  // the compiler's choice, and a seed must replay with any of them.
  const auto picked =
      static_cast<std::size_t>(random_.range(0, static_cast<int>(waypoints.size())));
  const float acrossX = random_.range(-2.0f, 2.0f);
  const float acrossZ = random_.range(-2.0f, 2.0f);
  waypoint_ = waypoints[picked] + Vector3{acrossX, 0.0f, acrossZ};
}

void HeadlessPlayer::Drive(float dt) {
  if (!isMine() || !gameObject().activeInHierarchy()) return;
  const Ref<game::TouchControls> controls = world().findObjectOfType<game::TouchControls>();
  if (!controls) return;
  input_ = &world().local<engine::InputState>();
  controls_ = controls.get();
  HeadlessFingers& fingers = world().local<HeadlessPilotSettings>().fingers;
  look_ = engine::Vector2{0.0f};
  if (!scripted) {
    fingers.Stick(*input_, *controls_, engine::Vector2{0.0f});
    // Let go of the trigger once; after that the fire controls are the caller's.
    if (wasScripted_) Trigger(false);
    wasScripted_ = false;
    if (!aimAt) {
      // Hands off the screen.
      fingers.LiftAll(*input_);
      return;
    }
    TurnTowards(*aimAt);
  } else {
    wasScripted_ = true;
    // Fighting or not, the legs keep walking the waypoints; the look is the fight's.
    const bool fighting = Fight(dt);
    if (!fighting) {
      Trigger(false);
      TapGroundWeapon();
      CallAirDrop();
    }
    Walk(dt, !fighting);
  }
  fingers.Look(*input_, *controls_, look_, dt);
}

// Looks round at intervals but aims every frame. Each look takes the nearest visible enemy, so the
// target can change in mid-fight. Returns whether there is a target, which tells Drive who owns
// the look.
bool HeadlessPlayer::Fight(float dt) {
  nextLook_ -= dt;
  if (nextLook_ <= 0.0f) {
    nextLook_ = kLookInterval;
    const Ref<GameObject> seen = NearestVisibleEnemy(world(), gameObject(), SightRange);
    if (seen) {
      target_ = seen;
      unseen_ = 0.0f;
    } else if (target_) {
      unseen_ += kLookInterval;
    }
  }
  // unseen_ grows by 0.25 per look and has to exceed 0.75, so the fourth look in a row without any
  // enemy in sight drops the target. A dead target is dropped at once.
  if (target_ && (!IsAlive(*target_) || unseen_ > kForget)) target_ = {};
  if (!target_) return false;

  const Vector3 aim = AimPoint(*target_);
  const float error = TurnTowards(aim);
  // A closer target is wider: the cone grows to cover the chest at short range.
  const float flat = std::hypot(aim.x - transform().position().x, aim.z - transform().position().z);
  // Half a width of 0.35 m seen from the target's distance: about 9.9 degrees at 2 m and 2.0 at 10
  // m. FireCone is the least it can be, and the 0.1 m floor stops it at about 74 degrees.
  const float cone = std::max(FireCone, rad2Deg * std::atan2(0.35f, std::max(flat, 0.1f)));
  Trigger(error < cone);
  return true;
}

// Sets look_ for this frame and returns the larger of the two errors in degrees, unclamped and
// from before the turn, so Fight judges the shot by where the gun points now.
float HeadlessPlayer::TurnTowards(Vector3 point) {
  Ref<game::ks_FirstPersonController> controller = getComponent<game::ks_FirstPersonController>();
  const engine::Transform* head =
      controller && controller->HeatRoot ? &controller->HeatRoot->transform() : &transform();
  const Vector3 eye = head->position();
  const Vector3 to = point - eye;
  const float flat = std::sqrt(to.x * to.x + to.z * to.z);
  // Yaw is measured from the body and pitch from the head, the two parts that turn separately.
  const Vector3 body = transform().forward();
  const Vector3 look = head->forward();
  // Takes the short way round: from 170 to -170 degrees is 20, not -340.
  const float yawError = engine::mathf::deltaAngle(rad2Deg * std::atan2(body.x, body.z),
                                                   rad2Deg * std::atan2(to.x, to.z));
  // Pitch in degrees below the horizon, as the head pivot turns.
  const float pitchError =
      -rad2Deg * std::atan2(to.y, flat) - -rad2Deg * std::asin(std::clamp(look.y, -1.0f, 1.0f));
  const float xSensitivity = controller ? controller->m_MouseLook.XSensitivity : 1.0f;
  const float ySensitivity = controller ? controller->m_MouseLook.YSensitivity : 1.0f;
  // MaxTurn bounds the turn first and the sensitivity is divided out after: an error of 40 with a
  // bound of 10 and a sensitivity of 2 gives 5. Pitch changes sign because it counts downwards
  // while the look counts upwards.
  look_ = engine::Vector2{std::clamp(yawError, -MaxTurn, MaxTurn) / xSensitivity,
                          -std::clamp(pitchError, -MaxTurn, MaxTurn) / ySensitivity};
  return std::max(std::abs(yawError), std::abs(pitchError));
}

void HeadlessPlayer::Trigger(bool down) {
  using Control = game::TouchControls::Control;
  HeadlessFingers& fingers = world().local<HeadlessPilotSettings>().fingers;
  engine::InputState& input = *input_;
  const game::TouchControls& controls = *controls_;
  // The aim button toggles: tapped when the aim is not what the fight wants.
  auto aim = [&](bool wanted) {
    if (world().local<game::WeaponInput>().isAim != wanted)
      fingers.Tap(input, controls, Control::Aim);
  };
  Ref<game::ks_GunManager> manager = getComponentInChildren<game::ks_GunManager>();
  Ref<game::ks_Gun> gun = manager ? manager->GetCurrentWeapon() : Ref<game::ks_Gun>();
  if (!gun || !gun->gameObject().activeInHierarchy()) {
    fingers.Hold(input, controls, Control::Fire, false);
    aim(false);
    return;
  }
  // A gun with nothing left to load is put away for the next slot.
  if (gun->bulletsLeft <= 0 && gun->numberOfClips <= 0 && !gun->isReloading && manager->CanSwich) {
    fingers.Hold(input, controls, Control::Fire, false);
    fingers.Tap(input, controls, Control::NextWeapon);
    return;
  }
  // An empty magazine is reloaded at once, in a fight or not.
  if (gun->bulletsLeft <= 0) {
    fingers.Hold(input, controls, Control::Fire, false);
    if (!gun->isReloading && !gun->isReloadPending() && gun->m_CanReload())
      fingers.Tap(input, controls, Control::Reload);
    return;
  }
  aim(down && target_ &&
      engine::distance(target_->transform().position(), transform().position()) > kAimFrom);
  if (!down) {
    fingers.Hold(input, controls, Control::Fire, false);
    return;
  }
  // A held button serves the automatic weapons; the others fire on a press,
  // so the thumb lifts and presses again on alternate frames.
  if (gun->Type() == game::GunType::Machinegun)
    fingers.Hold(input, controls, Control::Fire, true);
  else
    fingers.Hold(input, controls, Control::Fire, !fingers.isHeld(Control::Fire));
}

void HeadlessPlayer::TapGroundWeapon() {
  const Ref<game::ks_PickGunManager> pickUps = game::ks_PickGunManager::Instance();
  const Ref<game::ks_GunPickUp> here = pickUps ? pickUps->LastTrigger : Ref<game::ks_GunPickUp>{};
  // One tap per item: the master's answer takes it off the ground.
  if (!here || !here->Into || here->Equiped || here->ItemId == tapped_) return;
  tapped_ = here->ItemId;
  if (const Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance())
    hud->OnPickUpClicked();
}

void HeadlessPlayer::CallAirDrop() {
  const float now = world().time().time();
  if (now < nextAirDrop_) return;
  nextAirDrop_ = now + kAirDropInterval;
  const Ref<game::ks_ItemManager> items = game::ks_ItemManager::Instance();
  if (const Ref<game::AirDrops> drops =
          items ? items->gameObject().getComponent<game::AirDrops>() : Ref<game::AirDrops>{})
    drops->CallAirDrop(transform().position());
}

void HeadlessPlayer::Walk(float dt, bool look) {
  using Control = game::TouchControls::Control;
  HeadlessFingers& fingers = world().local<HeadlessPilotSettings>().fingers;
  const Vector3 position = transform().position();
  const Vector3 flat{waypoint_.x - position.x, 0.0f, waypoint_.z - position.z};
  const float distance = engine::magnitude(flat);
  stuckTime_ += dt;
  if (distance < kArrived || stuckTime_ > kGiveUp) PickWaypoint();

  // The stick in the body's frame, and a turn towards the waypoint.
  Vector3 local{0.0f};
  float turn = 0.0f;
  if (distance > 1e-4f) {
    local = engine::normalized(transform().inverseTransformDirection(flat / distance));
    const float heading = engine::mathf::rad2Deg * std::atan2(local.x, local.z);
    turn = std::clamp(heading * kTurnGain, -1.0f, 1.0f);
  }
  fingers.Stick(*input_, *controls_, engine::Vector2{local.x, local.z} * kWalkInput);
  if (!look) return;
  look_ = engine::Vector2{turn, 0.0f};

  nextAction_ -= dt;
  if (nextAction_ > 0.0f) return;
  switch (random_.range(0, 3)) {
    case 0:
      fingers.Tap(*input_, *controls_, Control::Jump);
      break;
    case 1:
      fingers.Tap(*input_, *controls_, Control::Crouch);
      break;
    default:
      break;
  }
  nextAction_ = random_.range(0.5f, 2.0f);
}

// Every pilot is tested again just before its turn, because an earlier one's Drive may have ended
// or disabled it.
void DriveOwnPlayer(World& world, float dt) {
  World::Scope scope(world);
  HeadlessPilotSettings* settings = world.findLocal<HeadlessPilotSettings>();
  if (settings == nullptr) return;
  // A copy: Drive may end a life, and its pilot leaves the list.
  const std::vector<Ref<HeadlessPlayer>> pilots = settings->pilots;
  for (const Ref<HeadlessPlayer>& player : pilots)
    if (player && player->gameObject().activeInHierarchy() && player->isMine()) player->Drive(dt);
}

void RegisterHeadlessPlayerTemplates(engine::World& world) {
  // Without loaded game data the template names come from a default-built ks_GameData.
  const game::ks_GameData* data = game::ks_GameData::Instance();
  const game::ks_GameData fallback;
  for (const std::string& name :
       {data ? data->Player1 : fallback.Player1, data ? data->Player2 : fallback.Player2}) {
    world.registerTemplate(name, [](engine::GameObject& root) {
      // The body has to be assembled first, because the weapon manager looked up next is part of
      // it. The lookup includes inactive objects.
      game::AssembleArmedPlayer(root);
      // The ammunition counter beside the weapon manager; the HUD hands it its texts.
      if (Ref<game::ks_GunManager> guns = root.getComponentInChildren<game::ks_GunManager>(true))
        guns->gameObject().addComponent<game::ks_WeaponsUI>();
      root.addComponent<HeadlessPlayer>();
    });
  }
}

}  // namespace zorn::app
