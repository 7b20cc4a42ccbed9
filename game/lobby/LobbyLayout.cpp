/*
 * Gives the lobby's existing objects their places and looks, and adds the plates, captions and
 * buttons around them. LayOutLobby drives it: it first stretches the windows over the canvas,
 * because the positions used afterwards count from a window's bottom-left corner, and then fills
 * them group by group through small helpers such as Place, Caption, Press and Field. Presses and
 * edits go back to ks_Lobby through callbacks that hold their own Ref copies, so they do not
 * depend on the layout call's locals. Optional panels and texts are tested for null before they
 * are placed.
 */
#include "game/lobby/LobbyLayout.h"

#include <string>
#include <utility>

#include "game/lobby/ks_FriendListUI.h"
#include "game/lobby/ks_Lobby.h"
#include "game/lobby/ks_LobbyChat.h"
#include "game/lobby/ks_RoomInfo.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

namespace {

// Every place below is in canvas units from the bottom-left of the lobby's
// 1280 x 720 canvas; the windows and panels that hold them cover it.
constexpr Vector2 kOrigin{0.0f, 0.0f};
constexpr Vector2 kCanvas{1280.0f, 720.0f};

const ui::Color kShade{0.02f, 0.03f, 0.05f, 0.72f};
const ui::Color kPanel{0.08f, 0.10f, 0.14f, 0.88f};
const ui::Color kField{0.16f, 0.19f, 0.25f, 1.0f};
const ui::Color kButton{0.20f, 0.42f, 0.70f, 1.0f};
const ui::Color kAccept{0.18f, 0.58f, 0.32f, 1.0f};
const ui::Color kRow{0.13f, 0.16f, 0.21f, 0.95f};
const ui::Color kCaption{0.70f, 0.76f, 0.85f, 1.0f};

// An object without a RectTransform is left as it is. The centre counts from the parent's
// bottom-left corner, so {280, 40} is a different spot in a 560-wide panel than in a full-canvas
// window.
void Place(GameObject& object, Vector2 center, Vector2 size) {
  if (Ref<ui::RectTransform> rect = object.getComponent<ui::RectTransform>())
    rect->place(kOrigin, center, size);
}

void Cover(GameObject& object) {
  if (Ref<ui::RectTransform> rect = object.getComponent<ui::RectTransform>()) rect->stretch();
}

// A plate drawn under everything else of `parent`.
Ref<ui::Image> Backdrop(GameObject& parent, std::string name, Vector2 center, Vector2 size,
                        const ui::Color& color) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name));
  rect->place(kOrigin, center, size);
  // Puts the plate first among its siblings, since later siblings draw over earlier ones. When two
  // backdrops share a parent, the one made last ends up lowest.
  rect->transform().setAsFirstSibling();
  Ref<ui::Image> image = rect->gameObject().addComponent<ui::Image>();
  image->setColor(color);
  return image;
}

// A plate on the object itself, which catches the touches meant for what is
// under it (a modal panel).
void Plate(GameObject& object, const ui::Color& color) {
  // Reuses an Image already on the object, so plating it again just changes the colour.
  Ref<ui::Image> image = object.getComponent<ui::Image>();
  if (!image) image = object.addComponent<ui::Image>();
  image->setColor(color);
}

// A panel's plate that lets touches through to what is on it.
void Sheet(GameObject& object, Vector2 center, Vector2 size) {
  Place(object, center, size);
  Plate(object, kPanel);
  object.getComponent<ui::Image>()->raycastTarget = false;
}

// Labels give up touches so that a press on the words reaches the button or field plate beneath
// them. A null text is accepted, which lets callers pass optional fields straight in.
void Style(const Ref<ui::Text>& text, int fontSize, const ui::Color& color = ui::Color{}) {
  if (!text) return;
  text->fontSize = fontSize;
  text->setColor(color);
  text->raycastTarget = false;
}

Ref<ui::Text> Caption(GameObject& parent, std::string name, Vector2 center, Vector2 size,
                      std::string text, int fontSize = 16, const ui::Color& color = kCaption) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name));
  rect->place(kOrigin, center, size);
  Ref<ui::Text> label = rect->gameObject().addComponent<ui::Text>();
  label->text = std::move(text);
  Style(label, fontSize, color);
  return label;
}

