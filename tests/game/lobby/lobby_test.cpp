/*
 * Checks the lobby from two sides: plain functions that read, filter and build rooms, and whole
 * flows in which clients talk to a relay. The flow tests add players, act on a player's ks_Lobby
 * through In, and use RunUntil to wait for the answer to show in the client, its scene or its UI.
 * That order matters, because a create, a join or a listing takes effect only some time after the
 * call that asks for it.
 */
#include <gtest/gtest.h>

#include "game/config/PropertiesKeys.h"
#include "game/lobby/LobbyRooms.h"
#include "game/lobby/ks_RoomInfo.h"
#include "game/match/ks_NexoGame.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "tests/game/lobby/lobby_fixture.h"

namespace zorn::game {
namespace {

using net::Value;
using testing::LobbyFixture;
using testing::LobbyPlayer;

// Builds a listing by hand, so the filters can be tested without a relay. Left out, the properties
// are empty, which stands for a room with no ping limit.
net::RoomInfo ListedRoomOf(std::string name, int players, int max, bool open, bool password,
                           net::Hashtable properties = {}) {
  net::RoomInfo room;
  room.name = std::move(name);
  room.playerCount = players;
  room.maxPlayers = max;
  room.isOpen = open;
  room.hasPassword = password;
  room.customProperties = std::move(properties);
  return room;
}

TEST(LobbyRooms, APingLimitOfZeroOrNoneLetsEveryoneInElseThePingMustBeBelowIt) {
  // The limit itself is already too slow: 100 against 100 is refused while 99 passes. Zero and -5
  // both switch the check off, so even 5000 ms gets in.
  struct Case {
    int ping, maxPing;
    bool allowed;
  } cases[] = {{100, 100, false}, {99, 100, true}, {5000, 0, true}, {30, -5, true}};
  for (const Case& c : cases)
    EXPECT_EQ(PingAllowsRoom(c.ping, c.maxPing), c.allowed) << c.ping << " vs " << c.maxPing;
}

TEST(LobbyRooms, PropertiesOfTheWrongTypeReadAsMissingAndTheRelaySaysWhatIsPrivate) {
  engine::LogCapture quiet;
  const net::RoomInfo room =
      ListedRoomOf("odd", 3, 8, true, false,
                   {{"MaxPing", Value(std::string("fast"))},
                    {"GameMode", Value(std::int32_t{7})},
                    {"RoomMaxKills", Value(std::string("many"))},
                    {"CustomSceneName", Value(true)},
                    // A listed text claims a password the relay does not hold.
                    {"RoomPassworld", Value(std::string("secret"))}});
  // The first four properties hold a type the reader does not expect. Each falls back to 0 or an
  // empty text, and the labels are built from that fallback, hence "0 ms" and "0 Kills" below.
  const ListedRoom listed = ReadListedRoom(room);
  EXPECT_EQ(listed.players, "3/8");
  EXPECT_EQ(listed.maxPingMs, 0);
  EXPECT_EQ(listed.maxPing, "0 ms");
  EXPECT_EQ(listed.gameMode, "");
  EXPECT_EQ(listed.mapName, "");
  EXPECT_EQ(listed.maxKills, "0 Kills");
  // The hasPassword flag, false here, decides this; the text listed under RoomPassworld does not.
  EXPECT_FALSE(listed.isPrivate);
  EXPECT_FALSE(listed.isFull);
}

TEST(LobbyRooms, AnAutomaticMatchSkipsPrivateFullClosedAndOverPingRooms) {
  const net::Hashtable slow{{"MaxPing", Value(std::int32_t{50})}};
  const net::Hashtable fine{{"MaxPing", Value(std::int32_t{200})}};
  // Each of the first four rooms fails exactly one check: "slow", for example, is open and has
  // space, but its limit of 50 is under the ping of 100. If a check were dropped, the second call
  // below would return that room instead of nothing.
  const std::vector<net::RoomInfo> rooms = {ListedRoomOf("private", 1, 8, true, true, fine),
                                            ListedRoomOf("full", 8, 8, true, false, fine),
                                            ListedRoomOf("closed", 1, 8, false, false, fine),
                                            ListedRoomOf("slow", 1, 8, true, false, slow),
                                            ListedRoomOf("open", 1, 8, true, false, fine)};
  EXPECT_EQ(PickAutoMatchRoom(rooms, 100), "open");
  // The range stops before the last room, "open", so no candidate is left and the result is
  // nullopt, not the nearest match.
  EXPECT_EQ(PickAutoMatchRoom({rooms.begin(), rooms.end() - 1}, 100), std::nullopt);
  // No limit at all is no limit.
  EXPECT_EQ(PickAutoMatchRoom({ListedRoomOf("any", 0, 4, true, false)}, 900), "any");
}

TEST(LobbyRooms, APasswordGoesToTheRelayAndIsNeverAListedProperty) {
  LobbyRoomChoice choice;
  choice.name = "mine";
  choice.scene.RealSceneName = "arena";
  choice.scene.ShowName = "Arena";
  choice.password = "hunter2";
  const net::RoomOptions room = MakeLobbyRoom(choice);
  EXPECT_EQ(room.password, "hunter2");
  // Pins how many properties are published to the lobby list, so adding or removing one fails
  // here.
  EXPECT_EQ(room.lobbyProperties.size(), 11u);
  // Goes through all room properties, not only the listed ones, so the password is caught under
  // whatever key it might appear. Values that are not text give a null pointer and pass.
  for (const auto& [key, value] : room.properties) {
    const std::string* text = value.as<std::string>();
    EXPECT_FALSE(text != nullptr && *text == "hunter2") << key;
  }
  EXPECT_EQ(room.properties.get("GamePerRounds"), Value(std::int32_t{1}));
}

TEST(LobbyRooms, ShortNamesAndMarkupAreHandled) {
  EXPECT_EQ(NamePrefix("A"), "A");
  EXPECT_EQ(NamePrefix(""), "");
  EXPECT_EQ(NamePrefix("Ada"), "Ad");
  // In UTF-8 the first letter takes two bytes, so a cut after two bytes would return that letter
  // alone.
  EXPECT_EQ(NamePrefix("Ünal"), "Ün");  // whole characters, not bytes
  // stripRichText removes the tags it recognises, so an escaped name must come back from it
  // unchanged. Had the colour tag survived the escape, only "Boss" would be left.
  const std::string shown = EscapeRichText("<color=red>Boss</color>");
  EXPECT_EQ(ui::Text::stripRichText(shown), shown) << "no tag of the name applies";
}

// Adds the two waits that the flows build on. Both give up after 3 s and return the outcome, so a
// test asserts them before it relies on the state.
class LobbyFlow : public LobbyFixture {
 protected:
  bool InLobby(LobbyPlayer& p) {
    return RunUntil(3.0, [&] { return p.client->inLobby(); });
  }
  // Asks again until the relay's listing has reached this client. The pointer is only compared
  // with null here; a test that needs the room later takes its own copy.
  bool Lists(LobbyPlayer& p, const std::string& room) {
    return RunUntil(3.0, [&] {
      engine::World::Scope scope(*p.world);
      return p.lobby->FindListedRoom(room) != nullptr;
    });
  }
};

TEST_F(LobbyFlow, ARoomMadeWithItsOptionsIsListedAndJoinedWithThePasswordTheRelayChecks) {
  engine::LogCapture log;
  LobbyPlayer& host = AddPlayer("Host");
  LobbyPlayer& guest = AddPlayer("Guest");
  ASSERT_TRUE(InLobby(host));
  ASSERT_TRUE(InLobby(guest));
  // Moving each stepper away from its default makes the values checked on the guest's side
  // meaningful: "1/8", "200 ms" and "100 Kills" can only have travelled with the room.
  In(host, [](ks_Lobby& lobby) {
    lobby.ChangeMaxPlayer(false);  // 6 -> 8 (wraps backwards)
    lobby.ChangeRoundTime(true);   // 300 s
    lobby.ChangeMaxKills(true);    // 100
    lobby.ChangeMaxPing(true);     // 200 ms
    lobby.ChangeMap(true);         // the second map
    lobby.ChangeRoomName("Secret base");
    // CreateRoom() without a choice takes the password from this field, so it has to be filled
    // first.
    lobby.PassWordField->setText("pw");
    lobby.CreateRoom();
  });
  ASSERT_TRUE(RunUntil(3.0, [&] { return host.scene == "test"; }));
  ASSERT_TRUE(Lists(guest, "Secret base"));

  engine::Ref<ks_RoomInfo> entry;
  In(guest, [&](ks_Lobby& lobby) {
    // Looks up the UI entry by the name it shows, skipping null references in the cache.
    for (const auto& e : lobby.CacheRoomList)
      if (e && e->Shown.name == "Secret base") entry = e;
  });
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Shown.players, "1/8");
  EXPECT_EQ(entry->Shown.maxPing, "200 ms");
  EXPECT_EQ(entry->Shown.maxKills, "100 Kills");
  EXPECT_TRUE(entry->Shown.isPrivate);
  EXPECT_EQ(entry->cacheInfo.customProperties.get("RoomPassworld"), Value(std::string()));

