// The window's lobby played with the mouse and the keyboard through the
// window's input: a name typed into the name window, a room created from the
// main menu, another player joining it from the room list, and both back in
// the lobby after leaving.

#include <gtest/gtest.h>

#include <string>

#include "app/headless_match.h"
#include "app/play_input.h"
#include "game/hud/ks_UIReferences.h"
#include "game/lobby/ks_Lobby.h"
#include "game/lobby/ks_RoomInfo.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"

namespace zorn::app {
namespace {

using Kind = render::WindowEvent::Kind;

constexpr PlayScreen kScreen{engine::Vector2{1280.0f, 720.0f}, false};

class PlayLobby : public testing::Test {
 protected:
  void SetUp() override {
    HeadlessMatchOptions options;
    options.seed = 5;
    options.waitForPlayers = 1;
    options.lobbyByHand = true;
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    match_ = std::move(made.match);
    for (int i = 0; i < 2; ++i) {
      match_->addClient();
      match_->setScripted(i, false);
    }
  }

  engine::Ref<game::ks_Lobby> Lobby(int client) {
    return match_->world(client).findObjectOfType<game::ks_Lobby>();
  }

  // The live widget of that name under the lobby's canvas (or `under`).
  engine::Ref<engine::GameObject> Widget(int client, const std::string& name,
                                         const engine::GameObject* under = nullptr) {
    for (const engine::Ref<ui::RectTransform>& rect :
         match_->world(client).findObjectsOfType<ui::RectTransform>()) {
      if (rect->gameObject().name() != name || !rect->gameObject().activeInHierarchy()) continue;
      if (under == nullptr || rect->transform().isChildOf(under->transform()))
        return rect->gameObject().ref();
    }
    return {};
  }

  // A click of the free mouse on the widget's middle, as the window reports it.
  void Click(int client, const engine::Ref<engine::GameObject>& widget) {
    ASSERT_TRUE(widget);
    const engine::Vector2 at = ui::findRect(*widget)->rect().center();
    render::WindowEvent event;
    event.position = engine::Vector2{at.x, kScreen.size.y - at.y};
    for (Kind kind : {Kind::MouseDown, Kind::MouseUp}) {
      event.kind = kind;
      event.key = engine::KeyCode::Mouse0;
      input_[client].Handle(event, kScreen, match_->world(client));
    }
    match_->run(HeadlessMatch::kFrame);
  }

  void Key(int client, engine::KeyCode key) {
    render::WindowEvent event;
    event.key = key;
    for (Kind kind : {Kind::KeyDown, Kind::KeyUp}) {
      event.kind = kind;
      input_[client].Handle(event, kScreen, match_->world(client));
    }
  }

  void Type(int client, const std::string& text) {
    render::WindowEvent event;
    event.kind = Kind::TextInput;
    event.text = text;
    input_[client].Handle(event, kScreen, match_->world(client));
  }

  template <class Done>
  bool RunUntil(double seconds, Done done) {
    for (double t = 0.0; t < seconds; t += HeadlessMatch::kFrame) {
      if (done()) return true;
      match_->run(HeadlessMatch::kFrame);
    }
    return done();
  }

  // The name window shows and the start-up's black and loading screens,
  // which take the clicks while they show, are gone.
  bool NameWindowTakesClicks(int client) {
    return RunUntil(8.0, [&] {
      return Widget(client, "Play") && !Widget(client, "BlackScreen") &&
             !Widget(client, "LoadingScreen");
    });
  }

  // Through the name window into the main menu under `name`.
  void EnterName(int client, const std::string& name) {
    ASSERT_TRUE(NameWindowTakesClicks(client));
    engine::Ref<game::ks_Lobby> lobby = Lobby(client);
    Click(client, lobby->PlayerNameField->gameObject().ref());
    ASSERT_TRUE(lobby->PlayerNameField->isFocused());
    // The generated guest name goes first.
    while (!lobby->PlayerNameField->text().empty()) Key(client, engine::KeyCode::Backspace);
    Type(client, name);
    EXPECT_EQ(lobby->PlayerNameField->text(), name);
    Click(client, Widget(client, "Play"));
    ASSERT_TRUE(RunUntil(5.0, [&] { return match_->client(client).inLobby(); }));
    EXPECT_EQ(match_->client(client).nickname(), name);
    EXPECT_TRUE(lobby->MenusUI[2]->activeInHierarchy());
  }