// Builds plate, label and click handler on a single object. The Image takes the touch, because
// Style switches that off for the label. The callback is stored in the button and may run long
// after this returns, so it must capture values or Refs and not references to locals.
template <class Call>
Ref<ui::Button> Press(GameObject& parent, std::string name, Vector2 center, Vector2 size,
                      std::string caption, const ui::Color& color, Call call) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name);
  rect->place(kOrigin, center, size);
  rect->gameObject().addComponent<ui::Image>()->setColor(color);
  Ref<ui::Text> label = rect->gameObject().addComponent<ui::Text>();
  label->text = std::move(caption);
  Style(label, 16);
  Ref<ui::Button> button = rect->gameObject().addComponent<ui::Button>();
  button->onClick.addListener(std::move(call));
  return button;
}

// A field made by the scene: its plate, where it sits, its text's look.
void Field(const Ref<ui::InputField>& field, Vector2 center, Vector2 size, int limit) {
  if (!field) return;
  Place(field->gameObject(), center, size);
  Plate(field->gameObject(), kField);
  field->characterLimit = limit;
  if (field->textComponent) {
    Cover(field->textComponent->gameObject());
    Style(field->textComponent, 18);
  }
}

Ref<ui::InputField> NewField(GameObject& parent, std::string name, Vector2 center, Vector2 size,
                             int limit) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, std::move(name));
  Ref<ui::InputField> field = rect->gameObject().addComponent<ui::InputField>();
  // The text component has to be assigned before Field runs, because Field stretches and styles it
  // only if it is there.
  field->textComponent =
      ui::createRect(rect->gameObject(), "Text")->gameObject().addComponent<ui::Text>();
  Field(field, center, size, limit);
  return field;
}

// A modal panel in the middle of the screen with its message and a button.
template <class Call>
void Notice(const Ref<GameObject>& panel, const Ref<ui::Text>& message, std::string text,
            std::string button, Call call) {
  if (!panel) return;
  Place(*panel, kCanvas * 0.5f, Vector2{560.0f, 170.0f});
  Plate(*panel, kPanel);
  // The panel's children sit in its own 560 x 170 rectangle.
  Ref<ui::Text> shown = message;
  // The text argument is used only when the scene supplies no message object. With one present its
  // own content is kept, which is why the disconnect and lobby notices pass an empty string.
  if (!shown)
    shown = Caption(*panel, "Message", {280.0f, 110.0f}, {520.0f, 60.0f}, std::move(text));
  Place(shown->gameObject(), {280.0f, 110.0f}, {520.0f, 60.0f});
  Style(shown, 18);
  Press(*panel, "Close", {280.0f, 40.0f}, {180.0f, 44.0f}, std::move(button), kButton,
        std::move(call));
}

// One option of the room: its caption, the value the lobby writes and the
// buttons that step it back and forth.
template <class Step>
void Stepper(GameObject& menu, const Ref<ui::Text>& value, float y, std::string caption,
             Step step) {
  // With the left edge at 70 the caption spans x 70 to 220, the back button 233 to 277, the value
  // 285 to 465 and the next button 473 to 517, so the four parts sit side by side without overlap.
  constexpr float kLeft = 70.0f;
  Caption(menu, caption + "Caption", {kLeft + 75.0f, y}, {150.0f, 40.0f}, caption);
  // Both buttons hold a copy of step and differ only in its argument: false for back, true for
  // next.
  Press(menu, caption + "Back", {kLeft + 185.0f, y}, {44.0f, 40.0f}, "<", kButton,
        [step] { step(false); });
  if (value) {
    Place(value->gameObject(), {kLeft + 305.0f, y}, {180.0f, 40.0f});
    Style(value, 18);
  }
  Press(menu, caption + "Next", {kLeft + 425.0f, y}, {44.0f, 40.0f}, ">", kButton,
        [step] { step(true); });
}

