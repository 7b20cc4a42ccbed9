#pragma once

// What core components need to know of the game data, answered per world by
// the configuration layer (which sits above this one). Until it answers, the
// data counts as not loaded yet.

#include <functional>

namespace zorn::engine {
class World;
}

namespace zorn::game {

struct GameDataAnswers {
  // The game data has been loaded (isDataCached).
  std::function<bool()> isDataCached;
  // The game data's UseVoiceChat switch; read only once loaded.
  std::function<bool()> UseVoiceChat;

  bool DataCached() const { return isDataCached && isDataCached(); }
  bool VoiceChat() const { return UseVoiceChat && UseVoiceChat(); }

  static GameDataAnswers& Of(engine::World& world);
};

}  // namespace zorn::game
