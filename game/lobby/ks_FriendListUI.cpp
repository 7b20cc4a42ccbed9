/*
 * Turns the friend list's latest records into rows on the panel. UpdateFriendList either rebuilds
 * the rows or refreshes the existing ones in place, then recounts the friends. It does nothing
 * while the player is in a room. The rows are also what hasThisFriend searches when a new friend
 * is added.
 */
#include "game/lobby/ks_FriendListUI.h"

#include <fmt/format.h>

#include "game/lobby/ks_FriendInfo.h"
#include "game/lobby/ks_FriendList.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/ui/text.h"

namespace zorn::game {

void ks_FriendListUI::start() {
  if (!FriendManager) FriendManager = world().findObjectOfType<ks_FriendList>();
  onlineFirst = SortOnline;
  if (LogText) LogText->text = "";
  UpdateFriendList(true);
}

void ks_FriendListUI::SetOnlineFirst(bool first) {
  onlineFirst = first;
  UpdateFriendList(true);
}

void ks_FriendListUI::UpdateFriendList(bool instance) {
  // The list may call in before start has run, so the manager is looked up here as well.
  if (!FriendManager) FriendManager = world().findObjectOfType<ks_FriendList>();
  if (!FriendManager) return;
  if (const net::NetworkClient* client = FriendManager->Client(); client && client->inRoom())
    return;
  // An empty result still clears the rows: the last friend removed leaves none.
  const auto& records = FriendManager->FriendList;
  if (instance) {
    for (auto& row : cacheFriendsInfo) {
      // Removed at once, so old rows do not stand beside the new ones under the same parent.
      if (row) world().destroyImmediate(row->gameObject().ref());
    }
    cacheFriendsInfo.clear();
    int online = 0;
    // With filter off, wantOnline is ignored and the records keep their order. Sorting takes two
    // passes: for a offline, b online and c offline the rows come out as b, a, c.
    auto makeRows = [&](bool wantOnline, bool filter) {
      for (const net::FriendState& record : records) {
        if (record.identity == ks_FriendList::Placeholder) continue;
        if (filter && record.online != wantOnline) continue;
        if (record.online) ++online;
        engine::Ref<engine::GameObject> object = world().createObject(record.identity, PanelList);
        engine::Ref<ks_FriendInfo> row = object->addComponent<ks_FriendInfo>();
        row->NameText = world().createObject("Name", object)->addComponent<ui::Text>();
        row->StatusText = world().createObject("Status", object)->addComponent<ui::Text>();
        row->JoinButton = world().createObject("Join", object);
        row->GetInfo(record);
        cacheFriendsInfo.push_back(row);
      }
    };
    if (onlineFirst) {
      makeRows(true, true);
      makeRows(false, true);
    } else {
      makeRows(false, false);
    }
    if (ConnectFriendsText) ConnectFriendsText->text = std::to_string(onlineFirst ? online : 0);
  } else {
    // A row whose friend has left the records is destroyed and dropped. A record without a row
    // gets none here; that takes a rebuild.
    std::erase_if(cacheFriendsInfo, [&](engine::Ref<ks_FriendInfo>& row) {
      if (!row) return true;
      if (row->RefreshInfo(records)) return false;
      world().destroyImmediate(row->gameObject().ref());
      return true;
    });
  }
  UpdateCount();
}

void ks_FriendListUI::UpdateCount() {
  OnlineCount = 0;
  int total = 0;
  // Counts records, not rows, and relies on UpdateFriendList having made sure of FriendManager.
  // Two online out of five shows "2/5".
  for (const net::FriendState& record : FriendManager->FriendList) {
    // The empty-list placeholder is nobody.
    if (record.identity == ks_FriendList::Placeholder) continue;
    ++total;
    if (record.online) ++OnlineCount;
  }
  if (FriendsCountText) FriendsCountText->text = fmt::format("{}/{}", OnlineCount, total);
}

void ks_FriendListUI::ShowLog(const std::string& log) {
  // Drops the hide still pending from an earlier message, which would otherwise cut the new one's
  // three seconds short.
  cancelInvoke("HideLog");
  if (LogText) LogText->text = log;
  invoke("HideLog", 3.0f, [this] { HideLog(); });
}

void ks_FriendListUI::HideLog() {
  if (LogText) LogText->text = "";
}

bool ks_FriendListUI::hasThisFriend(const std::string& name) const {
  for (const auto& row : cacheFriendsInfo) {
    // The shown name counts as well as the identity, so typing the nickname of a listed friend is
    // also recognised.
    if (row && (row->cacheInfo.identity == name || row->ShownName() == name)) return true;
  }
  return false;
}

}  // namespace zorn::game
