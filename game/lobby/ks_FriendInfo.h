#pragma once

// One friend's row in the friends panel: name, online mark, and a join
// button while the friend is in a room others may see.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/net/social_messages.h"

namespace zorn::ui {
class Text;
}

namespace zorn::game {

class ks_FriendInfo : public engine::Component {
 public:
  engine::Ref<ui::Text> NameText;
  engine::Ref<ui::Text> StatusText;
  engine::Ref<engine::GameObject> JoinButton;
  std::string roomName;
  net::FriendState cacheInfo;
  std::string OffLineText = "OFFLINE";
  std::string OnlineText = "ONLINE";

  void GetInfo(const net::FriendState& info);
  // False when the friend is no longer among the records (the row goes).
  bool RefreshInfo(const std::vector<net::FriendState>& infos);
  // Through the lobby's join path: the relay judges it as any other join.
  void JoinRoom();
  void Remove();
  // The name shown: the nickname while online, else the identity.
  std::string ShownName() const;
};

}  // namespace zorn::game
