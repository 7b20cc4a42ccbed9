// The window's mouse and keyboard reach the player through the touch
// controls: a client of the in-process match, stepped on its fake clock.

#include "app/play_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/headless_match.h"
#include "game/controls/TouchControls.h"
#include "game/match/ks_GameManager.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"

namespace zorn::app {
namespace {

using engine::KeyCode;
using engine::Vector3;
using Kind = render::WindowEvent::Kind;

// Drives a spawned player with made-up window events and checks the outcome in the match:
// position, yaw and rounds left in the gun. An event goes to PlayInput at once, but its effect is
// read only after step() has fed the input and run the match for some frames. The tests share
// screen_, which goes along with each event and says whether the mouse is held.
class PlayInputTest : public testing::Test {
 protected:
  void SetUp() override {
    HeadlessMatchOptions options;
    options.seed = 5;
    options.waitForPlayers = 1;
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    match_ = std::move(made.match);
    match_->addClient();
    match_->setScripted(0, false);
    // The helpers below dereference the player object, so no test body may start before the spawn;
    // a failed assertion here makes gtest skip the body.
    ASSERT_TRUE(match_->runUntilSpawned(15.0));
    // The spawn's protection and the first landing pass.
    step(1.0);
  }

  void send(Kind kind, KeyCode key = KeyCode::None, engine::Vector2 delta = {0.0f, 0.0f}) {
    render::WindowEvent event;
    event.kind = kind;
    event.key = key;
    event.delta = delta;
    input_.Handle(event, screen_, match_->world(0));
  }
  void step(double seconds) {
    // The small margin keeps rounding in the summed time from adding one frame too many.
    for (double t = 0.0; t < seconds - 1e-9; t += HeadlessMatch::kFrame) {
      // Fed before the run, so that the frame about to be stepped already has the input.
      input_.Feed(match_->world(0), static_cast<float>(HeadlessMatch::kFrame));
      match_->run(HeadlessMatch::kFrame);
    }
  }
  engine::GameObject& player() { return *match_->manager(0)->OurPlayer; }
  float yaw() {
    const Vector3 forward = player().transform().forward();
    // Zero looks along +z and 90 along +x, since x is passed as the first argument.
    return engine::mathf::rad2Deg * std::atan2(forward.x, forward.z);
  }
  int bulletsLeft() {
    engine::World::Scope scope(match_->world(0));
    engine::Ref<game::ks_GunManager> guns = player().getComponentInChildren<game::ks_GunManager>();
    engine::Ref<game::ks_Gun> gun = guns ? guns->GetCurrentWeapon() : engine::Ref<game::ks_Gun>();
    // With no gun in hand the -1 fails the tests' check for a loaded magazine, or reads as no
    // shots fired.
    return gun ? gun->bulletsLeft : -1;
  }

  std::unique_ptr<HeadlessMatch> match_;
  PlayInput input_;
  PlayScreen screen_{{1280.0f, 720.0f}, true};
};

TEST_F(PlayInputTest, MovementKeysWalkTheStickInTheBodysFrame) {
  struct Case {
    KeyCode key;
    Vector3 along;  // in the body's frame
  };
  for (const Case& c : {Case{KeyCode::W, {0, 0, 1}}, Case{KeyCode::S, {0, 0, -1}},
                        Case{KeyCode::D, {1, 0, 0}}, Case{KeyCode::LeftArrow, {-1, 0, 0}}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    const Vector3 from = player().transform().position();
    // Taken before the key goes down, so the walk is measured against the facing it started with.
    const Vector3 direction = player().transform().transformDirection(c.along);
    send(Kind::KeyDown, c.key);
    step(1.0);
    send(Kind::KeyUp, c.key);
    step(0.5);
    const Vector3 moved = player().transform().position() - from;
    EXPECT_GT(glm::dot(moved, direction), 1.0f);
    // The cross product with up is the sideways axis: less than half a unit of drift is allowed.
    EXPECT_LT(std::abs(glm::dot(moved, glm::cross(direction, Vector3{0, 1, 0}))), 0.5f);
  }
}

TEST_F(PlayInputTest, HeldMouseTurnsTheLookAndAFreeOneDoesNot) {
  const float start = yaw();
  send(Kind::MouseMove, KeyCode::None, {200.0f, 0.0f});
  step(0.1);
  // yaw() jumps between 180 and -180, so the turn is taken with deltaAngle and not by plain
  // subtraction.
  const float turned = engine::mathf::deltaAngle(start, yaw());
  // Positive yaw turns right, as the mouse went.
  EXPECT_GT(turned, 5.0f);
  // The opposite move brings the yaw back to the start, which the free mouse below is then
  // compared with.
  send(Kind::MouseMove, KeyCode::None, {-200.0f, 0.0f});
  step(0.1);
  EXPECT_NEAR(engine::mathf::deltaAngle(start, yaw()), 0.0f, 1.0f);

  screen_.mouseHeld = false;
  send(Kind::MouseMove, KeyCode::None, {200.0f, 0.0f});
  step(0.1);
  EXPECT_NEAR(engine::mathf::deltaAngle(start, yaw()), 0.0f, 1.0f);
}

TEST_F(PlayInputTest, LeftButtonHeldFiresUntilLetGo) {
  const int before = bulletsLeft();
  ASSERT_GT(before, 3);
  send(Kind::MouseDown, KeyCode::Mouse0);
  step(0.5);
  send(Kind::MouseUp, KeyCode::Mouse0);
  step(0.1);
  const int after = bulletsLeft();
  // At least two rounds must be gone, so a single shot per press would not pass: from 30, 28
  // passes and 29 does not.
  EXPECT_LT(after, before - 1);
  step(0.5);
  EXPECT_EQ(bulletsLeft(), after);
}

TEST_F(PlayInputTest, ATouchOrAFreeMouseOnTheFireButtonFires) {
  engine::Ref<game::TouchControls> controls =
      match_->world(0).findObjectOfType<game::TouchControls>();
  ASSERT_TRUE(controls);
  // The button's centre in window pixels from the top-left, and as a fraction.
  const engine::Vector2 canvas = controls->Canvas->size;
  const engine::Vector2 centre = controls->Center(game::TouchControls::Control::Fire);
  // Canvas y grows upwards and window y downwards, hence the flip: a centre at y = 180 on a canvas
  // 720 high gives 0.75.
  const engine::Vector2 fraction{centre.x / canvas.x, 1.0f - centre.y / canvas.y};
  struct Case {
    const char* name;
    Kind down, up;
    bool mouseHeld;
    engine::Vector2 position;
  };
  // A finger reports fractions of the window and the mouse reports pixels, so the same spot is
  // scaled by the window size for the mouse.
  const Case cases[] = {
      {"finger", Kind::FingerDown, Kind::FingerUp, true, fraction},
      {"free mouse", Kind::MouseDown, Kind::MouseUp, false, fraction * screen_.size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.mouseHeld = c.mouseHeld;
    const int before = bulletsLeft();
    render::WindowEvent event;
    event.kind = c.down;
    event.key = KeyCode::Mouse0;
    event.finger = 7;
    event.position = c.position;
    input_.Handle(event, screen_, match_->world(0));
    step(0.5);
    // Only the kind changes, so the release carries the same finger and position as the press.
    event.kind = c.up;
    input_.Handle(event, screen_, match_->world(0));
    step(0.1);
    const int after = bulletsLeft();
    EXPECT_LT(after, before - 1);
    step(0.3);
    EXPECT_EQ(bulletsLeft(), after);
  }
}

}  // namespace
}  // namespace zorn::app
