/*
 * Drives one game world through its frames and owns what lives in it: objects, systems, locals,
 * routines and layer names. Each step moves the clocks first, then runs zero or more fixed steps,
 * the update, routine and late passes, and last the destroys, scene loads and compaction. A
 * thread-wide pointer names the world at work, set for the length of a step and of teardown. Name
 * and tag lookups scan the object list directly, skipping empty slots and objects that are no
 * longer live.
 */
#include "platform/engine/world.h"

#include "platform/engine/input.h"
#include "platform/engine/resources.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

// One per thread, so worlds stepped on different threads do not see each other here.
thread_local World* currentWorld = nullptr;

}  // namespace

World* World::current() {
  return currentWorld;
}

// Remembers the pointer it replaces, so scopes nest: when an inner world's scope ends, the outer
// world is current again.
World::Scope::Scope(World& world) : previous_(currentWorld) {
  currentWorld = &world;
}

World::Scope::~Scope() {
  currentWorld = previous_;
}

World::World(WorldOptions options) : options_(std::move(options)) {
  if (options_.clock == nullptr) {
    ownClock_ = std::make_unique<FakeClock>();
    clock_ = ownClock_.get();
  } else {
    clock_ = options_.clock;
  }
  time_.clock_ = clock_;
  time_.clockStart_ = clock_->now();
  lastClockFrame_ = clock_->now();
  // The fixed step goes in before the maximum, which is checked against it. With a fixed step of
  // 0.005 and a maximum of 0.01, the reverse order would compare 0.01 with the default 0.02 and
  // refuse it.
  time_.setFixedDeltaTime(options_.fixedDeltaTime);
  time_.setMaximumDeltaTime(options_.maximumDeltaTime);
  if (options_.sceneLoadFrames < 1) options_.sceneLoadFrames = 1;
  layerNames_[0] = "Default";
}

World::~World() {
  Scope scope(*this);
  tearingDown_ = true;
  // Routine frames go first, while everything their locals may touch still exists.
  routines_.clear();
  invokes_.clear();
  // Live objects end with their hooks, while systems and locals still exist.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // Slots can be null. Only objects without a parent are destroyed from here.
    GameObject* object = objects_[i].get();
    if (object != nullptr && object->transform_.parent_ == nullptr) destroyObjectNow(*object);
  }
  routines_.clear();
  invokes_.clear();
  if (table_.liveCount() != 0)
    Log::error("World '{}' ended with {} objects still alive", options_.name, table_.liveCount());
  // Systems go last to first, the reverse of their run order. The lookup cache is emptied on both
  // sides of each removal, so it keeps no entry for a system that is gone.
  while (!systems_.empty()) {
    systemCache_.clear();
    systems_.pop_back();
    systemCache_.clear();
  }
  while (!locals_.empty()) locals_.pop_back();
}

void World::step() {
  const double now = clock_->now();
  // A clock that went backwards counts as a frame of zero length.
  step(std::max(0.0, now - lastClockFrame_));
}

void World::step(double frameSeconds) {
  if (inStep_) {
    Log::error("World::step called from inside a step of '{}'", options_.name);
    return;
  }
  if (!std::isfinite(frameSeconds)) {
    Log::error("World::step of '{}' got a frame time that is not a number: {}", options_.name,
               frameSeconds);
    frameSeconds = 0.0;
  }
  Scope scope(*this);
  inStep_ = true;
  const double unscaled = std::max(0.0, frameSeconds);
  if (ownClock_) ownClock_->advance(unscaled);
  // Also read after a step with an explicit length, so a later step() measures only the time since
  // this one.
  lastClockFrame_ = clock_->now();

  time_.frameCount_ += 1;
  time_.unscaledDeltaTime_ = unscaled;
  time_.unscaledTime_ += unscaled;
  // The cap comes before the scale: a 0.5 s frame with a maximum of 0.3333 and a scale of 2
  // advances game time by 0.6666 s.
  time_.deltaTime_ = std::min(unscaled, time_.maximumDeltaTime_) * time_.timeScale_;
  time_.time_ += time_.deltaTime_;

  runStarts();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameStart(*this);

  // Leftover time carries into later frames. From zero with a 0.02 step, a 0.05 s frame runs steps
  // at 0.02 and 0.04 and leaves 0.01.
  while (detail::timeReached(time_.time_, time_.fixedTime_ + time_.fixedDeltaTime_)) {
    time_.fixedTime_ += time_.fixedDeltaTime_;
    // While this is set, time() and deltaTime() report the fixed clock.
    time_.inFixedStep_ = true;
    fixedStepCount_ += 1;
    runStarts();
    runTicks(kFixed);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->afterFixedStep(*this);
    runRoutines(RoutinePass::FixedStep);
    time_.inFixedStep_ = false;
  }

  runStarts();
  runTicks(kUpdate);
  runInvokes();
  runRoutines(RoutinePass::Frame);
  runStarts();
  runTicks(kLate);
  inEndOfFrame_ = true;
  runRoutines(RoutinePass::EndOfFrame);
  inEndOfFrame_ = false;
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameEnd(*this);
  // The frame's input has been read; its edges end here.
  if (InputState* input = findLocal<InputState>()) input->advance();
  if (Resources* resources = findLocal<Resources>()) resources->update();
  processDestroys();
  advanceSceneLoads();
  compact();
  compactRoutines();
  inStep_ = false;
}