  // The entry asks for the password; the relay turns a wrong one away.
  In(guest, [&](ks_Lobby&) { entry->JoinRoom(); });
  EXPECT_TRUE(guest.lobby->EnterPasswordUI->activeSelf());
  In(guest, [](ks_Lobby& lobby) { lobby.OnEnterPassworld("wrong"); });
  // The refusal comes back from the relay, so the text is waited for. The checks after it then see
  // the lobby once the failure has been handled.
  ASSERT_TRUE(RunUntil(2.0, [&] { return guest.lobby->PasswordLogText->text != ""; }));
  EXPECT_EQ(guest.lobby->PasswordLogText->text, "Wrong room password");
  EXPECT_FALSE(guest.lobby->FadeImage->activeSelf()) << "not left behind the fade";
  EXPECT_FALSE(guest.client->inRoom());

  // A refused password does not end the attempt: the second try goes through without opening the
  // entry again.
  In(guest, [](ks_Lobby& lobby) { lobby.OnEnterPassworld("pw"); });
  ASSERT_TRUE(RunUntil(3.0, [&] { return guest.scene == "test"; }));
  EXPECT_TRUE(guest.client->inRoom());
  // The queue stays paused across the scene change, so messages of the room wait until the map can
  // take them.
  EXPECT_FALSE(guest.client->isMessageQueueRunning()) << "the map resumes it";
}

// Runs two failures in a row on the same client. LobbyMessages counts the notices, so 1 and then 2
// show that each failure was reported once.
TEST_F(LobbyFlow, AFailedJoinOrCreateIsUndoneAndSaid) {
  engine::LogCapture log;
  LobbyPlayer& host = AddPlayer("Host");
  LobbyPlayer& late = AddPlayer("Late");
  ASSERT_TRUE(InLobby(host));
  ASSERT_TRUE(InLobby(late));
  In(host, [](ks_Lobby& lobby) { lobby.CreateRoom(); });
  // The host chose no name, so the room is listed under the one in hostName.
  const std::string room = host.lobby->hostName;
  ASSERT_TRUE(Lists(late, room));
  // Copies the listing instead of keeping the pointer, because the room is gone from the relay by
  // the time the join is tried with this old data.
  const net::RoomInfo listed = *late.lobby->FindListedRoom(room);

  // The same name again: the relay refuses the create.
  In(late, [&](ks_Lobby& lobby) {
    LobbyRoomChoice again = lobby.ChosenRoom();
    again.name = room;
    lobby.CreateRoom(again);
  });
  // The fade goes up with the request, before any answer, so the failure has to take it down
  // again.
  EXPECT_TRUE(late.lobby->FadeImage->activeSelf());
  ASSERT_TRUE(RunUntil(2.0, [&] { return late.lobby->LobbyMessages == 1; }));
  EXPECT_EQ(late.lobby->LobbyMessage, "Could not create the room: a room with this name exists");
  EXPECT_FALSE(late.lobby->FadeImage->activeSelf());
  EXPECT_TRUE(late.lobby->LobbyMessageUI->activeSelf());

  // The room goes before the join arrives.
  host.client->disconnect();
  // Gives the relay time to notice the lost host and drop the room; without the pause the join
  // could still find it.
  Run(0.5);
  In(late, [&](ks_Lobby& lobby) { lobby.JoinListedRoom(listed); });
  ASSERT_TRUE(RunUntil(2.0, [&] { return late.lobby->LobbyMessages == 2; }));
  // rfind with position 0 is a starts-with test. The reason after the prefix is left open and only
  // printed on failure.
  EXPECT_EQ(late.lobby->LobbyMessage.rfind("Could not join the room: ", 0), 0u)
      << late.lobby->LobbyMessage;
  EXPECT_FALSE(late.lobby->FadeImage->activeSelf());
  // After the failed join the client may be back in the lobby or merely connected and ready; both
  // count as recovered.
  EXPECT_TRUE(late.client->inLobby() || late.client->isConnectedAndReady());
}

TEST_F(LobbyFlow, ARoomOverThePingLimitShowsTheNoticeAndIsNotJoined) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("Pinger");
  ASSERT_TRUE(InLobby(p));
  // This room exists only in the test. The ping check works on the listing passed in, so the relay
  // need not know the room.
  const net::RoomInfo tight =
      ListedRoomOf("tight", 1, 8, true, false, {{"MaxPing", Value(std::int32_t{30})}});
  // Lets the client measure its round trip first. The ping must be below the limit, so a value of
  // exactly 30 is already refused, and the assertion below accepts it.
  Run(1.5);
  ASSERT_GE(p.client->roundTripTime(), 30);
  In(p, [&](ks_Lobby& lobby) { lobby.JoinListedRoom(tight); });
  EXPECT_TRUE(p.lobby->MaxPingMessageUI->activeSelf());
  EXPECT_FALSE(p.lobby->FadeImage->activeSelf());
  // Leaves time for a join sent by mistake to succeed before the client is checked again.
  Run(0.5);
  EXPECT_FALSE(p.client->inRoom());
}

