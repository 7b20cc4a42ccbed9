/*
 * Runs the lobby from the name prompt to the loading of a match's map. After the start-up wait a
 * name is chosen and the client connects; the relay's callbacks then open the session, log staff
 * in if asked, join the lobby and show the main menu. Creating, joining and automatic matching all
 * end in one pending request, guarded by joining_, which the join and failure callbacks clear.
 * Changing region is a disconnect followed by a new connect, carried across by PendingRegion and
 * serverchangeRequested. A joined room leads to MoveToGameScene, which loads its map or leaves.
 */
#include "game/lobby/ks_Lobby.h"
#include "game/lobby/ks_LobbyChat.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/config/PersistedSettings.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/lobby/LobbyRegions.h"
#include "game/lobby/ks_RoomInfo.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_NexoGame.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/net/text_rules.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

// The position in this table is the numeric value of SeverRegionCode, so the order must follow the
// enum. "none" keeps slot 4 although the dropdown does not offer it.
constexpr std::string_view kRegionNames[] = {"eu", "us",  "asia", "jp", "none", "au", "usw",
                                             "sa", "cae", "kr",   "in", "ru",   "rue"};
// The start-up's black screen, its fade and the loading screen. [Units: s]
constexpr float kStartWait = 0.5f;
// Together with the wait before and the loading time after it, this makes 0.5 + 1 + 2.5 = 4
// seconds before the name is handled.
constexpr float kStartFade = 1.0f;
constexpr float kLoadingShown = 2.5f;

void SetText(const Ref<ui::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

std::string Localized(int number, std::string_view fallback) {
  if (const ks_Localization* texts = ks_Localization::Instance()) {
    std::string text = texts->GetText(number);
    // An empty translation counts as missing, so the label shows the fallback instead of nothing.
    if (!text.empty()) return text;
  }
  return std::string(fallback);
}

// Forward wraps past the last to the first, backward before the first to the
// last; an index already outside the options stays.
void Step(int& index, std::size_t count, bool forward) {
  const int size = static_cast<int>(count);
  if (size == 0 || index < 0 || index >= size) return;
  index = forward ? (index + 1 >= size ? 0 : index + 1) : (index - 1 < 0 ? size - 1 : index - 1);
}

// Gives the fallback for an index outside the options, including any index into an empty list, so
// labels and room choices never read past the vector.
template <typename T>
T At(const std::vector<T>& options, int index, T fallback) {
  return index >= 0 && index < static_cast<int>(options.size())
             ? options[static_cast<std::size_t>(index)]
             : fallback;
}

}  // namespace

std::string_view ks_Lobby::RegionName(SeverRegionCode code) {
  // There is no range check here: the code must be one of the table's values, 0 to 12.
  return kRegionNames[static_cast<std::size_t>(code)];
}

ks_Lobby::SeverRegionCode ks_Lobby::RegionOfDropdown(int index) {
  // The dropdown lacks "none", so entries after the fourth sit one lower than their code: 3 stays
  // 3 (jp), 4 becomes 5 (au) and 11 becomes 12 (rue). The clamp keeps any other index inside the
  // table.
  const int value = index <= 3 ? index : index + 1;
  return static_cast<SeverRegionCode>(std::clamp(value, 0, 12));
}

// ---- lifecycle

void ks_Lobby::awake() {
  engine::World::Scope scope(world());
  // Seeded before the first draw. The room name, a generated player name and the picks for a
  // public room share this one sequence, so an added draw changes the ones after it.
  random_.seed(RandomSeed);
  GameModes.clear();
  for (GameMode mode : kAllGameModes) GameModes.emplace_back(GameModeName(mode));
  hostName = FormatText(RoomNamePrefix, random_.range(10, 998));
  if (RoomNameField) RoomNameField->setTextWithoutNotify(hostName);
  ks_NexoGame::Ensure(world());
  // The configured regions, unless the client was given its own.
  net::NetworkClient* client = Client();
  engine::Resources* resources = world().findLocal<engine::Resources>();
  if (client != nullptr && client->settings().regions.empty() && resources != nullptr)
    client->settings().regions = LoadRegions(*resources);
  SetActive(FadeImage, false);
  ShowNotices();
  if (ks_GameData::Instance() != nullptr) SetUpUI();
}

void ks_Lobby::start() {
  engine::World::Scope scope(world());
  startRoutine(StartFade());
}

void ks_Lobby::onEnable() {
  // The subscription lives as long as the component is enabled; onDisable drops it, and the
  // relay's callbacks stop with it.
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
}

