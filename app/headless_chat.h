#pragma once

// The room chat of a headless client: the match object's ks_ChatRoom, a
// pilot that now and then says a line to its team or to all while its player
// is alive, and the line printed for the match's account once, on the
// sender's client, when the server sends it back (so only what the relay
// accepted is printed): "[team] Player 2: text", "[all] Player 2: text".

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/random.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::app {

class HeadlessChatter : public engine::Component {
 public:
  // [Units: s of match time] between two lines of one pilot.
  float MinPause = 20.0f;
  float MaxPause = 45.0f;

  void start() override;
  void update() override;
  void Seed(std::uint32_t seed) { random_.seed(seed); }

 private:
  engine::Random random_;
  double nextLineAt_ = 0.0;
  int said_ = 0;
};

// Adds the room chat and the chatter to the match object; `say` prints a line
// of the match's account.
void AttachHeadlessChat(engine::GameObject& matchObject, std::uint32_t seed,
                        std::function<void(const std::string&)> say);

}  // namespace zorn::app
