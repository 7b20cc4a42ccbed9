#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zorn::ui {

// A widget's callback list (a button's click, a slider's new value).
// Listeners are runtime wiring: a copy of the widget (a template instance)
// starts with none, so a listener that points at the original can never fire
// for the copy. Components wire their own widgets in awake.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint32_t;

  UiEvent() = default;
  UiEvent(const UiEvent&) {}
  UiEvent& operator=(const UiEvent&) { return *this; }
  UiEvent(UiEvent&&) noexcept = default;
  UiEvent& operator=(UiEvent&&) noexcept = default;
  ~UiEvent() = default;

  Id addListener(Listener listener) {
    listeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
  }
  void removeListener(Id id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // A listener may add or remove listeners; the ones present at the call run.
  void invoke(Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& entry : snapshot) entry.second(args...);
  }

 private:
  std::vector<std::pair<Id, Listener>> listeners_;
  Id lastId_ = 0;
};

}  // namespace zorn::ui