void ks_Lobby::onDisable() {
  listening_->reset();
}

void ks_Lobby::fixedUpdate() {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isConnected()) return;
  SetText(PlayerNameText, EscapeRichText(client->nickname()));
  // This only shows the warning and never hides it. After CloseKickMessage it comes back at the
  // next fixed step if the ping is still at HighPing or above.
  if (Ping() >= HighPing) SetActive(MaxPingMessageUI, true);
}

engine::Routine ks_Lobby::StartFade() {
  // The game data comes first, because GeneratePlayerName reads from it whether a saved name may
  // be used.
  co_await engine::wait::until([] { return ks_GameData::Instance() != nullptr; });
  co_await engine::wait::seconds(kStartWait + kStartFade + kLoadingShown);
  GetPlayerName();
}

void ks_Lobby::SetUpUI() {
  SetText(MaxPlayerText, fmt::format("{} ", At(maxPlayers, players, 0)));
  // The options are in seconds and the label in whole minutes: 600 shows as 10, and a remainder is
  // dropped, so 90 shows as 1.
  SetText(RoundTimeText, std::to_string(At(RoomTime, r_Time, 0) / 60));
  SetText(MaxKillsText, std::to_string(At(RoomKills, CurrentMaxKills, 0)));
  SetText(MaxPingText, fmt::format("{} ms", At(MaxPing, CurrentMaxPing, 0)));
  SetText(GameModeText, At(GameModes, CurrentGameMode, std::string()));
  if (const ks_GameData* data = ks_GameData::Instance()) {
    if (CurrentScene >= 0 && CurrentScene < static_cast<int>(data->AllScenes.size()))
      SetText(MapNameText, data->AllScenes[static_cast<std::size_t>(CurrentScene)].RealSceneName);
  }
  if (WithBotsToggle) WithBotsToggle->gameObject().setActive(true);
  SetRegionDropdown();
}

void ks_Lobby::SetRegionDropdown() {
  if (!ServersDropdown) return;
  // Filled only while empty, so a second call does not add the names twice.
  if (ServersDropdown->options.empty()) {
    for (std::string_view name : kRegionNames)
      if (name != "none") ServersDropdown->options.emplace_back(name);
  }
  const engine::KeyValueStore* store = world().findLocal<engine::KeyValueStore>();
  const std::string stored = store != nullptr ? store->getString(PropertiesKeys::PreferredRegion,
                                                                 RegionName(DefaultServer))
                                              : std::string(RegionName(DefaultServer));
  const auto found = std::find(std::begin(kRegionNames), std::end(kRegionNames), stored);
  if (found != std::end(kRegionNames)) {
    const int p = static_cast<int>(found - std::begin(kRegionNames));
    // The reverse of RegionOfDropdown: "au" at table position 5 selects entry 4, and "rue" at 12
    // selects 11. A stored name that is not in the table leaves the selection alone.
    ServersDropdown->setValueWithoutNotify(p > 4 ? p - 1 : p);
  }
  ServersDropdown->refreshShownValue();
}

void ks_Lobby::ShowNotices() {
  engine::KeyValueStore* store = world().findLocal<engine::KeyValueStore>();
  if (store != nullptr && store->getInt(PropertiesKeys::KickKey) == 1) {
    // Cleared before the panel is shown, so the notice appears once and not on every return to the
    // lobby.
    store->setInt(PropertiesKeys::KickKey, 0);
    SetActive(KickMessageUI, true);
    Notices.emplace_back("kicked from the room");
  }
  if (Ref<ks_NexoGame> session = ks_NexoGame::Instance()) {
    // Unlike the idle flag, which is cleared right below, this one stays set until
    // CloseKickMessage.
    if (session->hasPingKick) {
      SetActive(PingKickMessageUI, true);
      Notices.emplace_back("kicked for a high ping");
    }
    if (session->hasAFKKick()) {
      session->hasAFKKick(false);
      SetActive(AFKKickMessageUI, true);
      Notices.emplace_back("removed from the room for being idle");
    }
  }
}

