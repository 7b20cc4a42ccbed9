#include "app/headless_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "app/headless_player.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_BotSkill.h"
#include "game/bots/ks_BotTemplate.h"
#include "game/config/AnimatorContent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/controls/ks_TouchControls.h"
#include "game/core/ks_NexoHelper.h"
#include "game/core/ks_UpdateManager.h"
#include "game/hud/HudLayout.h"
#include "game/hud/ks_KillFeed.h"
#include "game/hud/ks_KillFeedPanel.h"
#include "game/hud/ks_Scoreboard.h"
#include "game/hud/ks_UIReferences.h"
#include "game/lobby/ks_PlayerSelector.h"
#include "game/lobby/ks_SelectionPilot.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_AFK.h"
#include "game/match/ks_FlagInfo.h"
#include "game/match/ks_GameFinish.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_MatchParts.h"
#include "game/match/ks_MatchScene.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/player/ks_MapParts.h"
#include "game/rules/MatchRules.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/ks_ArmedPlayer.h"
#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_WeaponModels.h"
#include "game/weapons/ks_WeaponParts.h"
#include "platform/engine/clock.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/map/map_scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/net/room_server.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace zorn::app {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;
using game::ks_GameManager;
using game::MatchState;
using game::PropertiesKeys;
using game::SceneActors;
using game::Team;
using net::Value;

namespace {

constexpr const char* kRoomName = "zorn-match";
// The card choice takes a tap, the card's flight and its rest; past this the
// client is reported as not spawning. [s]
constexpr double kSelectionLimit = 10.0;
// A client not in the room this long after it was added has failed. [s]
constexpr double kJoinLimit = 8.0;
// A client whose connection is lost tries to get back into the room this
// long, then the run fails. [s]
constexpr double kReconnectLimit = 20.0;
constexpr const char* kMainMenu = "MainMenu";
// The HUD's fade from the room to the main menu takes about this long. [s]
constexpr double kFadeToLobby = 2.0;

std::string describe(const Vector3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

std::filesystem::path contentRoot() {
  return zorn::engine::Resources::defaultRoot();
}

// Until the pick-ups are built: a weapon dropped at death leaves the game
// (counted, not thrown on the ground for others).
class HeadlessDrops : public engine::Component, public game::ks_IPickGunManager {
 public:
  int dropped = 0;
  void TrownGun(int, Vector3, const std::vector<int>&, bool) override { ++dropped; }
};

// The room menu's team id: 1 Delta, 2 Recon, 0 the one team of the free-for-all.
int TeamButton(Team team) {
  return team == Team::Delta ? 1 : team == Team::Recon ? 2 : 0;
}

// The balance the world's store holds for the user.
int StoredCoins(World& world, const std::string& userName) {
  const game::ks_GameData* data = game::ks_GameData::Instance();
  engine::KeyValueStore* store = world.findLocal<engine::KeyValueStore>();
  if (data == nullptr || store == nullptr) return 0;
  game::ks_GameData::VirtualCoin coins = data->VirtualCoins;
  coins.LoadCoins(*store, userName);
  return coins.UserCoins;
}

// Parsed, never matched by prefix: "127.example.com" is a name for the resolver.
bool isLoopbackAddress(const std::string& address) {
  net::Endpoint endpoint;
  std::string error;
  return net::parseEndpoint(address, endpoint, error) && net::isLoopbackIpv4(endpoint.host);
}

}  // namespace

struct HeadlessMatch::Shared {
  engine::FakeClock clock;
  std::unique_ptr<net::LoopbackNetwork> network;
  net::ServerSettings relaySettings;
  std::unique_ptr<net::ServerTransport> serverTransport;
  std::unique_ptr<net::RoomServer> server;
  std::shared_ptr<const map::MapData> map;
  // Built once for the match; every client world walks the same mesh.
  std::shared_ptr<const nav::NavMesh> navMesh;
  std::vector<Vector3> waypoints;
  std::vector<HeadlessKill> kills;
  std::vector<HeadlessMatch::RoundResult> rounds;
  bool roomCreated = false;
  // The next round's end is the match's own finish(), not the clock's.
  bool forcing = false;
};

struct HeadlessMatch::Client : net::ClientListener {
  enum class Phase {
    Connecting,
    Connected,
    Joining,
    Loading,
    Loaded,
    Selecting,
    Playing,
    // A host in the spectator view: in the room, never on the field.
    Watching,
    // Out of the room, back on the main menu.
    InLobby,
    Failed,
    Left
  };

  HeadlessMatch* match = nullptr;
  int index = 0;
  Role role = Role::Player;
  std::string nickname;
  Team team = Team::None;
  Phase phase = Phase::Connecting;
  std::optional<MatchState> lastState;
  std::optional<Vector3> spawnedAt;
  // The stored coin balance when the client joined.
  int coinsAtStart = 0;
  double selectingSince = 0.0;
  double addedAt = 0.0;
  // Why the client cannot play on; empty while it can.
  std::string failure;
  // The match dropped this client's connection itself.
  bool leaving = false;
  double leftRoomAt = 0.0;
  bool roundFinished = false;
  // What the main menu told the player on the way back from the room.
  std::vector<std::string> lobbyNotices;
  std::unique_ptr<net::NetworkClient> client;
  net::ListenerSubscription subscription;
  // Destroyed before the client its network system refers to.
  std::unique_ptr<World> world;

  Ref<ks_GameManager> manager() const {
    World::Scope scope(*world);
    return ks_GameManager::Instance();
  }

