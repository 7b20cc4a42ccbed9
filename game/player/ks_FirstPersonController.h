#pragma once

// Moves the local player: reads the movement input, decides the movement
// state, walks, runs, crouches and jumps on the capsule character collider,
// sticks to slopes, climbs ladders, takes jump pad launches, measures falls,
// plays step, jump and landing sounds, and turns body and head with the look
// input. Remote copies are moved by the player stream from State, the grounded
// flag and Velocity.
//
// Parts of the player that other folders will own are reached through the
// small interfaces below; each is absent (null) by default and then skipped.

#include <string>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/PlayerState.h"
#include "game/player/PlayerWeaponParts.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_part.h"
#include "platform/physics/contact_receiver.h"
#include "platform/physics/physics_system.h"

namespace zorn::audio {
class AudioSource;
}
namespace zorn::physics {
class CharacterController;
}

namespace zorn::game {

class ks_Ladder;

// The movement stick and the look pad. Without one the controller reads the
// world's InputState: axes "Horizontal" and "Vertical" for movement, "Mouse X"
// and "Mouse Y" for looking, Space for jump and C for crouch.
class IMoveInput {
 public:
  virtual ~IMoveInput() = default;
  virtual float Horizontal() const = 0;
  virtual float Vertical() const = 0;
  // Look input for this frame, already scaled by the caller's sensitivity.
  virtual engine::Vector2 Look() const = 0;
};

// The player's damage manager: grants or refuses a fall's damage (spawn
// protection, waiting for players).
class IFallDamage {
 public:
  virtual ~IFallDamage() = default;
  virtual void GetFallDamage(int damage) = 0;
};

// The HUD and crosshair reactions to movement.
class IPlayerHud {
 public:
  virtual ~IPlayerHud() = default;
  // Icon name: the controller's StandIcon or CrouchIcon.
  virtual void ShowPlayerStateIcon(const std::string& icon) = 0;
  virtual void ShowLadderJump(bool show) = 0;
  virtual void SetCrouch(bool crouching) = 0;
};

// The scene part told when the local player crouches or stands: the
// crosshair, which the guns ask for the crouch that halves their spread.
class ICrouchReport {
 public:
  virtual ~ICrouchReport() = default;
  virtual void OnCrouch(bool crouch) = 0;
};

// Step sounds by surface, as clip resource names.
struct ks_FootStepsLibrary {
  std::vector<std::string> m_FootstepSounds;
  std::vector<std::string> WatertepSounds;
  std::vector<std::string> MetalStepSounds;
};

// Look rotation of the body (yaw) and the head (pitch).
class MouseLook {
 public:
  float XSensitivity = 2.0f;
  float YSensitivity = 2.0f;
  bool clampVerticalRotation = true;
  float MinimumX = -90.0f;
  float MaximumX = 90.0f;
  bool smooth = false;
  float smoothTime = 5.0f;
  engine::Quaternion m_CharacterTargetRot{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Quaternion m_CameraTargetRot{1.0f, 0.0f, 0.0f, 0.0f};
  engine::ScenePart<IGunManager> GunManager;
  bool InvertVertical = false;
  bool InvertHorizontal = false;
  // Sensitivities used while the weapon is and is not aimed; the controller
  // copies them and the inversions from the stored settings every frame.
  float NormalSensitivity = 2.0f;
  float AimSensitivity = 1.0f;

  void Init(engine::Transform& character, engine::Transform* camera, IGunManager* gm);
  // look: raw look input (x yaw, y pitch) before sensitivity.
  void LookRotation(engine::Transform& character, engine::Transform* camera, engine::Vector2 look,
                    float deltaTime);
  void CalculateSensitivity();
  engine::Quaternion ClampRotationAroundXAxis(engine::Quaternion q) const;
};

// What the owner's player stream writes each send.
struct PlayerMotion {
  engine::Vector3 Position{0.0f};
  engine::Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};  // body yaw
  engine::Quaternion Look{1.0f, 0.0f, 0.0f, 0.0f};      // head pitch, local
  PlayerState State = PlayerState::Idle;
  bool Grounded = false;
  engine::Vector3 Velocity{0.0f};
};

class ks_FirstPersonController : public Managed<ks_FirstPersonController>,
                                 public physics::ContactReceiver {
 public:
  ks_FirstPersonController() = default;
  ks_FirstPersonController(const ks_FirstPersonController& other) noexcept;

  PlayerState State = PlayerState::Idle;
  float WalkSpeed = 4.5f;
  float m_RunSpeed = 8.0f;
  float m_CrouchSpeed = 3.0f;
  float m_ClimbSpeed = 1.0f;
  float m_JumpSpeed = 6.0f;
  float JumpMinRate = 0.82f;
  float AirControlMultiplier = 0.8f;
  float m_StickToGroundForce = 10.0f;
  float m_GravityMultiplier = 2.0f;
  bool FallDamage = true;
  float SafeFallDistance = 3.0f;
  float DeathFallDistance = 15.0f;
  MouseLook m_MouseLook;
  engine::Ref<engine::GameObject> HeatRoot;
  engine::Ref<engine::GameObject> CameraRoot;
  float FootStepVolume = 0.25f;
  ks_FootStepsLibrary FootStepLibrary;
  std::string m_JumpSound = "jump";
  std::string m_LandSound = "land";
  std::string StandIcon = "stand";
  std::string CrouchIcon = "crouch";

  bool m_Jump = false;
  engine::Vector2 m_Input{0.0f};
  engine::Vector3 m_MoveDir{0.0f};
  engine::Ref<physics::CharacterController> m_CharacterController;
  std::uint32_t m_CollisionFlags = 0;
  bool m_PreviouslyGrounded = false;
  bool m_Jumping = false;
  bool Crounching = false;
  engine::Ref<audio::AudioSource> m_AudioSource;
  engine::Vector3 Velocity{0.0f};
  float VelocityMagnitude = 0.0f;
  engine::ScenePart<IGunManager> GunManager;
  bool Finish = false;
  engine::Vector3 defaultCameraRPosition{0.0f};
  bool isClimbing = false;
  engine::Ref<ks_Ladder> m_Ladder;
  bool MoveToStarted = false;
  engine::ScenePart<IMoveInput> Joystick;
  float PostGroundVerticalPos = 0.0f;
  bool isFalling = false;
  int JumpDirection = 0;
  float HigherPointOnJump = 0.0f;
  engine::ScenePart<IFallDamage> DamageManager;
  engine::ScenePart<IPlayerHud> Hud;
  float lastJumpTime = 0.0f;
  int WeaponWeight = 1;
  bool hasTouchGround = false;
  bool JumpInmune = false;
  std::optional<physics::PhysicsHit> SurfaceRay;
  engine::Vector3 desiredMove{0.0f};
  float VerticalInput = 0.0f;
  float HorizontalInput = 0.0f;
  std::optional<physics::PhysicsHit> footRay;
  bool hasPlatformJump = false;
  float PlatformJumpForce = 0.0f;
  float _speed = 0.0f;
  // Last evaluated landing: the fall in units and the damage asked for (0: none).
  float LastFallDistance = 0.0f;
  int LastFallDamage = 0;

  float speed() const { return _speed; }
  void setSpeed(float value) { _speed = value; }
  bool isGrounded() const;
  // The state the player stream carries.
  PlayerMotion Motion() const;
  // Seeds the footstep choice (tests, replays).
  void SeedFootsteps(std::uint32_t seed) { random_.seed(seed); }

  void OnCrouchClicked();
  void OnJump();
  void PlatformJump(float force);
  void PlayFootStepAudio(bool b = false);
  void ToggleClimbing();
  engine::Routine MoveTo(engine::Vector3 pos, bool down);
  void OnRoundEnd();
  void OnChangeWeapon(int id);

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;
  void OnFixedUpdate() override;
  void onTriggerEnter(physics::Collider& other) override;

 private:
  bool ownedLocally() const;
  bool headroom() const;
  void readInput();
  void climb(float step);
  void evaluateFall(float landingHeight);
  void crouchShape(float deltaTime);
  void play(const std::string& clip);
  engine::Vector2 lookInput() const;
  // Sensitivities and inversion from the stored settings, when the world has them.
  void readLookSettings();

  bool created_ = false;
  bool subscribed_ = false;
  engine::Random random_;
};

}  // namespace zorn::game