void ks_Lobby::SetActive(const Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

int ks_Lobby::Ping() const {
  const net::NetworkClient* client = Client();
  // Without a client the ping is 0, which passes every room's ping limit.
  return client != nullptr ? client->roundTripTime() : 0;
}

// ---- name

void ks_Lobby::GetPlayerName() {
  const net::NetworkClient* client = Client();
  // A nickname already on the client skips the name window and goes straight on towards the main
  // menu.
  if (client == nullptr || client->nickname().empty()) {
    GeneratePlayerName();
    return;
  }
  playerName = client->nickname();
  GoToMainMenu();
}

void ks_Lobby::GeneratePlayerName() {
  const ks_GameData* data = ks_GameData::Instance();
  engine::KeyValueStore* store = world().findLocal<engine::KeyValueStore>();
  std::string name;
  if (store != nullptr && data != nullptr && data->RememberPlayerName)
    name = store->getString(PropertiesKeys::PlayerName);
  // Used when no name is remembered or remembering is switched off.
  if (name.empty()) name = FormatText(PlayerNamePrefix, random_.range(1, 9998));
  playerName = name;
  if (PlayerNameField) PlayerNameField->setTextWithoutNotify(name);
  // The name is only proposed here. Connecting waits until the player confirms it through
  // EnterName.
  if (net::NetworkClient* client = Client()) client->setNickname(name);
  ChangeWindow(0);
}

void ks_Lobby::EnterName(const std::string& text) {
  if (text.empty()) return;
  // Kept for EnterPassword, which receives only the password and has to know which name it belongs
  // to.
  CachePlayerName = text;
  ks_GameData* data = ks_GameData::Instance();
  const int check = data != nullptr ? data->CheckPlayerName(text) : 0;
  // A result of 2 rejects the name and empties the field; 1 marks a reserved name, which needs the
  // password window; anything else goes on to the relay's own name rules.
  if (check == 2) {
    if (PlayerNameField) PlayerNameField->setTextWithoutNotify("");
    return;
  }
  if (check == 1) {
    ChangeWindow(9);
    return;
  }
  // What the relay would refuse is refused here first, with the reason.
  if (const std::string problem = net::nicknameProblem(text); !problem.empty()) {
    if (PlayerNameField) PlayerNameField->setTextWithoutNotify("");
    ShowLobbyMessage("This name cannot be used: " + problem);
    return;
  }
  AcceptName(text, true);
}

void ks_Lobby::EnterPassword(const std::string& text) {
  if (text.empty()) return;
  // The relay checks it; the game only knows which names are reserved.
  staffPassword_ = text;
  if (PassWordField) PassWordField->setTextWithoutNotify("");
  // Passing false keeps a reserved name out of the store, so it is not offered as the remembered
  // name next time. The password waits in staffPassword_ until onConnectedToMaster sends it.
  AcceptName(CachePlayerName, false);
}

void ks_Lobby::onStaffLogin(bool accepted, const std::string& role, const std::string& reason) {
  // Forgotten whatever the answer, so a later reconnect does not send it again.
  staffPassword_.clear();
  if (!accepted) {
    Log::info("Staff login refused: {}", reason);
    if (PassWordField) PassWordField->setTextWithoutNotify("");
    ChangeWindow(9);
    // The name goes with the connection: another try, or another name, starts anew.
    Disconect();
    return;
  }
  StaffRole = role;
  if (ks_GameData* data = ks_GameData::Instance()) {
    const net::NetworkClient* client = Client();
    for (const auto& member : data->GameTeam)
      if (client != nullptr && member.UserName == client->nickname())
        data->CurrentTeamUser = member;
  }
  // onConnectedToMaster held back the lobby join while the login was pending; an accepted login
  // continues from here.
  if (net::NetworkClient* client = Client()) client->joinLobby();
}

void ks_Lobby::AcceptName(const std::string& name, bool store) {
  // Line breaks are removed before the name is stored or sent.
  std::string clean;
  std::copy_if(name.begin(), name.end(), std::back_inserter(clean),
               [](char c) { return c != '\n' && c != '\r'; });
  if (store) {
    if (engine::KeyValueStore* kv = world().findLocal<engine::KeyValueStore>()) {
      kv->setString(PropertiesKeys::PlayerName, clean);
      kv->save();
    }
  }
  playerName = clean;
  // The nickname has to be set before connecting, because ConnectNexo uses it as the user id when
  // none is set.
  if (net::NetworkClient* client = Client()) client->setNickname(clean);
  ConnectNexo();
}

void ks_Lobby::ClosePassField() {
  if (MenusUI.size() > 9) SetActive(MenusUI[9], false);
}

// ---- connection

namespace {
// Has to run before each connect, so that the relay is given the key it issued to this device
// earlier.
void LoadDeviceKey(engine::World& world, net::NetworkClient& client) {
  if (const engine::KeyValueStore* kv = world.findLocal<engine::KeyValueStore>())
    client.settings().deviceKey = kv->getString(ks_Lobby::DeviceKeyKey);
}
}  // namespace

void ks_Lobby::onSessionOpened(const std::string& identity, const std::string& deviceKey,
                               bool restored) {
  Log::info("Relay identity {} ({})", identity, restored ? "known device" : "new device");
  // Without a new key the stored one stays as it is.
  if (deviceKey.empty()) return;
  if (engine::KeyValueStore* kv = world().findLocal<engine::KeyValueStore>()) {
    kv->setString(DeviceKeyKey, deviceKey);
    kv->save();
  }
}

void ks_Lobby::ConnectNexo() {
  net::NetworkClient* client = Client();
  // Anything but a fully disconnected client is left alone, so repeated calls do not start a
  // second connection.
  if (client == nullptr || client->state() != net::ClientState::Disconnected) return;
  if (client->settings().userId.empty()) client->settings().userId = client->nickname();
  if (PendingRegion != -1) {
    // A region picked before the first connection is waiting here. The flag has to be set first,
    // or ChangeServerCloud would only note the region again and never connect.
    FirstConnectionMade = true;
    ChangeServerCloud(PendingRegion);
    return;
  }
  client->settings().appVersion = AppVersion;
  LoadDeviceKey(world(), *client);
  client->connect();
}

void ks_Lobby::ChangeServerCloud(int id) {
  net::NetworkClient* client = Client();
  if (client == nullptr) return;
  // The change runs in steps. While connected, the region is noted and a disconnect scheduled, and
  // onDisconnected calls back in here. Before any first connection the region is only noted, for
  // ConnectNexo to pick up. Otherwise the code below makes the actual connection.
  if (client->isConnected() && FirstConnectionMade) {
    serverchangeRequested = true;
    ChangeWindow(3);
    PendingRegion = id;
    invoke("DelayDisconnect", 0.2f, [this] {
      if (net::NetworkClient* c = Client()) c->disconnect();
    });
    return;
  }
  if (!FirstConnectionMade) {
    PendingRegion = id;
    serverchangeRequested = true;
    return;
  }
  // Cleared before connecting, so a later disconnect the player asks for does not start another
  // region change.
  serverchangeRequested = false;
  const std::string region(RegionName(RegionOfDropdown(id)));
  if (engine::KeyValueStore* kv = world().findLocal<engine::KeyValueStore>()) {
    kv->setString(PropertiesKeys::PreferredRegion, region);
    kv->save();
  }
  client->settings().appVersion = AppVersion;
  LoadDeviceKey(world(), *client);
  if (!client->connectToRegion(region)) ShowLobbyMessage("No server for the region " + region);
}

void ks_Lobby::Disconect() {
  if (net::NetworkClient* client = Client(); client != nullptr && client->isConnected())
    client->disconnect();
}

void ks_Lobby::onConnected() {
  FirstConnectionMade = true;
  if (const net::NetworkClient* client = Client())
    Log::info("Server connection established to: {}", client->region());
}

void ks_Lobby::onConnectedToMaster() {
  net::NetworkClient* client = Client();
  if (client == nullptr || client->inRoom()) return;
  // The session opens first, on every connection. With a staff password waiting, the lobby join is
  // left to onStaffLogin, so a refused login never reaches the lobby.
  client->openSession();
  if (!staffPassword_.empty()) {
    client->staffLogin(staffPassword_);
    return;
  }
  client->joinLobby();
}

void ks_Lobby::onJoinedLobby() {
  // The name is read back from the client, so the lobby goes on with the one the connection really
  // uses.
  if (const net::NetworkClient* client = Client()) playerName = client->nickname();
  Log::info("Player joined to the lobby: {}", playerName);
  if (LobbyChat) LobbyChat->Connect(AppVersion);
  ChangeWindow(MainMenuWindow, 1);
}

void ks_Lobby::GoToMainMenu() {
  net::NetworkClient* client = Client();
  if (client == nullptr) return;
  // Takes only the next step the connection's state allows; the callbacks do the rest, from
  // connecting to joining the lobby to the menu. In a room, or while the client is not ready,
  // nothing happens.
  if (!client->isConnected()) {
    ConnectNexo();
  } else if (!client->inLobby() && !client->inRoom() && client->isConnectedAndReady()) {
    client->joinLobby();
  } else if (client->inLobby()) {
    ChangeWindow(MainMenuWindow, 1);
  }
}

void ks_Lobby::onDisconnected(net::DisconnectCause cause, const std::string& reason) {
  // A request cut off by the disconnect gets no answer, and a flag left set would block later
  // creates and joins.
  joining_ = false;
  // A disconnect the client asked for shows no error panel. It matters only for a region change,
  // which continues from here with the new connect.
  if (cause == net::DisconnectCause::ClientRequest) {
    if (AppQuit) {
      Log::info("Disconnect from Server!");
    } else if (PendingRegion == -1) {
      Log::info("Disconnect from cloud!");
    } else if (serverchangeRequested) {
      Log::info("Changing server!");
      ChangeServerCloud(PendingRegion);
    } else {
      Log::info("Disconnect from Server.");
    }
    return;
  }
  SetActive(FadeImage, false);
  const std::string name(net::toString(cause));
  // The reason is escaped for the rich text label but goes to the log as it came.
  SetText(DisconnectCauseText, FormatText(Localized(41, "Disconnected: {0}"), name) +
                                   (reason.empty() ? "" : " (" + EscapeRichText(reason) + ")"));
  SetActive(DisconnectCauseUI, true);
  Log::warning("Failed to connect to server, cause: {} {}", name, reason);
}

// ---- windows

void ks_Lobby::ChangeWindow(int id, int id2) {
  for (int i = 0; i < static_cast<int>(MenusUI.size()); ++i) {
    const Ref<engine::GameObject>& window = MenusUI[static_cast<std::size_t>(i)];
    if (!window) continue;
    // Window 1 is the exception: if neither id names it, it keeps its state unless id is 8, which
    // closes it. The other windows close when they are not named.
    if (i == id || i == id2)
      window->setActive(true);
    else if (i != 1 || id == 8)
      window->setActive(false);
  }
}

// ---- room options

void ks_Lobby::ChangeMaxPlayer(bool plus) {
  Step(players, maxPlayers.size(), plus);
  SetText(MaxPlayerText, fmt::format("{} ", At(maxPlayers, players, 0)));
}

void ks_Lobby::ChangeRoundTime(bool plus) {
  Step(r_Time, RoomTime.size(), plus);
  SetText(RoundTimeText, std::to_string(At(RoomTime, r_Time, 0) / 60));
}

void ks_Lobby::ChangeMaxKills(bool plus) {
  Step(CurrentMaxKills, RoomKills.size(), plus);
  SetText(MaxKillsText, std::to_string(At(RoomKills, CurrentMaxKills, 0)));
}

void ks_Lobby::ChangeMaxPing(bool fowr) {
  // Unlike the others, an index outside the options comes back into them.
  const int size = static_cast<int>(MaxPing.size());
  if (size == 0) return;
  // With four options, an index of 9 first becomes 3, and a step forward then wraps to 0.
  CurrentMaxPing = std::clamp(CurrentMaxPing, 0, size - 1);
  Step(CurrentMaxPing, MaxPing.size(), fowr);
  const int value = MaxPing[static_cast<std::size_t>(CurrentMaxPing)];
  SetText(MaxPingText,
          value == 0 ? FormatText(Localized(25, "No limit"), value) : fmt::format("{} ms", value));
}

void ks_Lobby::ChangeGameMode(bool plus) {
  Step(CurrentGameMode, GameModes.size(), plus);
  const std::string mode = At(GameModes, CurrentGameMode, std::string());
  SetText(GameModeText, mode);
  // Hiding the toggle does not switch it off, which is why ChosenRoom checks the mode again before
  // it asks for bots.
  if (WithBotsToggle) WithBotsToggle->gameObject().setActive(ModePlaysWithBots(mode));
}

void ks_Lobby::ChangeMap(bool plus) {
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr) return;
  Step(CurrentScene, data->AllScenes.size(), plus);
  if (CurrentScene >= 0 && CurrentScene < static_cast<int>(data->AllScenes.size()))
    SetText(MapNameText, data->AllScenes[static_cast<std::size_t>(CurrentScene)].ShowName);
}

