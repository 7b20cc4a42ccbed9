#pragma once

// The match scene's owner of the local player's life cycle and of the shared
// match state: spawns the local player at a spawn point of its team, keeps
// the registry of remote players and bots, stores the match state the master
// client announces (RPCMatchState, RPCSyncGame on its network view), decides
// when a waiting match may start, and reacts to players joining, the master
// changing and the connection going.
//
// The object carries a NetworkViewComponent with a scene view id; the
// manager's remote calls travel through it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchCalls.h"
#include "game/match/MatchParts.h"
#include "game/match/MatchTypes.h"
#include "game/match/ks_SpawnPoint.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"
#include "platform/net/network_view.h"

namespace zorn::engine {
class Transform;
}

namespace zorn::game {

// One actor known to the manager. Actors are told apart by their network
// identity (owner actor number for players, view id for room objects), never
// by name: two players may share a nickname.
struct SceneActors {
  std::string Name;
  engine::Ref<engine::GameObject> Actor;
  engine::Ref<net::NetworkViewComponent> ActorView;
  bool isRealPlayer = false;
  bool isAlive = false;
  // Owner of the actor's view; 0 for bots (room objects).
  std::int32_t ActorNumber = 0;
  std::int32_t ViewID = 0;
};

class ks_GameManager : public ks_NexoHelper, public net::ClientListener {
 public:
  // Per-world statics, reset when the world is made.
  struct Statics {
    // View id of the local player object (written by the damage manager).
    std::int32_t m_view = -1;
    bool isAlive = false;
    int SuicideCount = 0;
    bool Joined = false;
  };
  static Statics& Static();
  static Statics& Static(engine::World& world);

  static constexpr float kSpawnHeight = 0.55f;

  ks_GameManager() { LocalActor.isRealPlayer = LocalActor.isAlive = true; }

  int Headshots = 0;
  engine::Ref<engine::GameObject> OurPlayer;
  // The overview camera's object, shown while the local player is not spawned.
  engine::Ref<engine::GameObject> m_RoomCamera;
  bool DrawSpawnPoints = true;
  std::vector<engine::Ref<ks_SpawnPoint>> AllSpawnPoints;
  std::vector<engine::Ref<ks_SpawnPoint>> ReconSpawnPoint;
  std::vector<engine::Ref<ks_SpawnPoint>> DeltaSpawnPoint;
  int currentReconSpawnPoint = 0;
  int currentDeltaSpawnPoint = 0;
  std::vector<const net::Player*> connectedPlayerList;
  bool EnterInGamePlay = false;
  bool GameFinish = false;
  std::vector<SceneActors> OthersActorsInScene;
  SceneActors LocalActor;
  MatchState GameMatchState = MatchState::Starting;
  Team LocalPlayerTeam = Team::None;
  int WaitingPlayersAmount = 1;
  // [Units: s of game time]
  float StartPlayTime = 0.0f;
  // Seeds the spawn choices of this client. Set before the scene starts.
  std::uint32_t RandomSeed = 1;

  bool isEnterinGamePlay() const { return EnterInGamePlay; }
  // The manager of the current world's scene, found and cached on first use.
  static engine::Ref<ks_GameManager> Instance();

  // --- Spawning ---
  void SpawnPlayer(Team t_team);
  void SpawnSelectedPlayer(const ks_PlayerSelectorInfo& info, Team t_team);
  void SpawnPlayerIfAlreadyInstanced();
  void DestroyPlayer(bool ActiveCamera);
  // False (and a log line) for an empty list.
  bool GetSpawn(const std::vector<engine::Ref<ks_SpawnPoint>>& list, engine::Vector3& position,
                engine::Quaternion& rotation);
  void RegisterSpawnPoint(ks_SpawnPoint* point);
  engine::Ref<ks_SpawnPoint> GetAnSpawnPoint();
  engine::Ref<ks_SpawnPoint> GetAnTeamSpawnPoint(Team team, bool sequencial);
  // The character spawned when the scene has no character selector.
  static ks_PlayerSelectorInfo DefaultCharacter(Team team);

  // --- Match state ---
  bool WaitForPlayers(int MinPlayers);
  void SetGameState(MatchState state);
  void CheckPlayersInMatch();
  float PlayedTime() const;
  // Remote calls; only the master client's count, whatever the arguments say.
  void RPCMatchState(const MatchStateCall& call, const net::MessageInfo& info);
  void RPCSyncGame(const SyncGameCall& call, const net::MessageInfo& info);

  // --- Actor registry ---
  void OnRemoteActorChange(engine::Transform* trans, bool spawning, bool isRealPlayer);
  engine::Ref<engine::GameObject> FindActor(std::int32_t ViewID) const;
  engine::Ref<engine::GameObject> FindActor(const net::Player& player) const;
  // By object name; with two actors of one name, the first. Prefer the two above.
  const SceneActors* FindActor(const std::string& actorName) const;
  void OnGameFinish() {}

  // The engine's quit: leave the service.
  void OnApplicationQuit();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  void onPlayerEnteredRoom(const net::Player& player) override;
  void onPlayerLeftRoom(const net::Player& player) override;
  void onMasterClientSwitched(const net::Player& newMaster) override;
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;
  void onPlayerPropertiesUpdate(const net::Player& target, const net::Hashtable& changed) override;

 private:
  void ShowWaitingText();
  // Players and the bots that play for the team, or for any team.
  int PlayersInTeam(Team team) const;
  int PlayersInMatch() const;
  template <class T>
  T* Part() const;

  engine::Transient<engine::Random> random_;
  engine::Transient<net::ListenerSubscription> listening_;
  bool subscribed_ = false;
};

}  // namespace zorn::game
