// The match itself: it checks its options and content, builds the map and
// its navigation mesh once, runs the in-process relay, adds the clients
// (each a world with its relay client and the match scene), steps them side
// by side on one clock and answers what the commands and tests ask of it.
// A client's steps are in headless_client.cpp, the scene in
// headless_match_scene.cpp, what is printed at the end in
// headless_results.cpp.

#include "app/headless_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "app/headless_lobby.h"
#include "app/headless_match_internals.h"
#include "app/headless_match_scene.h"
#include "app/headless_player.h"
#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/AnimatorContent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/ks_NexoHelper.h"
#include "game/extras/ks_NexoStatistics.h"
#include "game/lobby/LobbyScene.h"
#include "game/lobby/ks_Lobby.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoundTime.h"
#include "game/rules/MatchAuthority.h"
#include "game/rules/MatchRules.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponClips.h"
#include "game/weapons/WeaponModels.h"
#include "platform/engine/clock.h"
#include "platform/engine/input.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_mesh.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/net/room_server.h"
#include "platform/ui/event_system.h"

namespace zorn::app {

using engine::GameObject;

namespace {

std::filesystem::path contentRoot() {
  return zorn::engine::Resources::defaultRoot();
}

// Parsed, never matched by prefix: "127.example.com" is a name for the resolver.
bool isLoopbackAddress(const std::string& address) {
  // The endpoint is filled in by the parse, so the host is looked at only after the parse
  // succeeded.
  net::Endpoint endpoint;
  std::string error;
  return net::parseEndpoint(address, endpoint, error) && net::isLoopbackIpv4(endpoint.host);
}

}  // namespace

// Loads into a copy of the coin record, so the world's game data keeps its own values. Without
// game data or a store the answer is 0. The game data comes from Instance() and the store from the
// world passed in, so addClient calls this inside that world's scope.
int StoredCoins(World& world, const std::string& userName) {
  const game::ks_GameData* data = game::ks_GameData::Instance();
  engine::KeyValueStore* store = world.findLocal<engine::KeyValueStore>();
  if (data == nullptr || store == nullptr) return 0;
  game::ks_GameData::VirtualCoin coins = data->VirtualCoins;
  coins.LoadCoins(*store, userName);
  return coins.UserCoins;
}

// Loads each kind of content once, only to see whether it loads, and drops the results. The answer
// names the first failure; an empty string means that everything checked here did load.
std::string UnusableMatchContent(const std::filesystem::path& root, const game::ks_GameData& data) {
  engine::Resources resources(root);
  const std::unique_ptr<game::ks_Localization> texts = game::ks_Localization::Load(resources);
  if (texts == nullptr) return "the localization did not load";
  // A localization that loaded only in part is refused too.
  if (texts->LanguagesLeftOut > 0) return "a language of the localization did not load";
  if (game::WeaponModels::Load(resources, data) == nullptr) return "the weapon models did not load";
  if (game::WeaponClips::Load(resources, data) == nullptr) return "the weapon clips did not load";
  for (std::string_view animator : {game::kBotAnimator, game::kPlayerAnimator, game::kCardAnimator})
    if (anim::AnimatorController::load(resources, animator) == nullptr)
      return fmt::format("the animator controller {} did not load", animator);
  // The bots' guns are checked against the game data of a world.
  engine::World world;
  // The resources must be in place before the scope opens and the guns are read; this world lasts
  // only until the function returns.
  world.setLocal(std::make_unique<engine::Resources>(root));
  engine::World::Scope scope(world);
  if (game::LoadBotGuns((root / "bots" / "weapons.json").string()).empty())
    return "the bots' guns did not load";
  return {};
}

// On failure the error is set and match stays null. The checks on mode, content, map name and
// server come before the map is loaded and its mesh built, and the match object is made only after
// all of them passed.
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
  // The map option is compared with RealSceneName, and the same string then names the JSON file
  // under the maps folder.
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
  // An empty server passes here and means the in-process relay is used further down.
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
  // The geometry has to be taken now, because the loaded map is moved into the shared state below.
  const nav::NavGeometry geometry = map::navigationGeometry(*loaded.map);
  // The mesh is built once and shared by the clients' scenes. The cached build is used only when a
  // cache path was given; both ways use the same default settings.
  nav::NavBuildResult navigation =
      options.navigationCache.empty()
          ? nav::NavMesh::build(geometry, nav::NavMeshSettings{})
          : nav::NavMesh::buildCached(geometry, nav::NavMeshSettings{}, options.navigationCache);
  if (!navigation.ok()) {
    made.error = fmt::format("map \"{}\": no navigation mesh: {}", options.map, navigation.error);
    return made;
  }

