#pragma once

// The friends panel: one row per friend of the last lookup (online ones
// first when sorted so), the online count over the friends, and a short log.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace zorn::ui {
class Text;
}

namespace zorn::game {

class ks_FriendInfo;
class ks_FriendList;

class ks_FriendListUI : public engine::Component {
 public:
  bool SortOnline = true;
  engine::Ref<engine::GameObject> PanelList;
  engine::Ref<ui::Text> FriendsCountText;
  engine::Ref<ui::Text> LogText;
  engine::Ref<ui::Text> ConnectFriendsText;
  engine::Ref<engine::GameObject> Panel;
  std::vector<engine::Ref<ks_FriendInfo>> cacheFriendsInfo;
  int OnlineCount = 0;
  bool onlineFirst = true;
  bool isShow = false;
  engine::Ref<ks_FriendList> FriendManager;

  void start() override;
  // instance: rebuild the rows rather than refresh them.
  void UpdateFriendList(bool instance);
  void SetShow() { isShow = !isShow; }
  void ChangeOnlineFirst() { SetOnlineFirst(!onlineFirst); }
  void SetOnlineFirst(bool first);
  void ShowLog(const std::string& log);
  void HideLog();
  bool hasThisFriend(const std::string& name) const;

 private:
  void UpdateCount();
};

}  // namespace zorn::game
