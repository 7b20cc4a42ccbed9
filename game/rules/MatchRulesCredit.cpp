// Kill and score credit on the relay. Each client writes its own "Kills" and
// "Score" (the killer's client when its hit kills, the capturer's when the
// master announces its capture), so a modified client could write any
// number: the rules count what each player earned from what they judged
// (at most one kill for each enemy life it hit) and refuse a write above it. Lowering is always
// allowed (a new round's reset, which also restarts the count).

#include <algorithm>

#include "game/bots/BotCalls.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/match/FlagState.h"
#include "game/match/ks_FlagInfo.h"
#include "game/rules/MatchRules.h"
#include "game/rules/MatchRulesState.h"

namespace zorn::game {

using net::RuleVerdict;
using net::Value;

void MatchRules::creditKill(Player& killer, bool enemy, bool headshot) {
  // A team kill (or a suicide) earns nothing.
  if (!enemy || !data_) return;
  killer.kills.earned += 1;
  killer.score.earned +=
      data_->ScoreReward.ScorePerKill + (headshot ? data_->ScoreReward.ScorePerHeadShot : 0);
}

void MatchRules::onPlayerHit(Player& victim, Player* shooter, bool headshot, bool killed,
                             double now) {
  auto credit = [&](Player& killer, bool head) {
    if (victim.credited[killer.actor]) return;
    victim.credited[killer.actor] = true;
    creditKill(killer, true, head);
  };
  if (shooter != nullptr && enemies(*shooter, victim)) {
    victim.hitters[shooter->actor] = Player::Hit{now, headshot};
    // Copies disagree on which hit killed (health reports and spawn
    // protection reach them at different times), so an enemy who landed any
    // hit on this life may claim it, a headshot's bonus included: a client
    // can claim at most one kill for each enemy life it really hit.
    credit(*shooter, true);
  }
  if (!killed) return;
  for (const auto& [actor, hit] : victim.hitters)
    if (now - hit.at <= settings_.killCreditWindow)
      if (Player* other = playerOf(actor)) credit(*other, hit.headshot);
}

void MatchRules::onBotHit(const net::RuledCall& call, const BotDamageCall& hit, Player* shooter) {
  auto bot = bots_.find(call.viewId);
  if (bot == bots_.end() || bot->second->health <= 0) return;
  bot->second->health -= hit.damage;
  if (bot->second->health > 0 || shooter == nullptr) return;
  creditKill(*shooter, oneTeam_ || bot->second->team != shooter->team, hit.isHead);
}

void MatchRules::onFlagNews(const net::Hashtable& room) {
  for (Team team : {Team::Delta, Team::Recon}) {
    const std::string key = FlagRoomKey(team);
    const Value* value = room.find(key);
    if (value == nullptr) continue;
    const std::optional<FlagState> flag = DecodeFlag(*value);
    if (!flag) continue;
    auto [last, first] = flagSequences_.try_emplace(key, flag->Sequence);
    if (!first && last->second == flag->Sequence) continue;
    last->second = flag->Sequence;
    // The capturer's client adds a bonus of its own drawing, at most this.
    if (flag->News == FlagNews::Captured)
      if (Player* capturer = playerOf(flag->NewsActor))
        capturer->score.earned += ks_FlagInfo::kCaptureBonusMax;
  }
}

RuleVerdict MatchRules::onCreditWrite(Player& player, const net::Hashtable& changes) {
  struct Key {
    std::string_view name;
    Player::Credit& credit;
  };
  const Key keys[] = {{PropertiesKeys::KillsKey, player.kills},
                      {PropertiesKeys::ScoreKey, player.score}};
  // Judged whole before any is taken: a refused write changes nothing.
  int values[2] = {0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    const Value* value = changes.find(keys[i].name);
    values[i] = keys[i].credit.accepted;
    if (value == nullptr) continue;
    if (value->isNull()) {
      values[i] = 0;  // removed: reads as none
      continue;
    }
    const std::int32_t* number = value->as<std::int32_t>();
    if (number == nullptr) return RuleVerdict::refuse(rule::kCredit);
    const Player::Credit& credit = keys[i].credit;
    if (*number > credit.accepted && *number > credit.earned && !credit.trusted) {
      return RuleVerdict::refuse(rule::kCredit);
    }
    values[i] = *number;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    Player::Credit& credit = keys[i].credit;
    if (values[i] < credit.accepted || credit.trusted) credit.earned = values[i];
    if (changes.find(keys[i].name) != nullptr) credit.trusted = false;
    credit.accepted = values[i];
  }
  return RuleVerdict::accept();
}

}  // namespace zorn::game
