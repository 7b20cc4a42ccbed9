/*
 * Turns a world's short-lived weapon effects into boxes and glows appended to a PlayView, read
 * afresh from the live objects on each Collect. Tracers, decals, grenades and fire or smoke areas
 * need only their components' current values. Flashes and blasts also need a time, so
 * PlayParticles keeps two maps keyed by instance id and drops an entry once its object is gone.
 * Observe notes changed play counts, and Flashes draws from those notes, so it has to run after
 * Observe.
 */
#include "app/play_particles.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/match/ks_GameManager.h"
#include "game/weapons/DecalDestroyer.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_Blast.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_ParticleFader.h"
#include "game/weapons/ks_Projectile.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"

namespace zorn::app {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

namespace {

// The scale applies first, then the rotation, then the move, so `size` is measured along the
// object's own axes.
engine::Matrix4 Placed(Vector3 position, const Quaternion& rotation, Vector3 size) {
  engine::Matrix4 model = glm::translate(engine::Matrix4{1.0f}, position);
  model *= glm::mat4_cast(rotation);
  return glm::scale(model, size);
}

// A thin box from `from` to `to`.
render::GlowInstance Streak(Vector3 from, Vector3 to, float thickness, Vector3 color, float alpha) {
  const Vector3 along = to - from;
  const float length = glm::length(along);
  // Ends that nearly coincide give no direction to divide out, so the box stays unrotated; its
  // length of at least 0.01 keeps it from going flat.
  const Quaternion rotation = length > 1e-4f
                                  ? engine::quat::lookRotation(along / length, engine::vec3::up)
                                  : Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  return render::GlowInstance{
      Placed((from + to) * 0.5f, rotation, Vector3{thickness, thickness, std::max(length, 0.01f)}),
      color, alpha};
}

// Tracers of the bullets in flight: the segment the last frame covered.
void Tracers(engine::World& world, PlayView& view) {
  for (const Ref<game::ks_Bullet>& bullet : world.findObjectsOfType<game::ks_Bullet>()) {
    if (!bullet || bullet->hasHit || !bullet->Trail) continue;
    const Vector3 head = bullet->transform().position();
    // With oldPos within 0.01 of the head there is no segment to show, so the streak starts at
    // DirectionFrom instead.
    const Vector3 tail =
        engine::distance(bullet->oldPos, head) > 0.01f ? bullet->oldPos : bullet->DirectionFrom;
    // At most a few metres, so a fast shot reads as a streak, not a beam.
    const Vector3 back = head - tail;
    const float length = glm::length(back);
    // A 10 m segment keeps the 4 m behind the head. The division runs only for lengths above 4, so
    // never by zero.
    const Vector3 from = length > 4.0f ? head - back / length * 4.0f : tail;
    view.glows.push_back(Streak(from, head, 0.03f, PlayParticles::kFlashColor, 0.9f));
  }
}

// Decals lie on what was hit, blood splashes beside it.
void Decals(engine::World& world, PlayView& view) {
  for (const Ref<game::DecalDestroyer>& decal : world.findObjectsOfType<game::DecalDestroyer>()) {
    if (!decal) continue;
    const engine::Transform& pose = decal->transform();
    // The name alone tells the two kinds apart: a blood object must keep "blood" in it, in lower
    // case, or it is drawn as a dark mark.
    const bool blood = decal->gameObject().name().find("blood") != std::string::npos;
    // A decal faces along its +Z (the surface normal), blood along its +Y.
    const Vector3 size = blood ? Vector3{0.25f, 0.02f, 0.25f} : Vector3{0.12f, 0.12f, 0.01f};
    const Vector3 normal = pose.rotation() * (blood ? engine::vec3::up : Vector3{0, 0, 1});
    // The 0.006 shift along the normal keeps both faces of the thin box out of the plane through
    // the object's position, where they would flicker against a surface.
    view.boxes.push_back(
        render::BoxInstance{Placed(pose.position() + normal * 0.006f, pose.rotation(), size),
                            blood ? Vector3{0.45f, 0.02f, 0.02f} : Vector3{0.08f, 0.07f, 0.06f}});
  }
}

void Grenades(engine::World& world, PlayView& view) {
  for (const Ref<game::ks_Projectile>& grenade : world.findObjectsOfType<game::ks_Projectile>()) {
    if (!grenade) continue;
    const engine::Transform& pose = grenade->transform();
    view.boxes.push_back(render::BoxInstance{
        Placed(pose.position(), pose.rotation(), Vector3{0.14f}), Vector3{0.18f, 0.24f, 0.12f}});
  }
}

// Fire areas flicker inside their trigger; smoke is a grey cloud. Both fade
// with their emission.
void Areas(engine::World& world, PlayView& view, float now) {
  for (const Ref<game::ks_ParticleFader>& fader :
       world.findObjectsOfType<game::ks_ParticleFader>()) {
    // An object with a ks_Blast is drawn by PlayParticles::Blasts, so it is passed over here and
    // does not appear twice.
    if (!fader || fader->getComponent<game::ks_Blast>()) continue;
    // The share of full emission still running: a rate of 5 with Emission 20 gives 0.25. The floor
    // of 0.01 keeps an Emission of 0 from dividing by zero.
    const float strength =
        std::clamp(fader->rateOverTime / std::max(fader->Emission, 0.01f), 0.0f, 1.0f);
    if (strength <= 0.0f) continue;
    const Vector3 centre = fader->transform().position();
    // A ks_DamageArea on the same object is what makes it fire; a fader without one is drawn as
    // smoke.
    if (fader->getComponent<game::ks_DamageArea>()) {
      Ref<physics::SphereCollider> trigger = fader->getComponent<physics::SphereCollider>();
      const float radius = trigger ? trigger->radius : 2.5f;
      for (int flame = 0; flame < 7; ++flame) {
        // Flame 0 stands in the centre, the other six on a circle at 0.6 of the radius, from 0.9
        // to 5.4 radians, just short of a full turn. The 2.3 phase step below keeps them from
        // pulsing together.
        const float angle = static_cast<float>(flame) * 0.9f;
        const float flicker =
            0.5f + 0.5f * std::sin(now * 11.0f + static_cast<float>(flame) * 2.3f);
        const float reach = flame == 0 ? 0.0f : radius * 0.6f;
        const Vector3 at = centre + Vector3{std::cos(angle) * reach, 0.3f + 0.4f * flicker,
                                            std::sin(angle) * reach};
        // euler takes degrees where sin and cos take radians, hence the factor 57.3.
        view.glows.push_back(render::GlowInstance{
            Placed(at, engine::quat::euler(0.0f, angle * 57.3f, 0.0f),
                   Vector3{0.5f, 0.6f + 0.8f * flicker, 0.5f}),
            glm::mix(Vector3{0.95f, 0.25f, 0.05f}, Vector3{1.0f, 0.65f, 0.1f}, flicker),
            0.75f * strength});
      }
    } else {
      view.glows.push_back(render::GlowInstance{
          Placed(centre + Vector3{0.0f, 1.5f, 0.0f}, Quaternion{1.0f, 0.0f, 0.0f, 0.0f},
                 Vector3{5.0f, 3.0f, 5.0f}),
          Vector3{0.7f, 0.7f, 0.68f}, 0.6f * strength});
    }
  }
}

}  // namespace

void PlayParticles::Observe(engine::World& world) {
  const float now = world.time().time();
  std::set<std::uint64_t> present;
  for (const Ref<game::WeaponEffect>& effect : world.findObjectsOfType<game::WeaponEffect>()) {
    if (!effect) continue;
    const std::uint64_t id = effect->gameObject().instanceId();
    present.insert(id);
    // A newcomer is stored with its present count and an end time of -1, so plays from before it
    // was first seen cause no flash. Later a count going from 3 to 5 between two calls starts one
    // flash, not two.
    auto [seen, added] = flashes_.try_emplace(id, Seen{effect->PlayCount, -1.0f});
    if (!added && effect->PlayCount != seen->second.plays)
      seen->second.shownUntil = now + kFlashTime;
    seen->second.plays = effect->PlayCount;
  }
  std::erase_if(flashes_, [&](const auto& entry) { return !present.contains(entry.first); });
}

void PlayParticles::Flashes(engine::World& world, PlayView& view) {
  Ref<game::ks_GameManager> manager = game::ks_GameManager::Instance();
  // Stays null without a manager or a player; each flash is then drawn at its effect's own place.
  const GameObject* own = manager && manager->OurPlayer ? manager->OurPlayer.get() : nullptr;
  const float now = world.time().time();
  for (const Ref<game::WeaponEffect>& effect : world.findObjectsOfType<game::WeaponEffect>()) {
    if (!effect) continue;
    auto seen = flashes_.find(effect->gameObject().instanceId());
    // An effect that Observe has not recorded is skipped, as is one whose flash time has run out.
    if (seen == flashes_.end() || now > seen->second.shownUntil) continue;
    Vector3 at = effect->transform().position();
    Quaternion facing = effect->transform().rotation();
    // The own gun is drawn low on the right of the view, not where the body holds it.
    if (own != nullptr && view.firstPerson && effect->transform().isChildOf(own->transform())) {
      // The offset is in the camera's axes: 0.22 to the right, 0.2 down and 0.75 ahead, so the
      // flash follows the view as it turns.
      at = view.camera.position + view.camera.rotation * Vector3{0.22f, -0.2f, 0.75f};
      facing = view.camera.rotation;
    }
    view.glows.push_back(
        render::GlowInstance{Placed(at, facing, Vector3{0.16f, 0.16f, 0.3f}), kFlashColor, 0.95f});
  }
}

void PlayParticles::Blasts(engine::World& world, PlayView& view, float now) {
  std::set<std::uint64_t> present;
  for (const Ref<game::ks_Blast>& blast : world.findObjectsOfType<game::ks_Blast>()) {
    if (!blast) continue;
    const std::uint64_t id = blast->gameObject().instanceId();
    present.insert(id);
    // try_emplace leaves an existing start alone, so age counts from the first Collect that saw
    // the blast and is 0 on that one.
    const float age = now - blastStarts_.try_emplace(id, now).first->second;
    // A quick swell to a third of the damage radius, then a slower fade.
    const float swell = std::min(age / 0.25f, 1.0f);
    // With an explosionRadius of 9 the full size is 3: at age 0.125 the swell is 0.5 and the size
    // 1.95; at 0.75 the fade is 0.5; at 1.25 nothing is drawn.
    const float fade = std::clamp(1.0f - (age - 0.25f) / 1.0f, 0.0f, 1.0f);
    // The id is already in `present`, so a faded blast whose object lives on keeps its start time
    // and does not swell again.
    if (fade <= 0.0f) continue;
    const float size = std::max(blast->explosionRadius / 3.0f, 1.0f) * (0.3f + 0.7f * swell);
    const Vector3 centre = blast->transform().position() + Vector3{0.0f, size * 0.3f, 0.0f};
    for (int shell = 0; shell < 2; ++shell) {
      // The second shell is a paler core at 0.6 of the size, turned 45 degrees against the outer
      // one so the pair looks less like a plain box.
      const float scale = shell == 0 ? 1.0f : 0.6f;
      view.glows.push_back(render::GlowInstance{
          Placed(centre, engine::quat::euler(shell * 45.0f, shell * 45.0f, 0.0f),
                 Vector3{size * scale}),
          shell == 0 ? Vector3{0.95f, 0.4f, 0.08f} : Vector3{1.0f, 0.85f, 0.4f}, 0.8f * fade});
    }
  }
  std::erase_if(blastStarts_, [&](const auto& entry) { return !present.contains(entry.first); });
}

void PlayParticles::Collect(engine::World& world, PlayView& view) {
  // Set before the helpers run because Flashes calls ks_GameManager::Instance(), which is handed
  // no world.
  engine::World::Scope scope(world);
  const float now = world.time().time();
  Tracers(world, view);
  Decals(world, view);
  Grenades(world, view);
  Areas(world, view, now);
  // Comes before Flashes so that a new play shows in this same frame.
  Observe(world);
  Flashes(world, view);
  Blasts(world, view, now);
}

}  // namespace zorn::app
