#pragma once

// One kill feed line: the two names in their colours, how the kill happened,
// the headshot icon. It stays 10 s, fades out over about a second, and goes.

#include "game/hud/ks_KillFeed.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_KillFeedUI : public engine::Component {
 public:
  // [Units: s] on screen before the fade starts.
  static constexpr float kShowTime = 10.0f;

  engine::Ref<ui::Text> KillerText;
  engine::Ref<ui::Text> KilledText;
  engine::Ref<ui::Text> WeaponText;
  engine::Ref<ui::Image> KillTypeImage;
  engine::Ref<ui::CanvasGroup> Alpha;

  void Init(const KillFeed& feed);
};

}  // namespace zorn::game
