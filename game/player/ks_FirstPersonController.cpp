/*
 * Turns local input into the player's look, walking, jumping, crouching and ladder climbing, and
 * measures falls for damage. OnUpdate handles what is tied to frames: look, key presses, landing
 * and take-off detection, and the crouch shape. OnFixedUpdate reads the movement axes, builds the
 * velocity m_MoveDir and moves the character controller. The two share m_MoveDir, m_Jump,
 * m_Jumping and State, so a change to one usually touches the other. While the MoveTo routine
 * runs, MoveToStarted keeps the fixed step from moving the player as well.
 */
#include "game/player/ks_FirstPersonController.h"

#include <cmath>

#include "game/config/PersistedSettings.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/player/FootSteps.h"
#include "game/player/MapParts.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/character_controller.h"

namespace zorn::game {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kStandHeight = 2.0f;
constexpr float kCrouchHeight = 1.4f;
// Lowering the centre by 0.3 keeps the feet in place: the standing capsule reaches down to -1.0,
// and the crouched one to -0.3 - 0.7 = -1.0 as well.
const Vector3 kCrouchCenter{0.0f, -0.3f, 0.0f};
constexpr float kCrouchCameraHeight = 0.2f;
constexpr float kCrouchBlend = 8.0f;
// The joystick's vertical axis is scaled so that a push beyond 0.8 runs.
constexpr float kVerticalScale = 1.25f;
constexpr float kMinSpeed = 2.0f;
constexpr float kMaxSpeed = 10.0f;
// Speed of the hop away from a ladder jumped off [Units: m/s, one step].
constexpr float kLadderJumpOff = 30.0f;
// MoveTo counts t as elapsed time over 1.5 s, so the impact at 0.6 comes after about 0.9 s and the
// end at 0.7 after about 1.05 s.
constexpr float kMoveToTime = 1.5f;
constexpr float kMoveToImpact = 0.6f;
constexpr float kMoveToEnd = 0.7f;
constexpr float kFootRayLength = 5.0f;

bool chatOpen() {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr && data->isChating;
}

}  // namespace

// --- MouseLook ---

void MouseLook::Init(engine::Transform& character, engine::Transform* camera, IGunManager* gm) {
  m_CharacterTargetRot = character.localRotation();
  m_CameraTargetRot = camera ? camera->localRotation() : engine::quat::identity;
  GunManager = gm;
  XSensitivity = NormalSensitivity;
  YSensitivity = NormalSensitivity;
}

void MouseLook::CalculateSensitivity() {
  const float sensitivity =
      GunManager != nullptr && GunManager->isAimed() ? AimSensitivity : NormalSensitivity;
  XSensitivity = sensitivity;
  YSensitivity = sensitivity;
}

Quaternion MouseLook::ClampRotationAroundXAxis(Quaternion q) const {
  q = glm::normalize(q);
  // q and -q are the same rotation. Keeping w non-negative holds the pitch computed below within
  // -180 to 180 degrees, so the clamp compares the short way round.
  if (q.w < 0.0f) q = -q;
  float pitch = 2.0f * engine::mathf::rad2Deg * std::atan2(q.x, q.w);
  pitch = engine::mathf::clamp(pitch, MinimumX, MaximumX);
  // Keeps the yaw and roll parts; only the pitch about X is limited.
  const float half = 0.5f * engine::mathf::deg2Rad * pitch;
  // x and w are rebuilt with their old combined length, which leaves y and z in proportion. With
  // MaximumX at 60, a pure pitch of 90 (x = w = 0.707) becomes x = 0.5, w = 0.866.
  const float scale = std::sqrt(q.x * q.x + q.w * q.w);
  q.x = scale * std::sin(half);
  q.w = scale * std::cos(half);
  return glm::normalize(q);
}