// Registers the recipe for a row; a row itself is built when the template's callback runs. The
// early return keeps this to one registration per world, even if a lobby is laid out there again.
void RegisterRoomEntry(engine::World& world) {
  if (world.hasTemplate(kRoomEntryTemplate)) return;
  world.registerTemplate(kRoomEntryTemplate, [](GameObject& root) {
    // In the room list's own rectangle: 620 wide, the first row at its top.
    Ref<ui::RectTransform> rect = root.addComponent<ui::RectTransform>();
    // Anchored to the list's top-left corner, so y runs downwards as negative numbers: centre -30
    // with height 52 covers -4 to -56. The children below count from the row's own bottom-left
    // corner again.
    rect->place(Vector2{0.0f, 1.0f}, {310.0f, -30.0f}, {616.0f, 52.0f});
    Ref<ks_RoomInfo> entry = root.addComponent<ks_RoomInfo>();
    Backdrop(root, "Plate", {308.0f, 26.0f}, {612.0f, 48.0f}, kRow);
    entry->RoomNameText =
        Caption(root, "RoomName", {110.0f, 34.0f}, {210.0f, 24.0f}, "", 17, ui::Color{});
    entry->MapNameText = Caption(root, "MapName", {110.0f, 14.0f}, {210.0f, 18.0f}, "", 13);
    entry->GameModeText = Caption(root, "GameMode", {255.0f, 26.0f}, {70.0f, 24.0f}, "", 16);
    entry->PlayersText = Caption(root, "Players", {325.0f, 26.0f}, {70.0f, 24.0f}, "", 16);
    entry->MaxKillText = Caption(root, "MaxKills", {405.0f, 26.0f}, {90.0f, 24.0f}, "", 14);
    entry->PingText = Caption(root, "Ping", {485.0f, 26.0f}, {70.0f, 24.0f}, "", 14);
    entry->PrivateUI =
        Caption(root, "Private", {525.0f, 26.0f}, {40.0f, 24.0f}, "key", 12)->gameObject().ref();
    // Takes the same rectangle as the Join button made below, so the two are alternatives: with
    // both active, Join would draw on top.
    entry->FullText =
        Caption(root, "Full", {575.0f, 26.0f}, {70.0f, 36.0f}, "Full", 16)->gameObject().ref();
    const Ref<ks_RoomInfo> self = entry;
    entry->JoinButton = Press(root, "Join", {575.0f, 26.0f}, {70.0f, 36.0f}, "Join", kAccept,
                              [self] {
                                if (self) self->JoinRoom();
                              })
                            ->gameObject()
                            .ref();
  });
}

// The plate spans x 380 to 900 and y 235 to 485, with title, field and button at y 440, 375 and
// 290. The button reads the field when pressed, so EnterName gets what has been typed by then. The
// lobby Ref must not be null here.
void LayOutNameWindow(GameObject& window, const Ref<ks_Lobby>& lobby) {
  const Vector2 middle = kCanvas * 0.5f;
  Backdrop(window, "Plate", middle, {520.0f, 250.0f}, kPanel);
  Caption(window, "Title", middle + Vector2{0.0f, 80.0f}, {480.0f, 40.0f}, "Your name", 24,
          ui::Color{});
  Field(lobby->PlayerNameField, middle + Vector2{0.0f, 15.0f}, {400.0f, 46.0f}, 24);
  Press(window, "Play", middle + Vector2{0.0f, -70.0f}, {200.0f, 48.0f}, "Play", kAccept, [lobby] {
    if (lobby && lobby->PlayerNameField) lobby->EnterName(lobby->PlayerNameField->text());
  });
}

