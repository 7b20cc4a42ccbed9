#pragma once

// The weapon manager on the local player's weapon root: the weapon models the
// player carries (AllGuns), the four-slot loadout of the player's class
// (PlayerEquip: 0 primary, 1 secondary, 2 special/grenade, 3 knife), switching
// with a put-away delay, the quick knife (V) and quick grenade (G), weapon
// pick-ups and the drop on death, blocking while the match waits for players,
// and the first-person head rig.
//
// Keys 1-4, V, G and the "Mouse ScrollWheel" axis come from the world's
// engine::InputState; the touch weapon switcher calls SwitchNext/SwitchPrevious.

#include <array>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/core/ks_OnPickUpInfo.h"
#include "game/match/MatchTypes.h"
#include "game/player/PlayerWeaponParts.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_part.h"

namespace zorn::game {

class ks_Gun;
class ks_SyncWeapon;

class ks_GunManager : public Managed<ks_GunManager>, public IGunManager {
 public:
  // One class's loadout: weapon ids (GunID) of guns in AllGuns.
  struct PlayerClassLoadOut {
    int primary = 0;
    int secondary = 1;
    int Knife = 3;
    int Special = 2;
  };

  static constexpr int kSlots = 4;

  // Every weapon model under the weapon root; gathered from the children at
  // creation when left empty.
  std::vector<engine::Ref<ks_Gun>> AllGuns;
  std::vector<engine::Ref<ks_Gun>> PlayerEquip = std::vector<engine::Ref<ks_Gun>>(kSlots);
  PlayerClassLoadOut m_AssaultClass;
  PlayerClassLoadOut m_EngineerClass;
  PlayerClassLoadOut m_ReconClass;
  PlayerClassLoadOut m_SupportClass;
  // The held slot.
  int m_Current = 0;
  // Put-away to draw. [Units: s]
  float SwichTime = 1.0f;
  // Pick-up start to draw. [Units: s]
  float PickUpTime = 2.5f;
  engine::Ref<ks_Gun> CurrentGun;
  // Switching and quick actions are allowed.
  bool CanSwich = true;
  engine::Ref<IHeadAnimator> HeadAnimator;
  // Where dropped weapons appear.
  engine::Ref<engine::GameObject> TrowPoint;
  engine::ScenePart<IPickGunManager> PUM;
  // The slot to return to after a quick action.
  int PreviousGun = -1;
  bool isFastFire = false;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void OnUpdate() override;

  // ---- IGunManager ----
  bool isAimed() const override;
  int GetCurrentGunID() const override;
  void ThrwoCurrent(bool AutoDestroy) override;

  engine::Ref<ks_Gun> GetCurrentWeapon() const;
  // Return the new slot.
  int SwitchNext();
  int SwitchPrevious();
  void ChangeTo(int AllWeaponsIndex);
  void ChangeToInstant(int AllWeaponsIndex);
  void BlockAllWeapons();
  void ReleaseWeapons(bool takeFirst);
  // Event bus OnPickUpGun.
  void PickUpGun(const ks_OnPickUpInfo& e);
  // state 0 rest, 1 and 2 reload phases, 3 one shell inserted; speed has no effect.
  void HeadAnimation(int state, float speed);
  // The first gun of AllGuns with this id; none (and an error line) otherwise.
  engine::Ref<ks_Gun> GetGunOnListById(int id) const;
  // What a gun thrown on the ground carries: {whole magazines, magazine bullets}.
  static std::vector<int> GroundInfo(const ks_Gun& gun);
  void TakeWeapon(engine::Ref<ks_Gun> t_weapon);
  // The quick knife or grenade is over: back to PreviousGun.
  void OnReturnWeapon();
  // The loadout of a class (Assault, Recon, Support, Engineer).
  const PlayerClassLoadOut* LoadoutOf(PlayerClass playerClass) const;

 private:
  void GetClass();
  void InputControl();
  engine::Routine ChangeGun(int IDfrom, engine::Ref<ks_Gun> t_next, int newID);
  engine::Routine PickUpRoutine(engine::Ref<ks_Gun> previous, engine::Ref<ks_Gun> picked,
                                bool replace, int oldID, std::vector<int> oldInfo);
  void DeactivateAll();
  // The one way a switch starts. During a quick action it only changes the
  // slot the action returns to; otherwise it replaces a switch still in
  // flight, so the last request wins and the held weapon is the slot's.
  void StartChange(int next, engine::Ref<ks_Gun> gun);
  void StopSwitch();
  // Ends a quick action without its return draw (blocking, pick-up).
  void EndQuickAction();
  // The slot the player is on: during a quick action, the one it returns to.
  int HeldSlot() const { return isFastFire ? PreviousGun : m_Current; }
  IWeaponLoadoutDisplay* LoadoutDisplay() const;
  ICrosshair* CrosshairPart() const;
  ks_SyncWeapon* OwnSync() const;
  engine::Vector3 TrowPosition() const;

  engine::RoutineHandle switching_;
  engine::RoutineHandle quickGrenade_;
  // The slot held when the quick action began.
  int quickFrom_ = -1;
};

}  // namespace zorn::game