TEST_F(LobbyFlow, AnAutomaticMatchWithNoRoomMakesAPublicOneAndTheNextPlayerJoinsIt) {
  engine::LogCapture log;
  LobbyPlayer& first = AddPlayer("A");  // a one-character nickname
  LobbyPlayer& second = AddPlayer("Bea");
  ASSERT_TRUE(InLobby(first));
  ASSERT_TRUE(InLobby(second));
  In(first, [](ks_Lobby& lobby) {
    lobby.AutoMatch();
    lobby.AutoMatch();  // one search only
  });
  EXPECT_TRUE(first.lobby->SeekingMatchUI->activeSelf());
  ASSERT_TRUE(RunUntil(5.0, [&] { return first.client->inRoom(); }));
  const std::string name = first.client->currentRoom()->name;
  // The nickname has a single character, so the room name must cope with a prefix shorter than
  // two.
  EXPECT_EQ(name.rfind("[PUBLIC] A", 0), 0u) << name;
  EXPECT_EQ(first.client->currentRoom()->customProperties.get("RoomPassworld"),
            Value(std::string()));

  // The second player must have the listing before it searches; otherwise it would find no room
  // and could make one of its own.
  ASSERT_TRUE(Lists(second, name));
  In(second, [](ks_Lobby& lobby) { lobby.AutoMatch(); });
  ASSERT_TRUE(RunUntil(5.0, [&] { return second.client->inRoom(); }));
  EXPECT_EQ(second.client->currentRoom()->name, name);
}

