/*
 * Animates the crosshair by easing the size of one root rectangle that the shapes stretch to fill.
 * Reports of firing, aiming and crouching set the size or the flags, and OnUpdate pulls size and
 * opacity back toward the target those flags give. The hit marker runs apart from this, as a
 * coroutine with its own rectangle. awake records the resting layout, so BuildCrosshair has to
 * fill in the rectangles before the component wakes.
 */
#include "game/hud/ks_UCrosshair.h"

#include <algorithm>
#include <string>

#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/image.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using engine::Vector2;

namespace {

Vector2 Lerp(Vector2 from, Vector2 to, float t) {
  // Without the clamp a long frame would give t above 1 and throw the size past its target.
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * t;
}

}  // namespace

// ---------------------------------------------------------------- shapes

void ks_UCrosshairInfo::awake() {
  m_Graphics = gameObject().getComponentsInChildren<ui::Graphic>(true);
  defaultsColors.clear();
  // Each graphic keeps its colour as the tint to fade back to; fades start from it.
  for (const Ref<ui::Graphic>& graphic : m_Graphics) defaultsColors.push_back(graphic->color());
}

void ks_UCrosshairInfo::SetColor(const engine::Color& c, float speed) {
  for (const Ref<ui::Graphic>& graphic : m_Graphics)
    if (graphic) graphic->crossFadeColor(c, speed, true);
}

void ks_UCrosshairInfo::SetDefaultColors(float speed) {
  for (std::size_t i = 0; i < m_Graphics.size() && i < defaultsColors.size(); ++i)
    if (m_Graphics[i]) m_Graphics[i]->crossFadeColor(defaultsColors[i], speed, true);
}

// ---------------------------------------------------------------- crosshair

ks_UCrosshair* ks_UCrosshair::Instance() {
  engine::World* world = engine::World::current();
  if (world == nullptr) return nullptr;
  // The slot is taken by reference, so the assignment further down stores the found crosshair for
  // later calls in the same world.
  Ref<ks_UCrosshair>& kept = SceneInstance<ks_UCrosshair>::Slot(*world);
  if (!kept) {
    const std::vector<Ref<ks_UCrosshair>> all = world->findObjectsOfType<ks_UCrosshair>(true);
    if (all.empty()) {
      Log::warning("There are not an cross hair in this scene!");
      return nullptr;
    }
    if (all.size() > 1)
      Log::warning(
          "There are 2 or more cross hair in this scene, if you use multiple cross hair, get the "
          "reference manually instead of by singleton!");
    kept = all.front();
  }
  return kept.get();
}

void ks_UCrosshair::awake() {
  Managed<ks_UCrosshair>::awake();
  if (RootContent) {
    // The size set in the layout becomes OnUpdate's target while the player is not aiming;
    // position and rotation are what Reset restores.
    InitSizeDelta = RootContent->sizeDelta;
    InitialPosition = RootContent->anchoredPosition;
    InitialRotation = RootContent->transform().localRotation();
    CrossAlpha = RootContent->gameObject().getComponent<ui::CanvasGroup>();
  }
  if (HitMarkerRoot) {
    m_HitAlpha = HitMarkerRoot->gameObject().getComponent<ui::CanvasGroup>();
    defaultHitSize = HitMarkerRoot->sizeDelta;
    if (m_HitAlpha) m_HitAlpha->setAlpha(0.0f);
    for (const Ref<ui::Graphic>& graphic :
         HitMarkerRoot->gameObject().getComponentsInChildren<ui::Graphic>(true))
      graphic->setColor(HitMarkerColor);
  }
}

void ks_UCrosshair::onEnable() {
  Managed<ks_UCrosshair>::onEnable();
  if (m_HitAlpha) m_HitAlpha->setAlpha(0.0f);
  *death_ = ks_EventHandler::Of(world()).OnLocalPlayerDeath.Connect(
      this, &ks_UCrosshair::OnLocalPlayerDeath);
}

void ks_UCrosshair::onDisable() {
  Managed<ks_UCrosshair>::onDisable();
  *death_ = {};
}

// Clears both flags so that the next life does not begin with a shrunken or faded crosshair.
void ks_UCrosshair::OnLocalPlayerDeath() {
  isAim = false;
  isCrouch_ = false;
}

ks_UCrosshairInfo* ks_UCrosshair::GetCrosshair() const {
  if (currentCross < 0 || currentCross >= static_cast<int>(Crosshairs.size())) return nullptr;
  return Crosshairs[static_cast<std::size_t>(currentCross)].get();
}