  // The options are moved into the match here, so the lines below read made.match->options_ and no
  // longer the parameter.
  made.match.reset(new HeadlessMatch(std::move(options)));
  Shared& shared = *made.match->shared_;
  shared.map = std::make_shared<const map::MapData>(std::move(*loaded.map));
  shared.navMesh = std::move(navigation.mesh);
  // The pilots walk between the spawn points and the kits.
  for (const char* kind : {"SpawnPoint", "AmmoKit", "MedicalKit"})
    for (const map::MapObject* point : shared.map->objectsOf(kind))
      shared.waypoints.push_back(point->position);
  // Only a match without an outside server gets a loopback network. Elsewhere a null network is
  // the sign of an outside server: startRelay then does nothing and addClient picks the ENet
  // transport.
  if (made.match->options_.server.empty()) {
    shared.network = std::make_unique<net::LoopbackNetwork>(shared.clock, made.match->options_.link,
                                                            made.match->options_.seed);
    // The settings must be complete before startRelay, which builds the server from them. They
    // stay in the shared state so that a relay started again after a stop gets the same rules.
    shared.relaySettings.masterOnlyMethods = game::MatchMasterOnlyMethods();
    shared.relaySettings.masterOnlyRoomKeys = game::MatchMasterOnlyRoomKeys();
    shared.relaySettings.roomWideMethods = game::MatchRoomWideMethods();
    shared.relaySettings.roomRules =
        game::MatchRulesFactory(data, contentRoot(), made.match->options_.rules);
    made.match->startRelay();
  }
  return made;
}

// Does nothing when no relay is running. The server is dropped before the transport it was built
// on.
void HeadlessMatch::stopRelay() {
  if (!shared_->server) return;
  say("the relay stops");
  shared_->server.reset();
  // Closing the transport ends every client's connection, as a killed process would.
  shared_->serverTransport.reset();
}

// Does nothing with an outside server or while a relay runs, so calling it twice is harmless.
// After stopRelay it listens anew and builds a fresh server on the shared clock.
void HeadlessMatch::startRelay() {
  if (!shared_->network || shared_->server) return;
  if (shared_->serverTransport == nullptr) shared_->serverTransport = shared_->network->listen();
  // The first start, from make, comes before there are clients and so prints nothing.
  if (!clients_.empty()) say("the relay starts again");
  shared_->server = std::make_unique<net::RoomServer>(*shared_->serverTransport, shared_->clock,
                                                      shared_->relaySettings);
}

HeadlessMatch::HeadlessMatch(HeadlessMatchOptions options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()) {}

HeadlessMatch::~HeadlessMatch() = default;

// Puts the match time in front of the line: at 12.5 s it prints "[  12.50s] " and then the text.
// Without a print option the line is dropped.
void HeadlessMatch::say(const std::string& line) const {
  if (options_.print) options_.print(fmt::format("[{:7.2f}s] {}", time(), line));
}

// Null while no relay runs in this process. The pointer belongs to the current server, so don't
// keep it across stopRelay.
const net::ServerCounters* HeadlessMatch::relayCounters() const {
  return shared_->server ? &shared_->server->counters() : nullptr;
}

double HeadlessMatch::time() const {
  return shared_->clock.now();
}