// One running y lays the left column from the top down: steppers at 570, 520, 470, 420, 370 and
// 320, bots at 270, room name at 220, password at 170 and the two buttons at 110. A new row moves
// all those below it, and the Options plate ends at y 40, which leaves 46 units under the buttons,
// less than one more step of 50.
void LayOutMainMenu(GameObject& menu, const Ref<ks_Lobby>& lobby) {
  Backdrop(menu, "Header", {640.0f, 690.0f}, {1280.0f, 60.0f}, kPanel);
  Backdrop(menu, "Options", {345.0f, 345.0f}, {590.0f, 610.0f}, kPanel);
  if (lobby->PlayerNameText) {
    Place(lobby->PlayerNameText->gameObject(), {230.0f, 690.0f}, {420.0f, 40.0f});
    Style(lobby->PlayerNameText, 20);
  }
  Caption(menu, "RegionCaption", {930.0f, 690.0f}, {120.0f, 40.0f}, "Region", 16);
  if (lobby->ServersDropdown) {
    ui::Dropdown& regions = *lobby->ServersDropdown;
    Place(regions.gameObject(), {1110.0f, 690.0f}, {200.0f, 40.0f});
    Plate(regions.gameObject(), kField);
    regions.captionText =
        ui::createRect(regions.gameObject(), "Caption")->gameObject().addComponent<ui::Text>();
    Cover(regions.captionText->gameObject());
    Style(regions.captionText, 18);
    // Comes after captionText is set, so the current option has somewhere to appear. The listener
    // is added last, so this refresh cannot reach ChangeServerCloud.
    regions.refreshShownValue();
    regions.onValueChanged.addListener([lobby](int index) {
      if (lobby) lobby->ChangeServerCloud(index);
    });
  }
  Caption(menu, "CreateTitle", {345.0f, 625.0f}, {560.0f, 36.0f}, "Create a room", 22, ui::Color{});
  float y = 570.0f;
  constexpr float kStep = 50.0f;
  Stepper(menu, lobby->MapNameText, y, "Map", [lobby](bool plus) { lobby->ChangeMap(plus); });
  Stepper(menu, lobby->GameModeText, y -= kStep, "Mode",
          [lobby](bool plus) { lobby->ChangeGameMode(plus); });
  Stepper(menu, lobby->MaxPlayerText, y -= kStep, "Players",
          [lobby](bool plus) { lobby->ChangeMaxPlayer(plus); });
  Stepper(menu, lobby->RoundTimeText, y -= kStep, "Minutes",
          [lobby](bool plus) { lobby->ChangeRoundTime(plus); });
  Stepper(menu, lobby->MaxKillsText, y -= kStep, "Kill limit",
          [lobby](bool plus) { lobby->ChangeMaxKills(plus); });
  Stepper(menu, lobby->MaxPingText, y -= kStep, "Ping limit",
          [lobby](bool plus) { lobby->ChangeMaxPing(plus); });
  // Done outside the if, so the row stays reserved even when there is no bots toggle.
  y -= kStep;
  if (lobby->WithBotsToggle) {
    ui::Toggle& bots = *lobby->WithBotsToggle;
    Place(bots.gameObject(), {375.0f, y}, {36.0f, 36.0f});
    Plate(bots.gameObject(), kField);
    // The mark sits in the toggle's own 36 x 36 rectangle, centred at 18, and ignores touches so
    // that the plate around it gets them.
    Ref<ui::Image> mark =
        Backdrop(bots.gameObject(), "Check", {18.0f, 18.0f}, {22.0f, 22.0f}, kAccept);
    mark->raycastTarget = false;
    bots.graphic = mark;
    // A room made here fights bots unless the person says otherwise.
    bots.setIsOnWithoutNotify(true);
    Caption(menu, "BotsCaption", {145.0f, y}, {150.0f, 40.0f}, "Bots");
  }
  Caption(menu, "RoomNameCaption", {145.0f, y -= kStep}, {150.0f, 40.0f}, "Room name");
  Field(lobby->RoomNameField, {435.0f, y}, {330.0f, 40.0f}, 32);
  if (lobby->RoomNameField)
    lobby->RoomNameField->onEndEdit.addListener([lobby](const std::string& name) {
      // Ending the edit with an empty field leaves the lobby's current room name alone.
      if (lobby && !name.empty()) lobby->ChangeRoomName(name);
    });
  Caption(menu, "PasswordCaption", {145.0f, y -= kStep}, {150.0f, 40.0f}, "Password");
  Field(lobby->PassWordField, {435.0f, y}, {330.0f, 40.0f}, 32);
  y -= kStep + 10.0f;
  Press(menu, "CreateRoom", {220.0f, y}, {230.0f, 48.0f}, "Create room", kAccept,
        [lobby] { lobby->CreateRoom(); });
  Press(menu, "QuickMatch", {470.0f, y}, {230.0f, 48.0f}, "Quick match", kButton,
        [lobby] { lobby->AutoMatch(); });

  Caption(menu, "RoomsTitle", {960.0f, 625.0f}, {600.0f, 36.0f}, "Rooms", 22, ui::Color{});
  if (lobby->RoomListPanel) {
    Sheet(*lobby->RoomListPanel, {960.0f, 425.0f}, {620.0f, 350.0f});
  }
  if (lobby->NoRoomText) {
    Place(lobby->NoRoomText->gameObject(), {960.0f, 425.0f}, {600.0f, 40.0f});
    Style(lobby->NoRoomText, 18, kCaption);
  }
}