  // Back on the master server after leaving a room, the client stays in the lobby.
  void onConnectedToMaster() override {
    if (phase == Phase::Connecting) phase = Phase::Connected;
  }
  void onCreatedRoom() override { match->shared_->roomCreated = true; }
  void fail(std::string why) {
    match->say(why);
    failure = std::move(why);
    phase = Phase::Failed;
  }
  void onCreateRoomFailed(net::ErrorCode, const std::string& message) override {
    fail(fmt::format("{} could not create the room: {}", nickname, message));
  }
  void onJoinRoomFailed(net::ErrorCode, const std::string& message) override {
    fail(fmt::format("{} could not join the room: {}", nickname, message));
  }
  void onJoinedRoom() override {
    // As the lobby does: nothing of the room is handled until the map is loaded.
    client->setMessageQueueRunning(false);
    const net::Player* master = client->masterClient();
    match->say(fmt::format(
        "{} joined room {} as actor {}{}", nickname, kRoomName, client->localPlayer()->actorNumber,
        client->isMasterClient() ? " and created it"
                                 : fmt::format(", master {}", master ? master->nickName : "?")));
    World::Scope scope(*world);
    world->loadScene(game::MatchSceneToLoad(client->currentRoom()));
    phase = Phase::Loading;
  }
  void onLeftRoom() override {
    match->say(fmt::format("{} left the room", nickname));
    leftRoomAt = match->time();
    phase = Phase::InLobby;
  }
  void onMasterClientSwitched(const net::Player& master) override {
    if (master.actorNumber == client->localPlayer()->actorNumber)
      match->say(fmt::format("{} is now the master client", nickname));
  }
  void onReconnecting(const std::string& reason) override {
    match->say(fmt::format("{} lost the connection ({}): reconnecting", nickname, reason));
  }
  void onReconnected() override {
    match->say(fmt::format("{} is back in room {} as actor {}", nickname, kRoomName,
                           client->localPlayer()->actorNumber));
  }
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override {
    if (!leaving) {
      failure =
          fmt::format("{} lost the connection: {} {}", nickname, net::toString(cause), reason);
      match->say(failure);
    }
    phase = Phase::Left;
  }
};

std::string UnusableMatchContent(const std::filesystem::path& root, const game::ks_GameData& data) {
  engine::Resources resources(root);
  const std::unique_ptr<game::ks_Localization> texts = game::ks_Localization::Load(resources);
  if (texts == nullptr) return "the localization did not load";
  if (texts->LanguagesLeftOut > 0) return "a language of the localization did not load";
  if (game::ks_WeaponModels::Load(resources, data) == nullptr)
    return "the weapon models did not load";
  if (game::WeaponClips::Load(resources, data) == nullptr) return "the weapon clips did not load";
  for (std::string_view animator : {game::kBotAnimator, game::kPlayerAnimator, game::kCardAnimator})
    if (anim::AnimatorController::load(resources, animator) == nullptr)
      return fmt::format("the animator controller {} did not load", animator);
  // The bots' guns are checked against the game data of a world.
  engine::World world;
  world.setLocal(std::make_unique<engine::Resources>(root));
  engine::World::Scope scope(world);
  if (game::LoadBotGuns((root / "bots" / "weapons.json").string()).empty())
    return "the bots' guns did not load";
  return {};
}

HeadlessMatch::Made HeadlessMatch::make(HeadlessMatchOptions options) {
  Made made;
  const std::optional<game::GameMode> mode = game::ParseGameMode(options.mode);
  if (!mode) {
    made.error = fmt::format("unknown mode \"{}\": one of TDM, FFA, CTF, DM", options.mode);
    return made;
  }
  engine::Resources resources(contentRoot());
  std::shared_ptr<game::ks_GameData> data = game::ks_GameData::Load(resources);
  if (!data) {
    made.error = fmt::format(
        "the game data did not load from {} (ZORN_CONTENT names another content folder)",
        resources.root().string());
    return made;
  }
  if (std::string unusable = UnusableMatchContent(contentRoot(), *data); !unusable.empty()) {
    made.error = std::move(unusable);
    return made;
  }
  const auto scene =
      std::find_if(data->AllScenes.begin(), data->AllScenes.end(),
                   [&](const auto& info) { return info.RealSceneName == options.map; });
  if (scene == data->AllScenes.end()) {
    std::string known;
    for (const auto& info : data->AllScenes)
      known += (known.empty() ? "" : ", ") + info.RealSceneName;
    made.error = fmt::format("unknown map \"{}\": one of {}", options.map, known);
    return made;
  }
  if (!options.server.empty() && !isLoopbackAddress(options.server)) {
    made.error =
        fmt::format("server \"{}\" is not a numeric loopback address and port (127.0.0.1:PORT)",
                    options.server);
    return made;
  }
  map::MapLoadResult loaded = map::loadMap(contentRoot() / "maps" / (options.map + ".json"));
  if (!loaded.ok()) {
    made.error = loaded.error.message();
    return made;
  }
  const nav::NavGeometry geometry = map::navigationGeometry(*loaded.map);
  nav::NavBuildResult navigation =
      options.navigationCache.empty()
          ? nav::NavMesh::build(geometry, nav::NavMeshSettings{})
          : nav::NavMesh::buildCached(geometry, nav::NavMeshSettings{}, options.navigationCache);
  if (!navigation.ok()) {
    made.error = fmt::format("map \"{}\": no navigation mesh: {}", options.map, navigation.error);
    return made;
  }

  made.match.reset(new HeadlessMatch(std::move(options)));
  Shared& shared = *made.match->shared_;
  shared.map = std::make_shared<const map::MapData>(std::move(*loaded.map));
  shared.navMesh = std::move(navigation.mesh);
  for (const map::MapObject* point : shared.map->objectsOf("SpawnPoint"))
    shared.waypoints.push_back(point->position);
  if (made.match->options_.server.empty()) {
    shared.network = std::make_unique<net::LoopbackNetwork>(shared.clock, made.match->options_.link,
                                                            made.match->options_.seed);
    shared.relaySettings.masterOnlyMethods = MatchMasterOnlyMethods();
    shared.relaySettings.masterOnlyRoomKeys = MatchMasterOnlyRoomKeys();
    shared.relaySettings.roomWideMethods = MatchRoomWideMethods();
    shared.relaySettings.roomRules =
        game::MatchRulesFactory(data, contentRoot(), made.match->options_.rules);
    made.match->startRelay();
  }
  return made;
}

void HeadlessMatch::stopRelay() {
  if (!shared_->server) return;
  say("the relay stops");
  shared_->server.reset();
  // Closing the transport ends every client's connection, as a killed process would.
  shared_->serverTransport.reset();
}

void HeadlessMatch::startRelay() {
  if (!shared_->network || shared_->server) return;
  if (shared_->serverTransport == nullptr) shared_->serverTransport = shared_->network->listen();
  if (!clients_.empty()) say("the relay starts again");
  shared_->server = std::make_unique<net::RoomServer>(*shared_->serverTransport, shared_->clock,
                                                      shared_->relaySettings);
}

HeadlessMatch::HeadlessMatch(HeadlessMatchOptions options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()) {}

HeadlessMatch::~HeadlessMatch() = default;

void HeadlessMatch::say(const std::string& line) const {
  if (options_.print) options_.print(fmt::format("[{:7.2f}s] {}", time(), line));
}

const net::ServerCounters* HeadlessMatch::relayCounters() const {
  return shared_->server ? &shared_->server->counters() : nullptr;
}

double HeadlessMatch::time() const {
  return shared_->clock.now();
}

int HeadlessMatch::addClient(Role role) {
  const int index = static_cast<int>(clients_.size());
  auto& c = clients_.emplace_back(std::make_unique<Client>());
  c->match = this;
  c->index = index;
  c->role = role;
  c->addedAt = time();
  c->nickname =
      role == Role::Host ? fmt::format("Host {}", index + 1) : fmt::format("Player {}", index + 1);
  const bool oneTeam = options_.mode == "FFA";
  // Players take the teams in turn; hosts take none.
  const auto players = std::count_if(clients_.begin(), clients_.end() - 1,
                                     [](const auto& other) { return other->role == Role::Player; });
  c->team = role == Role::Host ? Team::None
            : oneTeam          ? Team::All
                               : (players % 2 == 0 ? Team::Delta : Team::Recon);

  net::ClientSettings settings;
  settings.nickname = c->nickname;
  settings.userId = fmt::format("headless-{}", index + 1);
  settings.serverAddress = options_.server;
  settings.masterOnlyRoomKeys = MatchMasterOnlyRoomKeys();
  settings.reconnect.enabled = true;
  settings.reconnect.giveUpAfter = kReconnectLimit;
  net::TransportFactory factory;
  if (shared_->network) {
    net::LoopbackNetwork* network = shared_->network.get();
    factory = [network](const std::string&) { return network->connect(); };
  } else {
    factory = net::enetTransportFactory();
  }
  c->client = std::make_unique<net::NetworkClient>(shared_->clock, std::move(factory), settings);
  c->subscription = c->client->addListener(*c);

  c->world =
      std::make_unique<World>(engine::WorldOptions{.name = c->nickname, .clock = &shared_->clock});
  World& world = *c->world;
  world.setLocal(std::make_unique<engine::Resources>(contentRoot()));
  // Several worlds share the process: settings stay in memory.
  world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  net::NetworkSystem::install(world, *c->client);
  // The selection cards and the touch controls take the world's touches; a
  // host only watches and touches nothing.
  if (role == Role::Player) ui::EventSystem::install(world);
  {
    World::Scope scope(world);
    game::RegisterCombatContent(world);
    game::RegisterBotTemplates(world);
    RegisterHeadlessPlayerTemplates(world);
    if (game::ks_GameData* data = game::ks_GameData::Instance()) {
      if (options_.gameData) options_.gameData(*data);
      c->coinsAtStart = StoredCoins(world, c->nickname);
    }
  }
  // The lobby's part of coming back from a room: the notices of why.
  world.registerScene(kMainMenu, [this, index](World& w) {
    Client& back = *clients_.at(static_cast<std::size_t>(index));
    engine::KeyValueStore& store = w.local<engine::KeyValueStore>();
    std::vector<std::string> notices;
    if (store.getInt(PropertiesKeys::KickKey) == 1) {
      store.setInt(PropertiesKeys::KickKey, 0);
      notices.emplace_back("kicked from the room");
    }
    if (Ref<game::ks_NexoGame> session = game::ks_NexoGame::Instance();
        session && session->hasAFKKick()) {
      session->hasAFKKick(false);
      notices.emplace_back("removed from the room for being idle");
    }
    for (std::string& notice : notices) {
      say(fmt::format("{} is back in the lobby: {}", back.nickname, notice));
      back.lobbyNotices.push_back(std::move(notice));
    }
  });
  const std::shared_ptr<const map::MapData> mapData = shared_->map;
  const std::shared_ptr<const nav::NavMesh> navMesh = shared_->navMesh;
  const std::uint32_t seed = options_.seed * 7919u + static_cast<std::uint32_t>(index);
  const int waitFor = options_.waitForPlayers;
  world.registerScene(mapData->name, [this, mapData, navMesh, seed, waitFor](World& w) {
    // First: ticked components register with it as they wake.
    w.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
    map::MapSceneOptions sceneOptions;
    game::ks_SpawnPoint::AddMapHook(sceneOptions);
    game::ks_FlagInfo::AddMapHook(sceneOptions);
    game::AddPlayerMapHooks(sceneOptions);
    game::AddBotMapHooks(sceneOptions);
    game::AddDamageAreaMapHooks(sceneOptions);
    {
      // Placed objects no game part builds yet become plain markers, with a warning each.
      engine::LogCapture quiet;
      map::buildMapScene(w, *mapData, sceneOptions, navMesh);
    }
    game::AddCombatPool(w);
    // The HUD, its first spawn through the card choice tapped by the
    // selection pilot, the kill feed's panel and the scoreboard's rows.
    Ref<ui::Canvas> canvas = ui::createCanvas(w, "Hud");
    game::HudLayout hud = game::BuildHud(*canvas);
    hud.Selector->UseGameDataCharacters();
    hud.Selector->gameObject().addComponent<game::ks_SelectionPilot>()->Seed = seed;
    game::ks_UIReferences& ui = *hud.Controller;
    if (ui.KillfeedPanel && ui.LocalKillPanel)
      game::AttachKillFeedPanel(canvas->gameObject(), ui.KillfeedPanel, ui.LocalKillPanel);
    game::AttachScoreboard(canvas->gameObject(), ui.Team1Panel, ui.Team2Panel, ui.TeamFFAPanel,
                           ui.SpectatorsCountText);
    // The pilots play through the touch controls.
    game::BuildTouchControls(w);
    Ref<GameObject> object = w.createObject("Match");
    object->addComponent<net::NetworkViewComponent>()->sceneViewId = 1;
    Ref<ks_GameManager> manager = object->addComponent<ks_GameManager>();
    manager->RandomSeed = seed;
    manager->WaitingPlayersAmount = waitFor;
    object->addComponent<game::ks_RoundTime>();
    object->addComponent<game::ks_RoomMenu>();
    object->addComponent<game::ks_RoomSettings>();
    // The bots' manager and the cover registry, after the match object it
    // finds at creation; in a room without bots it makes none.
    Ref<GameObject> bots = w.createObject("AIManager");
    bots->addComponent<net::NetworkViewComponent>()->sceneViewId = 2;
    bots->addComponent<game::ks_AIMananger>()->RandomSeed = seed;
    bots->addComponent<game::ks_AICovertPointManager>()->RandomSeed = seed;
    w.createObject("AFK")->addComponent<game::ks_AFK>();
    // The one-match results screen, hidden until the finish countdown ends.
    Ref<GameObject> results = w.createObject("GameFinish");
    Ref<GameObject> content = w.createObject("Content", results);
    content->setActive(false);
    results->addComponent<game::ks_GameFinish>()->Content = content;
    // The session object the lobby would have made; it outlives the scene.
    game::ks_NexoGame::Ensure(w);
    object->addComponent<game::ks_NexoCallbacks>();
    object->addComponent<HeadlessDrops>();
    // The account's feed first, so the match finds it; it hands every line
    // on to the room's kill feed.
    object->addComponent<HeadlessKillFeed>()->sink = [this](const HeadlessKill& kill) {
      if (!kill.notice) shared_->kills.push_back(kill);
      say(KillLine(kill));
    };
    object->addComponent<game::ks_KillFeed>();
  });
  c->client->connect();
  return index;
}

void HeadlessMatch::stepClient(Client& c) {
  switch (c.phase) {
    case Client::Phase::Connected:
      if (c.index == 0 && !shared_->roomCreated) {
        net::RoomOptions room;
        room.name = kRoomName;
        // The keys the lobby writes, listed to the room list in its order.
        const auto& info =
            *std::find_if(game::ks_GameData::Instance()->AllScenes.begin(),
                          game::ks_GameData::Instance()->AllScenes.end(),
                          [&](const auto& s) { return s.RealSceneName == options_.map; });
        room.properties = net::Hashtable{
            {std::string(PropertiesKeys::TimeRoomKey), Value(std::int32_t{options_.roundSeconds})},
            {std::string(PropertiesKeys::GameModeKey), Value(options_.mode)},
            {std::string(PropertiesKeys::SceneNameKey), Value(info.RealSceneName)},
            {std::string(PropertiesKeys::RoomRoundKey),
             Value(std::int32_t{options_.oneMatch ? 1 : 0})},
            {std::string(PropertiesKeys::TeamSelectionKey), Value(options_.autoTeam)},
            {std::string(PropertiesKeys::CustomSceneName), Value(info.ShowName)},
            {std::string(PropertiesKeys::RoomMaxKills), Value(std::int32_t{options_.maxKills})},
            {std::string(PropertiesKeys::RoomFriendlyFire), Value(false)},
            {std::string(PropertiesKeys::MaxPing), Value(std::int32_t{500})},
            {std::string(PropertiesKeys::WithBotsKey), Value(options_.bots > 0)},
        };
        if (!options_.botSkill.empty())
          room.properties.set(std::string(game::kBotSkillKey), Value(options_.botSkill));
        // The bot manager makes as many bots as the room has seats.
        if (options_.bots > 0) room.maxPlayers = static_cast<std::uint8_t>(options_.bots);
        for (const auto* key : {&PropertiesKeys::TimeRoomKey, &PropertiesKeys::GameModeKey,
                                &PropertiesKeys::SceneNameKey, &PropertiesKeys::RoomRoundKey,
                                &PropertiesKeys::TeamSelectionKey, &PropertiesKeys::CustomSceneName,
                                &PropertiesKeys::RoomMaxKills, &PropertiesKeys::RoomFriendlyFire,
                                &PropertiesKeys::MaxPing, &PropertiesKeys::WithBotsKey})
          room.lobbyProperties.emplace_back(*key);
        c.client->createRoom(std::move(room));
        c.phase = Client::Phase::Joining;
      } else if (shared_->roomCreated) {
        c.client->joinRoom(kRoomName);
        c.phase = Client::Phase::Joining;
      }
      break;
    case Client::Phase::Loading:
      // The manager resumes the queue as the scene wakes.
      if (c.client->isMessageQueueRunning() && c.manager()) c.phase = Client::Phase::Loaded;
      break;
    case Client::Phase::Loaded: {
      Ref<ks_GameManager> manager = c.manager();
      World::Scope scope(*c.world);
      if (c.role == Role::Host) {
        // The HUD's spectate button: no team, no spawn, the match goes on.
        if (Ref<game::ks_UIReferences> ui = game::ks_UIReferences::Instance())
          ui->SpectatorMode(true);
        say(fmt::format("{} watches the match", c.nickname));
        c.phase = Client::Phase::Watching;
        break;
      }
      // Before the spawn: the pilot of every life of this client reads them.
      HeadlessPilotSettings& pilot = c.world->local<HeadlessPilotSettings>();
      pilot.waypoints = shared_->waypoints;
      pilot.seed = options_.seed * 104729u + static_cast<std::uint32_t>(c.index);
      if (!options_.classes.empty())
        game::PlayerProperties::SavePlayerClass(
            options_.classes[static_cast<std::size_t>(c.index) % options_.classes.size()]);
      // The team through the room menu, as its join buttons do; with
      // automatic teams the menu picks one itself.
      if (!options_.autoTeam) {
        if (Ref<game::ks_RoomMenu> menu = game::ks_RoomMenu::Instance())
          menu->JoinTeam(TeamButton(c.team));
        else
          manager->SpawnPlayer(c.team);
      }
      c.selectingSince = time();
      c.phase = Client::Phase::Selecting;
      [[fallthrough]];
    }
    case Client::Phase::Selecting: {
      Ref<ks_GameManager> manager = c.manager();
      if (!manager || !manager->OurPlayer) {
        if (time() - c.selectingSince > kSelectionLimit)
          c.fail(fmt::format("{} could not spawn", c.nickname));
        break;
      }
      c.spawnedAt = manager->OurPlayer->transform().position();
      if (const net::Player* local = c.client->localPlayer())
        c.team = game::PlayerProperties::GetPlayerTeam(*local);
      say(fmt::format("{} spawned for team {} at {}", c.nickname, game::TeamName(c.team),
                      describe(manager->OurPlayer->transform().position())));
      c.phase = Client::Phase::Playing;
      break;
    }
    case Client::Phase::Playing: {
      // A new round resets the teams and removes the player: it chooses its
      // team again through the room menu.
      Ref<ks_GameManager> manager = c.manager();
      Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
      const net::Player* local = c.client->localPlayer();
      if (!manager || manager->OurPlayer || manager->GameFinish || !timer || timer->isFinish ||
          local == nullptr || game::PlayerProperties::GetPlayerTeam(*local) != Team::None)
        break;
      // With automatic teams the room menu hands them out again by itself.
      if (!options_.autoTeam) {
        Ref<game::ks_RoomMenu> menu = game::ks_RoomMenu::Instance();
        if (!menu) break;
        menu->JoinTeam(TeamButton(c.team));
      }
      c.selectingSince = time();
      c.phase = Client::Phase::Selecting;
      break;
    }
    case Client::Phase::InLobby:
      // Leaving fades to the main menu; without a HUD to fade, go at once.
      if (c.world->activeSceneName() != kMainMenu && time() - c.leftRoomAt > kFadeToLobby)
        c.world->loadScene(kMainMenu);
      break;
    default:
      break;
  }
}

void HeadlessMatch::watchState(Client& c) {
  if (c.phase != Client::Phase::Playing && c.phase != Client::Phase::Loaded &&
      c.phase != Client::Phase::Selecting && c.phase != Client::Phase::Watching)
    return;
  Ref<ks_GameManager> manager = c.manager();
  if (!manager) return;
  if (c.lastState != manager->GameMatchState) {
    if (c.lastState || manager->GameMatchState != MatchState::Starting)
      say(fmt::format("{} sees the match {}", c.nickname,
                      game::MatchStateName(manager->GameMatchState)));
    c.lastState = manager->GameMatchState;
  }
  // A round's end: the master's timer finishing (later rounds keep the match
  // state, so the state alone does not tell).
  World::Scope scope(*c.world);
  Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
  const bool finished = timer && timer->isFinish;
  if (finished && !c.roundFinished && c.client->isMasterClient()) recordRound(c);
  if (finished != c.roundFinished && c.roundFinished && c.client->isMasterClient())
    say(fmt::format("round {} starts", shared_->rounds.size() + 1));
  c.roundFinished = finished;
}

void HeadlessMatch::recordRound(Client& master) {
  World::Scope scope(*master.world);
  RoundResult result;
  result.round = static_cast<int>(shared_->rounds.size()) + 1;
  result.at = time();
  const net::Room* room = master.client->currentRoom();
  Ref<game::ks_RoomSettings> settings = game::ks_RoomSettings::Instance();
  if (settings) {
    result.winner = settings->GetWinnerName();
    result.delta = settings->TeamScore(Team::Delta);
    result.recon = settings->TeamScore(Team::Recon);
  }
  for (const net::Player* player : master.client->players())
    result.leaderKills = std::max(result.leaderKills, game::PlayerProperties::GetKills(*player));
  for (const BotRow& bot : botRows(master.index))
    result.leaderKills = std::max(result.leaderKills, bot.kills);
  const int limit =
      room ? game::PlayerProperties::ReadInt(room->customProperties, PropertiesKeys::RoomMaxKills)
           : 0;
  const bool oneTeam = options_.mode == "FFA";
  result.forced = shared_->forcing;
  shared_->forcing = false;
  result.killLimit =
      !result.forced && limit > 0 &&
      (oneTeam ? result.leaderKills >= limit : std::max(result.delta, result.recon) >= limit);
  std::string scores = oneTeam
                           ? fmt::format("top {} kills", result.leaderKills)
                           : fmt::format("{} {} : {} {}", game::TeamName(Team::Delta), result.delta,
                                         result.recon, game::TeamName(Team::Recon));
  say(fmt::format("round {} over {}: winner {}; {}", result.round,
                  result.forced      ? "by force (neither the clock nor the kill limit ended it)"
                  : result.killLimit ? "on the kill limit"
                                     : "on the clock",
                  result.winner.empty() ? "no one" : result.winner, scores));
  shared_->rounds.push_back(std::move(result));
}

const std::vector<HeadlessMatch::RoundResult>& HeadlessMatch::rounds() const {
  return shared_->rounds;
}

std::optional<MatchState> HeadlessMatch::masterState() {
  for (auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->phase == Client::Phase::InLobby ||
        !c->client->isMasterClient())
      continue;
    if (Ref<ks_GameManager> manager = c->manager()) return manager->GameMatchState;
  }
  return std::nullopt;
}