// ---- rooms

LobbyRoomChoice ks_Lobby::ChosenRoom() const {
  LobbyRoomChoice choice;
  choice.name = hostName;
  if (const ks_GameData* data = ks_GameData::Instance()) {
    if (CurrentScene >= 0 && CurrentScene < static_cast<int>(data->AllScenes.size()))
      choice.scene = data->AllScenes[static_cast<std::size_t>(CurrentScene)];
  }
  // An index outside its options falls back to a plain value: TDM, 600 seconds, 50 kills, 6
  // players and no ping limit.
  choice.mode = At(GameModes, CurrentGameMode, std::string("TDM"));
  choice.roundSeconds = At(RoomTime, r_Time, 600);
  choice.maxKills = At(RoomKills, CurrentMaxKills, 50);
  choice.maxPlayers = At(maxPlayers, players, 6);
  choice.maxPing = At(MaxPing, CurrentMaxPing, 0);
  // Whatever the field holds becomes the room's password, and an empty field makes a public room.
  // EnterPassword empties this same field after taking a staff password.
  choice.password = PassWordField ? PassWordField->text() : std::string();
  choice.perRounds = GamePerRounds;
  choice.autoTeam = AutoTeamSelection;
  choice.friendlyFire = FriendlyFire;
  choice.withBots = WithBotsToggle && WithBotsToggle->isOn() && ModePlaysWithBots(choice.mode);
  return choice;
}

