#pragma once

// The HUD side of the kill feed: the feed panel (newest line on top), the
// local kill panel for Multiple pop-ups and the single Individual pop-up.
// BuildKillFeedPanel places the whole set under a parent (the HUD canvas);
// the kill feed finds the panel in the scene by type.
//
//   Ref<KillFeedPanel> panel = BuildKillFeedPanel(hud->gameObject());
//   panel->Lines();   // the live feed lines, top first

#include <vector>

#include "game/hud/ks_KillFeed.h"
#include "game/hud/ks_KillFeedUI.h"
#include "game/hud/ks_LocalKillUI.h"
#include "platform/engine/component.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game {

class KillFeedPanel : public engine::Component, public IKillFeedDisplay {
 public:
  // [Units: canvas units] height of one feed line and of one Multiple pop-up.
  float LineHeight = 28.0f;

  engine::Ref<ui::RectTransform> KillfeedPanel;
  // Inactive original of a feed line (ks_KillFeedUI), copied for each line.
  engine::Ref<engine::GameObject> KillfeedPrefab;
  engine::Ref<ui::RectTransform> LocalKillPanel;
  // Inactive original of a Multiple pop-up (ks_LocalKillUI).
  engine::Ref<engine::GameObject> LocalKillPrefab;
  engine::Ref<ks_LocalKillUI> LocalKillIndividual;

  void SetKillFeed(const KillFeed& feed) override;
  void SetLocalKillFeed(const ks_KillFeed::LocalKillInfo& info,
                        ks_KillFeed::LocalKillDisplay display, ks_KillFeed& feed) override;

  // The live lines, in display order (newest first).
  std::vector<engine::Ref<ks_KillFeedUI>> Lines() const;
  // The live Multiple pop-ups, top first.
  std::vector<engine::Ref<ks_LocalKillUI>> MultiplePopUps() const;

  // Stacks the lines and pop-ups top-down in sibling order.
  void lateUpdate() override;
};

// The whole set under `parent`: feed panel, local kill panel, pop-ups.
engine::Ref<KillFeedPanel> BuildKillFeedPanel(engine::GameObject& parent);
// The panel component on `host` over panels built elsewhere (the HUD's
// KillfeedPanel and LocalKillPanel); makes the line and pop-up originals on
// `host` and the individual pop-up beside the local kill panel.
engine::Ref<KillFeedPanel> AttachKillFeedPanel(engine::GameObject& host,
                                               engine::Ref<ui::RectTransform> lines,
                                               engine::Ref<ui::RectTransform> localKills);

}  // namespace zorn::game
