#pragma once

// The lobby scene's controller: settles the player name, connects to the
// relay and joins its lobby, lists the rooms while shown, makes rooms from
// the chosen options, joins rooms (password checked by the relay, ping
// limit here), finds a match automatically, and once in a room loads the
// map the room names. A failed create or join is undone and said; the kick
// and idle notices of the last room are shown when the lobby comes back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/lobby/LobbyRooms.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::ui {
class CanvasGroup;
class Dropdown;
class Text;
class InputField;
class Toggle;
}  // namespace zorn::ui

namespace zorn::game {

class ks_RoomInfo;
class ks_LobbyChat;

class ks_Lobby : public ks_NexoHelper, public net::ClientListener {
 public:
  enum class LobbyState { PlayerName = 0, MainMenu, Host, Join, Settings, ChangeServer, Quit };
  enum class SeverRegionCode { eu = 0, us, asia, jp, none, au, usw, sa, cae, kr, in, ru, rue };
  // "eu" .. "rue" by value.
  static std::string_view RegionName(SeverRegionCode code);
  // The region a drop-down index stands for ("none" is never offered).
  static SeverRegionCode RegionOfDropdown(int index);

  std::string playerName;
  std::string hostName;
  int MainMenuWindow = 2;
  std::string AppVersion = "1.0";
  std::string RoomNamePrefix = "VantreRoom {0}";
  std::string PlayerNamePrefix = "Guest {0}";
  SeverRegionCode DefaultServer = SeverRegionCode::usw;
  std::vector<int> maxPlayers{6, 2, 4, 8};
  int players = 0;
  std::vector<int> RoomTime{600, 300, 900, 1200};  // [Units: s]
  int r_Time = 0;
  std::vector<int> RoomKills{50, 100, 150, 200};
  int CurrentMaxKills = 0;
  std::vector<int> MaxPing{100, 200, 500, 1000};  // [Units: ms] 0: no limit
  int CurrentMaxPing = 0;
  std::vector<std::string> GameModes;
  int CurrentGameMode = 0;
  bool GamePerRounds = false;
  bool AutoTeamSelection = false;
  bool FriendlyFire = false;
  int CurrentScene = 0;
  std::string CachePlayerName;
  int PendingRegion = -1;
  bool FirstConnectionMade = false;
  bool AppQuit = false;
  bool isSeekingMatch = false;
  bool serverchangeRequested = false;
  // The room whose password is asked for.
  std::optional<net::RoomInfo> checkingRoom;
  // [Units: s] the automatic search waits this long before it asks.
  float SeekingTime = 3.0f;
  // With no room to join, the automatic search makes a public room; off, it
  // says so instead.
  bool CreateIfNoMatch = true;
  // Seeds the lobby's own draws (room and guest names, the public room), so
  // they leave the world's sequence to the match.
  std::uint32_t RandomSeed = 1;
  // [Units: ms] at or above this the high-ping notice shows.
  int HighPing = 400;

  // The lobby music: a clip resource, faded in at the start up to
  // BackgroundVolume (the stored setting, at most MaxBackgroundVolume) and
  // out when leaving for a room. Empty: no music.
  std::string BackgroundSound;
  float MaxBackgroundVolume = 0.3f;
  float BackgroundVolume = 0.3f;
  engine::Ref<audio::AudioSource> BackSource;
  // The start-up's black screen and the loading screen (an animator with a
  // "show" flag and state among its children); opacity from FadeCurve.
  engine::Ref<ui::CanvasGroup> BlackScreen;
  engine::Ref<ui::CanvasGroup> LoadingScreen;
  engine::Ref<ui::Text> LoadingScreenText;
  // Maps a fade's parameter, 1 down to 0, to an opacity. [Limit: 0..1]
  std::function<float(float)> FadeCurve = [](float d) { return d < 0.0f ? 0.0f : d; };

  // Windows and panels; any may be missing (a headless lobby has few).
  std::vector<engine::Ref<engine::GameObject>> MenusUI;
  engine::Ref<engine::GameObject> FadeImage;
  engine::Ref<engine::GameObject> EnterPasswordUI;
  engine::Ref<engine::GameObject> PingKickMessageUI;
  engine::Ref<engine::GameObject> AFKKickMessageUI;
  engine::Ref<engine::GameObject> SeekingMatchUI;
  engine::Ref<engine::GameObject> KickMessageUI;
  engine::Ref<engine::GameObject> DisconnectCauseUI;
  engine::Ref<engine::GameObject> MaxPingMessageUI;
  // Says why a create or join did not work.
  engine::Ref<engine::GameObject> LobbyMessageUI;
  engine::Ref<engine::GameObject> RoomListPanel;
  // The template of a room list entry (its labels and join button); empty
  // or unknown: a bare entry. Entries stack down from the first one's place.
  std::string RoomInfoPrefab;
  engine::Ref<ui::Text> PlayerNameText;
  engine::Ref<ui::Text> PasswordLogText;
  engine::Ref<ui::Text> NoRoomText;
  engine::Ref<ui::Text> DisconnectCauseText;
  engine::Ref<ui::Text> LobbyMessageText;
  engine::Ref<ui::Text> MaxPlayerText;
  engine::Ref<ui::Text> RoundTimeText;
  engine::Ref<ui::Text> MaxKillsText;
  engine::Ref<ui::Text> MaxPingText;
  engine::Ref<ui::Text> GameModeText;
  engine::Ref<ui::Text> MapNameText;
  engine::Ref<ui::InputField> PlayerNameField;
  engine::Ref<ui::InputField> RoomNameField;
  engine::Ref<ui::InputField> PassWordField;
  engine::Ref<ui::Toggle> WithBotsToggle;
  // The twelve regions offered, in drop-down order.
  engine::Ref<ui::Dropdown> ServersDropdown;

