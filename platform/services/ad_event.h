#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/subscription.h"

namespace zorn::services {

// One callback list of the ad provider. Subscribing hands back a
// Subscription that removes the handler when it goes out of scope, so a
// component that subscribes at each scene start never leaves a handler
// behind on a provider that outlives the scene.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] engine::Subscription subscribe(Handler handler) {
    const std::uint32_t id = ++state_->lastId;
    state_->handlers.emplace_back(id, std::move(handler));
    return engine::Subscription([weak = std::weak_ptr<State>(state_), id] {
      if (auto state = weak.lock())
        std::erase_if(state->handlers, [id](const auto& entry) { return entry.first == id; });
    });
  }

  std::size_t handlerCount() const { return state_->handlers.size(); }

  // A handler may subscribe or unsubscribe; the ones present at the call run.
  void raise(Args... args) const {
    const auto snapshot = state_->handlers;
    for (const auto& entry : snapshot) entry.second(args...);
  }

 private:
  struct State {
    std::vector<std::pair<std::uint32_t, Handler>> handlers;
    std::uint32_t lastId = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zorn::services