// Adds a client, builds its world and starts it in the lobby; getting into the room happens later,
// as run steps it. The returned index is its place in clients_. The client is held by pointer, so
// its address stays good for the callbacks below when the vector grows.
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
  // The count leaves out the new client and skips hosts: the first player sees 0 and gets Delta,
  // the second sees 1 and gets Recon, the third sees 2 and gets Delta again. In FFA each player
  // gets Team::All.
  c->team = role == Role::Host ? Team::None
            : oneTeam          ? Team::All
                               : (players % 2 == 0 ? Team::Delta : Team::Recon);

  net::ClientSettings settings;
  settings.nickname = c->nickname;
  settings.userId = fmt::format("headless-{}", index + 1);
  settings.serverAddress = options_.server;
  // The same list goes to the in-process relay in make, so both sides go by the same keys.
  settings.masterOnlyRoomKeys = game::MatchMasterOnlyRoomKeys();
  settings.reconnect.enabled = true;
  settings.reconnect.giveUpAfter = kReconnectLimit;
  net::TransportFactory factory;
  // In process, the address is ignored and the client connects straight to the loopback network.
  // The factory keeps a plain pointer, so the shared state must outlive the client.
  if (shared_->network) {
    net::LoopbackNetwork* network = shared_->network.get();
    factory = [network](const std::string&) { return network->connect(); };
  } else {
    factory = net::enetTransportFactory();
  }
  c->client = std::make_unique<net::NetworkClient>(shared_->clock, std::move(factory), settings);
  c->subscription = c->client->addListener(*c);

  // The world runs on the match's clock, which run advances once per frame, so clients and relay
  // agree on the time.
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
    // The registrations and Instance() work on the world whose scope is open. The block closes the
    // scope again before the scenes are set up.
    World::Scope scope(world);
    game::RegisterCombatContent(world);
    game::RegisterBotTemplates(world);
    RegisterHeadlessPlayerTemplates(world);
    if (game::ks_GameData* data = game::ks_GameData::Instance()) {
      // The gameData hook runs before the coins are read, so its changes are already in the
      // starting amount.
      if (options_.gameData) options_.gameData(*data);
      c->coinsAtStart = StoredCoins(world, c->nickname);
    }
  }
  // The lobby's part of coming back from a room: the notices of why.
  // Every client starts in the lobby and comes back to it from a room.
  world.registerScene(kMainMenu, [](World& w) {
    game::BuildLobbyScene(w);
    game::ks_NexoStatistics::Build(w);
  });
  // Captures the client's address and not c, which is a reference into the vector and would not
  // outlast this call. It is hooked up before the first lobby load below, so that load is reported
  // too.
  c->lobbyShown = world.onSceneLoaded([client = c.get()](const std::string& scene) {
    if (scene == kMainMenu) client->reportNotices();
  });
  MatchSceneSettings scene;
  scene.map = shared_->map;
  scene.navMesh = shared_->navMesh;
  // Gives each client its own seed, repeatable from run to run: with match seed 2, the client at
  // index 3 gets 2 * 7919 + 3 = 15841.
  scene.seed = options_.seed * 7919u + static_cast<std::uint32_t>(index);
  scene.waitForPlayers = options_.waitForPlayers;
  // Flag news is printed like a kill but kept out of the list that kills() returns.
  scene.killSink = [this](const HeadlessKill& kill) {
    if (!kill.notice) shared_->kills.push_back(kill);
    say(KillLine(kill));
  };
  scene.chatSink = [this](const std::string& line) { say(line); };
  // Only the first player added may ask for the kick vote; hosts and later players get -1, which
  // means not at all.
  scene.askKickAt = role == Role::Player && players == 0 ? options_.kickVoteAt : -1.0;
  scene.clock = [this] { return time(); };
  // The name is copied first because the next call moves scene, and its map pointer with it, into
  // the builder.
  const std::string sceneName = scene.map->name;
  world.registerScene(sceneName,
                      [scene = std::move(scene)](World& w) { BuildMatchScene(w, scene); });
  // Loaded last, once both scenes and the scene listener are registered. The connection starts
  // from the lobby this load has built.
  world.loadScene(kMainMenu);
  if (Ref<game::ks_Lobby> lobby = c->lobby()) lobby->ConnectNexo();
  return index;
}

const std::vector<HeadlessMatch::RoundResult>& HeadlessMatch::rounds() const {
  return shared_->rounds;
}

// Asks the first master client that is neither gone nor in the lobby and has a game manager. Empty
// when there is none, for instance while the clients are still joining.
std::optional<MatchState> HeadlessMatch::masterState() {
  for (auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->phase == Client::Phase::InLobby ||
        !c->client->isMasterClient())
      continue;
    if (Ref<ks_GameManager> manager = c->manager()) return manager->GameMatchState;
  }
  return std::nullopt;
}