  // Where the relay's device key is kept between runs.
  static constexpr std::string_view DeviceKeyKey = "zorn.lobby.device";
  // The lobby's chat: connected in the lobby, left for a room.
  engine::Ref<ks_LobbyChat> LobbyChat;
  // The room list entries shown now, in the order received.
  std::vector<engine::Ref<ks_RoomInfo>> CacheRoomList;
  // Every notice shown since the scene started, in order ("kicked from the
  // room", ...), and the last create or join failure.
  std::vector<std::string> Notices;
  // The staff role the relay accepted for this name (as rooms show it); empty
  // for everyone else.
  std::string StaffRole;
  std::string LobbyMessage;
  int LobbyMessages = 0;

  // ---- name
  void EnterName(const std::string& text);
  void EnterPassword(const std::string& text);
  void ClosePassField();
  // ---- connection and region
  void ConnectNexo();
  void ChangeServerCloud(int id);
  void Disconect();
  // Selects the stored region ("zorn.lobby.region") in the drop-down.
  void SetRegionDropdown();
  // ---- windows
  void ChangeWindow(int id, int id2 = -1);
  // ---- room options
  void ChangeMaxPlayer(bool plus);
  void ChangeRoundTime(bool plus);
  void ChangeMaxKills(bool plus);
  void ChangeMaxPing(bool fowr);
  void ChangeGameMode(bool plus);
  void ChangeMap(bool plus);
  void ChangeAutoTeamSelection(bool b) { AutoTeamSelection = b; }
  void ChangeFriendlyFire(bool b) { FriendlyFire = b; }
  void ChangeGamePerRound(bool b) { GamePerRounds = b; }
  void ChangeRoomName(const std::string& t) { hostName = t; }
  // ---- rooms
  // The room of the chosen options.
  LobbyRoomChoice ChosenRoom() const;
  void CreateRoom();
  // The create path with a choice made elsewhere (a command's options).
  void CreateRoom(const LobbyRoomChoice& choice);
  void AutoMatch();
  // A room list entry's join: the ping limit, then the password or the join.
  void JoinListedRoom(const net::RoomInfo& room);
  void CheckRoomPassword(const net::RoomInfo& room);
  void OnEnterPassworld(const std::string& pass);
  // A friend's room: as a listed room when listed (ping limit, password),
  // else a plain join the relay judges.
  void JoinFriendRoom(const std::string& name);
  // The listed room of that name, or none.
  const net::RoomInfo* FindListedRoom(const std::string& name) const;
  // ---- class and notices
  void OnChangeClass(int playerClass);
  void CloseKickMessage();
  void CloseLobbyMessage();
  // The settings window's Save and reset (the persisted settings).
  void Save();
  void ResetSettings();

  // ---- lifecycle
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;

  // ---- service callbacks
  void onConnected() override;
  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onRoomListUpdate(const std::vector<net::RoomInfo>& rooms) override;
  void onJoinedRoom() override;
  // Keeps a newly issued device key, so the next run is the same user.
  void onSessionOpened(const std::string& identity, const std::string& deviceKey,
                       bool restored) override;
  void onCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void onJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void onJoinRandomFailed(net::ErrorCode code, const std::string& message) override;
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;
  void onStaffLogin(bool accepted, const std::string& role, const std::string& reason) override;

 private:
  void GetPlayerName();
  void GeneratePlayerName();
  void AcceptName(const std::string& name, bool store);
  void GoToMainMenu();
  void ServerList(const std::vector<net::RoomInfo>& rooms);
  void ShowNotices();
  void SetUpUI();
  void CreatePublicRoom();
  void JoinByName(const std::string& name, const std::string& password);
  // Undoes the fade of a create or join and says why.
  void ShowLobbyMessage(const std::string& message);
  void MoveToGameScene();
  void SetActive(const engine::Ref<engine::GameObject>& object, bool active);
  int Ping() const;
  engine::Routine SeekMatch();
  engine::Routine StartFade();
  // The music and the screens of the start-up (LobbyScreens.cpp).
  void StartMusic();
  void ShowLoading(bool autoHide, float showTime = 2.0f);
  void FadeMusic(bool up);
  engine::Routine BlackScreenFade();
  engine::Routine ShowLoadingScreen(bool autoHide, float showTime);
  engine::Routine FadeAudioBack(bool up);
  engine::RoutineHandle loading_{};
  engine::RoutineHandle music_{};

  // A join or create sent and not answered yet.
  engine::Random random_;
  // A reserved name's password, sent to the relay once connected.
  std::string staffPassword_;
  bool joining_ = false;
  bool seekingAuto_ = false;
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
