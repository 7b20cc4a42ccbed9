/*
 * Turns a finished match into ready-made strings and a single coin payment, then handles the way
 * out. CollectData reads the manager, the round standing and the game data, and fills Results,
 * Winner and the texts. Show passes the whole object to the view, so CollectData has to run first
 * for the view to have anything to draw. Show also starts the timer that ends in GoToLobby.
 */
#include "game/match/ks_GameFinish.h"

#include <fmt/format.h>

#include "game/config/LocalizedTextIds.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_Localization.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

// Without localization the label is empty and the figures still print, so seven kills read ":
// <b>7</b>".
std::string Label(const ks_Localization* texts, int id, bool plural = false) {
  if (texts == nullptr) return {};
  return ToUpperText(plural ? texts->GetTextPlural(id) : texts->GetText(id));
}

}  // namespace

void ks_GameFinish::awake() {
  if (Content) Content->setActive(false);
}

// Minutes don't roll over into hours: 754 s gives "12:34" and 3725 s gives "62:05".
std::string ks_GameFinish::FormatPlayed(int seconds) {
  return fmt::format("{0:02}:{1:02}", seconds / 60, seconds % 60);
}

void ks_GameFinish::CollectData() {
  // The coins of a match are added once, however often the end is announced.
  if (Collected) return;
  net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  const ks_GameData* data = ks_GameData::Instance();
  // Collected is still false on this path, so a later call can try again once both exist.
  if (local == nullptr || data == nullptr) {
    Log::warning("Match results not collected: {}",
                 local == nullptr ? "no local player" : "no game data");
    return;
  }
  Collected = true;
  const Ref<ks_GameManager> manager = ks_GameManager::Instance();
  const float played = manager ? manager->PlayedTime() : 0.0f;
  const int headshots = manager ? manager->Headshots : 0;
  const RoundStanding state = ks_RoundTime::RoundState(*this);
  Winner = MatchEnd::GetWinner(state, *data);
  Results = MatchEnd::CollectResults(*local, played, headshots,
                                     MatchEnd::LocalPlayerWon(state, Winner, *local), *data);

  const ks_Localization* texts = ks_Localization::Instance();
  const MatchResults& r = Results;
  PlayerNameText = local->nickName;
  KillsText = fmt::format("{0}: <b>{1}</b>", Label(texts, TextId::Kills), r.Kills);
  DeathsText = fmt::format("{0}: <b>{1}</b>", Label(texts, TextId::Deaths), r.Deaths);
  // The headshot bonus has its own line below, so it is taken out here: a score of 1200 with a
  // bonus of 150 shows 1050. The subtraction is done in long long.
  ScoreText = fmt::format("{0}: <b>{1}</b>", Label(texts, TextId::Score),
                          static_cast<long long>(r.Score) - r.HeadshotBonus);
  WinScoreText = FormatText(Label(texts, TextId::WinBonus), r.WinBonus);
  KDRText = fmt::format("{0}\n<size=10>KDR</size>", r.KDR);
  TimePlayedText = fmt::format("{0} <b>{1}</b> +{2}", Label(texts, TextId::TimePlayed),
                               FormatPlayed(r.SecondsPlayed), r.TimeBonus);
  HeadshotsText = fmt::format("{0} <b>{1}</b> +{2}", Label(texts, TextId::HeadShot, true),
                              r.Headshots, r.HeadshotBonus);
  TotalScoreText =
      fmt::format("{0}\n<size=9>{1}</size>", r.Total, Label(texts, TextId::TotalScore));

  if (r.Coins >= 1) ks_GameData::Instance()->VirtualCoins.SetCoins(r.Coins, local->nickName);
  Log::info("Match results for {}: score {}, total {}, coins {}", local->nickName, r.Score, r.Total,
            r.Coins);
}

void ks_GameFinish::Show() {
  Shown = true;
  if (Content) Content->setActive(true);
  if (auto* view = MatchEnd::FindPart<IGameFinishView>(world())) view->ShowResults(*this);
  invoke("AutoLeave", kAutoLeave, [this] { GoToLobby(); });
}

void ks_GameFinish::GoToLobby() {
  // Drops the pending AutoLeave, so leaving by the button isn't followed by a second departure.
  cancelInvoke();
  net::NetworkClient* client = Client();
  if (client != nullptr && client->isConnected()) {
    if (client->inRoom()) client->leaveRoom();
    return;
  }
  const ks_GameData* data = ks_GameData::Instance();
  ks_UtilityHelper::LoadLevel(data != nullptr ? data->MainMenuScene : ks_GameData().MainMenuScene);
}

}  // namespace zorn::game