void HeadlessMatch::run(double seconds) {
  for (double t = 0.0; t < seconds - 1e-9; t += kFrame) {
    shared_->clock.advance(kFrame);
    if (shared_->server) {
      engine::LogTag tag("relay");
      shared_->server->service();
    }
    for (auto& c : clients_) {
      if (c->phase == Client::Phase::Left) continue;
      // Every client of the match logs in this one process: each line names its client.
      engine::LogTag tag(c->nickname);
      {
        World::Scope scope(*c->world);
        stepClient(*c);
      }
      // The thumbs touch the screen before the frame reads it.
      DriveOwnPlayer(*c->world, static_cast<float>(kFrame));
      c->world->step(kFrame);
      watchState(*c);
    }
  }
}

bool HeadlessMatch::runUntilSpawned(double limitSeconds) {
  const double until = time() + limitSeconds;
  while (time() < until) {
    const bool all = std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
      return c->phase == Client::Phase::Playing || c->phase == Client::Phase::Watching ||
             c->phase == Client::Phase::Left;
    });
    if (all) return true;
    run(kFrame);
  }
  return false;
}

void HeadlessMatch::disconnect(int index) {
  Client& c = *clients_.at(index);
  if (c.phase == Client::Phase::Left) return;
  say(fmt::format("{} leaves the match", c.nickname));
  c.phase = Client::Phase::Left;
  c.leaving = true;
  c.client->disconnect();
}

