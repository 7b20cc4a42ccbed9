/*
 * Builds the lobby's object tree in code and wires it together. Everything visible hangs under one
 * canvas root, while a separate "Lobby" object carries the lobby, region ping, chat and friends
 * components. Small helpers make hidden panels, labels and input fields, and their results go
 * straight into the components' public references, through which the lobby code later shows, hides
 * and writes them. The layout step comes last, and the finished lobby component is returned.
 */
#include "game/lobby/LobbyScene.h"

#include <fmt/format.h>

#include "game/config/AnimatorContent.h"
#include "game/lobby/LobbyLayout.h"
#include "game/lobby/LobbyRegionPings.h"
#include "game/lobby/ks_FriendList.h"
#include "game/lobby/ks_FriendListUI.h"
#include "game/lobby/ks_Lobby.h"
#include "game/lobby/ks_LobbyChat.h"
#include "platform/anim/animator.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;

namespace {

// Hidden unless the caller asks otherwise, so a new window stays out of sight until lobby code
// activates it.
Ref<GameObject> Panel(GameObject& parent, std::string name, bool active = false) {
  Ref<GameObject> panel = ui::createRect(parent, std::move(name))->gameObject().ref();
  panel->setActive(active);
  return panel;
}

Ref<ui::Text> Label(GameObject& parent, std::string name) {
  return ui::createRect(parent, std::move(name))->gameObject().addComponent<ui::Text>();
}

// An input field gets its own child label, because the component draws what is typed through
// textComponent.
Ref<ui::InputField> Field(GameObject& parent, std::string name) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name));
  Ref<ui::InputField> field = rect->gameObject().addComponent<ui::InputField>();
  field->textComponent = Label(rect->gameObject(), "Text");
  return field;
}

}  // namespace

