/*
 * Drives the loadout strip: SetInitLoadout fills the slots and puts the highlight on slot 0,
 * ReplaceSlot swaps one icon, and ChangeWeapon plays the switch. The switch is a routine that
 * fades in, slides, waits and fades out. At most one is kept running: a new switch stops the old
 * one and carries on from the opacity it left. Slot groups and icons are matched by index, so
 * awake must gather the icons before the other methods can use them.
 */
#include "game/lobby/ks_WeaponLoadoutUI.h"

#include "game/config/ks_GameData.h"
#include "game/weapons/ks_Gun.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Ref;

namespace {

const ks_GunInfo* InfoOf(const Ref<ks_Gun>& gun) {
  return gun ? gun->Info : nullptr;
}

}  // namespace

void ks_WeaponLoadoutUI::awake() {
  if (Alpha) Alpha->setAlpha(0.0f);
  ShowStrip(false);
  IconsImg.clear();
  // A slot without a group or image still gets an empty entry, which keeps the indexes of IconsImg
  // in step with SlotsGroups.
  for (const Ref<ui::RectTransform>& group : SlotsGroups)
    IconsImg.push_back(group ? group->getComponentInChildren<ui::Image>(true) : Ref<ui::Image>());
  if (!IconsImg.empty() && IconsImg[0]) IconsImg[0]->crossFadeColor(ui::Color::black(), 0.1f, true);
}

bool ks_WeaponLoadoutUI::ValidSlot(int slot) const {
  return slot >= 0 && slot < static_cast<int>(SlotsGroups.size());
}

void ks_WeaponLoadoutUI::ShowStrip(bool show) {
  // The strip may sit on this very object: then only its opacity hides it.
  if (Alpha && &Alpha->gameObject() != &gameObject()) Alpha->gameObject().setActive(show);
}

// Both tests are needed: a strip on this very object stays active when hidden, and then only its
// opacity tells.
bool ks_WeaponLoadoutUI::isShown() const {
  if (!Alpha) return false;
  return Alpha->gameObject().activeInHierarchy() && Alpha->alpha() > 0.0f;
}

void ks_WeaponLoadoutUI::SetInitLoadout(const std::vector<Ref<ks_Gun>>& guns) {
  std::vector<const ks_GunInfo*> infos;
  // Absent guns are passed on as null records, not dropped, so later guns keep their slot numbers.
  for (const Ref<ks_Gun>& gun : guns) infos.push_back(InfoOf(gun));
  SetInitLoadout(infos);
}

// Slots beyond the end of `guns` count as empty: two guns on a strip of four slots hide slots 2
// and 3. All icons turn white first, so the black of an earlier highlight does not linger.
void ks_WeaponLoadoutUI::SetInitLoadout(const std::vector<const ks_GunInfo*>& guns) {
  for (std::size_t i = 0; i < SlotsGroups.size(); ++i) {
    const Ref<ui::Image> icon = i < IconsImg.size() ? IconsImg[i] : Ref<ui::Image>();
    if (icon) icon->setColor(ui::Color::white());
    const ks_GunInfo* gun = i < guns.size() ? guns[i] : nullptr;
    if (!SlotsGroups[i]) continue;
    // A slot filled again (a new class after respawn) shows again.
    SlotsGroups[i]->gameObject().setActive(gun != nullptr);
    // The icon gathered at creation: the strip may be hidden now, its images inactive.
    if (gun != nullptr && icon) icon->sprite = gun->GunIcon;
  }
  if (BackRect && !SlotsGroups.empty() && SlotsGroups[0])
    BackRect->setPosition(SlotsGroups[0]->position());
  current = 0;
  if (!IconsImg.empty() && IconsImg[0]) IconsImg[0]->setColor(ui::Color::black());
}

void ks_WeaponLoadoutUI::ReplaceSlot(int slot, Ref<ks_Gun> newGun) {
  ReplaceSlot(slot, InfoOf(newGun));
}

void ks_WeaponLoadoutUI::ReplaceSlot(int slot, const ks_GunInfo* newGun) {
  // An absent record changes nothing here; it does not empty the slot.
  if (!ValidSlot(slot) || slot >= static_cast<int>(IconsImg.size()) || newGun == nullptr) return;
  if (IconsImg[slot]) IconsImg[slot]->sprite = newGun->GunIcon;
}

void ks_WeaponLoadoutUI::ChangeWeapon(int nextSlot) {
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && !data->ShowWeaponLoadout) return;
  if (!ValidSlot(nextSlot)) {
    engine::Log::warning("Loadout strip has no slot {}", nextSlot);
    return;
  }
  // Two routines at once would both move the opacity and the highlight.
  if (*routine_) stopRoutine(*routine_);
  *routine_ = {};
  if (!isActiveAndEnabled()) return;
  *routine_ = startRoutine(ShowSwitch(current, nextSlot));
}

engine::Routine ks_WeaponLoadoutUI::ShowSwitch(int previous, int next) {
  // Updated at the start, not after the slide: if a switch from 0 to 1 is cut short by one to 2,
  // the next slide starts from slot 1.
  current = next;
  ShowStrip(true);
  const engine::Time& time = world().time();
  // Takes 0.25 s from fully hidden, less when a switch interrupts a strip that is already partly
  // visible.
  while (Alpha && Alpha->alpha() < 1.0f) {
    Alpha->setAlpha(Alpha->alpha() + time.deltaTime() * kFadeSpeed);
    co_await engine::wait::nextFrame();
  }
  auto icon = [this](int slot) {
    return slot >= 0 && slot < static_cast<int>(IconsImg.size()) ? IconsImg[slot]
                                                                 : Ref<ui::Image>();
  };
  if (Ref<ui::Image> was = icon(previous)) was->crossFadeColor(ui::Color::white(), kIconFade, true);
  if (Ref<ui::Image> now = icon(next)) now->crossFadeColor(ui::Color::black(), kIconFade, true);
  float d = 0.0f;
  // With no usable old slot the slide starts at its own goal, so the highlight jumps straight
  // there. The new slot needs no range check, as ChangeWeapon has made it.
  const bool fromKnown = ValidSlot(previous) && SlotsGroups[previous];
  while (d < 1.0f) {
    // Progress of 7 per second makes the slide last about 0.14 s.
    d += time.deltaTime() * kSlideSpeed;
    if (BackRect && SlotsGroups[next]) {
      const engine::Vector2 to = SlotsGroups[next]->position();
      const engine::Vector2 from = fromKnown ? SlotsGroups[previous]->position() : to;
      BackRect->setPosition(glm::mix(from, to, std::min(d, 1.0f)));
    }
    co_await engine::wait::nextFrame();
  }
  co_await engine::wait::seconds(kShowTime);
  while (Alpha && Alpha->alpha() > 0.0f) {
    Alpha->setAlpha(Alpha->alpha() - time.deltaTime() * kFadeSpeed);
    co_await engine::wait::nextFrame();
  }
  // Follows the fade, since switching the object off earlier would cut the fade short.
  ShowStrip(false);
  *routine_ = {};
}

}  // namespace zorn::game