void World::insertSystem(std::unique_ptr<System> system) {
  const int order = system->order();
  // Stops at the first strictly greater order, so equal orders keep the order they were added in.
  auto at = std::find_if(systems_.begin(), systems_.end(),
                         [order](const auto& held) { return held->order() > order; });
  systems_.insert(at, std::move(system));
  systemCache_.clear();
}

void World::installLocal(const std::type_info* type, std::unique_ptr<LocalBase> holder) {
  auto found = localIndex_.find(type);
  if (found != localIndex_.end()) {
    // A second local of the same type takes over the slot, so the stored indices stay correct.
    locals_[found->second] = std::move(holder);
    return;
  }
  localIndex_.emplace(type, locals_.size());
  locals_.push_back(std::move(holder));
}

void World::setLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= GameObject::kLayerCount) {
    Log::error("Layer {} is outside 0..{}", layer, GameObject::kLayerCount - 1);
    return;
  }
  layerNames_[static_cast<std::size_t>(layer)] = std::move(name);
}

const std::string& World::layerName(int layer) const {
  static const std::string none;
  if (layer < 0 || layer >= GameObject::kLayerCount) return none;
  return layerNames_[static_cast<std::size_t>(layer)];
}

int World::layerFromName(std::string_view name) const {
  // An empty name would otherwise match the first unnamed layer.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < layerNames_.size(); ++i)
    if (layerNames_[i] == name) return static_cast<int>(i);
  return -1;
}

std::size_t World::objectCount() const {
  return static_cast<std::size_t>(std::count_if(
      objects_.begin(), objects_.end(), [](const auto& o) { return o != nullptr && o->live_; }));
}

Ref<GameObject> World::find(std::string_view nameOrPath) const {
  const std::size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& object : objects_) {
      if (object && object->live_ && object->activeInHierarchy_ && object->name_ == nameOrPath)
        return object->ref();
    }
    return {};
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  // "A/B/C" looks for a root named A, then asks its transform for "B/C". If that fails or the
  // result is inactive, the search goes on to other roots named A.
  const std::string_view rest = nameOrPath.substr(slash + 1);
  for (const auto& object : objects_) {
    if (!object || !object->live_ || object->transform_.parent_ != nullptr) continue;
    if (object->name_ != rootName) continue;
    Transform* found = object->transform_.find(rest);
    if (found != nullptr && found->gameObject().activeInHierarchy_)
      return found->gameObject().ref();
  }
  return {};
}

Ref<GameObject> World::findWithTag(std::string_view tag) const {
  for (const auto& object : objects_) {
    if (object && object->live_ && object->activeInHierarchy_ && object->tag_ == tag)
      return object->ref();
  }
  return {};
}

std::vector<Ref<GameObject>> World::findGameObjectsWithTag(std::string_view tag) const {
  std::vector<Ref<GameObject>> found;
  for (const auto& object : objects_) {
    if (object && object->live_ && object->activeInHierarchy_ && object->tag_ == tag)
      found.push_back(object->ref());
  }
  return found;
}

}  // namespace zorn::engine