void MouseLook::LookRotation(engine::Transform& character, engine::Transform* camera, Vector2 look,
                             float /*deltaTime*/) {
  CalculateSensitivity();
  const float yaw = InvertHorizontal ? -look.x * XSensitivity : look.x * XSensitivity;
  const float pitch = InvertVertical ? look.y * YSensitivity : -look.y * YSensitivity;
  // Without input the transforms are left alone. With input they are set from the stored targets,
  // so a rotation written by other code is lost at the next look unless Init runs again.
  if (yaw == 0.0f && pitch == 0.0f) return;
  // Multiplying on the right turns about the local axis. Yaw goes to the body and pitch to the
  // head, so looking up or down never tilts the capsule.
  m_CharacterTargetRot = m_CharacterTargetRot * engine::quat::angleAxis(yaw, engine::vec3::up);
  m_CameraTargetRot = m_CameraTargetRot * engine::quat::angleAxis(pitch, engine::vec3::right);
  if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
  character.setLocalRotation(m_CharacterTargetRot);
  if (camera != nullptr) camera->setLocalRotation(m_CameraTargetRot);
}

// --- ks_FirstPersonController ---

ks_FirstPersonController::ks_FirstPersonController(const ks_FirstPersonController& other) noexcept
    : Managed(other),
      physics::ContactReceiver(other),
      WalkSpeed(other.WalkSpeed),
      m_RunSpeed(other.m_RunSpeed),
      m_CrouchSpeed(other.m_CrouchSpeed),
      m_ClimbSpeed(other.m_ClimbSpeed),
      m_JumpSpeed(other.m_JumpSpeed),
      JumpMinRate(other.JumpMinRate),
      AirControlMultiplier(other.AirControlMultiplier),
      m_StickToGroundForce(other.m_StickToGroundForce),
      m_GravityMultiplier(other.m_GravityMultiplier),
      FallDamage(other.FallDamage),
      SafeFallDistance(other.SafeFallDistance),
      DeathFallDistance(other.DeathFallDistance),
      m_MouseLook(other.m_MouseLook),
      HeatRoot(other.HeatRoot),
      CameraRoot(other.CameraRoot),
      FootStepVolume(other.FootStepVolume),
      FootStepLibrary(other.FootStepLibrary),
      m_JumpSound(other.m_JumpSound),
      m_LandSound(other.m_LandSound),
      StandIcon(other.StandIcon),
      CrouchIcon(other.CrouchIcon),
      WeaponWeight(other.WeaponWeight) {}

bool ks_FirstPersonController::ownedLocally() const {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  // Offline (no view or no network): the object is ours.
  if (!view || net::NetworkSystem::of(world()) == nullptr) return true;
  return view->isMine();
}

bool ks_FirstPersonController::isGrounded() const {
  return m_CharacterController && m_CharacterController->isGrounded();
}

void ks_FirstPersonController::start() {
  // created_ is set only at the end of this method, so on a copy owned by another client the
  // update methods return at once and the player is not driven by local input.
  if (!ownedLocally()) return;
  m_CharacterController = getComponent<physics::CharacterController>();
  if (CameraRoot) defaultCameraRPosition = CameraRoot->transform().localPosition();
  m_Jumping = false;
  m_AudioSource = gameObject().addComponent<audio::AudioSource>();
  m_AudioSource->playOnAwake = false;
  m_AudioSource->setVolume(FootStepVolume);
  // Must come before Init, which copies NormalSensitivity into the sensitivities in use.
  readLookSettings();
  m_MouseLook.Init(transform(), HeatRoot ? &HeatRoot->transform() : nullptr, GunManager.get());
  lastJumpTime = world().time().time();
  created_ = true;
}

void ks_FirstPersonController::onEnable() {
  Managed::onEnable();
  // The flag keeps subscribing and unsubscribing paired, so a repeated enable cannot register the
  // handlers twice.
  if (subscribed_) return;
  ks_EventHandler::OnRoundEnd().Subscribe(this, &ks_FirstPersonController::OnRoundEnd);
  ks_EventHandler::OnChangeWeapon().Subscribe(this, &ks_FirstPersonController::OnChangeWeapon);
  subscribed_ = true;
}