// MenusUI is addressed by index behind a size test, so a shorter list simply goes without that
// window. Coordinates come in two kinds: full-canvas windows use middle, while panels with a size
// of their own use positions inside it.
void LayOutPrompts(const Ref<ks_Lobby>& lobby) {
  const Vector2 middle = kCanvas * 0.5f;
  // The reserved name's password.
  if (lobby->MenusUI.size() > 9 && lobby->MenusUI[9]) {
    GameObject& window = *lobby->MenusUI[9];
    Backdrop(window, "Plate", middle, {520.0f, 250.0f}, kPanel);
    Caption(window, "Title", middle + Vector2{0.0f, 80.0f}, {480.0f, 40.0f},
            "This name is reserved: its password", 18, ui::Color{});
    Ref<ui::InputField> field =
        NewField(window, "StaffPassword", middle + Vector2{0.0f, 15.0f}, {400.0f, 46.0f}, 64);
    Press(window, "LogIn", middle + Vector2{0.0f, -70.0f}, {200.0f, 48.0f}, "Log in", kAccept,
          [lobby, field] {
            if (lobby && field) lobby->EnterPassword(field->text());
          });
  }
  if (lobby->MenusUI.size() > 3 && lobby->MenusUI[3])
    Caption(*lobby->MenusUI[3], "Changing", middle, {600.0f, 50.0f}, "Changing the region...", 22,
            ui::Color{});
  // A room's password.
  if (lobby->EnterPasswordUI) {
    GameObject& panel = *lobby->EnterPasswordUI;
    // Unlike the windows above, this panel is 560 x 230, so its children count from the panel's
    // corner: field at y 140, log line at 95, buttons at 40.
    Place(panel, middle, {560.0f, 230.0f});
    Plate(panel, kPanel);
    Caption(panel, "Title", {280.0f, 195.0f}, {520.0f, 36.0f}, "The room's password", 20,
            ui::Color{});
    Ref<ui::InputField> field =
        NewField(panel, "RoomPassword", {280.0f, 140.0f}, {420.0f, 44.0f}, 32);
    if (lobby->PasswordLogText) {
      Place(lobby->PasswordLogText->gameObject(), {280.0f, 95.0f}, {520.0f, 30.0f});
      Style(lobby->PasswordLogText, 16, ui::Color{1.0f, 0.55f, 0.45f, 1.0f});
    }
    Press(panel, "Join", {185.0f, 40.0f}, {170.0f, 44.0f}, "Join", kAccept, [lobby, field] {
      if (lobby && field) lobby->OnEnterPassworld(field->text());
    });
    const Ref<GameObject> self = lobby->EnterPasswordUI;
    Press(panel, "Cancel", {375.0f, 40.0f}, {170.0f, 44.0f}, "Cancel", kButton, [self] {
      if (self) self->setActive(false);
    });
  }
  if (lobby->FadeImage) {
    // The shade fills its parent and its Image takes touches, so what lies beneath cannot be
    // pressed while it is active.
    Cover(*lobby->FadeImage);
    Plate(*lobby->FadeImage, kShade);
    Caption(*lobby->FadeImage, "Joining", middle, {600.0f, 50.0f}, "Joining the room...", 24,
            ui::Color{});
  }
  if (lobby->SeekingMatchUI) {
    Place(*lobby->SeekingMatchUI, middle, {560.0f, 90.0f});
    Plate(*lobby->SeekingMatchUI, kPanel);
    Caption(*lobby->SeekingMatchUI, "Seeking", {280.0f, 45.0f}, {520.0f, 40.0f},
            "Looking for a match...", 20, ui::Color{});
  }
  auto closeKick = [lobby] {
    if (lobby) lobby->CloseKickMessage();
  };
  Notice(lobby->KickMessageUI, {}, "You were kicked from the room", "OK", closeKick);
  Notice(lobby->PingKickMessageUI, {}, "You were removed from the room: your ping was too high",
         "OK", closeKick);
  Notice(lobby->MaxPingMessageUI, {}, "Your ping is too high for this room", "OK", closeKick);
  const Ref<GameObject> idle = lobby->AFKKickMessageUI;
  Notice(idle, {}, "You were removed from the room for being idle", "OK", [idle] {
    if (idle) idle->setActive(false);
  });
  const Ref<GameObject> cause = lobby->DisconnectCauseUI;
  // The panel is hidden before ConnectNexo runs, so if the new attempt shows the panel again, this
  // handler does not hide it afterwards.
  Notice(cause, lobby->DisconnectCauseText, "", "Try again", [lobby, cause] {
    if (cause) cause->setActive(false);
    if (lobby) lobby->ConnectNexo();
  });
  Notice(lobby->LobbyMessageUI, lobby->LobbyMessageText, "", "OK", [lobby] {
    if (lobby) lobby->CloseLobbyMessage();
  });
}

