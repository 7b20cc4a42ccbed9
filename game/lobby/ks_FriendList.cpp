/*
 * Keeps the player's friend identities, stores them on the device and asks the relay about them.
 * Opening a session loads the stored list and starts a lookup every second, which joining a room
 * or losing the connection stops. Answers arrive in onSocialMessage, replace the records and
 * refresh the panel. Friends holds the identities to ask about, and FriendList holds the relay's
 * latest answer, so the two can differ until the next result.
 */
#include "game/lobby/ks_FriendList.h"

#include <algorithm>

#include "game/config/PropertiesKeys.h"
#include "game/lobby/ks_FriendListUI.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Log;

void ks_FriendList::start() {
  if (net::NetworkClient* client = Client()) {
    subscription_ = client->addListener(*this);
    // The session may already be open when this component starts, in which case updates begin
    // without waiting for onSessionOpened.
    if (!client->identity().empty()) StartUpdates();
  }
}

void ks_FriendList::onDisable() {
  cancelInvoke("UpdateList");
  subscription_.reset();
}

std::string ks_FriendList::SaveKey() const {
  const net::NetworkClient* client = Client();
  // The key depends on the nickname, so a different nickname on the same device reads and writes a
  // different list.
  return PropertiesKeys::FriendListKey(client ? client->nickname() : std::string());
}

void ks_FriendList::StartUpdates() {
  GetFriendsStore();
  // This can run more than once, from start and from each opened session; cancelling first keeps a
  // single timer.
  cancelInvoke("UpdateList");
  invokeRepeating("UpdateList", 1.0f, 1.0f, [this] { UpdateList(); });
  if (FriendUI && FriendUI->Panel) FriendUI->Panel->setActive(true);
}

// The relay's identities are what the list holds, so lookups wait for the session.
void ks_FriendList::onSessionOpened(const std::string&, const std::string&, bool) {
  StartUpdates();
}

void ks_FriendList::onJoinedRoom() {
  cancelInvoke("UpdateList");
}

void ks_FriendList::onDisconnected(net::DisconnectCause, const std::string&) {
  cancelInvoke("UpdateList");
}

void ks_FriendList::GetFriendsStore() {
  const engine::KeyValueStore* kv = world().findLocal<engine::KeyValueStore>();
  const std::string stored = kv ? kv->getString(SaveKey(), Placeholder) : std::string(Placeholder);
  // Loading replaces the list: loads on every connection must not pile up copies.
  Friends.clear();
  std::string piece;
  // The added separator closes the last piece. Empty pieces and repeats are skipped: "a/b//a"
  // loads as a and b.
  for (char c : stored + splitChar) {
    if (c != splitChar) {
      piece += c;
    } else if (!piece.empty() &&
               std::find(Friends.begin(), Friends.end(), piece) == Friends.end()) {
      Friends.push_back(piece);
      piece.clear();
    } else {
      piece.clear();
    }
  }
  if (!Friends.empty()) {
    LookUp();
    if (FriendUI) FriendUI->UpdateFriendList(true);
  } else {
    Log::info("Anyone friend store");
  }
}

void ks_FriendList::SaveFriends() {
  engine::KeyValueStore* kv = world().findLocal<engine::KeyValueStore>();
  if (!kv) return;
  std::string joined;
  for (const std::string& name : Friends) {
    if (!joined.empty()) joined += splitChar;
    joined += name;
  }
  kv->setString(SaveKey(), joined);
  kv->save();
}

void ks_FriendList::DropPlaceholders() {
  // A lone entry is kept, since it may be the placeholder that marks an empty list. With "Null"
  // and "ann" in the list, only "ann" remains.
  if (Friends.size() <= 1) return;
  std::erase(Friends, std::string(Placeholder));
  SaveFriends();
}

bool ks_FriendList::LookUp() {
  net::NetworkClient* client = Client();
  if (!client || !client->isConnectedAndReady()) return false;
  std::vector<std::string> identities;
  for (const std::string& name : Friends) {
    if (name != Placeholder) identities.push_back(name);
  }
  // A request names at most maxFriendLookups identities; friends beyond that are left out of it.
  if (identities.size() > net::maxFriendLookups) identities.resize(net::maxFriendLookups);
  return client->sendSocial(net::FriendLookup{identities});
}

void ks_FriendList::UpdateList() {
  const net::NetworkClient* client = Client();
  // The timer may still fire in a state where a lookup is pointless, so connection, room and list
  // are checked each time.
  if (!client || !client->isConnected() || client->inRoom() || Friends.empty()) return;
  DropPlaceholders();
  LookUp();
}

void ks_FriendList::onSocialMessage(const net::Message& message) {
  const auto* states = std::get_if<net::FriendStates>(&message);
  if (!states) return;
  // A different number of records makes the panel rebuild its rows; the same number only refreshes
  // those it has.
  const bool changed = states->friends.size() != FriendList.size();
  FriendList = states->friends;
  // A result only updates the panel: asking again from here would loop.
  if (FriendUI) FriendUI->UpdateFriendList(changed);
}

void ks_FriendList::ShowLog(const std::string& text) {
  if (FriendUI) FriendUI->ShowLog(text);
}

// The unchecked form is how RemoveFriend puts the placeholder into an emptied list; the checks
// would refuse that name.
void ks_FriendList::AddFriend(const std::string& name, bool checked) {
  if (checked) {
    const net::NetworkClient* client = Client();
    if (static_cast<int>(Friends.size()) > MaxFriendsCount) return ShowLog("Max friends reached!");
    if (name.empty()) return;
    if (std::find(Friends.begin(), Friends.end(), name) != Friends.end() ||
        (FriendUI && FriendUI->hasThisFriend(name)))
      return ShowLog("Already has added this friend.");
    if (client && (name == client->nickname() || name == client->identity()))
      return ShowLog("You can't add yourself.");
    // The separator would split the name in two when the list is read back.
    if (name.find(splitChar) != std::string::npos || name == Placeholder)
      return ShowLog("A friend's name can't hold '/'.");
  }
  Friends.push_back(name);
  if (checked) DropPlaceholders();
  LookUp();
  if (FriendUI) FriendUI->UpdateFriendList(true);
  SaveFriends();
  WaitForEvent = true;
}

// The name may belong to the row being removed, as ks_FriendInfo::Remove passes its own record's
// identity. Rebuilding the panel destroys that row, so nothing may read the name after that.
void ks_FriendList::RemoveFriend(const std::string& name) {
  auto it = std::find(Friends.begin(), Friends.end(), name);
  if (it == Friends.end()) {
    Log::info("This user doesn't exist");
    return;
  }
  Friends.erase(it);
  // The relay's record goes too, so the row disappears with this rebuild instead of after the next
  // answer.
  std::erase_if(FriendList, [&](const net::FriendState& s) { return s.identity == name; });
  SaveFriends();
  if (Friends.empty()) {
    // This call also looks up, updates the panel and saves, so the branch needs nothing more.
    AddFriend(std::string(Placeholder), false);
  } else {
    DropPlaceholders();
    LookUp();
    if (FriendUI) FriendUI->UpdateFriendList(true);
  }
  WaitForEvent = true;
}

}  // namespace zorn::game