void ks_FirstPersonController::onDisable() {
  Managed::onDisable();
  if (!subscribed_) return;
  ks_EventHandler::OnRoundEnd().Unsubscribe(this, &ks_FirstPersonController::OnRoundEnd);
  ks_EventHandler::OnChangeWeapon().Unsubscribe(this, &ks_FirstPersonController::OnChangeWeapon);
  subscribed_ = false;
}

// Every frame, so an in-match settings change turns the very next look.
void ks_FirstPersonController::readLookSettings() {
  const PersistedSettings* settings = PersistedSettings::Of(world());
  if (settings == nullptr) return;
  m_MouseLook.NormalSensitivity = settings->Sensitivity;
  m_MouseLook.AimSensitivity = settings->SensitivityAim;
  m_MouseLook.InvertVertical = settings->InvertMouseVertical;
  m_MouseLook.InvertHorizontal = settings->InvertMouseHorizontal;
}

Vector2 ks_FirstPersonController::lookInput() const {
  if (Joystick != nullptr) return Joystick->Look();
  const engine::InputState& input = world().local<engine::InputState>();
  return Vector2{input.getAxis("Mouse X"), input.getAxis("Mouse Y")};
}

void ks_FirstPersonController::OnUpdate() {
  if (!created_) return;
  if (m_CharacterController) {
    Velocity = m_CharacterController->velocity();
    VelocityMagnitude = engine::magnitude(Velocity);
  }
  const float deltaTime = world().time().deltaTime();
  engine::Transform* head = HeatRoot ? &HeatRoot->transform() : nullptr;
  readLookSettings();
  // Runs before the check for round end and chat, so the player can still look around when
  // movement is stopped.
  m_MouseLook.LookRotation(transform(), head, lookInput(), deltaTime);

  if (Finish || chatOpen()) return;

  // Touch buttons are not built yet: their keys stand in for them.
  if (Joystick == nullptr) {
    const engine::InputState& input = world().local<engine::InputState>();
    if (input.getKeyDown(engine::KeyCode::C)) OnCrouchClicked();
    // Held-key jumps are spaced by JumpMinRate; the touch button is not.
    if (input.getKeyDown(engine::KeyCode::Space) && !isClimbing &&
        world().time().time() - lastJumpTime >= JumpMinRate)
      OnJump();
  }

  const bool grounded = isGrounded();
  const float height = transform().position().y;
  // Landing is the change from not grounded to grounded between two frames, which is why
  // m_PreviouslyGrounded is updated last in this method.
  if (!m_PreviouslyGrounded && grounded) {
    play(m_LandSound);
    isFalling = false;
    // Must run before JumpDirection is cleared, because evaluateFall uses it to choose the height
    // the fall is measured from.
    if (FallDamage && hasTouchGround) evaluateFall(height);
    JumpDirection = 0;
    m_MoveDir.y = 0.0f;
    m_Jumping = false;
    if (State != PlayerState::Crouching && State != PlayerState::Climbing)
      State = PlayerState::Idle;
    ks_EventHandler::OnSmallImpactEvent();
  }
  // Remembers the take-off height; for a plain step off a ledge this stays the top of the fall.
  if (m_PreviouslyGrounded && !grounded && !isFalling) {
    PostGroundVerticalPos = height;
    isFalling = true;
  }
  // On the ladder (or its scripted mount and dismount) the player is held, not
  // falling: the airborne phase starts where the player leaves it.
  if (isFalling && (isClimbing || MoveToStarted)) {
    PostGroundVerticalPos = height;
    JumpDirection = 0;
  }
  // The first change of height decides between a jump (1) and a drop (-1). While a jump rises,
  // PostGroundVerticalPos follows the highest point, and the first lower frame copies it to
  // HigherPointOnJump. Leaving at 1.0, passing 2.2 and then 2.1 stores 2.2.
  if (isFalling && height != PostGroundVerticalPos) {
    if (JumpDirection == 0) {
      JumpDirection = height > PostGroundVerticalPos ? 1 : -1;
    } else if (JumpDirection == 1) {
      if (height >= PostGroundVerticalPos)
        PostGroundVerticalPos = height;
      else
        HigherPointOnJump = PostGroundVerticalPos;
    }
  }
  // Walking off an edge drops the downward stick-to-ground speed, so the fall starts from zero. A
  // jump is exempt, or its upward speed would be wiped here.
  if (!grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0.0f;
  crouchShape(deltaTime);
  m_PreviouslyGrounded = grounded;
}

void ks_FirstPersonController::evaluateFall(float landingHeight) {
  LastFallDamage = 0;
  // A platform jump excuses one landing; the flag is used up here, so the next fall counts again.
  if (JumpInmune) {
    JumpInmune = false;
    LastFallDistance = 0.0f;
    return;
  }
  const float top = JumpDirection == -1 ? PostGroundVerticalPos : HigherPointOnJump;
  LastFallDistance = top - landingHeight;
  if (LastFallDistance <= SafeFallDistance) return;
  // Damage grows with the whole distance, not just the part beyond SafeFallDistance. With a
  // DeathFallDistance of 15, a 12 m fall gives 80.
  LastFallDamage = static_cast<int>(std::lround(LastFallDistance / DeathFallDistance * 100.0f));
  if (DamageManager != nullptr) DamageManager->GetFallDamage(LastFallDamage);
}

void ks_FirstPersonController::crouchShape(float deltaTime) {
  if (!m_CharacterController) return;
  // The capsule changes size at once, while the camera glides to its new height over several
  // frames.
  const float cameraTarget = Crounching ? kCrouchCameraHeight : defaultCameraRPosition.y;
  if (Crounching) {
    if (m_CharacterController->height != kCrouchHeight) {
      m_CharacterController->setHeight(kCrouchHeight);
      m_CharacterController->setCenter(kCrouchCenter);
    }
  } else if (m_CharacterController->height != kStandHeight) {
    m_CharacterController->setHeight(kStandHeight);
    m_CharacterController->setCenter(Vector3{0.0f});
  }
  if (CameraRoot) {
    engine::Transform& camera = CameraRoot->transform();
    Vector3 local = camera.localPosition();
    if (local.y != cameraTarget) {
      local.y = engine::mathf::lerp(local.y, cameraTarget, deltaTime * kCrouchBlend);
      camera.setLocalPosition(local);
    }
  }
}

void ks_FirstPersonController::readInput() {
  float horizontal = 0.0f;
  float vertical = 0.0f;
  if (Joystick != nullptr) {
    horizontal = Joystick->Horizontal();
    vertical = Joystick->Vertical();
  } else {
    const engine::InputState& input = world().local<engine::InputState>();
    horizontal = input.getAxis("Horizontal");
    vertical = input.getAxis("Vertical");
  }
  HorizontalInput = horizontal;
  VerticalInput = vertical * kVerticalScale;
  m_Input = Vector2{HorizontalInput, VerticalInput};

  // Climbing is left only through ToggleClimbing, and crouching is not overridden by movement
  // here. The run test needs the scaled axis before it is normalised: full forward gives 1.25 and
  // runs, 0.7 gives 0.875 and walks.
  if (State != PlayerState::Climbing) {
    if (glm::length(m_Input) == 0.0f) {
      if (isGrounded() && State != PlayerState::Crouching && State != PlayerState::Jumping)
        State = PlayerState::Idle;
    } else if (VerticalInput > 1.0f && State != PlayerState::Crouching) {
      State = PlayerState::Running;
    } else if (State == PlayerState::Crouching) {
    } else if (VerticalInput != 0.0f) {
      State = PlayerState::Walking;
    } else if (State != PlayerState::Jumping) {
      State = PlayerState::Idle;
    }
  }
  const float base = Crounching                      ? m_CrouchSpeed
                     : State == PlayerState::Running ? m_RunSpeed
                                                     : WalkSpeed;
  // Keeps diagonals from being faster: an input of (1, 1.25) becomes about (0.62, 0.78).
  if (glm::length(m_Input) > 1.0f) m_Input = glm::normalize(m_Input);
  // A heavy weapon slows the player but cannot stop him: a base of 5 with a weight of 4 gives 2,
  // not 1.
  setSpeed(engine::mathf::clamp(base - static_cast<float>(WeaponWeight), kMinSpeed, kMaxSpeed));
}

void ks_FirstPersonController::OnFixedUpdate() {
  if (!created_ || Finish || !m_CharacterController || !m_CharacterController->enabled() ||
      MoveToStarted)
    return;
  // Chat only clears the input; the rest of the step still runs, so a player who opens chat in
  // mid-air keeps falling.
  if (chatOpen())
    m_Input = Vector2{0.0f};
  else
    readInput();

  const float step = world().time().fixedDeltaTime();
  // On a ladder climb replaces the whole walking step, gravity included.
  if (isClimbing && m_Ladder) {
    climb(step);
    return;
  }

  engine::Transform& self = transform();
  desiredMove = self.forward() * m_Input.y + self.right() * m_Input.x;
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(world());
  // A ray down the capsule's axis, as far as a sphere of half its radius would
  // reach: a sphere cast that starts inside the player's own capsule costs a
  // penetration solve on every step.
  SurfaceRay =
      physics.raycast(self.position(), -engine::vec3::up,
                      m_CharacterController->height * 0.5f + m_CharacterController->radius * 0.5f,
                      physics::kAllLayers);
  // Tilts the move along the slope underfoot, so the player follows the ground instead of pushing
  // into it or off it.
  if (SurfaceRay) desiredMove = engine::projectOnPlane(desiredMove, SurfaceRay->normal);
  m_MoveDir.x = desiredMove.x * _speed;
  m_MoveDir.z = desiredMove.z * _speed;

  if (isGrounded()) {
    // A constant downward push keeps the controller touching the ground on slopes and small steps.
    m_MoveDir.y = -m_StickToGroundForce;
    hasTouchGround = true;
    // A platform's force wins when both jumps are pending, and both requests are cleared so that
    // neither fires again on landing.
    if (m_Jump || hasPlatformJump) {
      m_MoveDir.y = hasPlatformJump ? PlatformJumpForce : m_JumpSpeed;
      play(m_JumpSound);
      m_Jump = false;
      hasPlatformJump = false;
      // Tells OnUpdate that this take-off is a jump, so it keeps the upward speed.
      m_Jumping = true;
      State = PlayerState::Jumping;
      lastJumpTime = world().time().time();
    }
  } else {
    // Vertical speed builds up from step to step, while the horizontal part is set anew from the
    // input and scaled by AirControlMultiplier.
    m_MoveDir.y += physics.physics().gravity().y * m_GravityMultiplier * step;
    m_MoveDir.x = AirControlMultiplier * desiredMove.x * _speed;
    m_MoveDir.z = AirControlMultiplier * desiredMove.z * _speed;
  }
  m_CollisionFlags = m_CharacterController->move(m_MoveDir * step);
}

void ks_FirstPersonController::climb(float step) {
  const float halfHeight = m_CharacterController->height * 0.5f;
  // A pending ladder position is reached by a glide before any climbing input counts. The point is
  // raised by half the capsule height because the player's transform sits at its middle, not at
  // the feet.
  if (m_Ladder->HasPending) {
    if (!MoveToStarted)
      startRoutine(MoveTo(m_Ladder->GetCurrent() + engine::vec3::up * halfHeight, false));
    return;
  }
  // Our ladders stand upright with forward toward the wall: climbing runs
  // along the ladder's up axis.
  desiredMove = m_Ladder->transform().up() * m_Input.y;
  m_MoveDir = desiredMove * m_ClimbSpeed;
  const engine::InputState& input = world().local<engine::InputState>();
  if (input.getKeyDown(engine::KeyCode::Space) || m_Jump) {
    m_Jump = false;
    ToggleClimbing();
    m_Ladder->JumpOut();
    // Pushes away from the wall. The next walking step rebuilds x and z from the input, so this
    // part lasts one step, 0.6 m at a step of 0.02 s, while the upward speed carries on under
    // gravity in the air.
    m_MoveDir = -m_Ladder->transform().forward() * kLadderJumpOff;
    m_MoveDir.y = m_JumpSpeed;
    lastJumpTime = world().time().time();
  }
  m_CollisionFlags = m_CharacterController->move(m_MoveDir * step);
}

engine::Routine ks_FirstPersonController::MoveTo(Vector3 pos, bool down) {
  MoveToStarted = true;
  float t = 0.0f;
  bool impacted = false;
  while (true) {
    t += world().time().fixedDeltaTime() / kMoveToTime;
    // Each step starts from the current position with a growing t, so the remaining gap shrinks by
    // a factor of 1 - t every time. It is practically closed when the loop stops at 0.7.
    transform().setPosition(engine::lerp(transform().position(), pos, t));
    if (down && !impacted && t >= kMoveToImpact) {
      impacted = true;
      ks_EventHandler::OnSmallImpactEvent();
    }
    if (t >= kMoveToEnd) break;
    co_await engine::wait::fixedStep();
  }
  if (m_Ladder) m_Ladder->HasPending = false;
  // Clears the old speed before control returns, so the player does not shoot off with what he had
  // before the glide.
  m_MoveDir = Vector3{0.0f};
  MoveToStarted = false;
}

void ks_FirstPersonController::ToggleClimbing() {
  isClimbing = !isClimbing;
  State = isClimbing ? PlayerState::Climbing : PlayerState::Idle;
  // Only mounting clears the speed; the ladder jump sets its own after leaving.
  if (isClimbing) m_MoveDir = Vector3{0.0f};
  if (Hud != nullptr) Hud->ShowLadderJump(isClimbing);
}

// A ladder has its trigger colliders as direct children, told apart by name. Touching either one
// while off the ladder mounts it, and touching one while climbing leaves it at that end. Triggers
// without a usable ks_Ladder on their parent are ignored.
void ks_FirstPersonController::onTriggerEnter(physics::Collider& other) {
  engine::Transform* parent = other.transform().parent();
  if (parent == nullptr) return;
  engine::Ref<ks_Ladder> ladder = parent->gameObject().getComponent<ks_Ladder>();
  if (!ladder || !ladder->CanUse()) return;
  m_Ladder = ladder;
  ladder->InsertionPoint = other.gameObject().ref();
  const std::string& name = other.name();
  if (name == ks_Ladder::BottomColName) {
    if (!isClimbing) {
      ladder->ToBottom();
      ToggleClimbing();
    } else {
      ToggleClimbing();
      ladder->HasPending = false;
    }
  } else if (name == ks_Ladder::TopColName) {
    if (!isClimbing) {
      ladder->ToMiddle();
      ToggleClimbing();
    } else {
      ladder->SetToTop();
      // A glide already under way is not joined by a second one, as both would set the position in
      // the same step.
      if (!MoveToStarted) {
        const float halfHeight =
            m_CharacterController ? m_CharacterController->height * 0.5f : 1.0f;
        startRoutine(MoveTo(ladder->GetCurrent() + engine::vec3::up * halfHeight, true));
      }
      // Climbing ends here, but MoveToStarted still holds the player until the glide onto the top
      // is done.
      ToggleClimbing();
    }
  }
}

bool ks_FirstPersonController::headroom() const {
  if (!m_CharacterController) return true;
  // Slightly thinner than the capsule, so a wall close beside the player does not count as a
  // ceiling.
  const float radius = m_CharacterController->radius * 0.9f;
  // Takes the top of the sphere to standing height plus the skin: with a radius of 0.5 and a skin
  // of 0.08 the sphere is 0.45, the reach 0.63, and the top ends 1.08 above the centre.
  const float reach = kStandHeight * 0.5f - radius + m_CharacterController->skinWidth;
  return !physics::PhysicsSystem::of(world()).sphereCast(transform().position(), radius,
                                                         engine::vec3::up, reach);
}

void ks_FirstPersonController::OnCrouchClicked() {
  // Standing up under a low ceiling would push the capsule into it.
  if (Crounching && !headroom()) return;
  Crounching = !Crounching;
  State = Crounching ? PlayerState::Crouching : PlayerState::Idle;
  if (Hud != nullptr) {
    Hud->ShowPlayerStateIcon(Crounching ? CrouchIcon : StandIcon);
    Hud->SetCrouch(Crounching);
  }
  if (auto* report = world().findInterface<ICrouchReport>()) report->OnCrouch(Crounching);
}

void ks_FirstPersonController::OnJump() {
  // Only records the request; the next grounded fixed step, or the ladder step, carries it out and
  // clears it.
  if (!m_Jump && State != PlayerState::Crouching) m_Jump = true;
}

// The launch waits for a grounded fixed step, and the landing after it costs no health.
void ks_FirstPersonController::PlatformJump(float force) {
  PlatformJumpForce = force;
  hasPlatformJump = true;
  JumpInmune = true;
}

void ks_FirstPersonController::play(const std::string& clip) {
  if (m_AudioSource && !clip.empty()) m_AudioSource->playOneShot(clip);
}

void ks_FirstPersonController::PlayFootStepAudio(bool /*b*/) {
  std::vector<std::string>* list = nullptr;
  // Checked before the ground test, because a climber is usually not grounded and would otherwise
  // make no sound.
  if (isClimbing) {
    list = &FootStepLibrary.MetalStepSounds;
  } else if (!isGrounded()) {
    return;
  } else {
    footRay = physics::PhysicsSystem::of(world()).raycast(transform().position(), -engine::vec3::up,
                                                          kFootRayLength);
    // Ground without a hit object gets "none", which falls through to the default step sounds.
    const std::string surface =
        footRay && footRay->gameObject ? footRay->gameObject->tag() : "none";
    if (surface == "Water")
      list = &FootStepLibrary.WatertepSounds;
    else if (surface == "Metal")
      list = &FootStepLibrary.MetalStepSounds;
    else
      list = &FootStepLibrary.m_FootstepSounds;
  }
  if (const std::optional<std::string> clip = NextFootStep(*list, random_)) play(*clip);
}

PlayerMotion ks_FirstPersonController::Motion() const {
  PlayerMotion motion;
  motion.Position = transform().position();
  motion.Rotation = transform().rotation();
  motion.Look = HeatRoot ? HeatRoot->transform().localRotation() : engine::quat::identity;
  motion.State = State;
  motion.Grounded = isGrounded();
  // This is the velocity OnUpdate last read from the controller, while position and rotation are
  // taken at the moment of the call.
  motion.Velocity = Velocity;
  return motion;
}

void ks_FirstPersonController::OnRoundEnd() {
  // Stops the fixed step altogether, gravity included, and leaves only the look running in
  // OnUpdate.
  Finish = true;
}

void ks_FirstPersonController::OnChangeWeapon(int id) {
  // Without game data the previous weight stays; readInput subtracts it from the speed at the next
  // fixed step.
  if (const ks_GameData* data = ks_GameData::Instance()) WeaponWeight = data->GetWeapon(id).Weight;
}

}  // namespace zorn::game
