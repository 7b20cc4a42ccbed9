/*
 * Hands control between nested routines and records what the running one waits for. A child shares
 * its parent's task, so a wait at any depth arms the same record with the innermost coroutine as
 * its leaf. A routine that ends normally resumes its parent, or marks the task done when it has
 * none.
 */
#include "platform/engine/routine.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
  promise_type& promise = self.promise();
  if (promise.failed) {
    // A failure ends the whole chain; the waiting parent is not resumed.
    if (promise.task != nullptr) promise.task->stopped = true;
    return std::noop_coroutine();
  }
  if (promise.parent) return promise.parent;
  if (promise.task != nullptr) promise.task->done = true;
  // With no one left to resume, control goes back to the code that resumed this coroutine.
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  // The final awaiter runs after this and reads failed to stop the task.
  failed = true;
  try {
    throw;
  } catch (const std::exception& error) {
    Log::error("Routine failed: {}", error.what());
  } catch (...) {
    Log::error("Routine failed: unknown exception");
  }
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  child.promise().parent = parent;
  child.promise().task = parent.promise().task;
  return child;
}

bool WaitRequest::await_ready() const {
  switch (kind) {
    case WaitKind::Until:
      // An empty condition counts as met, since calling an empty std::function would throw.
      return !condition || condition();
    case WaitKind::While:
      return !condition || !condition();
    default:
      return false;
  }
}

void WaitRequest::await_suspend(Routine::Handle routine) {
  detail::RoutineTask* task = routine.promise().task;
  if (task == nullptr) return;
  World& world = *task->world;
  task->leaf = routine;
  task->armedFrame = world.time_.frameCount_;
  task->armedAtEndOfFrame = world.inEndOfFrame_;
  task->armedFixedStep = world.fixedStepCount_;
  switch (kind) {
    case WaitKind::Seconds:
      // A due time on the game clock: at 12.0 a wait of 1.5 seconds stores 13.5.
      task->until = world.time_.time_ + seconds;
      break;
    case WaitKind::Realtime:
      task->until = world.time_.realtimeSinceStartup() + seconds;
      break;
    case WaitKind::FixedStep:
      world.fixedStepWaiters_ = true;
      break;
    case WaitKind::EndOfFrame:
      world.endOfFrameWaiters_ = true;
      break;
    default:
      break;
  }
  task->wait.kind = kind;
  task->wait.seconds = seconds;
  // Most waits carry no condition; moving an empty one in is all it costs.
  if (condition || task->wait.condition) task->wait.condition = std::move(condition);
}

}  // namespace zorn::engine
