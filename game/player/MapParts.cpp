/*
 * Keeps a ladder's current target point, launches players from jump pads, and builds both from map
 * objects. ToBottom, ToMiddle and SetToTop choose a point and raise HasPending; GetCurrent turns
 * the choice into a world position. SetToTop and JumpOut also stamp the time that CanUse checks.
 */
#include "game/player/MapParts.h"

#include "game/player/ks_FirstPersonController.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"

namespace zorn::game {

namespace {

// A ladder may be used again this long after the last exit [Units: s].
constexpr float kReuseDelay = 1.5f;

float now(const engine::Component& component) {
  return component.world().time().time();
}

engine::Ref<engine::GameObject> addTrigger(engine::GameObject& ladder, const char* name,
                                           const engine::Vector3& localCenter,
                                           const engine::Vector3& size) {
  engine::Ref<engine::GameObject> trigger = ladder.world().createObject(name, ladder.ref());
  trigger->transform().setLocalPosition(localCenter);
  auto box = trigger->addComponent<physics::BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  return trigger;
}

}  // namespace

// Starts the reuse delay as well, which ToBottom and ToMiddle leave alone.
void ks_Ladder::SetToTop() {
  CurrentPoint = 2;
  HasPending = true;
  LastTime = now(*this);
}

void ks_Ladder::ToBottom() {
  CurrentPoint = 0;
  HasPending = true;
}

void ks_Ladder::ToMiddle() {
  CurrentPoint = 1;
  HasPending = true;
}

void ks_Ladder::JumpOut() {
  LastTime = now(*this);
}

// CurrentPoint indexes Points unchecked, so it must stay within 0..2. An empty reference, as
// before BuildLadder fills the array, yields the ladder's own position.
engine::Vector3 ks_Ladder::GetCurrent() const {
  const engine::Ref<engine::GameObject>& point = Points[static_cast<std::size_t>(CurrentPoint)];
  return point ? point->transform().position() : transform().position();
}

// After an exit at 10.0 s the ladder is usable only past 11.5 s.
bool ks_Ladder::CanUse() const {
  return now(*this) - LastTime > kReuseDelay;
}

// Needs the tag and a controller on the collider's own object. The launch comes before the sound,
// so a pad without an audio source still throws the player.
void ks_JumpPlatform::onTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  engine::Ref<ks_FirstPersonController> controller = other.getComponent<ks_FirstPersonController>();
  if (!controller) return;
  controller->PlatformJump(JumpForce);
  if (engine::Ref<audio::AudioSource> source = getComponent<audio::AudioSource>())
    source->playOneShot(JumpSound, 1.0f);
}

void BuildLadder(engine::GameObject& object, float height) {
  // Points in the ladder's frame: forward is toward the wall it leans on.
  const std::array<engine::Vector3, 3> local{engine::Vector3{0.0f, 0.0f, -0.6f},
                                             engine::Vector3{0.0f, height - 1.0f, -0.4f},
                                             engine::Vector3{0.0f, height, 0.8f}};
  // With height 3 the points lie at y = 0, 2 and 3.
  auto ladder = object.addComponent<ks_Ladder>();
  static constexpr std::array<const char*, 3> kPointNames{"Point0", "Point1", "Point2"};
  // Slot order must match the indices set by ToBottom, ToMiddle and SetToTop; as children, the
  // points follow the ladder's pose.
  for (std::size_t i = 0; i < local.size(); ++i) {
    ladder->Points[i] = object.world().createObject(kPointNames[i], object.ref());
    ladder->Points[i]->transform().setLocalPosition(local[i]);
  }
  // The bottom trigger covers the mount point up to knee height; the top one
  // the ladder's last metre and the edge of the upper floor.
  ladder->BottomCollider =
      addTrigger(object, ks_Ladder::BottomColName, engine::Vector3{0.0f, 0.5f, -0.5f},
                 engine::Vector3{1.2f, 1.0f, 1.2f});
  ladder->TopCollider =
      addTrigger(object, ks_Ladder::TopColName, engine::Vector3{0.0f, height + 0.5f, -0.4f},
                 engine::Vector3{1.2f, 1.0f, 1.2f});
}

void AddPlayerMapHooks(map::MapSceneOptions& options) {
  options.hooks["Ladder"] = [](engine::GameObject& object, const map::MapObject& placed) {
    BuildLadder(object, static_cast<float>(placed.number("height", 3.0)));
  };
  options.hooks["JumpPad"] = [](engine::GameObject& object, const map::MapObject& placed) {
    auto pad = object.addComponent<ks_JumpPlatform>();
    // The field's own default is the fallback, so an object without this number keeps 15.
    pad->JumpForce = static_cast<float>(placed.number("JumpForce", pad->JumpForce));
    if (placed.has("JumpSound")) pad->JumpSound = placed.text("JumpSound");
    auto source = object.addComponent<audio::AudioSource>();
    source->playOnAwake = false;
  };
}

}  // namespace zorn::game
