/*
 * Drives a statistics panel from one repeating timer. Enabling it subscribes to the network
 * client, reads the translated captions and starts the timer; each tick restarts the routine that
 * fills the four shared counters, and writes the ping at once. Set turns the counters into text,
 * both during the random run and for the final figures. The connection callbacks only switch
 * RootUI, a child object, so the component's own timer and subscription carry on while the panel
 * is hidden.
 */
#include "game/extras/ks_NexoStatistics.h"

#include <algorithm>
#include <cmath>

#include "game/config/TextFormat.h"
#include "game/config/ks_Localization.h"
#include "platform/engine/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

engine::Color ks_NexoStatistics::PingColor(int ping) {
  if (ping <= 150) return engine::Color::green();
  if (ping < 225) return engine::Color{1.0f, 0.92f, 0.016f, 1.0f};
  return engine::Color::red();
}

float ks_NexoStatistics::PingFill(int ping) {
  // Whole hundredths, as the bar has always stepped; past 500 ms it would go
  // below empty, and a negative ping (no sample yet) above full.
  const int steps = std::max(ping, 0) * 100 / 500;
  // At 123 ms the integer division gives 24 steps, so the fill is 0.76; 600 ms gives 120 steps and
  // is clamped to 0.
  return std::clamp(1.0f - static_cast<float>(steps) * 0.01f, 0.0f, 1.0f);
}

engine::Ref<ks_NexoStatistics> ks_NexoStatistics::Build(engine::World& world) {
  engine::Ref<engine::GameObject> root = world.createObject("NexoStatistics");
  engine::Ref<ks_NexoStatistics> stats = root->addComponent<ks_NexoStatistics>();
  stats->RootUI = world.createObject("Panel", root);
  engine::GameObject& panel = *stats->RootUI;
  auto line = [&](const char* name) {
    return world.createObject(name, panel.ref())->addComponent<ui::Text>();
  };
  stats->AllRoomText = line("Rooms");
  stats->AllPlayerText = line("Players");
  stats->AllPlayerInRoomText = line("PlayersInRooms");
  stats->AllPlayerInLobbyText = line("PlayersInLobby");
  stats->PingText = line("Ping");
  stats->PingImage = world.createObject("PingBar", panel.ref())->addComponent<ui::Image>();
  stats->PingImage->type = ui::Image::Type::Filled;
  return stats;
}

void ks_NexoStatistics::awake() {
  // Seeded from the name's length: the 14 letters of NexoStatistics give 15, so the random numbers
  // come in the same order each session.
  random_.seed(static_cast<std::uint32_t>(gameObject().name().size()) + 1u);
  if (RootUI) RootUI->setActive(isConnected());
  Started = true;
}

void ks_NexoStatistics::onEnable() {
  // The callbacks are wanted while the panel is, from the first enable on.
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
  ReadTexts();
  invokeRepeating("Refresh", 0.0f, UpdateEach, [this] { Refresh(); });
}

void ks_NexoStatistics::onDisable() {
  cancelInvoke("Refresh");
  if (running_) stopRoutine(running_);
  running_ = {};
  listening_->reset();
}

void ks_NexoStatistics::onConnected() {
  if (RootUI) RootUI->setActive(true);
}

void ks_NexoStatistics::onConnectedToMaster() {
  if (RootUI) RootUI->setActive(true);
}

void ks_NexoStatistics::onDisconnected(net::DisconnectCause, const std::string&) {
  if (RootUI) RootUI->setActive(false);
}

void ks_NexoStatistics::ReadTexts() {
  engine::World::Scope scope(world());
  const ks_Localization* texts = ks_Localization::Instance();
  if (texts == nullptr) return;
  // Stops at the shorter list, since the key list can be resized while the captions stay four; an
  // empty translation leaves the former caption.
  for (std::size_t i = 0; i < LocalizedTexts.size() && i < LocalizatedKeysID.size(); ++i) {
    std::string text = texts->GetText(LocalizatedKeysID[i]);
    if (!text.empty()) LocalizedTexts[i] = std::move(text);
  }
}

void ks_NexoStatistics::Refresh() {
  // Ends an unfinished run first, or two routines would write the same counters when UpdateEach is
  // shorter than RandomTime.
  if (running_) stopRoutine(running_);
  running_ = startRoutine(RandomNumbers());
  UpdatePing();
}

engine::Routine ks_NexoStatistics::RandomNumbers() {
  GetTime = RandomTime;
  while (GetTime > 0.0f) {
    GetTime -= world().time().deltaTime();
    AllRooms = random_.range(0, 998);
    AllPlayers = random_.range(0, 998);
    AllPlayerInRoom = random_.range(0, 998);
    AllPlayerInLobby = random_.range(0, 998);
    Set();
    co_await engine::wait::endOfFrame();
  }
  if (const net::NetworkClient* client = Client()) {
    const net::LobbyStats& stats = client->lobbyStats();
    AllRooms = stats.rooms;
    AllPlayers = stats.players;
    AllPlayerInRoom = stats.playersInRooms;
    AllPlayerInLobby = stats.playersInLobby;
  }
  Set();
  // The run ends by itself here, so the handle is cleared and Refresh or onDisable has nothing to
  // stop.
  running_ = {};
}

void ks_NexoStatistics::Set() {
  // The position in this table also picks the caption in LocalizedTexts, so both must keep the
  // same order.
  const std::array<std::pair<engine::Ref<ui::Text>*, int>, 4> lines{
      {{&AllRoomText, AllRooms},
       {&AllPlayerText, AllPlayers},
       {&AllPlayerInRoomText, AllPlayerInRoom},
       {&AllPlayerInLobbyText, AllPlayerInLobby}}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (*lines[i].first)
      (*lines[i].first)->text = FormatText(ToUpperText(LocalizedTexts[i]), lines[i].second);
  }
}

void ks_NexoStatistics::UpdatePing() {
  const net::NetworkClient* client = Client();
  // No client counts as 0 ms, which shows green with a full bar.
  const int ping = client != nullptr ? client->roundTripTime() : 0;
  if (PingImage) {
    PingImage->setColor(PingColor(ping));
    PingImage->setFillAmount(PingFill(ping));
  }
  if (PingText) PingText->text = std::to_string(ping);
}

}  // namespace zorn::game
