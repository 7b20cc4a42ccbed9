#pragma once

// One offline client world with the game data, the dispatcher, a HUD canvas
// with the loadout strip, and an armed player: a weapon root with the guns
// of the default class's loadout (ids 0 to 3: carbine, pistol, grenade,
// knife), the weapon manager and the ammunition counter.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_UpdateManager.h"
#include "game/lobby/ks_WeaponLoadoutUI.h"
#include "game/lobby/ks_WeaponsUI.h"
#include "game/weapons/WeaponModel.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"
#include "tests/game/frame_step.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::World;

class HudTest : public ::testing::Test {
 protected:
  HudTest() : scope(world) {
    world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    canvas = ui::createCanvas(world, "Hud");
  }

  // The strip: four slot groups 100 apart, each with its icon, and the
  // highlight, under a canvas group; the strip component on an object that stays up.
  Ref<ks_WeaponLoadoutUI> BuildStrip() {
    Ref<ui::RectTransform> holder = ui::createRect(canvas->gameObject(), "PlayerUI");
    holder->stretch();
    holder->gameObject().setActive(false);
    Ref<ks_WeaponLoadoutUI> strip = holder->gameObject().addComponent<ks_WeaponLoadoutUI>();
    Ref<ui::RectTransform> bar =
        ui::createRect(holder->gameObject(), "Loadout", {0.5f, 0.0f}, {0, 60}, {400, 80});
    strip->Alpha = bar->gameObject().addComponent<ui::CanvasGroup>();
    strip->BackRect = ui::createRect(bar->gameObject(), "Back", {0, 0.5f}, {50, 0}, {90, 70});
    strip->BackRect->gameObject().addComponent<ui::Image>();
    for (int i = 0; i < 4; ++i) {
      Ref<ui::RectTransform> slot =
          ui::createRect(bar->gameObject(), "Slot", {0, 0.5f}, {50.0f + 100.0f * i, 0}, {90, 70});
      ui::createRect(slot->gameObject(), "Icon")->gameObject().addComponent<ui::Image>();
      strip->SlotsGroups.push_back(slot);
    }
    holder->gameObject().setActive(true);
    return strip;
  }

  // The armed player; built inactive so every gun exists before any wakes.
  Ref<ks_GunManager> BuildPlayer() {
    Ref<GameObject> root = world.createObject("Player");
    root->setActive(false);
    Ref<GameObject> weapons = AddWeaponRoot(*root);
    for (int id : {0, 1, 2, 3}) AddGun(*weapons, id);
    Ref<ks_GunManager> manager = AddGunManager(*weapons);
    counter = weapons->addComponent<ks_WeaponsUI>();
    counter->AmmoTextUI =
        ui::createRect(canvas->gameObject(), "Ammo")->gameObject().addComponent<ui::Text>();
    counter->ClipText =
        ui::createRect(canvas->gameObject(), "Clips")->gameObject().addComponent<ui::Text>();
    root->setActive(true);
    return manager;
  }

  void Run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += kFrame) world.step(kFrame);
  }
  ks_GameData& Data() { return *ks_GameData::Instance(); }

  World world;
  World::Scope scope;
  Ref<ui::Canvas> canvas;
  Ref<ks_WeaponsUI> counter;
};

}  // namespace zorn::game::testing
