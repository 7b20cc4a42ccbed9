/*
 * Picks a character card by itself once the cards have been visible for Delay seconds. Each update
 * checks that the selection is showing and has cards, counts the time, then acts once per showing.
 */
#include "game/lobby/SelectionPilot.h"

#include "game/lobby/ks_PlayerSelector.h"
#include "game/lobby/ks_PlayerSelectorUI.h"
#include "platform/engine/world.h"
#include "platform/ui/event_system.h"

namespace zorn::game {

void SelectionPilot::awake() {
  random_->seed(Seed);
}

void SelectionPilot::update() {
  engine::Ref<ks_PlayerSelector> selector = getComponent<ks_PlayerSelector>();
  if (!selector || !selector->ContentUI || !selector->ContentUI->activeInHierarchy() ||
      selector->cacheList.empty()) {
    // Hiding or emptying the selection rearms the pilot, so the next showing gets a full delay and
    // its own tap.
    shownFor_ = 0.0f;
    tapped_ = false;
    return;
  }
  shownFor_ += world().time().deltaTime();
  if (tapped_ || shownFor_ < Delay) return;
  // Set before the card is looked up, so a missing card is not tried again during this showing.
  tapped_ = true;
  const int pick = random_->range(0, static_cast<int>(selector->cacheList.size()));
  engine::Ref<ks_PlayerSelectorUI> card = selector->Card(static_cast<std::size_t>(pick));
  if (!card) return;
  engine::Ref<ui::RectTransform> rect = card->getComponent<ui::RectTransform>();
  // Straight to the event system: touches fed in the middle of a frame end with it.
  if (ui::EventSystem* events = ui::EventSystem::of(world()); events != nullptr && rect) {
    const engine::Vector2 at = rect->rect().center();
    events->pointerDown(FingerId, at);
    events->pointerUp(FingerId, at);
  } else {
    card->Select();
  }
}

}  // namespace zorn::game
