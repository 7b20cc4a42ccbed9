// Routines and delayed calls of a World.

#include <algorithm>
#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// Calls one repeated invoke may make to catch up within a frame. Past it the
// missed periods are dropped, so a rate too small to move the due time (or
// tiny beside a long frame) cannot hold the frame.
constexpr int kMaxCatchUpCalls = 256;

}  // namespace

// Takes the task off its owner's count. Clearing the owner makes a second call harmless: a routine
// stopped while running is retired by the stop and again when resume regains control.
void World::retire(detail::RoutineTask& task) {
  if (task.owner != nullptr) {
    task.owner->routineCount_ -= 1;
    task.owner = nullptr;
  }
}

RoutineHandle World::startRoutine(Routine routine) {
  return startRoutineFor(nullptr, std::move(routine));
}

void World::stopRoutine(RoutineHandle handle) {
  // A null owner matches only routines started without a component, so the handle of a component's
  // routine has no effect here.
  stopRoutineFor(nullptr, handle);
}

std::size_t World::routineCount() const {
  // Finished and stopped tasks stay in the list until compactRoutines, so the list's size would
  // count too many.
  return static_cast<std::size_t>(std::count_if(
      routines_.begin(), routines_.end(), [](const auto& t) { return !t->done && !t->stopped; }));
}

RoutineHandle World::startRoutineFor(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto made = std::make_unique<detail::RoutineTask>();
  detail::RoutineTask& task = *made;
  task.world = this;
  task.owner = owner;
  task.id = nextRoutineId_++;
  task.root = std::move(routine);
  // The link must be in place before the first resume below, which already runs the routine's
  // code.
  task.root.handle_.promise().task = &task;
  task.leaf = task.root.handle_;
  task.armedFrame = time_.frameCount_;
  // Stored before it runs, since the routine may start others and grow the list; the task itself
  // is held by pointer and does not move.
  routines_.push_back(std::move(made));
  if (owner != nullptr) owner->routineCount_ += 1;
  // Runs the body up to its first wait before the caller gets the handle. A routine that never
  // waits is already done by then, and stopping it does nothing.
  resume(task);
  return {task.id};
}

void World::resume(detail::RoutineTask& task) {
  Scope scope(*this);
  // If the routine sets no new wait, None remains, and runRoutines treats that as ready in a later
  // frame.
  task.wait.kind = WaitKind::None;
  task.running = true;
  task.leaf.resume();
  task.running = false;
  if (task.done || task.stopped) {
    retire(task);
    // Also completes a stop asked for while the routine was running, when its coroutine could not
    // be destroyed under its own feet.
    task.root = Routine{};
    routineHoles_ = true;
  }
}

void World::stopRoutineFor(Component* owner, RoutineHandle handle) {
  if (!handle) return;
  for (auto& held : routines_) {
    detail::RoutineTask& task = *held;
    if (task.id != handle.id) continue;
    // The owner must match, so one component cannot stop another's routine through its handle.
    if (task.owner != owner || task.done || task.stopped) return;
    task.stopped = true;
    retire(task);
    // A routine that stops itself ends at its next wait.
    if (!task.running) task.root = Routine{};
    routineHoles_ = true;
    return;
  }
}

void World::stopRoutinesOf(Component& owner) {
  for (auto& held : routines_) {
    detail::RoutineTask& task = *held;
    if (task.owner != &owner || task.done || task.stopped) continue;
    // Tasks are marked but not erased, so this may be called from a routine while runRoutines is
    // walking the list. A running one is left for resume to finish.
    task.stopped = true;
    retire(task);
    if (!task.running) task.root = Routine{};
    routineHoles_ = true;
  }
}

