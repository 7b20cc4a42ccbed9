#pragma once

// A world with one animated object and a receiver that writes down every
// event it gets, stepped frame by frame on the world's fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::anim::testing {

struct EventLog final : engine::Component, AnimationEventReceiver {
  std::vector<std::string> heard;
  void OnAnimationEvent(const AnimationEvent& event) override {
    heard.push_back(event.name + ":" + std::to_string(event.argument));
  }
};

class AnimWorld : public ::testing::Test {
 protected:
  engine::World world;
  engine::World::Scope scope{world};
  engine::Ref<engine::GameObject> body = world.createObject("Body");
  engine::Ref<EventLog> events = body->addComponent<EventLog>();

  void frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) world.step(seconds);
  }
};

}  // namespace zorn::anim::testing