void ks_Lobby::CreateRoom() {
  CreateRoom(ChosenRoom());
}

void ks_Lobby::CreateRoom(const LobbyRoomChoice& choice) {
  net::NetworkClient* client = Client();
  // One create or join may be pending at a time. The flag is set below only once the request has
  // gone out, and the callbacks or ShowLobbyMessage clear it.
  if (client == nullptr || joining_) return;
  if (!playerName.empty()) client->setNickname(playerName);
  if (!client->createRoom(MakeLobbyRoom(choice))) {
    ShowLobbyMessage("Could not create the room: not connected");
    return;
  }
  joining_ = true;
  SetActive(FadeImage, true);
}

void ks_Lobby::AutoMatch() {
  // Further presses during the search are ignored; SeekMatch clears the flag when it ends.
  if (isSeekingMatch) return;
  isSeekingMatch = true;
  startRoutine(SeekMatch());
}

engine::Routine ks_Lobby::SeekMatch() {
  SetActive(SeekingMatchUI, true);
  co_await engine::wait::seconds(SeekingTime);
  net::NetworkClient* client = Client();
  // The player may have created or joined a room by hand during the wait, and that request takes
  // precedence.
  if (client != nullptr && !joining_) {
    // The relay's random join cannot see our ping: the list says which
    // rooms our ping allows, and the relay still checks the rest on join.
    if (std::optional<std::string> room = PickAutoMatchRoom(client->roomList(), Ping())) {
      // Set before the join so that onJoinRoomFailed can tell an automatic join from a chosen one;
      // JoinByName takes it back if the request cannot be sent.
      seekingAuto_ = true;
      JoinByName(*room, {});
    } else if (CreateIfNoMatch) {
      CreatePublicRoom();
    } else {
      ShowLobbyMessage("No open room to join");
    }
  }
  isSeekingMatch = false;
  SetActive(SeekingMatchUI, false);
}

