#include "game/weapons/BulletTemplates.h"

#include <string>

#include "game/weapons/DecalDestroyer.h"
#include "game/weapons/ks_Bullet.h"
#include "platform/engine/world.h"
#include "platform/render/renderer.h"

namespace zorn::game {
namespace {

// Impact effects by pool name; each is a template of the same name.
constexpr const char* kEffectNames[] = {"decal",  "decalw",  "decalc", "decalm",
                                        "decals", "decalwt", "blood"};

// Enough for 16 players firing automatic weapons at once: a bullet lives at
// most 5 s but usually hits within a few frames.
constexpr int kBulletRing = 200;
constexpr int kEffectRing = 30;

}  // namespace

void RegisterBulletTemplates(engine::World& world) {
  world.registerTemplate("bullet", [](engine::GameObject& root) {
    auto bullet = root.addComponent<ks_Bullet>();
    bullet->Trail = root.addComponent<render::Renderer>();
  });
  for (const char* name : kEffectNames) {
    world.registerTemplate(name, [](engine::GameObject& root) {
      root.addComponent<render::Renderer>();
      root.addComponent<DecalDestroyer>();
    });
  }
}

std::vector<ks_ObjectPooling::PreRegister> BulletPoolRings() {
  std::vector<ks_ObjectPooling::PreRegister> rings{{"bullet", "bullet", kBulletRing}};
  for (const char* name : kEffectNames) rings.push_back({name, name, kEffectRing});
  return rings;
}

}  // namespace zorn::game
