/*
 * Shows one listed room on its labels and joins it on request, keeping the relay's record for the
 * join and a parsed copy for display.
 */
#include "game/lobby/ks_RoomInfo.h"

#include "game/lobby/ks_Lobby.h"
#include "platform/engine/world.h"
#include "platform/ui/text.h"

namespace zorn::game {

namespace {

// Escapes only on the way to the label; Shown keeps the strings as they were read.
void Show(const engine::Ref<ui::Text>& label, const std::string& text) {
  // Room names and properties are anyone's text: shown, never as markup.
  if (label) label->text = EscapeRichText(text);
}

}  // namespace

void ks_RoomInfo::GetInfo(const net::RoomInfo& info) {
  cacheInfo = info;
  Shown = ReadListedRoom(info);
  Show(RoomNameText, Shown.name);
  Show(MapNameText, Shown.mapName);
  Show(GameModeText, Shown.gameMode);
  Show(PlayersText, Shown.players);
  Show(MaxKillText, Shown.maxKills);
  Show(PingText, Shown.maxPing);
  if (PrivateUI) PrivateUI->setActive(Shown.isPrivate);
  // The join button and the full notice exclude each other.
  if (JoinButton) JoinButton->setActive(!Shown.isFull);
  if (FullText) FullText->setActive(Shown.isFull);
}

void ks_RoomInfo::JoinRoom() {
  // Passes the cached record, not the display strings. Without a lobby in the scene nothing
  // happens.
  if (engine::Ref<ks_Lobby> lobby = world().findObjectOfType<ks_Lobby>())
    lobby->JoinListedRoom(cacheInfo);
}

}  // namespace zorn::game
