/*
 * Fills one friend's row from a relay record and acts on its buttons. GetInfo stores the record
 * and derives the texts and the joinable room from it, while joining and removing are passed on to
 * the lobby and the friend list found in the world.
 */
#include "game/lobby/ks_FriendInfo.h"

#include <fmt/format.h>

#include "game/lobby/ks_FriendList.h"
#include "game/lobby/ks_Lobby.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/text.h"

namespace zorn::game {

using engine::Log;

std::string ks_FriendInfo::ShownName() const {
  return cacheInfo.nickname.empty() ? cacheInfo.identity : cacheInfo.nickname;
}

void ks_FriendInfo::GetInfo(const net::FriendState& info) {
  cacheInfo = info;
  if (NameText) NameText->text = ShownName();
  if (StatusText) StatusText->text = fmt::format("[{0}]", info.online ? OnlineText : OffLineText);
  if (JoinButton) JoinButton->setActive(info.online && !info.room.empty());
  // An offline friend's room is dropped, so JoinRoom refuses even if the record still names one.
  roomName = info.online ? info.room : std::string();
}

bool ks_FriendInfo::RefreshInfo(const std::vector<net::FriendState>& infos) {
  for (const net::FriendState& info : infos) {
    // Rows are matched by identity, because the nickname may be empty.
    if (info.identity == cacheInfo.identity) {
      GetInfo(info);
      return true;
    }
  }
  return false;
}

void ks_FriendInfo::JoinRoom() {
  if (roomName.empty()) {
    Log::info("This room doesn't exits more");
    return;
  }
  if (engine::Ref<ks_Lobby> lobby = world().findObjectOfType<ks_Lobby>())
    lobby->JoinFriendRoom(roomName);
}

void ks_FriendInfo::Remove() {
  if (engine::Ref<ks_FriendList> list = world().findObjectOfType<ks_FriendList>())
    list->RemoveFriend(cacheInfo.identity);
}

}  // namespace zorn::game