Ref<ks_Lobby> BuildLobbyScene(engine::World& world) {
  Ref<ui::Canvas> canvas = ui::createCanvas(world, "LobbyCanvas");
  GameObject& root = canvas->gameObject();
  Ref<GameObject> object = world.createObject("Lobby");
  Ref<ks_Lobby> lobby = object->addComponent<ks_Lobby>();
  // A window's position in MenusUI is its id for ChangeWindow, so the order matters. Ids up to 9
  // are in use: 0 asks for the name and 9 for a reserved name's password.
  for (int i = 0; i < 10; ++i) lobby->MenusUI.push_back(Panel(root, fmt::format("Window {}", i)));
  // Window 2 holds the room list and the room options. What is parented to it disappears with it,
  // without each label being switched off.
  GameObject& mainMenu = *lobby->MenusUI[2];
  lobby->FadeImage = Panel(root, "FadeImage");
  lobby->EnterPasswordUI = Panel(root, "EnterPassword");
  lobby->PasswordLogText = Label(*lobby->EnterPasswordUI, "PasswordLog");
  lobby->PassWordField = Field(mainMenu, "PasswordField");
  lobby->PingKickMessageUI = Panel(root, "PingKickMessage");
  lobby->AFKKickMessageUI = Panel(root, "AFKKickMessage");
  lobby->SeekingMatchUI = Panel(root, "SeekingMatch");
  lobby->KickMessageUI = Panel(root, "KickMessage");
  lobby->DisconnectCauseUI = Panel(root, "DisconnectCause");
  lobby->DisconnectCauseText = Label(*lobby->DisconnectCauseUI, "Cause");
  lobby->MaxPingMessageUI = Panel(root, "MaxPingMessage");
  lobby->LobbyMessageUI = Panel(root, "LobbyMessage");
  lobby->LobbyMessageText = Label(*lobby->LobbyMessageUI, "Message");
  // Active from the start because its window decides whether it is seen; ServerList creates the
  // room rows under it.
  lobby->RoomListPanel = Panel(mainMenu, "RoomList", true);
  lobby->NoRoomText = Label(mainMenu, "NoRooms");
  lobby->PlayerNameText = Label(mainMenu, "PlayerName");
  lobby->MaxPlayerText = Label(mainMenu, "MaxPlayers");
  lobby->RoundTimeText = Label(mainMenu, "RoundTime");
  lobby->MaxKillsText = Label(mainMenu, "MaxKills");
  lobby->MaxPingText = Label(mainMenu, "MaxPing");
  lobby->GameModeText = Label(mainMenu, "GameMode");
  lobby->MapNameText = Label(mainMenu, "MapName");
  lobby->PlayerNameField = Field(*lobby->MenusUI[0], "NameField");
  lobby->RoomNameField = Field(mainMenu, "RoomNameField");
  lobby->WithBotsToggle =
      ui::createRect(mainMenu, "WithBots")->gameObject().addComponent<ui::Toggle>();
  // The options stay empty here; ks_Lobby::SetRegionDropdown fills an empty dropdown with the
  // region names.
  lobby->ServersDropdown =
      ui::createRect(mainMenu, "Servers")->gameObject().addComponent<ui::Dropdown>();
  object->addComponent<LobbyRegionPings>()->RegionsText = Label(mainMenu, "RegionPings");
  // StartMusic returns at once when this name is empty, so the lobby would be silent without it.
  lobby->BackgroundSound = "lobby_music";
  // Both cover screens start active and carry a canvas group, since the fades work by changing the
  // group's alpha.
  lobby->BlackScreen = Panel(root, "BlackScreen", true)->addComponent<ui::CanvasGroup>();
  lobby->LoadingScreen = Panel(root, "LoadingScreen", true)->addComponent<ui::CanvasGroup>();
  lobby->LoadingScreenText = Label(lobby->LoadingScreen->gameObject(), "LoadingText");
  // The loading screen's animated bottom part.
  Ref<anim::Animator> loading = Panel(lobby->LoadingScreen->gameObject(), "LoadingAnimation", true)
                                    ->addComponent<anim::Animator>();
  // ShowLoadingScreen looks for an animator among the loading screen's children, sets its "show"
  // flag and plays its "show" state, so the controller needs both.
  loading->setController(WorldAnimatorController(kLoadingAnimator));
  Ref<ks_LobbyChat> chat = object->addComponent<ks_LobbyChat>();
  // The root is active while the panel and button start hidden, so the state and user id labels do
  // not depend on the panel being open.
  chat->ChatRoot = Panel(root, "Chat", true);
  chat->ChatPanel = Panel(*chat->ChatRoot, "ChatPanel");
  chat->ChatButton = Panel(*chat->ChatRoot, "ChatButton");
  chat->InputFieldChat = Field(*chat->ChatPanel, "ChatInput");
  chat->CurrentChannelText = Label(*chat->ChatPanel, "Messages");
  chat->ChannelText = Label(*chat->ChatPanel, "Channel");
  chat->StateText = Label(*chat->ChatRoot, "State");
  chat->UserIdText = Label(*chat->ChatRoot, "UserId");
  lobby->LobbyChat = chat;
  Ref<ks_FriendListUI> friends = object->addComponent<ks_FriendListUI>();
  // Hidden until ks_FriendList::StartUpdates opens it; the rows' parent inside is active and so
  // appears with it.
  friends->Panel = Panel(root, "Friends");
  friends->PanelList = Panel(*friends->Panel, "FriendRows", true);
  friends->FriendsCountText = Label(*friends->Panel, "FriendsCount");
  friends->ConnectFriendsText = Label(*friends->Panel, "FriendsOnline");
  friends->LogText = Label(*friends->Panel, "FriendsLog");
  // The link goes both ways: the panel reads its records through FriendManager, and the list
  // reports new results through FriendUI.
  friends->FriendManager = object->addComponent<ks_FriendList>();
  friends->FriendManager->FriendUI = friends;
  LayOutLobby(*lobby, root);
  return lobby;
}

}  // namespace zorn::game