  std::unique_ptr<HeadlessMatch> match_;
  PlayInput input_[2];
};

TEST_F(PlayLobby, ANameACreatedRoomAndAJoinFromTheListLeadIntoTheMatchAndBack) {
  EnterName(0, "Ada");
  EnterName(1, "Bob");
  // Nothing joins by itself: the lobby waits for the person.
  match_->run(3.0);
  EXPECT_FALSE(match_->client(0).inRoom());
  EXPECT_FALSE(match_->failure()) << *match_->failure();

  const std::string room = Lobby(0)->hostName;
  Click(0, Widget(0, "CreateRoom"));
  ASSERT_TRUE(RunUntil(15.0, [&] { return match_->isSpawned(0); }));
  ASSERT_NE(match_->client(0).currentRoom(), nullptr);
  EXPECT_EQ(match_->client(0).currentRoom()->name, room);
  // The bots toggle starts on, and the room's six seats are bots.
  ASSERT_TRUE(RunUntil(3.0, [&] { return match_->bots(0).size() == 6; }));

  // The second player sees the room in his list and presses its join button.
  engine::Ref<engine::GameObject> entry;
  ASSERT_TRUE(RunUntil(5.0, [&] { return static_cast<bool>(entry = Widget(1, "Room " + room)); }));
  Click(1, Widget(1, "Join", entry.get()));
  ASSERT_TRUE(RunUntil(15.0, [&] { return match_->isSpawned(1); }));
  EXPECT_EQ(match_->client(1).currentRoom()->name, room);
  EXPECT_TRUE(RunUntil(3.0, [&] { return match_->copyPosition(0, 1).has_value(); }));

  // Leaving through the pause menu's confirmation goes back to the lobby, which lists the room.
  {
    engine::World::Scope scope(match_->world(1));
    game::ks_UIReferences::Instance()->LeftRoom(true);
  }
  ASSERT_TRUE(RunUntil(10.0, [&] {
    return match_->isInLobby(1) && match_->client(1).inLobby() && Widget(1, "Room " + room);
  }));
  EXPECT_TRUE(match_->isActive(1));
  EXPECT_FALSE(match_->failure());
  // And in again from there.
  Click(1, Widget(1, "Join", Widget(1, "Room " + room).get()));
  EXPECT_TRUE(RunUntil(15.0, [&] { return match_->isSpawned(1); }));
}

TEST_F(PlayLobby, ARegionPickedInTheDropDownReconnectsThereAndIsKept) {
  EnterName(0, "Ada");
  engine::Ref<game::ks_Lobby> lobby = Lobby(0);
  ASSERT_TRUE(lobby->ServersDropdown);
  Click(0, lobby->ServersDropdown->gameObject().ref());
  ASSERT_TRUE(lobby->ServersDropdown->isExpanded());
  // The fifth option is "au" (the drop-down leaves out "none").
  const ui::Rect au = lobby->ServersDropdown->optionRect(4);
  render::WindowEvent event;
  event.key = engine::KeyCode::Mouse0;
  event.position = engine::Vector2{au.center().x, kScreen.size.y - au.center().y};
  for (Kind kind : {Kind::MouseDown, Kind::MouseUp}) {
    event.kind = kind;
    input_[0].Handle(event, kScreen, match_->world(0));
  }
  match_->run(HeadlessMatch::kFrame);
  EXPECT_EQ(lobby->ServersDropdown->value(), 4);
  EXPECT_FALSE(lobby->ServersDropdown->isExpanded());
  ASSERT_TRUE(RunUntil(
      5.0, [&] { return match_->client(0).inLobby() && match_->client(0).region() == "au"; }));
  EXPECT_TRUE(match_->isActive(0));
  EXPECT_FALSE(match_->failure());
  EXPECT_TRUE(lobby->MenusUI[2]->activeInHierarchy());
  const engine::KeyValueStore* store = match_->world(0).findLocal<engine::KeyValueStore>();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getString("zorn.lobby.region"), "au");
}

TEST_F(PlayLobby, AWrongNameStaysOnTheNameWindow) {
  ASSERT_TRUE(NameWindowTakesClicks(0));
  engine::Ref<game::ks_Lobby> lobby = Lobby(0);
  Click(0, lobby->PlayerNameField->gameObject().ref());
  ASSERT_TRUE(lobby->PlayerNameField->isFocused());
  while (!lobby->PlayerNameField->text().empty()) Key(0, engine::KeyCode::Backspace);
  Type(0, "[bad");
  Click(0, Widget(0, "Play"));
  match_->run(2.0);
  EXPECT_FALSE(match_->client(0).isConnected());
  EXPECT_TRUE(lobby->MenusUI[0]->activeInHierarchy());
  EXPECT_EQ(lobby->PlayerNameField->text(), "");
}

}  // namespace
}  // namespace zorn::app