void HeadlessMatch::setScripted(bool scripted) {
  for (int i = 0; i < clientCount(); ++i) setScripted(i, scripted);
}

void HeadlessMatch::setScripted(int index, bool scripted) {
  Client& c = *clients_.at(index);
  if (c.phase == Client::Phase::Left) return;
  c.world->local<HeadlessPilotSettings>().scripted = scripted;
  ks_GameManager* manager = c.manager().get();
  if (manager == nullptr || !manager->OurPlayer) return;
  if (Ref<HeadlessPlayer> player = manager->OurPlayer->getComponent<HeadlessPlayer>())
    player->scripted = scripted;
}

void HeadlessMatch::finish() {
  for (auto& c : clients_) {
    if ((c->phase != Client::Phase::Playing && c->phase != Client::Phase::Watching) ||
        !c->client->isMasterClient())
      continue;
    World::Scope scope(*c->world);
    Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
    if (!timer || timer->isFinish) continue;
    shared_->forcing = true;
    timer->FinishRound();
  }
}

std::optional<std::string> HeadlessMatch::failure() const {
  for (const auto& c : clients_) {
    if (!c->failure.empty()) return c->failure;
    const bool joining = c->phase == Client::Phase::Connecting ||
                         c->phase == Client::Phase::Connected || c->phase == Client::Phase::Joining;
    if (joining && time() - c->addedAt > kJoinLimit)
      return fmt::format("{} did not get into the room within {} s (is the server running?)",
                         c->nickname, kJoinLimit);
  }
  return std::nullopt;
}