void World::runRoutines(RoutinePass pass) {
  // The fixed-step and end-of-frame passes are skipped while nothing waits for them;
  // a waiter left unresumed, or made during the pass, raises the flag again.
  if (pass == RoutinePass::FixedStep) {
    if (!fixedStepWaiters_) return;
    fixedStepWaiters_ = false;
  }
  if (pass == RoutinePass::EndOfFrame) {
    if (!endOfFrameWaiters_) return;
    endOfFrameWaiters_ = false;
  }
  const std::int64_t frame = time_.frameCount_;
  // Routines started during the pass are reached as well; armedFrame keeps those armed in this
  // frame from being resumed by the frame pass.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    detail::RoutineTask& task = *routines_[i];
    if (task.done || task.stopped || task.running) continue;
    const WaitRequest& wait = task.wait;
    bool ready = false;
    if (wait.kind == WaitKind::EndOfFrame) {
      // With armedFrame 7, the pass of frame 7 resumes the task only if it was not armed in an
      // end-of-frame pass; otherwise it waits for frame 8. Without this test a routine looping on
      // this wait would never let the pass end.
      ready =
          pass == RoutinePass::EndOfFrame && (task.armedFrame < frame || !task.armedAtEndOfFrame);
      if (!ready) endOfFrameWaiters_ = true;
    } else if (wait.kind == WaitKind::FixedStep) {
      // A wait armed in step 5 is ready from step 6 on, so several steps in one frame can each
      // resume it.
      ready = pass == RoutinePass::FixedStep && task.armedFixedStep < fixedStepCount_;
      if (!ready) fixedStepWaiters_ = true;
    } else if (pass == RoutinePass::Frame && task.armedFrame < frame) {
      try {
        switch (wait.kind) {
          case WaitKind::Seconds:
            ready = detail::timeReached(time_.time_, task.until);
            break;
          case WaitKind::Realtime:
            ready = detail::timeReached(time_.realtimeSinceStartup(), task.until);
            break;
          case WaitKind::Until:
            // A wait without a condition counts as met, here and for While.
            ready = !wait.condition || wait.condition();
            break;
          case WaitKind::While:
            ready = !wait.condition || !wait.condition();
            break;
          default:
            ready = true;
            break;
        }
      } catch (const std::exception& error) {
        Log::error("Routine wait condition failed: {}", error.what());
        // A routine whose condition throws is stopped, or the same failure would return every
        // frame.
        stopRoutineFor(task.owner, {task.id});
        continue;
      }
    }
    if (ready) resume(task);
  }
}

void World::compactRoutines() {
  if (!routineHoles_) return;
  // A running task is kept because resume still uses it after the coroutine returns; resume then
  // raises the flag again.
  std::erase_if(routines_,
                [](const auto& task) { return !task->running && (task->done || task->stopped); });
  routineHoles_ = false;
}

void World::addInvoke(Component& owner, std::string name, double delay, double rate,
                      std::function<void()> call) {
  auto task = std::make_unique<InvokeTask>();
  task->owner = &owner;
  task->name = std::move(name);
  // A negative delay counts as zero.
  task->due = time_.time_ + std::max(0.0, delay);
  task->rate = rate;
  // Added during pass 7, the task is skipped by that pass and may run in pass 8, so a call that
  // arms itself again with no delay cannot loop within one pass.
  task->armedPass = invokePass_;
  task->call = std::move(call);
  invokes_.push_back(std::move(task));
  owner.invokeCount_ += 1;
}

void World::cancelInvokes(Component& owner, std::string_view name, bool all) {
  for (auto& task : invokes_) {
    if (task->cancelled || task->owner != &owner) continue;
    if (!all && task->name != name) continue;
    // Only marked, because this may be called from an invoke; runInvokes erases after its loop.
    task->cancelled = true;
    owner.invokeCount_ -= 1;
  }
}

bool World::hasInvoke(const Component& owner, std::string_view name, bool any) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const auto& task) {
    return !task->cancelled && task->owner == &owner && (any || task->name == name);
  });
}

void World::runInvokes() {
  invokePass_ += 1;
  const double now = time_.time_;
  for (std::size_t i = 0; i < invokes_.size(); ++i) {
    InvokeTask& task = *invokes_[i];
    if (task.cancelled || task.armedPass >= invokePass_ || !detail::timeReached(now, task.due))
      continue;
    if (task.rate <= 0.0) {
      // A single call is marked before it runs, so hasInvoke no longer reports it from inside the
      // call, and a cancel there cannot lower the count twice.
      task.cancelled = true;
      task.owner->invokeCount_ -= 1;
    }
    // A repeated call catches up, one call per period that this frame reached.
    int calls = 0;
    do {
      // Counted from the old due time, not from now, so periods do not drift. With due 1.0, rate
      // 0.5 and now 2.2, calls are made for 1.0, 1.5 and 2.0, and the next is due at 2.5.
      task.due += task.rate;
      try {
        task.call();
      } catch (const std::exception& error) {
        Log::error("Invoke '{}' on '{}' failed: {}", task.name, task.owner->name(), error.what());
      } catch (...) {
        Log::error("Invoke '{}' on '{}' failed", task.name, task.owner->name());
      }
      if (++calls == kMaxCatchUpCalls) {
        task.due = now + task.rate;
        break;
      }
    } while (!task.cancelled && detail::timeReached(now, task.due));
  }
  std::erase_if(invokes_, [](const auto& task) { return task->cancelled; });
}

}  // namespace zorn::engine