TEST_F(LobbyFlow, ARoomNamingNoMapOfTheGameIsLeftWithAMessage) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("Visitor");
  ASSERT_TRUE(InLobby(p));
  In(p, [](ks_Lobby& lobby) {
    // Starts from the lobby's ordinary choice, so the scene name is the only thing wrong with the
    // room.
    LobbyRoomChoice choice = lobby.ChosenRoom();
    choice.scene.RealSceneName = "../../etc/passwd";
    lobby.CreateRoom(choice);
  });
  ASSERT_TRUE(RunUntil(3.0, [&] { return p.lobby->LobbyMessages == 1; }));
  EXPECT_NE(p.lobby->LobbyMessage.find("is not available"), std::string::npos);
  EXPECT_EQ(p.scene, "MainMenu");
  // Leaving takes effect after the message is shown, so it gets its own wait.
  ASSERT_TRUE(RunUntil(3.0, [&] { return !p.client->inRoom(); }));
}

TEST_F(LobbyFlow, TheKickNoticeShowsOnceAndTheIdleNoticeIsCleared) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("Kicked");
  ASSERT_TRUE(InLobby(p));
  // The two notices come from different places: the kick from a stored key, the idle removal from
  // a flag on ks_NexoGame. Both are set before the scene is loaded, since the new lobby reads them
  // as it starts.
  p.world->local<engine::KeyValueStore>().setInt(PropertiesKeys::KickKey, 1);
  {
    engine::World::Scope scope(*p.world);
    ks_NexoGame::Instance()->hasAFKKick(true);
  }
  p.world->loadScene("MainMenu");
  // The load builds a new ks_Lobby, so the reference held by the player has to be looked up again.
  p.lobby = p.world->findObjectOfType<ks_Lobby>();
  EXPECT_EQ(p.lobby->Notices, (std::vector<std::string>{"kicked from the room",
                                                        "removed from the room for being idle"}));
  EXPECT_TRUE(p.lobby->KickMessageUI->activeSelf());
  EXPECT_TRUE(p.lobby->AFKKickMessageUI->activeSelf());
  EXPECT_EQ(p.world->local<engine::KeyValueStore>().getInt(PropertiesKeys::KickKey), 0);

  // A second load with nothing set in between shows that both marks were used up by the first.
  p.world->loadScene("MainMenu");
  p.lobby = p.world->findObjectOfType<ks_Lobby>();
  EXPECT_TRUE(p.lobby->Notices.empty());
}