int HeadlessMatch::clientCount() const {
  return static_cast<int>(clients_.size());
}
bool HeadlessMatch::isActive(int index) const {
  return clients_.at(index)->phase != Client::Phase::Left;
}
bool HeadlessMatch::isInLobby(int index) const {
  return clients_.at(index)->phase == Client::Phase::InLobby;
}
const std::vector<std::string>& HeadlessMatch::lobbyNotices(int index) const {
  return clients_.at(index)->lobbyNotices;
}
bool HeadlessMatch::isSpawned(int index) const {
  return clients_.at(index)->phase == Client::Phase::Playing;
}
World& HeadlessMatch::world(int index) {
  return *clients_.at(index)->world;
}
net::NetworkClient& HeadlessMatch::client(int index) {
  return *clients_.at(index)->client;
}
ks_GameManager* HeadlessMatch::manager(int index) {
  return clients_.at(index)->manager().get();
}

std::optional<Vector3> HeadlessMatch::spawnPosition(int index) const {
  return clients_.at(index)->spawnedAt;
}

std::optional<Vector3> HeadlessMatch::ownPosition(int index) {
  ks_GameManager* gm = manager(index);
  if (gm == nullptr || !gm->OurPlayer) return std::nullopt;
  return gm->OurPlayer->transform().position();
}

