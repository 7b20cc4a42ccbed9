/*
 * Feeds key, touch and axis events into an InputState by hand and calls advance() to mark the
 * border between two frames. Edges such as getKeyDown() and touch phases such as Began describe
 * the frame in progress, so what a test may expect depends on which side of advance() it asks.
 * Each test builds its own InputState, so nothing carries over between them.
 */
#include "platform/engine/input.h"

#include <gtest/gtest.h>

namespace zorn::engine {
namespace {

TEST(InputState, KeyEdgesLastOneFrameAndHoldLastsUntilRelease) {
  InputState input;
  input.pressKey(KeyCode::Space);
  EXPECT_TRUE(input.getKey(KeyCode::Space));
  EXPECT_TRUE(input.getKeyDown(KeyCode::Space));
  EXPECT_FALSE(input.getKeyUp(KeyCode::Space));
  input.advance();
  EXPECT_TRUE(input.getKey(KeyCode::Space));
  EXPECT_FALSE(input.getKeyDown(KeyCode::Space));
  // Key repeat from the platform is not a new press.
  input.pressKey(KeyCode::Space);
  EXPECT_FALSE(input.getKeyDown(KeyCode::Space));
  input.releaseKey(KeyCode::Space);
  EXPECT_FALSE(input.getKey(KeyCode::Space));
  EXPECT_TRUE(input.getKeyUp(KeyCode::Space));
  input.advance();
  EXPECT_FALSE(input.getKeyUp(KeyCode::Space));
  EXPECT_FALSE(input.anyKey());
}

TEST(InputState, ATapWithinOneFrameIsSeenAsDownAndUp) {
  InputState input;
  input.pressKey(KeyCode::F);
  input.releaseKey(KeyCode::F);
  EXPECT_TRUE(input.getKeyDown(KeyCode::F));
  EXPECT_TRUE(input.getKeyUp(KeyCode::F));
  // Both edges outlast the release because they stay until advance(); the held state alone drops
  // at once.
  EXPECT_FALSE(input.getKey(KeyCode::F));
  // Releasing a key that is not held is no edge.
  input.advance();
  input.releaseKey(KeyCode::G);
  EXPECT_FALSE(input.getKeyUp(KeyCode::G));
}

TEST(InputState, TouchPhasesFollowTheFrames) {
  InputState input;
  input.beginTouch(7, {10, 20});
  input.beginTouch(3, {100, 100});
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.touch(0).fingerId, 7);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);

  input.advance();
  EXPECT_EQ(input.findTouch(7)->phase, TouchPhase::Stationary);

  input.moveTouch(7, {15, 20});
  input.moveTouch(7, {18, 24});
  EXPECT_EQ(input.findTouch(7)->phase, TouchPhase::Moved);
  // The moves of one frame add up: (10, 20) to (15, 20) and on to (18, 24) gives (8, 4), where the
  // last move alone would give (3, 4).
  EXPECT_EQ(input.findTouch(7)->deltaPosition, Vector2(8, 4));
  EXPECT_EQ(input.findTouch(7)->position, Vector2(18, 24));
  EXPECT_EQ(input.findTouch(3)->phase, TouchPhase::Stationary);

  input.advance();
  EXPECT_EQ(input.findTouch(7)->deltaPosition, Vector2(0, 0));
  input.endTouch(7);
  // An ended touch stays readable for the rest of its frame, and the next advance() drops it.
  EXPECT_EQ(input.findTouch(7)->phase, TouchPhase::Ended);
  input.advance();
  EXPECT_FALSE(input.findTouch(7).has_value());
  EXPECT_EQ(input.touchCount(), 1);

  // Moving an unknown or ended finger does nothing.
  input.moveTouch(99, {1, 1});
  EXPECT_EQ(input.touchCount(), 1);
}

TEST(InputState, AFingerMovedInItsFirstFrameStillReportsBegan) {
  InputState input;
  input.beginTouch(1, {0, 0});
  input.moveTouch(1, {5, 0});
  // Began wins over Moved here, so code that looks for new touches does not miss a finger that
  // moved at once. The distance still shows in deltaPosition.
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.touch(0).deltaPosition, Vector2(5, 0));
}

TEST(InputState, AxesReadZeroUntilSetAndResetClearsEverything) {
  InputState input;
  EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
  input.setAxis("Horizontal", -0.5f);
  input.setAxis("Mouse X", 12.0f);
  EXPECT_EQ(input.getAxis("Horizontal"), -0.5f);
  EXPECT_EQ(input.getAxis("Mouse X"), 12.0f);

  input.pressKey(KeyCode::W);
  input.beginTouch(1, {0, 0});
  input.advance();
  input.reset();
  EXPECT_FALSE(input.getKey(KeyCode::W));
  // reset() lets go of what is held instead of just forgetting it, so code that waits for a
  // release or a cancel still sees one in this frame.
  EXPECT_TRUE(input.getKeyUp(KeyCode::W));
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
  input.advance();
  EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace zorn::engine