void ks_Lobby::CreatePublicRoom() {
  const ks_GameData* data = ks_GameData::Instance();
  net::NetworkClient* client = Client();
  // The map is drawn from AllScenes, so an empty list ends the attempt here. The other option
  // lists have defaults below, because pick needs at least one entry.
  if (data == nullptr || client == nullptr || data->AllScenes.empty()) return;
  Log::info("No games to join found on matchmaking, creating one.");
  engine::Random& random = random_;
  auto pick = [&random](const auto& options) {
    return options[static_cast<std::size_t>(random.range(0, static_cast<int>(options.size()) - 1))];
  };
  LobbyRoomChoice choice;
  // A nickname "Anna" and a draw of 4821 give "[PUBLIC] An4821".
  choice.name = fmt::format("[PUBLIC] {}{}", NamePrefix(client->nickname()), random.range(0, 9998));
  choice.scene = pick(data->AllScenes);
  choice.maxPlayers = maxPlayers.empty() ? 6 : pick(maxPlayers);
  choice.roundSeconds = RoomTime.empty() ? 600 : pick(RoomTime);
  choice.maxKills = RoomKills.empty() ? 50 : pick(RoomKills);
  choice.mode = GameModes.empty() ? std::string("TDM") : pick(GameModes);
  // The ping limit is the one set in the lobby, not a random one.
  choice.maxPing = At(MaxPing, CurrentMaxPing, 0);
  choice.withBots = ModePlaysWithBots(choice.mode);
  choice.publishUserId = false;
  CreateRoom(choice);
}

