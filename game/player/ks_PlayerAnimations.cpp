/*
 * Drives the third-person body from streamed movement. SetRemoteInputs only stores the latest
 * values, and each frame tick feeds the stored velocity through the body motion into the
 * animator's parameters, then advances the stride count. A completed stride reports a noise and,
 * if footstep sounds are on, plays a clip chosen by the surface. Weapon type, fire and hit
 * reactions go straight to the animator and are skipped when there is none.
 */
#include "game/player/ks_PlayerAnimations.h"

#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/core/Noises.h"
#include "game/player/FootSteps.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"

namespace zorn::game {

using engine::Vector3;

namespace {

constexpr int kFiringState = 1;
constexpr int kFireAimingState = 9;
constexpr int kClimbingState = static_cast<int>(PlayerState::Climbing);
constexpr float kStepRayLength = 10.0f;

}  // namespace

Vector3 ShownPlayerVelocity(const Vector3& streamed) {
  // Clamping cannot repair a NaN or infinite vector, so it becomes zero. A finite 40 m/s is shown
  // as 25 m/s in the same direction.
  if (!engine::mathf::isFinite(streamed)) return Vector3{0.0f};
  return engine::clampMagnitude(streamed, kPlayerShownSpeedLimit);
}

void ks_PlayerAnimations::awake() {
  ks_ManagedBehaviour::awake();
  if (!m_animator) m_animator = getComponent<anim::Animator>();
  if (!PlayerRoot) PlayerRoot = transform().root().gameObject().ref();
  const ks_GameData* data = ks_GameData::Instance();
  useFootSteps = data != nullptr && data->CalculateNetworkFootSteps;
  if (useFootSteps && !StepSource) {
    // An empty default list makes the whole library come from the controller, replacing the water
    // and metal lists too.
    if (engine::Ref<ks_FirstPersonController> controller =
            PlayerRoot->getComponent<ks_FirstPersonController>())
      if (FootStepLibrary.m_FootstepSounds.empty()) FootStepLibrary = controller->FootStepLibrary;
    StepSource = gameObject().addComponent<audio::AudioSource>();
    StepSource->playOnAwake = false;
    StepSource->spatialBlend = 1.0f;
    StepSource->maxDistance = 15.0f;
  }
}

void ks_PlayerAnimations::SetRemoteInputs(PlayerState newState, bool isGrounded, Vector3 streamed,
                                          int fpState) {
  state = static_cast<int>(newState);
  grounded = isGrounded;
  velocity = ShownPlayerVelocity(streamed);
  FPState = fpState;
}

void ks_PlayerAnimations::OnUpdate() {
  if (!m_Update) return;
  const float dt = world().time().deltaTime();
  const engine::Transform& root = PlayerRoot ? PlayerRoot->transform() : transform();
  // Stepped even without an animator, because FootSteps reads movementSpeed from it.
  motion.Step(root, velocity, dt);
  if (m_animator) {
    motion.WriteTo(*m_animator, grounded);
    m_animator->setInteger("UpperState", FPState == kFireAimingState ? kFiringState : FPState);
  }
  // Frame time: this is a frame tick, and the fixed step would count the
  // stride faster the more frames a second there are.
  // Strides count without their sound too: bots hear a remote human's steps.
  FootSteps(dt);
}

void ks_PlayerAnimations::FootSteps(float step) {
  // At 1 m/s or slower the stride count pauses and keeps its value. Above that it grows with
  // speed: walking at 4 m/s with movementSpeed also 4 adds 4 + 0.33 * 4 = 5.32 a second, so a 3.5
  // interval gives a step about every 0.66 s.
  if (engine::sqrMagnitude(velocity) <= 1.0f) return;
  const float f = state == static_cast<int>(PlayerState::Walking) ? 0.33f : 0.38f;
  m_StepCycle += step * (engine::magnitude(velocity) + f * motion.movementSpeed);
  if (m_StepCycle <= m_NextStep) return;
  // Counted from the present cycle, not from the old threshold, so one long frame gives one step
  // and no burst of late ones.
  m_NextStep = m_StepCycle + (state == static_cast<int>(PlayerState::Running) ? m_RunStepInterval
                                                                              : m_StepInterval);
  if (state == kClimbingState || grounded)
    Noises::Report(world(), PlayerRoot ? *PlayerRoot : gameObject(), Noises::Kind::Footstep);
  if (!useFootSteps) return;
  std::vector<std::string>* clips = nullptr;
  // Climbing needs no ground and no ray. In the air the list stays null and nothing plays.
  if (state == kClimbingState) {
    clips = &FootStepLibrary.MetalStepSounds;
  } else if (grounded) {
    const std::optional<physics::PhysicsHit> hit = physics::PhysicsSystem::of(world()).raycast(
        transform().position(), engine::vec3::down, kStepRayLength);
    const std::string surface = hit && hit->gameObject ? hit->gameObject->tag() : "";
    clips = surface == "Water"   ? &FootStepLibrary.WatertepSounds
            : surface == "Metal" ? &FootStepLibrary.MetalStepSounds
                                 : &FootStepLibrary.m_FootstepSounds;
  }
  if (clips == nullptr || !StepSource) return;
  if (const std::optional<std::string> clip = NextFootStep(*clips, random_))
    StepSource->playOneShot(*clip);
}

void ks_PlayerAnimations::OnGetHit() {
  if (m_animator) m_animator->play(random_.value() < 0.5f ? "Right Hit" : "Left Hit", 2, 0.0f);
}

void ks_PlayerAnimations::PlayFire(std::string_view fireState) {
  if (m_animator) m_animator->play(fireState, 1, 0.0f);
}

void ks_PlayerAnimations::PlayFireAnimation(GunType typ) {
  switch (typ) {
    case GunType::Machinegun:
      PlayFire("RifleFire");
      break;
    case GunType::Pistol:
      PlayFire("PistolFire");
      break;
    case GunType::Knife:
      PlayFire("FireKnife");
      break;
    default:
      break;
  }
}

void ks_PlayerAnimations::OnWeaponBlock(bool isBlock) {
  // The block writes -1 to the animator only; cacheWeaponType keeps the real type so that
  // unblocking can restore it.
  isWeaponsBlocked = isBlock;
  SetGunType(isBlock ? -1 : cacheWeaponType);
}

void ks_PlayerAnimations::SetGunType(int type) {
  if (m_animator) m_animator->setInteger("GunType", type);
}

void ks_PlayerAnimations::SetNetworkWeapon(int weaponType) {
  SetGunType(weaponType);
  cacheWeaponType = weaponType;
}

}  // namespace zorn::game
