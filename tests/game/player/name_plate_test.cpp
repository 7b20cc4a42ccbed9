// Name plates over players and bots, drawn through the world's draw
// recorder: the name with its markup inert and the health bar when near and
// in sight of the rendering camera, the far icon when far or behind a wall,
// nothing behind the camera, while switched off by the team role, or after
// the round. The blood overlay draws through the same recorder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/ks_EventHandler.h"
#include "game/player/BloodOverlay.h"
#include "game/player/ks_DrawName.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/render/draw_recorder.h"
#include "platform/ui/text.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::Vector3;
using render::DrawCommand;

// Puts one plate in front of, behind or far from a camera that stands 1.6 m above the origin, and
// checks both what the plate decides and what the frame then draws. The fixture builds the world,
// the eye and the target; a test moves the target or flips a switch, steps the world a sixtieth of
// a second and reads the result. The decision comes straight from Decide(), the drawing from
// Drawn(). Changes have to be made before that step, because the commands read belong to the frame
// just stepped.
class NamePlate : public ::testing::Test {
 protected:
  NamePlate() : scope_(world_) {
    world_.setLocal(std::make_unique<engine::Resources>(engine::Resources::defaultRoot()));
    Ref<engine::GameObject> eye = world_.createObject("Eye");
    eye->transform().setPosition({0.0f, 1.6f, 0.0f});
    eye->addComponent<engine::Camera>();
    target_ = world_.createObject("Ada");
    plate_ = target_->addComponent<ks_DrawName>();
    // The tags are part of the name on purpose: the drawing test needs something to escape.
    plate_->SetName("<b>Ada</b>");
    // With 30 as the limit, targets at 10 and 25 m ahead count as near, those at 40 and 60 m as
    // far.
    plate_->m_HideDistance = 30.0f;
    plate_->ShowHealthBar = true;
    world_.step(1.0 / 60.0);
  }

  // Returns a view that owns no commands, so take a new one after a step instead of keeping one
  // across steps.
  std::span<const DrawCommand> Drawn() {
    world_.step(1.0 / 60.0);
    return render::DrawRecorder::of(world_).commands(world_.time().frameCount());
  }

  // Members are built in this order and destroyed in reverse: the log listens before the world
  // exists and outlives it, and the scope needs a finished world.
  engine::LogCapture log_;
  engine::World world_;
  engine::World::Scope scope_;
  Ref<engine::GameObject> target_;
  Ref<ks_DrawName> plate_;
};

TEST_F(NamePlate, ShowsByDistanceAndLineOfSight) {
  Ref<engine::GameObject> wall = world_.createObject("Wall");
  wall->transform().setPosition({0.0f, 2.0f, 20.0f});
  Ref<physics::BoxCollider> box = wall->addComponent<physics::BoxCollider>();
  // Centred at x 0 and two wide, the wall reaches from x -1 to 1 at z 20. The sight line to (0,
  // 25) meets it; the line to (6, 25) passes z 20 at x 4.8 and clears it.
  box->size = Vector3{2.0f, 4.0f, 0.5f};
  using Shown = ks_DrawName::Shown;
  struct Case {
    const char* name;
    Vector3 at;
    Shown shown;
  };
  // At 45 m behind, distance alone would give the icon, so that row shows that being behind the
  // camera wins. The row far ahead passes the wall at x 5, so its icon comes from distance, not
  // from a blocked view.
  const Case cases[] = {
      {"near and seen", {3.0f, 0.0f, 10.0f}, Shown::NameAndBar},
      {"behind a wall", {0.0f, 0.0f, 25.0f}, Shown::FarIcon},
      {"beside the wall, seen", {6.0f, 0.0f, 25.0f}, Shown::NameAndBar},
      {"far behind", {0.0f, 0.0f, -45.0f}, Shown::Nothing},
      {"far ahead", {10.0f, 0.0f, 40.0f}, Shown::FarIcon},
      {"behind the camera", {0.0f, 0.0f, -5.0f}, Shown::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target_->transform().setPosition(c.at);
    world_.step(1.0 / 60.0);
    EXPECT_EQ(plate_->Decide(), c.shown);
  }
}

TEST_F(NamePlate, DrawsTheEscapedNameAndABarAsWideAsTheMaximumHealth) {
  target_->transform().setPosition({0.0f, 0.0f, 10.0f});
  std::span<const DrawCommand> drawn = Drawn();
  // The order is fixed: name, bar background, bar. Both bars are 100 wide because the health is
  // still full.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].kind, DrawCommand::Kind::Text);
  EXPECT_EQ(drawn[0].content, ui::Text::escapeRichText("<b>Ada</b>"));
  // Stripping markup changes nothing, so no live tag is left in the drawn name.
  EXPECT_EQ(ui::Text::stripRichText(drawn[0].content), drawn[0].content);
  EXPECT_EQ(drawn[1].kind, DrawCommand::Kind::Texture);
  EXPECT_FLOAT_EQ(drawn[1].rect.width, 100.0f);
  EXPECT_EQ(drawn[1].color, plate_->HealthBackColor);
  EXPECT_FLOAT_EQ(drawn[2].rect.width, 100.0f);
  EXPECT_EQ(drawn[2].color, plate_->HealthBarColor);
  // The plate sits over the player: centred on the screen's middle column.
  EXPECT_NEAR(drawn[1].rect.x + drawn[1].rect.width * 0.5f, 640.0f, 1.0f);

  plate_->ShowHealthBar = false;
  EXPECT_EQ(Drawn().size(), 1u);

  // The bar is still switched off here, so a count of one could also mean a bare name; the content
  // tells the icon from it.
  target_->transform().setPosition({0.0f, 0.0f, 60.0f});
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].content, plate_->m_HideTexture);
}

TEST_F(NamePlate, NothingIsDrawnWhileTheRoleSwitchesItOffOrAfterTheRound) {
  target_->transform().setPosition({0.0f, 0.0f, 10.0f});
  EXPECT_FALSE(Drawn().empty());
  plate_->setEnabled(false);  // an enemy, for a player who is not spectating
  EXPECT_TRUE(Drawn().empty());
  // Drawing comes back first, so the empty frame after the round's end is due to the event and not
  // to the earlier switch.
  plate_->setEnabled(true);
  EXPECT_FALSE(Drawn().empty());
  ks_EventHandler::Of(world_).OnRoundEnd.Raise();
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(NamePlate, TheBloodOverlayCoversTheScreenAsOpaqueAsTheHurt) {
  // With the plate off, whatever is drawn comes from the overlay, and the counts below hold.
  plate_->setEnabled(false);
  Ref<engine::GameObject> player = world_.createObject("Local");
  Ref<ks_PlayerDamageManager> damage = player->addComponent<ks_PlayerDamageManager>();
  damage->Blood = "blood_overlay";
  player->addComponent<BloodOverlay>();
  damage->m_alpha = 0.0f;
  EXPECT_TRUE(Drawn().empty());
  // A value far above one must still give a nearly opaque colour, while zero above draws no
  // command at all.
  damage->m_alpha = 4.0f;
  std::span<const DrawCommand> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].content, "blood_overlay");
  EXPECT_GT(drawn[0].color.a, 0.9f);
  EXPECT_FLOAT_EQ(drawn[0].rect.width, 1280.0f);
  EXPECT_FLOAT_EQ(drawn[0].rect.height, 720.0f);
}

}  // namespace
}  // namespace zorn::game