const net::RoomInfo* ks_Lobby::FindListedRoom(const std::string& name) const {
  const net::NetworkClient* client = Client();
  if (client == nullptr) return nullptr;
  const auto& rooms = client->roomList();
  const auto found = std::find_if(rooms.begin(), rooms.end(),
                                  [&](const net::RoomInfo& room) { return room.name == name; });
  // The result points into the client's room list, so it must be used before that list changes.
  return found != rooms.end() ? &*found : nullptr;
}

void ks_Lobby::JoinListedRoom(const net::RoomInfo& room) {
  const ListedRoom listed = ReadListedRoom(room);
  // The ping is checked before the password is asked for, so nobody types one for a room their
  // ping rules out.
  if (!PingAllowsRoom(Ping(), listed.maxPingMs)) {
    SetActive(MaxPingMessageUI, true);
    return;
  }
  if (listed.isPrivate) {
    // A private room goes to the password panel before its player count is looked at;
    // OnEnterPassworld checks that once a password is entered.
    CheckRoomPassword(room);
    return;
  }
  if (listed.isFull) {
    ShowLobbyMessage("The room is full");
    return;
  }
  JoinByName(room.name, {});
}

void ks_Lobby::CheckRoomPassword(const net::RoomInfo& room) {
  // The room is remembered until a join succeeds, so several passwords can be tried against it.
  checkingRoom = room;
  SetText(PasswordLogText, "");
  SetActive(EnterPasswordUI, true);
}

void ks_Lobby::OnEnterPassworld(const std::string& pass) {
  if (!checkingRoom) {
    Log::info("Checking room is not assigned more!");
    return;
  }
  const ListedRoom listed = ReadListedRoom(*checkingRoom);
  if (listed.isFull) {
    SetText(PasswordLogText, "Wrong room password");
    return;
  }
  if (!PingAllowsRoom(Ping(), listed.maxPingMs)) {
    SetActive(MaxPingMessageUI, true);
    return;
  }
  // The relay compares it; a wrong one comes back as a failed join.
  JoinByName(checkingRoom->name, pass);
}

void ks_Lobby::JoinFriendRoom(const std::string& name) {
  // A room in the list passes the same ping, password and full checks as one picked by hand. One
  // that is not listed is tried by name with an empty password, and the relay decides.
  if (const net::RoomInfo* listed = FindListedRoom(name)) return JoinListedRoom(*listed);
  JoinByName(name, "");
}

void ks_Lobby::JoinByName(const std::string& name, const std::string& password) {
  net::NetworkClient* client = Client();
  if (client == nullptr || joining_) return;
  if (!client->joinRoom(name, password)) {
    seekingAuto_ = false;
    ShowLobbyMessage("Could not join the room: not connected");
    return;
  }
  joining_ = true;
  SetActive(FadeImage, true);
}

void ks_Lobby::ShowLobbyMessage(const std::string& message) {
  // Showing a message also ends the pending request: the flag is released and the fade lifted, so
  // the player can try again.
  joining_ = false;
  SetActive(FadeImage, false);
  LobbyMessage = message;
  ++LobbyMessages;
  SetText(LobbyMessageText, EscapeRichText(message));
  SetActive(LobbyMessageUI, true);
  Log::warning("Lobby: {}", message);
}

void ks_Lobby::CloseLobbyMessage() {
  SetActive(LobbyMessageUI, false);
}

void ks_Lobby::onCreateRoomFailed(net::ErrorCode, const std::string& message) {
  ShowLobbyMessage("Could not create the room: " + message);
}

void ks_Lobby::onJoinRoomFailed(net::ErrorCode code, const std::string& message) {
  // The password panel stays open for another try, with the reason in its own log line instead of
  // the general message.
  if (code == net::ErrorCode::WrongPassword && checkingRoom) {
    joining_ = false;
    SetActive(FadeImage, false);
    SetText(PasswordLogText, "Wrong room password");
    return;
  }
  if (seekingAuto_) {
    // The room filled or closed since the list came: make one instead.
    seekingAuto_ = false;
    // Must be cleared before CreatePublicRoom, because CreateRoom does nothing while a request is
    // pending.
    joining_ = false;
    SetActive(FadeImage, false);
    // With room creation switched off, the failure falls through to the ordinary message.
    if (CreateIfNoMatch) {
      CreatePublicRoom();
      return;
    }
  }
  ShowLobbyMessage("Could not join the room: " + message);
}

void ks_Lobby::onJoinRandomFailed(net::ErrorCode, const std::string&) {
  // Cleared first for the same reason: the create that follows would otherwise be ignored.
  joining_ = false;
  CreatePublicRoom();
}

