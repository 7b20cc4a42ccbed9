/*
 * Checks when renderers share a material and when they hold their own. Several renderers can be
 * given one shared material, and asking one of them for material() makes a private copy that later
 * calls return. Edits go through one pointer, then the others are read to show they kept their
 * values.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/render/renderer.h"

namespace zorn::render {
namespace {

TEST(Renderer, OwnMaterialIsCopiedOnceAndLeavesTheSharedOneAlone) {
  engine::World world;
  auto shared = std::make_shared<Material>("Water");
  shared->setTextureOffset("_MainTex", {0.5f, 0.0f});
  engine::Ref<Renderer> first = world.createObject("a")->addComponent<Renderer>();
  engine::Ref<Renderer> second = world.createObject("b")->addComponent<Renderer>();
  first->setSharedMaterial(shared);
  second->setSharedMaterial(shared);

  // The copy is made by this call, so the name and offset set on the shared material earlier come
  // along.
  std::shared_ptr<Material> own = first->material();
  EXPECT_EQ(own, first->material());
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "Water");
  EXPECT_EQ(own->textureOffset("_MainTex"), engine::Vector2(0.5f, 0.0f));
  own->setTextureOffset("_MainTex", {1.0f, 2.0f});
  own->setTextureOffset("_DetailAlbedoMap", {3.0f, 4.0f});
  EXPECT_EQ(own->textureOffset("_DetailAlbedoMap"), engine::Vector2(3.0f, 4.0f));
  EXPECT_EQ(shared->textureOffset("_MainTex"), engine::Vector2(0.5f, 0.0f));
  EXPECT_EQ(second->sharedMaterial()->textureOffset("_MainTex"), engine::Vector2(0.5f, 0.0f));
  EXPECT_EQ(shared->textureOffset("_Unset"), engine::Vector2(0.0f));
}

TEST(Renderer, CopyOfAnObjectGetsItsOwnMaterialInstance) {
  engine::World world;
  engine::Ref<engine::GameObject> original = world.createObject("a");
  engine::Ref<Renderer> renderer = original->addComponent<Renderer>();
  std::shared_ptr<Material> own = renderer->material();
  // The original already has its own material here, so a plain pointer copy would make both
  // objects show (9, 9).
  engine::Ref<engine::GameObject> copy = world.instantiate(original);
  std::shared_ptr<Material> copyOwn = copy->getComponent<Renderer>()->material();
  copyOwn->setTextureOffset("_MainTex", {9.0f, 9.0f});
  EXPECT_NE(copyOwn, own);
  EXPECT_EQ(own->textureOffset("_MainTex"), engine::Vector2(0.0f));
}

}  // namespace
}  // namespace zorn::render
