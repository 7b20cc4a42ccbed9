#pragma once

// One entry of the lobby's room list: the room as the relay listed it, its
// labels filled from type-checked reads, and its join button.

#include "game/lobby/LobbyRooms.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/net/client.h"

namespace zorn::ui {
class Text;
}

namespace zorn::game {

class ks_Lobby;

class ks_RoomInfo : public engine::Component {
 public:
  engine::Ref<ui::Text> RoomNameText;
  engine::Ref<ui::Text> MapNameText;
  engine::Ref<ui::Text> PlayersText;
  engine::Ref<ui::Text> GameModeText;
  engine::Ref<ui::Text> PingText;
  engine::Ref<ui::Text> MaxKillText;
  engine::Ref<engine::GameObject> JoinButton;
  engine::Ref<engine::GameObject> FullText;
  engine::Ref<engine::GameObject> PrivateUI;
  net::RoomInfo cacheInfo;
  // What the labels show.
  ListedRoom Shown;

  void GetInfo(const net::RoomInfo& info);
  void JoinRoom();
};

}  // namespace zorn::game