void ks_Lobby::onRoomListUpdate(const std::vector<net::RoomInfo>& rooms) {
  Log::info("We received a new room list, total rooms: {}", rooms.size());
  ServerList(rooms);
}

void ks_Lobby::ServerList(const std::vector<net::RoomInfo>& rooms) {
  // Each update replaces all rows, so closed rooms vanish and changed ones are read afresh.
  for (const Ref<ks_RoomInfo>& entry : CacheRoomList)
    if (entry) world().destroy(entry->gameObject().ref());
  CacheRoomList.clear();
  if (rooms.empty()) {
    ks_Localization* texts = ks_Localization::Instance();
    SetText(NoRoomText, texts != nullptr ? texts->GetText("norooms") : std::string("No rooms"));
    return;
  }
  SetText(NoRoomText, "");
  for (const net::RoomInfo& room : rooms) {
    // Without a list panel the rows hang under the lobby object itself.
    Ref<engine::GameObject> object = world().createObject(
        "Room " + room.name, RoomListPanel ? RoomListPanel : gameObject().ref());
    Ref<ks_RoomInfo> entry = object->addComponent<ks_RoomInfo>();
    entry->GetInfo(room);
    CacheRoomList.push_back(entry);
  }
}

// ---- into the room

void ks_Lobby::onJoinedRoom() {
  Log::info("We have joined a room.");
  // Left only once in: a create or join that fails keeps the lobby chat.
  if (LobbyChat) LobbyChat->Disconnect();
  // The request is answered, so everything belonging to it is reset: the pending flag, the
  // automatic search and the room whose password was asked for.
  joining_ = false;
  seekingAuto_ = false;
  checkingRoom.reset();
  MoveToGameScene();
}

void ks_Lobby::MoveToGameScene() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  engine::World::Scope scope(world());
  const net::Room* room = client->currentRoom();
  const std::string scene = MatchSceneToLoad(room);
  const ks_GameData* data = ks_GameData::Instance();
  const std::string mainMenu = data != nullptr ? data->MainMenuScene : "MainMenu";
  // A map that resolves to the main menu, or that this world does not have, cannot be played. The
  // client is already in the room by now, so it has to leave before the message is shown.
  if (scene == mainMenu || !world().hasScene(scene)) {
    // Never a scene the room names that this game does not have.
    const std::string named =
        PlayerProperties::ReadString(room->customProperties, PropertiesKeys::SceneNameKey)
            .value_or("");
    client->leaveRoom();
    ShowLobbyMessage(fmt::format("Could not join the room: its map \"{}\" is not available",
                                 EscapeRichText(named)));
    return;
  }
  // The map scene resumes the messages once it has woken.
  client->setMessageQueueRunning(false);
  // The message queue is stopped before the load begins, so room messages wait while the scenes
  // change.
  world().loadSceneAsync(scene);
}

// ---- class, notices, settings

void ks_Lobby::OnChangeClass(int playerClass) {
  // The clamp keeps the cast within class values 0 to 3; a 7, for example, is saved as 3.
  PlayerProperties::SavePlayerClass(static_cast<PlayerClass>(std::clamp(playerClass, 0, 3)));
}

void ks_Lobby::CloseKickMessage() {
  SetActive(KickMessageUI, false);
  SetActive(MaxPingMessageUI, false);
  SetActive(PingKickMessageUI, false);
  // ShowNotices leaves this flag set, so without clearing it here the ping notice would return the
  // next time the lobby wakes.
  if (Ref<ks_NexoGame> session = ks_NexoGame::Instance()) session->hasPingKick = false;
}

void ks_Lobby::Save() {
  engine::KeyValueStore* store = world().findLocal<engine::KeyValueStore>();
  PersistedSettings* settings = PersistedSettings::Of(world());
  if (store != nullptr && settings != nullptr) settings->SaveLobby(*store);
}

void ks_Lobby::ResetSettings() {
  engine::KeyValueStore* store = world().findLocal<engine::KeyValueStore>();
  PersistedSettings* settings = PersistedSettings::Of(world());
  const ks_GameData* data = ks_GameData::Instance();
  // Everything needed is checked first, so the settings are not replaced unless they can also be
  // saved.
  if (store == nullptr || settings == nullptr || data == nullptr) return;
  PersistedSettings::Defaults defaults;
  defaults.data = data->DefaultSettings;
  *settings = PersistedSettings::FromDefaults(defaults);
  // Written out at once, so the defaults also replace what was stored.
  settings->SaveLobby(*store);
}

}  // namespace zorn::game