Vector2 ks_UCrosshair::CrouchVector() const {
  return isCrouch_ ? Vector2{OnCrouchReduce, OnCrouchReduce} : Vector2{0.0f};
}

bool ks_UCrosshair::Animated() const {
  const ks_UCrosshairInfo* shape = GetCrosshair();
  return RootContent && shape != nullptr && !shape->isStatic;
}

void ks_UCrosshair::OnUpdate() {
  const ks_UCrosshairInfo* shape = GetCrosshair();
  if (shape == nullptr || shape->isStatic || !RootContent) return;
  const engine::Time& time = world().time();
  // With the default sizes and a 50-unit root the target is 50 standing, 42 crouched, 35 aiming
  // and 27 doing both.
  Vector2 target =
      isAim ? Vector2{shape->OnAimScaleAmount, shape->OnAimScaleAmount} : InitSizeDelta;
  if (isCrouch_) target -= CrouchVector();
  // The step is a share of the remaining distance: at 60 frames per second t is about 0.083, so a
  // 75-unit pulse heading for 50 drops to about 72.9 in one frame. Unscaled time keeps this going
  // while the time scale is 0; the fade below uses scaled time and stops.
  RootContent->sizeDelta =
      Lerp(RootContent->sizeDelta, target, time.unscaledDeltaTime() * ScaleLerp);
  if (CrossAlpha) {
    const float alpha =
        engine::mathf::lerp(CrossAlpha->alpha(), isAim ? 0.0f : 1.0f, time.deltaTime() * 8.0f);
    CrossAlpha->setAlpha(alpha);
  }
}

void ks_UCrosshair::Show(bool show) {
  // Requests made while Block is set are dropped, not remembered, so lifting the block does not by
  // itself show or hide anything.
  if (Block || !RootContent) return;
  RootContent->gameObject().setActive(show);
}

void ks_UCrosshair::Change(int id) {
  // Below 0 is as far out of the list as past its end.
  if (id < 0 || id >= static_cast<int>(Crosshairs.size())) {
    Log::warning("the id is more bigger that cross hair list length!");
    return;
  }
  currentCross = id;
  for (const Ref<ks_UCrosshairInfo>& shape : Crosshairs)
    if (shape) shape->gameObject().setActive(false);
  ks_UCrosshairInfo* shown = GetCrosshair();
  if (shown == nullptr) return;
  shown->gameObject().setActive(true);
  // OnUpdate skips static shapes, so a size left over from a fire pulse would stay on screen
  // without this.
  if (shown->isStatic) Reset();
}

void ks_UCrosshair::Reset() {
  const ks_UCrosshairInfo* shape = GetCrosshair();
  if (!RootContent || shape == nullptr) return;
  RootContent->sizeDelta = {shape->NormalScaleAmount, shape->NormalScaleAmount};
  RootContent->anchoredPosition = InitialPosition;
  RootContent->transform().setLocalRotation(InitialRotation);
}

void ks_UCrosshair::OnFire() {
  if (!Animated()) return;
  const float now = static_cast<float>(world().time().time());
  // lastTimeFire holds the time from which the next pulse is allowed. With a rate of 0.1, shots at
  // 0.00 and 0.05 give one pulse, and a shot at 0.12 gives the next.
  if (now < lastTimeFire) return;
  const ks_UCrosshairInfo* shape = GetCrosshair();
  RootContent->sizeDelta =
      Vector2{shape->OnFireScaleAmount, shape->OnFireScaleAmount} - CrouchVector();
  lastTimeFire = now + OnFireScaleRate;
}

void ks_UCrosshair::OnAim(bool aim) {
  if (Animated()) isAim = aim;
}

void ks_UCrosshair::OnCrouch(bool crouch) {
  // Kept for the guns even while a static shape shows; only the drawing ignores it.
  isCrouch_ = crouch;
}

void ks_UCrosshair::OnHit() {
  if (!HitMarkerRoot) return;
  // A second hit restarts the flash; two running routines would both write the marker's size and
  // opacity.
  if (*hit_) stopRoutine(*hit_);
  *hit_ = startRoutine(HitMarker());
}

