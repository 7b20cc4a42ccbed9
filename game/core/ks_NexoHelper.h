#pragma once

// The network-aware base of game components: the object's own view, the
// local player's team, the room's game mode and player lookups, all answered
// from the client of the component's world (none, false or defaults when the
// world has no network client).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace zorn::net {
class NetworkClient;
class NetworkViewComponent;
struct Player;
}  // namespace zorn::net

namespace zorn::game {

// A side of a match. The player property "Team" holds the name as text.
enum class Team { None = 0, Delta = 1, Recon = 2, All = 3 };
// FFA is the only one-team mode.
enum class GameMode { TDM = 0, FFA = 1, CTF = 2, DM = 3 };

inline constexpr GameMode kAllGameModes[] = {GameMode::TDM, GameMode::FFA, GameMode::CTF,
                                             GameMode::DM};

// "None", "Delta", "Recon", "All".
std::string_view TeamName(Team team);
// "TDM", "FFA", "CTF", "DM".
std::string_view GameModeName(GameMode mode);
// The mode of that exact name, else none.
std::optional<GameMode> ParseGameMode(std::string_view name);

class ks_NexoHelper : public engine::Component {
 public:
  ks_NexoHelper() = default;
  // A copy is a new component: it reads the room's mode afresh.
  ks_NexoHelper(const ks_NexoHelper& other) noexcept : engine::Component(other) {}

  // Cached game mode, valid once GameModeDownloaded is set.
  GameMode mGameMode = GameMode::FFA;
  // Scratch list returned by GetPlayersInTeam; valid until the room's player list changes.
  std::vector<const net::Player*> PlayerList;
  bool GameModeDownloaded = false;

  // The client of this component's world, or none.
  net::NetworkClient* Client() const;
  // The client of the current world, or none.
  static net::NetworkClient* CurrentClient();

  // The local player's "Team" property; none when absent or not a text.
  std::optional<std::string> myTeam() const;
  // Connected and joined to a room.
  bool isRoomReady() const;
  bool isConnected() const;
  // The object that carries the view with this id, or none.
  engine::Ref<engine::GameObject> FindPlayerRoot(std::int32_t view) const;
  engine::Ref<net::NetworkViewComponent> FindPlayerView(std::int32_t view) const;
  // The view on the object, else the first one among its children.
  static engine::Ref<net::NetworkViewComponent> GetNexoView(const engine::GameObject& go);
  // This object's view: on the object, else on its nearest parent.
  engine::Ref<net::NetworkViewComponent> nexoView() const;
  engine::Transform& Root() const;
  // None for a root object.
  engine::Transform* Parent() const;
  // This object's view belongs to the local client.
  bool isMine() const;
  // The object named after the player whose view the player owns, or none.
  // Two players may share a nickname: the owner check keeps them apart.
  engine::Ref<engine::GameObject> FindNexoPlayer(const net::Player* p) const;
  // The player's "Team" text; none when p is none, not connected, or absent.
  std::optional<std::string> GetTeam(const net::Player* p) const;
  // Recon or Delta by the "Team" text; All for anything else, none or offline.
  Team GetTeamEnum(const net::Player* p) const;
  // The room's mode, read once and kept; FFA (and retried next time) while
  // the room names no mode, and FFA outside a room.
  GameMode GetGameMode();
  // The local player's nickname, else "None".
  std::string LocalName() const;
  // The room's players whose "Team" text equals `team`, in player-list order.
  const std::vector<const net::Player*>& GetPlayersInTeam(std::string_view team);
  bool isOneTeamMode() { return GetGameMode() == GameMode::FFA; }
};

}  // namespace zorn::game
