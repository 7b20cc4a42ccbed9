#pragma once

// Resumable routines: C++20 coroutines run by a world's scheduler.
//
//   Routine Reload() {
//     co_await wait::seconds(reloadTime);       // scaled game time
//     co_await wait::until([this] { return ready; });
//     co_await Refill();                         // nested routine, runs to its end
//   }
//   component.startRoutine(Reload());
//
// A routine runs at once up to its first wait, then resumes after the frame's
// update pass (end-of-frame waits after the late pass, fixed-step waits after
// each fixed step). A wait never resumes in the pass it was made in, so
// `wait::nextFrame()` means the next frame.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace zorn::engine {

class World;
class Component;

namespace detail {
struct RoutineTask;
}

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<promise_type> parent;
    bool failed = false;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept;
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine from a routine runs it in place until it ends.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  NestedAwaiter operator co_await() const& noexcept { return {handle_}; }

 private:
  friend class World;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Names a started routine so it can be stopped; empty when nothing started.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedStep, Until, While };

// What a routine waits for; made by the functions of namespace wait.
struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0.0;
  std::function<bool()> condition;

  bool await_ready() const;
  void await_suspend(Routine::Handle routine);
  void await_resume() const noexcept {}
};

namespace wait {
// Resumes once this many seconds of scaled game time have passed.
inline WaitRequest seconds(double s) {
  return {WaitKind::Seconds, s, {}};
}
// Resumes once this many seconds of wall time (the world's clock) have passed.
inline WaitRequest realtime(double s) {
  return {WaitKind::Realtime, s, {}};
}
inline WaitRequest nextFrame() {
  return {WaitKind::NextFrame, 0.0, {}};
}
// Resumes after every late update of the frame, before destroys are carried out.
inline WaitRequest endOfFrame() {
  return {WaitKind::EndOfFrame, 0.0, {}};
}
// Resumes after the next fixed step (its fixedUpdate pass and the systems' physics).
inline WaitRequest fixedStep() {
  return {WaitKind::FixedStep, 0.0, {}};
}
// Checked once a frame after the update pass; goes on at once when already true.
inline WaitRequest until(std::function<bool()> condition) {
  return {WaitKind::Until, 0.0, std::move(condition)};
}
inline WaitRequest whileTrue(std::function<bool()> condition) {
  return {WaitKind::While, 0.0, std::move(condition)};
}
}  // namespace wait

namespace detail {
// Scheduler record of one started routine.
struct RoutineTask {
  World* world = nullptr;
  Component* owner = nullptr;
  std::uint64_t id = 0;
  Routine root;
  std::coroutine_handle<> leaf;
  WaitRequest wait;
  double until = 0.0;
  std::int64_t armedFrame = 0;
  std::int64_t armedFixedStep = 0;
  bool armedAtEndOfFrame = false;
  bool running = false;
  bool done = false;
  bool stopped = false;
};
}  // namespace detail

}  // namespace zorn::engine
