#pragma once

// The lobby's statistics panel: rooms, players online, in rooms and in the
// lobby, after a short run of random numbers, and the ping with a coloured
// bar. It refreshes every UpdateEach seconds and shows only while connected.

#include <array>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/color.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"

namespace zorn::ui {
class Image;
class Text;
}  // namespace zorn::ui

namespace zorn::game {

class ks_NexoStatistics : public ks_NexoHelper, public net::ClientListener {
 public:
  float RandomTime = 2.0f;   // [Units: s] the random numbers' run
  float UpdateEach = 10.0f;  // [Units: s] [Limit: > 0]
  engine::Ref<engine::GameObject> RootUI;
  engine::Ref<ui::Text> AllRoomText;
  engine::Ref<ui::Text> AllPlayerText;
  engine::Ref<ui::Text> AllPlayerInRoomText;
  engine::Ref<ui::Text> AllPlayerInLobbyText;
  engine::Ref<ui::Text> PingText;
  engine::Ref<ui::Image> PingImage;
  float GetTime = 0.0f;
  int AllRooms = 0;
  int AllPlayers = 0;
  int AllPlayerInRoom = 0;
  int AllPlayerInLobby = 0;
  bool Started = false;
  std::vector<int> LocalizatedKeysID{48, 49, 50, 51};
  std::array<std::string, 4> LocalizedTexts{"{0}", "{0}", "{0}", "{0}"};

  // Green to 150 ms, yellow to 224 ms, red from 225 ms.
  static engine::Color PingColor(int ping);
  // 1 at 0 ms down to 0 at 500 ms in steps of 5 ms, and never outside 0..1.
  static float PingFill(int ping);

  // The panel with its lines, bar and ping under a new root object.
  static engine::Ref<ks_NexoStatistics> Build(engine::World& world);

  void Refresh();
  void Set();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onConnected() override;
  void onConnectedToMaster() override;
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;

 private:
  void ReadTexts();
  void UpdatePing();
  engine::Routine RandomNumbers();
  engine::RoutineHandle running_{};
  engine::Random random_;
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