// Steps the match in frames of kFrame: clock, relay, then the clients in the order they were
// added. What a client sends in its step waits for the relay's turn in the next frame.
void HeadlessMatch::run(double seconds) {
  // The small margin keeps rounding in the sum from adding a frame: run(kFrame) makes exactly one,
  // run(0) none.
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
        // The scope covers only stepClient and must close before the next client's turn; the calls
        // after it are handed the world itself.
        World::Scope scope(*c->world);
        stepClient(*c);
      }
      // The thumbs touch the screen before the frame reads it.
      DriveOwnPlayer(*c->world, static_cast<float>(kFrame));
      // The tap comes after the pilot and before the world's step, so a test can change the input
      // the frame is about to read.
      if (options_.inputTap) options_.inputTap(c->index, c->world->local<engine::InputState>());
      c->world->step(kFrame);
      // Looks at the client after its world has stepped, so it sees this frame's outcome.
      watchState(*c);
    }
    if (options_.frameTap) options_.frameTap();
  }
}

// Runs frame by frame until each client plays, watches or has left. A client in the lobby still
// counts as waiting. The check comes before the frame, so a match that is ready, or has no
// clients, returns true without moving the clock.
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

// A second call for the same client does nothing. The client keeps its place in the list, so the
// other indexes stay valid; an index out of range throws.
void HeadlessMatch::disconnect(int index) {
  Client& c = *clients_.at(index);
  if (c.phase == Client::Phase::Left) return;
  say(fmt::format("{} leaves the match", c.nickname));
  // Set before disconnect(), so that callbacks it raises on this client already find it gone on
  // purpose. From here on run skips it.
  c.phase = Client::Phase::Left;
  c.leaving = true;
  c.client->disconnect();
}

void HeadlessMatch::setScripted(bool scripted) {
  for (int i = 0; i < clientCount(); ++i) setScripted(i, scripted);
}

// The flag lives in two places: the world's pilot settings and the player object that exists now.
// Both are set so that they agree; without a player only the world's setting changes.
void HeadlessMatch::setScripted(int index, bool scripted) {
  Client& c = *clients_.at(index);
  if (c.phase == Client::Phase::Left) return;
  c.world->local<HeadlessPilotSettings>().scripted = scripted;
  ks_GameManager* manager = c.manager().get();
  if (manager == nullptr || !manager->OurPlayer) return;
  if (Ref<HeadlessPlayer> player = manager->OurPlayer->getComponent<HeadlessPlayer>())
    player->scripted = scripted;
}

// Ends the running round early through the master's round timer. Clients that are not master, or
// are not yet playing or watching, are passed over.
void HeadlessMatch::finish() {
  for (auto& c : clients_) {
    if ((c->phase != Client::Phase::Playing && c->phase != Client::Phase::Watching) ||
        !c->client->isMasterClient())
      continue;
    World::Scope scope(*c->world);
    Ref<game::ks_RoundTime> timer = game::ks_RoundTime::Instance();
    // A round that has already finished is left alone, so the forcing mark is not set for it.
    if (!timer || timer->isFinish) continue;
    // Marked before FinishRound, so whatever that call sets off can already see that the end was
    // forced.
    shared_->forcing = true;
    timer->FinishRound();
  }
}

// Goes through the clients in order and returns the first trouble: a failure the client recorded
// itself, or a join that took too long. Empty means no failure so far.
std::optional<std::string> HeadlessMatch::failure() const {
  for (const auto& c : clients_) {
    if (!c->failure.empty()) return c->failure;
    const bool joining = c->phase == Client::Phase::Connecting ||
                         c->phase == Client::Phase::Connected || c->phase == Client::Phase::Joining;
    // Measured from addClient on the match clock; exactly kJoinLimit is still in time.
    if (!joining || time() - c->addedAt <= kJoinLimit) continue;
    // The phase it got stuck in picks the message: still connecting points to the server, a named
    // room to the room list, and anything else gets the plain text.
    if (c->phase == Client::Phase::Connecting)
      return fmt::format("{} did not get into the room within {} s (is the server running?)",
                         c->nickname, kJoinLimit);
    if (options_.joinRoom && !options_.joinRoom->empty())
      return fmt::format(
          "{} did not get into room {:?} within {} s: the server lists no such "
          "open room (closed for the round's last 30 s, full, or gone)",
          c->nickname, *options_.joinRoom, kJoinLimit);
    return fmt::format("{} did not get into the room within {} s", c->nickname, kJoinLimit);
  }
  return std::nullopt;
}