Ref<GameObject> HeadlessMatch::playerOf(int watcher, int owner) {
  ks_GameManager* gm = manager(watcher);
  if (gm == nullptr) return {};
  if (watcher == owner) return gm->OurPlayer;
  const net::NetworkClient& ownerClient = client(owner);
  if (ownerClient.localPlayer() == nullptr) return {};
  const net::Player* player = client(watcher).player(ownerClient.localPlayer()->actorNumber);
  if (player == nullptr) return {};
  World::Scope scope(world(watcher));
  return gm->FindActor(*player);
}

std::optional<Vector3> HeadlessMatch::copyPosition(int watcher, int owner) {
  if (watcher == owner) return std::nullopt;
  Ref<GameObject> copy = playerOf(watcher, owner);
  if (!copy) return std::nullopt;
  return copy->transform().position();
}

std::vector<std::string> HeadlessMatch::finalLines() {
  std::vector<std::string> lines;
  for (int owner = 0; owner < clientCount(); ++owner) {
    if (!isActive(owner)) continue;
    if (clients_[owner]->role == Role::Host) {
      lines.push_back(fmt::format("{}: watching", clients_[owner]->nickname));
      continue;
    }
    const std::optional<Vector3> at = ownPosition(owner);
    if (!at) {
      lines.push_back(fmt::format("{}: {}", clients_[owner]->nickname,
                                  isSpawned(owner) ? "dead, waiting to respawn" : "not spawned"));
      continue;
    }
    std::string copies;
    for (int watcher = 0; watcher < clientCount(); ++watcher) {
      if (watcher == owner || !isActive(watcher)) continue;
      const std::optional<Vector3> copy = copyPosition(watcher, owner);
      copies += fmt::format("{}{} {}", copies.empty() ? "" : ", ", clients_[watcher]->nickname,
                            copy ? fmt::format("{:.3f} m", engine::distance(*copy, *at)) : "none");
    }
    lines.push_back(fmt::format("{} ({}) at {}; copies off by: {}", clients_[owner]->nickname,
                                game::TeamName(clients_[owner]->team), describe(*at),
                                copies.empty() ? "no other client" : copies));
  }
  // The bots as the master drives them, and how far each other client's copy is.
  int master = -1;
  for (int i = 0; i < clientCount(); ++i)
    if (isActive(i) && !isInLobby(i) && client(i).isMasterClient()) master = i;
  if (master < 0 || clientCount() < 2) return lines;
  std::vector<std::vector<BotSeen>> seen(static_cast<std::size_t>(clientCount()));
  for (int i = 0; i < clientCount(); ++i)
    if (i != master && isActive(i)) seen[static_cast<std::size_t>(i)] = bots(i);
  for (const BotSeen& bot : bots(master)) {
    if (bot.dead) continue;
    std::string copies;
    for (int watcher = 0; watcher < clientCount(); ++watcher) {
      if (watcher == master || !isActive(watcher)) continue;
      const std::vector<BotSeen>& theirs = seen[static_cast<std::size_t>(watcher)];
      const auto copy = std::find_if(theirs.begin(), theirs.end(), [&](const BotSeen& other) {
        return other.viewId == bot.viewId;
      });
      copies +=
          fmt::format("{}{} {}", copies.empty() ? "" : ", ", clients_[watcher]->nickname,
                      copy != theirs.end()
                          ? fmt::format("{:.3f} m", engine::distance(copy->position, bot.position))
                          : "none");
    }
    lines.push_back(fmt::format("{} ({}) at {}; copies off by: {}", bot.name,
                                game::TeamName(bot.team), describe(bot.position),
                                copies.empty() ? "no other client" : copies));
  }
  return lines;
}

