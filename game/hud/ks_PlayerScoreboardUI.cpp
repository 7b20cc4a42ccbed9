/*
 * Drives one scoreboard row, which stands for either a player or a bot. Init decides which: a
 * bot's figures are copied into Bot, while a player is kept only as an actor number and looked up
 * again through Player() whenever he is needed, so the row holds no pointer to a player who has
 * left. Refresh rewrites the figures, or takes the row away once its player is gone or has changed
 * team. Clicks and kicks act on whoever the lookup finds at that moment.
 */
#include "game/hud/ks_PlayerScoreboardUI.h"

#include "game/config/ks_GameData.h"
#include "game/hud/Scoreboard.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/ui/button.h"

namespace zorn::game {

using engine::Log;

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

}  // namespace

void ks_PlayerScoreboardUI::awake() {
  // The listeners hold a Ref and test it before use, so a click that arrives after the row is
  // destroyed does nothing.
  engine::Ref<ks_PlayerScoreboardUI> self(this);
  if (engine::Ref<ui::Button> row = getComponent<ui::Button>())
    row->onClick.addListener([self] {
      if (self) self->OnClick();
    });
  if (KickButton)
    if (engine::Ref<ui::Button> kick = KickButton->getComponent<ui::Button>())
      kick->onClick.addListener([self] {
        if (self) self->Kick();
      });
}

// The actor number keeps the object names of namesakes apart: two players called Fox with numbers
// 3 and 7 become Fox3 and Fox7.
std::string ks_PlayerScoreboardUI::RowName(const net::Player& player) {
  return player.nickName + std::to_string(player.actorNumber);
}

// Returns null for a bot row that never had a player, where cachePlayer is 0, without a client, or
// when the client no longer knows the number. Callers have to check.
const net::Player* ks_PlayerScoreboardUI::Player() const {
  const net::NetworkClient* client = Client();
  return client != nullptr && cachePlayer != 0 ? client->player(cachePlayer) : nullptr;
}

bool ks_PlayerScoreboardUI::isLocalRow() const {
  const net::Player* player = Player();
  return player != nullptr && player->isLocal;
}

void ks_PlayerScoreboardUI::Init(const net::Player* player, engine::Ref<Scoreboard> uir,
                                 const BotsStats* bot) {
  engine::World::Scope scope(world());
  UIReference = std::move(uir);
  if (!BackgroundImage) BackgroundImage = getComponent<ui::Image>();
  // A bot wins over a player if both are given.
  if (bot != nullptr) {
    Bot = *bot;
    InitBot();
    return;
  }
  if (player == nullptr) return;
  // Other methods test Bot first, so a row that once showed a bot would go on acting as one
  // without this reset.
  Bot.reset();
  cachePlayer = player->actorNumber;
  gameObject().setName(RowName(*player));
  if (player->isLocal && BackgroundImage) {
    // Only the opacity changes, so the row keeps the tint it already had.
    ui::Color color = BackgroundImage->color();
    color.a = kOwnRowAlpha;
    BackgroundImage->setColor(color);
  }
  // Remembered so that Refresh can notice a later change of team.
  InitTeam = PlayerProperties::GetPlayerTeam(*player);
  WriteTexts(*player);
  const net::NetworkClient* client = Client();
  const ks_GameData* data = ks_GameData::Instance();
  // Set in both cases, so a row that is initialised again also hides a button it showed before.
  SetActive(KickButton, client != nullptr && client->isMasterClient() && !player->isLocal &&
                            data != nullptr && data->MasterCanKickPlayers);
  SetActive(LevelIcon, false);
}

// Serves the first fill as well as each Refresh. The figures come from the copy in Bot, so new
// ones appear only after that copy has been replaced.
void ks_PlayerScoreboardUI::InitBot() {
  if (!Bot) return;
  gameObject().setName(Bot->Name);
  if (NameText) NameText->text = Bot->Name;
  if (KillsText) KillsText->text = std::to_string(Bot->Kills);
  if (DeathsText) DeathsText->text = std::to_string(Bot->Deaths);
  if (ScoreText) ScoreText->text = std::to_string(Bot->Score);
  InitTeam = Bot->Team;
  SetActive(KickButton, false);
  SetActive(LevelIcon, false);
}

void ks_PlayerScoreboardUI::WriteTexts(const net::Player& player) {
  if (NameText) NameText->text = PlayerProperties::NickNameAndRole(player);
  if (KillsText) KillsText->text = std::to_string(PlayerProperties::GetKills(player));
  if (DeathsText) DeathsText->text = std::to_string(PlayerProperties::GetDeaths(player));
  if (ScoreText) ScoreText->text = std::to_string(PlayerProperties::GetPlayerScore(player));
}

void ks_PlayerScoreboardUI::Refresh() {
  if (Bot) {
    InitBot();
    return;
  }
  const net::Player* player = Player();
  // A row belongs to the panel of the team it was made for. When its player goes from Delta to
  // Recon, the row is removed, not moved.
  if (player == nullptr || PlayerProperties::GetPlayerTeam(*player) != InitTeam) {
    // The next pass makes the row again under the right panel.
    if (UIReference) UIReference->RemoveUIPlayer(*this);
    Destroy();
    // Returning here also keeps a null player from reaching WriteTexts.
    return;
  }
  WriteTexts(*player);
}

void ks_PlayerScoreboardUI::Kick() {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  const ks_GameData* data = ks_GameData::Instance();
  const net::Player* player = Player();
  // Checked now, not when the row was made: the master may have changed since.
  if (client == nullptr || !client->isMasterClient() || data == nullptr ||
      !data->MasterCanKickPlayers || player == nullptr || player->isLocal) {
    Log::warning("Scoreboard kick of {} refused: only the master client kicks other players",
                 name());
    return;
  }
  if (auto* kicker = world().findInterface<IPlayerKicker>())
    kicker->KickPlayer(*player);
  else
    Log::warning("Scoreboard kick of {}: no kick service in the scene", name());
}

void ks_PlayerScoreboardUI::OnClick() {
  const net::Player* player = Player();
  // Bot rows, the local player's own row and rows whose player has left open no pop-up.
  if (Bot || player == nullptr || player->isLocal) return;
  if (auto* popUp = world().findInterface<IScoreboardPopUp>())
    popUp->OpenScoreboardPopUp(true, player->actorNumber);
}

void ks_PlayerScoreboardUI::Destroy() {
  // Destroys the whole row object, not just this component.
  world().destroy(gameObject().ref());
}

// A player who has left counts as 0, so the score can still be asked for until Refresh removes the
// row.
int ks_PlayerScoreboardUI::GetScore() const {
  if (Bot) return Bot->Score;
  const net::Player* player = Player();
  return player != nullptr ? PlayerProperties::GetPlayerScore(*player) : 0;
}

}  // namespace zorn::game