int HeadlessMatch::clientCount() const {
  return static_cast<int>(clients_.size());
}
// A client in the lobby still counts as active; only leaving ends it.
bool HeadlessMatch::isActive(int index) const {
  return clients_.at(index)->phase != Client::Phase::Left;
}
bool HeadlessMatch::isInLobby(int index) const {
  return clients_.at(index)->phase == Client::Phase::InLobby;
}
const std::vector<std::string>& HeadlessMatch::lobbyNotices(int index) const {
  return clients_.at(index)->lobbyNotices;
}
// True only while playing: a client that watches is not spawned, though runUntilSpawned accepts
// it.
bool HeadlessMatch::isSpawned(int index) const {
  return clients_.at(index)->phase == Client::Phase::Playing;
}
World& HeadlessMatch::world(int index) {
  return *clients_.at(index)->world;
}
net::NetworkClient& HeadlessMatch::client(int index) {
  return *clients_.at(index)->client;
}
// Can be null, as the callers below check. Fetch it again after running the match, since a scene
// change can replace the manager.
ks_GameManager* HeadlessMatch::manager(int index) {
  return clients_.at(index)->manager().get();
}

std::optional<Vector3> HeadlessMatch::spawnPosition(int index) const {
  return clients_.at(index)->spawnedAt;
}

// Where the client's own world has its player; copyPosition gives the same player as another
// client sees him.
std::optional<Vector3> HeadlessMatch::ownPosition(int index) {
  ks_GameManager* gm = manager(index);
  if (gm == nullptr || !gm->OurPlayer) return std::nullopt;
  return gm->OurPlayer->transform().position();
}

// Finds the owner's player in the watcher's world. The two clients have separate Player objects,
// so the actor number links them: it is read from the owner's client and looked up in the
// watcher's. Empty when the owner has no local player or the watcher does not know that number.
Ref<GameObject> HeadlessMatch::playerOf(int watcher, int owner) {
  ks_GameManager* gm = manager(watcher);
  if (gm == nullptr) return {};
  if (watcher == owner) return gm->OurPlayer;
  const net::NetworkClient& ownerClient = client(owner);
  if (ownerClient.localPlayer() == nullptr) return {};
  const net::Player* player = client(watcher).player(ownerClient.localPlayer()->actorNumber);
  if (player == nullptr) return {};
  // FindActor has to search the watcher's world, so that world's scope is opened first.
  World::Scope scope(world(watcher));
  return gm->FindActor(*player);
}

// A client has no copy of its own player, so equal indexes give an empty result.
std::optional<Vector3> HeadlessMatch::copyPosition(int watcher, int owner) {
  if (watcher == owner) return std::nullopt;
  Ref<GameObject> copy = playerOf(watcher, owner);
  if (!copy) return std::nullopt;
  return copy->transform().position();
}

const std::vector<HeadlessKill>& HeadlessMatch::kills() const {
  return shared_->kills;
}

// Lists the bots as one client's world holds them, the dead included. A bot counts as dead by any
// of three signs: its death flag, a switched-off agent, or "(die)" in its object's name. A bot
// without a network view gets id 0.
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
  // Sorted by view id, because the search promises no order and lists from different clients
  // should line up.
  std::sort(seen.begin(), seen.end(),
            [](const BotSeen& a, const BotSeen& b) { return a.viewId < b.viewId; });
  return seen;
}

// Reads the score rows from this client's bot manager. A client that has left, or a world without
// a bot manager, gives no rows.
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

// Takes the rows of the first client that has neither left nor is in the lobby; the clients after
// it are not asked.
std::vector<HeadlessMatch::BotRow> HeadlessMatch::botRows() {
  for (int i = 0; i < clientCount(); ++i)
    if (isActive(i) && !isInLobby(i)) return botRows(i);
  return {};
}

}  // namespace zorn::app
