/*
 * Fills one character card and plays out its choice. Set stores the record and scales the bars
 * from the template values the selector supplies. Select takes the card out of the layout, has the
 * selector remove the other cards and starts Flight, which ends by reporting the choice and
 * destroying the card.
 */
#include "game/lobby/ks_PlayerSelectorUI.h"

#include <fmt/format.h>

#include <cctype>

#include "game/lobby/ks_PlayerSelector.h"
#include "platform/engine/world.h"
#include "platform/ui/button.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game {

namespace {

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A missing value leaves the bar as authored. Otherwise the fill is the share of `full`: 100
// health of 125 gives 0.8.
void Fill(const engine::Ref<ui::Image>& bar, const std::optional<float>& value, float full) {
  if (bar && value) bar->setFillAmount(*value / full);
}

}  // namespace

void ks_PlayerSelectorUI::awake() {
  if (engine::Ref<ui::Button> button = getComponent<ui::Button>())
    button->onClick.addListener([this] { Select(); });
}

void ks_PlayerSelectorUI::Set(const ks_PlayerSelectorInfo& info, ks_PlayerSelector* script) {
  Info = info;
  if (PlayerPreview) PlayerPreview->sprite = info.Preview;
  if (PlayerNameText) PlayerNameText->text = fmt::format("<b>NAME:</b> {}", UpperCase(info.Name));
  Selector = script;
  // Name and picture are already set, so a record without a prefab still makes a usable card.
  if (info.Prefab.empty() || script == nullptr) return;
  const std::optional<CharacterStats> stats = script->StatsOf(info.Prefab);
  if (!stats) return;
  Fill(HealthText, stats->health, 125.0f);
  Fill(SpeedText, stats->WalkSpeed, 5.0f);
  Fill(RegenerationText, stats->RegenerationSpeed, 5.0f);
  Fill(NoiseText, stats->FootStepVolume, 1.0f);
}

void ks_PlayerSelectorUI::Select() {
  // A second click during the flight would otherwise start another Flight and spawn the player
  // twice.
  if (chosen_ || !isActiveAndEnabled()) return;
  chosen_ = true;
  // Out of the row's layout, so the card can fly.
  if (const engine::Transform* parent = transform().parent()) {
    if (auto group = parent->gameObject().getComponent<ui::HorizontalLayoutGroup>())
      group->setEnabled(false);
    if (auto fitter = parent->gameObject().getComponent<ui::ContentSizeFitter>())
      fitter->setEnabled(false);
  }
  // With the rivals gone, no other card can be chosen during the flight.
  if (Selector) Selector->DeleteAllBut(gameObject().ref());
  startRoutine(Flight());
}

engine::Routine ks_PlayerSelectorUI::Flight() {
  Anim = getComponent<anim::Animator>();
  if (Anim) Anim->setTrigger("play");
  const engine::Ref<ui::RectTransform> rect = getComponent<ui::RectTransform>();
  const engine::Vector2 start = rect ? rect->position() : engine::Vector2{0.0f};
  float d = 0.0f;
  while (d < 1.0f) {
    // kChoiceTime * 0.5 is 1 s, so a 0.25 s frame adds 0.25 and the flight takes four such frames.
    d += world().time().deltaTime() / (kChoiceTime * 0.5f);
    engine::Vector2 center = start;
    // Read every frame, so the flight follows a centre that moves. Without one, the card rises and
    // falls around its start.
    if (Selector && Selector->CenterReference) center = Selector->CenterReference->position();
    const engine::Vector2 target =
        center + engine::Vector2{0.0f, kFlightHeight * VerticalCurve.Evaluate(d)};
    // The lift is blended in with the progress. With a curve value of 0.35 at d = 0.5, the target
    // is 96.25 above the centre and the card 48.125 above the straight path. The clamp stops the
    // last step from overshooting.
    if (rect) rect->setPosition(glm::mix(start, target, std::min(d, 1.0f)));
    co_await engine::wait::nextFrame();
  }
  co_await engine::wait::seconds(kChoiceTime * 0.5f);
  // Must come before the destroy, since Info belongs to this card.
  if (Selector) Selector->SelectPlayer(Info);
  world().destroy(gameObject().ref());
}

}  // namespace zorn::game
