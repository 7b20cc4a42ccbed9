#pragma once

// The friends of this device: their relay identities kept on the device
// (joined by '/', "Null" standing for an empty list), looked up once a
// second while in the lobby, and joined through the ordinary join path (the
// relay checks the room's password as for anyone).

#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/net/client.h"

namespace zorn::game {

class ks_FriendListUI;

class ks_FriendList : public ks_NexoHelper, public net::ClientListener {
 public:
  std::vector<std::string> Friends;
  int MaxFriendsCount = 25;
  static constexpr std::string_view FriendSaveKey = "LSFriendList";
  static constexpr char splitChar = '/';
  static constexpr std::string_view Placeholder = "Null";
  bool WaitForEvent = false;
  engine::Ref<ks_FriendListUI> FriendUI;
  std::vector<net::FriendState> FriendList;

  // From the add button: checks, then adds. The message shown when refused
  // goes to the panel's log.
  void AddFriend(const std::string& name, bool checked);
  void RemoveFriend(const std::string& name);
  void UpdateList();
  void GetFriendsStore();
  void SaveFriends();
  std::string SaveKey() const;
  // Asks the relay about every friend; false when it cannot now.
  bool LookUp();

  void start() override;
  void onDisable() override;

  // net::ClientListener
  void onSocialMessage(const net::Message& message) override;
  void onSessionOpened(const std::string& identity, const std::string& deviceKey,
                       bool restored) override;
  void onJoinedRoom() override;
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;

 private:
  void StartUpdates();
  void DropPlaceholders();
  void ShowLog(const std::string& text);
  net::ListenerSubscription subscription_;
};

}  // namespace zorn::game