// The lobby chat under the room list: its lines, the line to type (Enter
// sends it) and its state.
void LayOutChat(const Ref<ks_Lobby>& lobby) {
  const Ref<ks_LobbyChat>& chat = lobby->LobbyChat;
  if (!chat || !chat->ChatRoot) return;
  Cover(*chat->ChatRoot);
  if (chat->ChatPanel) {
    Sheet(*chat->ChatPanel, {960.0f, 150.0f}, {620.0f, 170.0f});
  }
  if (chat->CurrentChannelText) {
    // These positions suit the inside of the 620 x 170 panel: the lines fill y 40 to 160, and the
    // input sits below them at 6 to 38.
    Place(chat->CurrentChannelText->gameObject(), {310.0f, 100.0f}, {600.0f, 120.0f});
    Style(chat->CurrentChannelText, 13);
  }
  if (chat->ChannelText) {
    Place(chat->ChannelText->gameObject(), {560.0f, 22.0f}, {110.0f, 30.0f});
    Style(chat->ChannelText, 13, kCaption);
  }
  Field(chat->InputFieldChat, {255.0f, 22.0f}, {490.0f, 32.0f}, 120);
  if (chat->InputFieldChat) {
    // Field has just set size 18; this must follow it for the smaller 14 to last.
    if (chat->InputFieldChat->textComponent) Style(chat->InputFieldChat->textComponent, 14);
    chat->InputFieldChat->onEndEdit.addListener([chat](const std::string& line) {
      // The line only decides whether to send: an empty one is dropped, and OnClickSend is called
      // without it.
      if (chat && !line.empty()) chat->OnClickSend();
    });
  }
  if (chat->StateText) {
    Place(chat->StateText->gameObject(), {200.0f, 12.0f}, {380.0f, 20.0f});
    Style(chat->StateText, 12, kCaption);
  }
  if (chat->UserIdText) {
    Place(chat->UserIdText->gameObject(), {590.0f, 12.0f}, {380.0f, 20.0f});
    Style(chat->UserIdText, 12, kCaption);
  }
}

// The friends online, in the header beside the player's name.
void LayOutFriends(GameObject& lobbyObject) {
  const Ref<ks_FriendListUI> friends = lobbyObject.getComponent<ks_FriendListUI>();
  if (!friends || !friends->Panel) return;
  Cover(*friends->Panel);
  if (friends->FriendsCountText) {
    Place(friends->FriendsCountText->gameObject(), {520.0f, 690.0f}, {120.0f, 30.0f});
    Style(friends->FriendsCountText, 14, kCaption);
  }
  Caption(*friends->Panel, "FriendsCaption", {620.0f, 690.0f}, {100.0f, 30.0f}, "friends", 14);
  if (friends->ConnectFriendsText) friends->ConnectFriendsText->gameObject().setActive(false);
  if (friends->LogText) {
    Place(friends->LogText->gameObject(), {345.0f, 25.0f}, {590.0f, 24.0f});
    Style(friends->LogText, 13, kCaption);
  }
}

}  // namespace

// Run this once per built tree: another run would add a second set of captions, buttons and
// listeners, since only the row template is guarded against repeats.
void LayOutLobby(ks_Lobby& lobby, GameObject& canvasRoot) {
  // Callbacks need a Ref to keep, and lobby arrives as a plain reference, so the component is
  // looked up on its own object.
  const Ref<ks_Lobby> self = lobby.gameObject().getComponent<ks_Lobby>();
  for (const Ref<GameObject>& window : lobby.MenusUI)
    if (window) Cover(*window);
  if (lobby.MenusUI.size() > 0 && lobby.MenusUI[0]) LayOutNameWindow(*lobby.MenusUI[0], self);
  if (lobby.MenusUI.size() > 2 && lobby.MenusUI[2]) LayOutMainMenu(*lobby.MenusUI[2], self);
  LayOutPrompts(self);
  LayOutChat(self);
  LayOutFriends(lobby.gameObject());
  RegisterRoomEntry(canvasRoot.world());
  lobby.RoomInfoPrefab = kRoomEntryTemplate;
}

}  // namespace zorn::game