TEST_F(LobbyFlow, TheStepperWrapAroundAndTheBotsToggleFollowsTheMode) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("Stepper");
  In(p, [](ks_Lobby& lobby) {
    for (int i = 0; i < 4; ++i) lobby.ChangeRoundTime(true);
    EXPECT_EQ(lobby.r_Time, 0);
    EXPECT_EQ(lobby.RoundTimeText->text, "10");
    // Going back from entry 0 lands on the last entry, whose text is "20".
    lobby.ChangeRoundTime(false);
    EXPECT_EQ(lobby.RoundTimeText->text, "20");
    // Switched on beforehand, so the false "withbots" at the end must come from the mode and not
    // from an unticked toggle.
    lobby.WithBotsToggle->setIsOn(true);
    lobby.ChangeGameMode(true);  // FFA
    EXPECT_TRUE(lobby.WithBotsToggle->gameObject().activeSelf());
    lobby.ChangeGameMode(true);  // CTF
    EXPECT_FALSE(lobby.WithBotsToggle->gameObject().activeSelf());
    EXPECT_EQ(MakeLobbyRoom(lobby.ChosenRoom()).properties.get("withbots"), Value(false));
  });
}

}  // namespace
}  // namespace zorn::game

namespace zorn::game {
namespace {

TEST_F(LobbyFlow, ARegionOfTheDropDownIsStoredAndConnectedTo) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("Traveller");
  ASSERT_TRUE(InLobby(p));
  EXPECT_EQ(p.lobby->ServersDropdown->options.size(), 12u);
  // The stored region picks the drop-down entry: "usw" (value 6) is entry 5.
  EXPECT_EQ(p.lobby->ServersDropdown->value(), 5);
  // Leaves servers for two regions only, which is what makes the choice of "eu" at the end fail.
  p.client->settings().regions = {{"au", "127.0.0.1:7001"}, {"jp", "127.0.0.1:7002"}};
  // The index is the position in the drop-down, not in the regions set above: entry 4 is "au",
  // though that region comes first there.
  struct Case {
    int index;
    const char* region;
  } cases[] = {{4, "au"}, {3, "jp"}};
  for (const Case& c : cases) {
    In(p, [&](ks_Lobby& lobby) { lobby.ChangeServerCloud(c.index); });
    // A client disconnect 0.2 s later, then the connection to the region.
    ASSERT_TRUE(RunUntil(2.0, [&] { return !p.client->isConnected(); })) << c.region;
    // The client was in the lobby before the change, so this wait means something only after the
    // disconnect has been seen; alone it would pass on the old connection.
    ASSERT_TRUE(RunUntil(2.0, [&] { return p.client->inLobby(); })) << c.region;
    EXPECT_EQ(p.world->local<engine::KeyValueStore>().getString(PropertiesKeys::PreferredRegion),
              c.region);
    EXPECT_TRUE(log.contains("Changing server!"));
  }
  // A region without a server says so.
  In(p, [](ks_Lobby& lobby) { lobby.ChangeServerCloud(0); });
  ASSERT_TRUE(RunUntil(2.0, [&] { return p.lobby->LobbyMessages == 1; }));
  EXPECT_EQ(p.lobby->LobbyMessage, "No server for the region eu");
}

TEST_F(LobbyFlow, NamesWithMarkupOrSeparatorsAreRefusedAndAPlainOneConnects) {
  engine::LogCapture log;
  LobbyPlayer& p = AddPlayer("");
  // Cuts the connection first, so that being connected later can only be the result of an accepted
  // name.
  p.client->disconnect();
  In(p, [](ks_Lobby& lobby) {
    lobby.PlayerNameField->setText("<b>[x]");
    lobby.EnterName("<b>[x]");
    EXPECT_EQ(lobby.PlayerNameField->text(), "") << "cleared";
  });
  EXPECT_FALSE(p.client->isConnected());
  In(p, [](ks_Lobby& lobby) {
    lobby.EnterName("ada:eve");
    EXPECT_EQ(lobby.LobbyMessage, "This name cannot be used: ':' or '/' in nickname");
    // A line break at the end is stripped rather than refused, so both the nickname and the stored
    // name are plain "Ada".
    lobby.EnterName("Ada\n");
  });
  ASSERT_TRUE(RunUntil(2.0, [&] { return p.client->inLobby(); }));
  EXPECT_EQ(p.client->nickname(), "Ada");
  EXPECT_EQ(p.world->local<engine::KeyValueStore>().getString(PropertiesKeys::PlayerName), "Ada");
}

}  // namespace
}  // namespace zorn::game