// hitDuration is progress from 0 to 1, not seconds. It is also the blend weight applied to the
// current size and opacity, so the first frame changes nothing and later ones pull harder toward
// the end values.
engine::Routine ks_UCrosshair::HitMarker() {
  hitDuration = 0.0f;
  HitMarkerRoot->sizeDelta = defaultHitSize;
  if (m_HitAlpha) m_HitAlpha->setAlpha(1.0f);
  const Vector2 grown{IncreaseAmount, IncreaseAmount};
  while (hitDuration < 1.0f) {
    HitMarkerRoot->sizeDelta = Lerp(HitMarkerRoot->sizeDelta, grown, hitDuration);
    if (m_HitAlpha)
      m_HitAlpha->setAlpha(engine::mathf::lerp(m_HitAlpha->alpha(), 0.0f, hitDuration));
    // The floor of 0.001 avoids a division by zero when Duration is 0.
    hitDuration += world().time().unscaledDeltaTime() / std::max(Duration, 1e-3f);
    co_await engine::wait::nextFrame();
  }
  HitMarkerRoot->sizeDelta = grown;
  if (m_HitAlpha) m_HitAlpha->setAlpha(0.0f);
}

// ---------------------------------------------------------------- layout

namespace {

Ref<ui::Image> Bar(engine::GameObject& parent, const char* name, Vector2 anchor, Vector2 size) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, anchor, {}, size);
  Ref<ui::Image> image = rect->gameObject().addComponent<ui::Image>();
  // Keeps the crosshair from catching pointer input meant for what lies behind it.
  image->raycastTarget = false;
  return image;
}

// Four bars at the edges of a rectangle that fills `parent` and so grows and shrinks with it.
engine::GameObject& Bars(engine::GameObject& parent, const char* name, Vector2 bar) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, {0.5f, 0.5f}, {}, {0.0f, 0.0f});
  rect->stretch();
  Bar(rect->gameObject(), "Top", {0.5f, 1.0f}, bar);
  Bar(rect->gameObject(), "Bottom", {0.5f, 0.0f}, bar);
  // The side bars swap width and height: a bar of 2 by 10 is 2 wide and 10 tall at the top, but 10
  // wide and 2 tall at the left.
  Bar(rect->gameObject(), "Left", {0.0f, 0.5f}, {bar.y, bar.x});
  Bar(rect->gameObject(), "Right", {1.0f, 0.5f}, {bar.y, bar.x});
  return rect->gameObject();
}

Ref<ks_UCrosshairInfo> Shape(engine::GameObject& root, const char* name, bool isStatic,
                             Vector2 bar) {
  Ref<ks_UCrosshairInfo> shape = Bars(root, name, bar).addComponent<ks_UCrosshairInfo>();
  shape->isStatic = isStatic;
  return shape;
}

}  // namespace

Ref<ks_UCrosshair> BuildCrosshair(engine::GameObject& holder) {
  const bool wasActive = holder.activeSelf();
  // Built while inactive so that awake runs only after RootContent, HitMarkerRoot and the bars
  // exist; it would otherwise find empty references and record nothing.
  holder.setActive(false);
  Ref<ui::RectTransform> root = ui::createRect(holder, "Content", {0.5f, 0.5f}, {}, {50.0f, 50.0f});
  root->gameObject().addComponent<ui::CanvasGroup>();
  Ref<ks_UCrosshair> crosshair = holder.addComponent<ks_UCrosshair>();
  crosshair->RootContent = root;
  // The position in this list is the id that Change takes.
  crosshair->Crosshairs = {Shape(root->gameObject(), "Gun", false, {2.0f, 10.0f}),
                           Shape(root->gameObject(), "Knife", true, {2.0f, 4.0f}),
                           Shape(root->gameObject(), "Shotgun", false, {6.0f, 6.0f}),
                           Shape(root->gameObject(), "Grenade", true, {8.0f, 2.0f})};
  // Shape 0 stays on because currentCross starts at 0.
  for (std::size_t i = 1; i < crosshair->Crosshairs.size(); ++i)
    crosshair->Crosshairs[i]->gameObject().setActive(false);
  Ref<ui::RectTransform> marker =
      ui::createRect(holder, "HitMarker", {0.5f, 0.5f}, {}, {16.0f, 16.0f});
  marker->gameObject().addComponent<ui::CanvasGroup>();
  Bars(marker->gameObject(), "Marks", {2.0f, 6.0f});
  crosshair->HitMarkerRoot = marker;
  holder.setActive(wasActive);
  return crosshair;
}

}  // namespace zorn::game