const std::vector<HeadlessKill>& HeadlessMatch::kills() const {
  return shared_->kills;
}

std::vector<HeadlessMatch::BotSeen> HeadlessMatch::bots(int index) {
  Client& c = *clients_.at(index);
  std::vector<BotSeen> seen;
  if (c.phase == Client::Phase::Left) return seen;
  World::Scope scope(*c.world);
  // A dead bot's agent is switched off; its object stays until the death routine ends.
  for (const Ref<game::ks_AIShooterAgent>& agent :
       c.world->findObjectsOfType<game::ks_AIShooterAgent>(true)) {
    Ref<net::NetworkViewComponent> view = agent->getComponent<net::NetworkViewComponent>();
    seen.push_back(BotSeen{agent->AIName(), agent->AITeam, view ? view->viewId() : 0,
                           agent->transform().position(),
                           agent->death || !agent->enabled() ||
                               agent->gameObject().name().find("(die)") != std::string::npos});
  }
  std::sort(seen.begin(), seen.end(),
            [](const BotSeen& a, const BotSeen& b) { return a.viewId < b.viewId; });
  return seen;
}

std::vector<HeadlessMatch::BotRow> HeadlessMatch::botRows(int index) {
  Client& c = *clients_.at(index);
  std::vector<BotRow> rows;
  if (c.phase == Client::Phase::Left) return rows;
  World::Scope scope(*c.world);
  Ref<game::ks_AIMananger> manager = game::ks_AIMananger::Instance();
  if (!manager) return rows;
  for (const game::BotsStats& stat : manager->BotsStatistics())
    rows.push_back(BotRow{stat.Name, stat.Team, stat.Kills, stat.Deaths, stat.Score});
  return rows;
}