namespace zorn::game {
namespace {

TEST_F(LobbyFlow, AReservedNameGetsItsRoleOnlyFromTheRelaysCheckOfItsPassword) {
  engine::LogCapture log;
  // Takes the relay's current settings, changes the staff part and sets them back before the name
  // is entered, so the login already meets the new rules.
  net::ServerSettings settings = server_.settings();
  settings.staff.roleKey = "UserRole";
  settings.staff.reserved = [](std::string_view name) { return name == "Admin"; };
  // The relay hands out the role text only when name and password both match; nullopt is a
  // refusal. The leading space belongs to the value and arrives in StaffRole unchanged.
  settings.staff.login = [](std::string_view name,
                            std::string_view password) -> std::optional<std::string> {
    if (name == "Admin" && password == "right") return std::string(" [Admin]");
    return std::nullopt;
  };
  server_.setSettings(settings);
  LobbyPlayer& p = AddPlayer("");
  p.client->disconnect();
  In(p, [](ks_Lobby& lobby) { lobby.EnterName("Admin"); });
  // A reserved name stops at this menu and waits for EnterPassword instead of connecting straight
  // away.
  ASSERT_TRUE(p.lobby->MenusUI[9]->activeSelf());

  In(p, [](ks_Lobby& lobby) { lobby.EnterPassword("wrong"); });
  ASSERT_TRUE(RunUntil(2.0, [&] { return log.contains("Staff login refused: wrong password"); }));
  // Allows time for a connection that might still follow the refusal.
  Run(0.3);
  EXPECT_FALSE(p.client->inLobby());
  EXPECT_TRUE(p.lobby->MenusUI[9]->activeSelf());
  EXPECT_EQ(p.lobby->StaffRole, "");

  In(p, [](ks_Lobby& lobby) { lobby.EnterPassword("right"); });
  ASSERT_TRUE(RunUntil(3.0, [&] { return p.client->inLobby(); }));
  EXPECT_EQ(p.lobby->StaffRole, " [Admin]");
  engine::World::Scope scope(*p.world);
  // Asserted, not just expected, because the next line dereferences the optional.
  ASSERT_TRUE(ks_GameData::Instance()->CurrentTeamUser.has_value());
  EXPECT_EQ(ks_GameData::Instance()->CurrentTeamUser->UserName, "Admin");
}

}  // namespace
}  // namespace zorn::game
