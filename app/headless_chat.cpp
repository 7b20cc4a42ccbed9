/*
 * Gives a headless client its chat: a component that opens the chat room at random intervals and
 * enters a canned line, and a receive callback that passes the client's own returned lines to the
 * match's account. AttachHeadlessChat adds both to the match object, where the chatter looks up
 * the chat room and the game manager.
 */
#include "app/headless_chat.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "app/headless_player.h"
#include "game/hud/ks_ChatRoom.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::app {

namespace {

constexpr std::array<std::string_view, 6> kTeamLines{
    "cover me",         "going for the flag",  "enemy ahead",
    "need a hand here", "holding this corner", "regroup at spawn"};
constexpr std::array<std::string_view, 4> kAllLines{"gg", "nice shot", "good luck",
                                                    "<b>hi</b> all"};

}  // namespace

void HeadlessChatter::start() {
  nextLineAt_ = world().time().time() + random_.range(MinPause, MaxPause);
}

void HeadlessChatter::update() {
  const double now = world().time().time();
  if (now < nextLineAt_) return;
  // Set before the checks below, so a turn skipped for want of a living player waits a whole new
  // pause instead of retrying every frame.
  nextLineAt_ = now + random_.range(MinPause, MaxPause);
  // A person at the keyboard types for himself.
  const HeadlessPilotSettings* pilot = world().findLocal<HeadlessPilotSettings>();
  if (pilot == nullptr || !pilot->scripted) return;
  engine::Ref<game::ks_GameManager> manager = getComponent<game::ks_GameManager>();
  engine::Ref<game::ks_ChatRoom> chat = getComponent<game::ks_ChatRoom>();
  if (!manager || !manager->OurPlayer || !chat) return;
  // Every other line goes to the team, as a player who types T or Y would.
  const bool team = said_++ % 2 == 0;
  using Target = game::ks_ChatRoom::MessageTarget;
  // The count starts at zero, so a pilot's first line goes to the team.
  chat->Open(team ? Target::Team : Target::All);
  const auto pick = [&](auto& lines) {
    return std::string(
        lines[static_cast<std::size_t>(random_.range(0, static_cast<int>(lines.size())))]);
  };
  chat->SetChat(team ? pick(kTeamLines) : pick(kAllLines));
}

void AttachHeadlessChat(engine::GameObject& matchObject, std::uint32_t seed,
                        std::function<void(const std::string&)> say) {
  engine::Ref<game::ks_ChatRoom> chat = matchObject.addComponent<game::ks_ChatRoom>();
  chat->onReceived = [say = std::move(say)](const game::ks_ChatRoom::ReceivedLine& line) {
    if (!line.own) return;
    const bool team = line.target == game::ks_ChatRoom::MessageTarget::Team;
    say(fmt::format("[{}] {}: {}", team ? "team" : "all", line.sender, line.text));
  };
  // start() already draws from the generator, so the seed must be in place before it runs for the
  // pauses to be repeatable.
  matchObject.addComponent<HeadlessChatter>()->Seed(seed);
}

}  // namespace zorn::app