std::vector<HeadlessMatch::BotRow> HeadlessMatch::botRows() {
  for (int i = 0; i < clientCount(); ++i)
    if (isActive(i) && !isInLobby(i)) return botRows(i);
  return {};
}

std::vector<HeadlessMatch::ScoreRow> HeadlessMatch::scoreboard() {
  std::vector<ScoreRow> rows;
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->role == Role::Host) continue;
    const net::Player* player = c->client->localPlayer();
    if (player == nullptr) continue;
    rows.push_back(ScoreRow{
        c->nickname, std::string(game::TeamName(game::PlayerProperties::GetPlayerTeam(*player))),
        game::PlayerProperties::GetKills(*player), game::PlayerProperties::GetDeaths(*player),
        game::PlayerProperties::GetPlayerScore(*player)});
  }
  return rows;
}

std::vector<std::string> HeadlessMatch::scoreboardLines() {
  std::vector<ScoreRow> rows = scoreboard();
  // The bots' rows, as every scoreboard shows them beside the players'.
  for (const BotRow& bot : botRows())
    rows.push_back(ScoreRow{bot.name, std::string(game::TeamName(bot.team)), bot.kills, bot.deaths,
                            bot.score});
  std::stable_sort(rows.begin(), rows.end(), [](const ScoreRow& a, const ScoreRow& b) {
    return a.score != b.score ? a.score > b.score : a.kills > b.kills;
  });
  std::vector<std::string> lines;
  lines.push_back(
      fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6}", "player", "team", "kills", "deaths", "score"));
  int kills = 0;
  int deaths = 0;
  for (const ScoreRow& row : rows) {
    lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6}", row.name, row.team, row.kills,
                                row.deaths, row.score));
    kills += row.kills;
    deaths += row.deaths;
  }
  const auto withoutKiller =
      static_cast<int>(std::count_if(shared_->kills.begin(), shared_->kills.end(),
                                     [](const HeadlessKill& kill) { return kill.victim.empty(); }));
  lines.push_back(fmt::format("total: {} kills, {} deaths ({} without a killer); kill lines {}",
                              kills, deaths, withoutKiller,
                              shared_->kills.size() - static_cast<std::size_t>(withoutKiller)));
  return lines;
}

}  // namespace zorn::app

namespace zorn::app {

std::vector<HeadlessMatch::ResultRow> HeadlessMatch::results() {
  std::vector<ResultRow> rows;
  std::vector<ScoreRow> scores = scoreboard();
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->client->localPlayer() == nullptr) continue;
    const auto row = std::find_if(scores.begin(), scores.end(),
                                  [&](const ScoreRow& s) { return s.name == c->nickname; });
    if (row == scores.end()) continue;
    World::Scope scope(*c->world);
    rows.push_back(ResultRow{*row, StoredCoins(*c->world, c->nickname) - c->coinsAtStart});
  }
  return rows;
}

std::pair<int, int> HeadlessMatch::teamScores() {
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left) continue;
    // The scores the round is decided by (a DM team's are its kills).
    World::Scope scope(*c->world);
    if (Ref<game::ks_RoomSettings> settings = game::ks_RoomSettings::Instance())
      return {settings->TeamScore(Team::Delta), settings->TeamScore(Team::Recon)};
    if (const net::Room* room = c->client->currentRoom())
      return {game::PlayerProperties::GetRoomScore(*room, Team::Delta),
              game::PlayerProperties::GetRoomScore(*room, Team::Recon)};
  }
  return {0, 0};
}

std::vector<std::string> HeadlessMatch::resultsLines() {
  std::vector<ResultRow> rows = results();
  // Bots earn no coins: their column stays empty.
  for (const BotRow& bot : botRows()) {
    rows.push_back(ResultRow{
        ScoreRow{bot.name, std::string(game::TeamName(bot.team)), bot.kills, bot.deaths, bot.score},
        -1});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) {
    return a.score.score != b.score.score ? a.score.score > b.score.score
                                          : a.score.kills > b.score.kills;
  });
  std::vector<std::string> lines;
  if (options_.mode != "FFA") {
    // The scores the last round ended on: a kill in flight at the end may still
    // land on a copy, but it decided nothing.
    const auto [delta, recon] =
        rounds().empty() ? teamScores() : std::pair{rounds().back().delta, rounds().back().recon};
    lines.push_back(fmt::format("{} {} : {} {}", game::TeamName(Team::Delta), delta, recon,
                                game::TeamName(Team::Recon)));
  }
  lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6} {:>6}", "player", "team", "kills",
                              "deaths", "score", "coins"));
  for (const ResultRow& row : rows)
    lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6} {:>6}", row.score.name,
                                row.score.team, row.score.kills, row.score.deaths, row.score.score,
                                row.coins < 0 ? std::string("-") : std::to_string(row.coins)));
  return lines;
}

}  // namespace zorn::app
