/*
 * Plays one client of a load run from connecting to counting. The listener callbacks only set
 * flags; service(), called once a frame, reads them and moves on from making the room to creating
 * the player object to sending calls. For a player that does not make its room, joinRoom() has to
 * be called from outside. Each view that appears is given a pose writer or a pose reader, and the
 * two are tied by the send stamp that ends every pose.
 */
#include "tools/load/load_player.h"

#include <chrono>
#include <cmath>

#include "game/player/PlayerCalls.h"

namespace zorn::load {

namespace {

constexpr float kWalkRadius = 1.5f;  // [Units: m] the circle each player walks round its spawn
constexpr float kWalkTurn = 0.5f;    // [Units: rad/s] 0.75 m/s along it, well within a run
constexpr engine::Vector3 kEye{0.0f, 1.6f, 0.0f};
constexpr std::int32_t kRifle = 0;
constexpr std::int32_t kWalking = 1;

// The send time as the stream carries it: whole milliseconds, wrapping.
std::int32_t stampOf(double ms) {
  // Going through uint32_t keeps the low 32 bits, so a clock past 2^31 ms (about 24.8 days) wraps
  // to a negative stamp instead of overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llround(ms)));
}

// Milliseconds since a stamp, unwrapped against now.
double sinceStamp(std::int32_t stamp, double nowMs) {
  const std::int32_t whole = stampOf(nowMs);
  // Unsigned subtraction stays right across the wrap: stamp 2147483647 read at -2147483647 gives 2
  // ms.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) -
                                                 static_cast<std::uint32_t>(stamp));
  // Gives back the fraction that rounding took from now: stamp 990 read at 1000.4 gives 10 + 0.4
  // ms. The writer's rounding stays in, so a very quick read can come out slightly below zero.
  return static_cast<double>(elapsed) + (nowMs - std::round(nowMs));
}

engine::Quaternion yaw(float angle) {
  return {std::cos(angle / 2.0f), 0.0f, std::sin(angle / 2.0f), 0.0f};
}

}  // namespace

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Keeps references to clock and window, so both must outlive the player. The handlers capture
// this, so the player must stay at its address.
LoadPlayer::LoadPlayer(const engine::Clock& clock, net::TransportFactory transport,
                       net::ClientSettings settings, PlayerPlan plan,
                       std::shared_ptr<const net::StreamLayout> layout, const Window& window)
    : clock_(clock),
      plan_(std::move(plan)),
      layout_(std::move(layout)),
      window_(window),
      client_(clock, std::move(transport), std::move(settings)) {
  subscription_ = client_.addListener(*this);
  client_.setInstantiateHandler(
      [this](net::NetworkView& view, const net::InstantiateInfo&) { onView(view); });
  // Calls spread over the first second, so the room's calls do not come in step.
  nextCall_ = clock_.now() + static_cast<double>(plan_.index % 97) / 97.0;
}

LoadPlayer::~LoadPlayer() = default;

void LoadPlayer::service() {
  client_.service();
  if (disconnected_) return;
  if (connected_ && !asked_ && plan_.makesRoom) {
    net::RoomOptions options;
    options.name = plan_.room;
    options.maxPlayers = static_cast<std::uint8_t>(plan_.roomSize);
    options.properties.set("LevelName", net::Value(plan_.level));
    // Takes the call's result, so a request reported as not made is tried again next frame.
    asked_ = client_.createRoom(options);
  }
  // A view id of 0 means there is no player object yet; once it is set, no second one is created.
  if (client_.inRoom() && viewId_ == 0)
    viewId_ = client_.instantiate("Player", plan_.spawn, yaw(0.0f));
  if (client_.inRoom() && viewId_ != 0 && sending_) sendCalls(clock_.now());
}

// Does nothing before the connection is up, for the room's maker or once asked, so it may be
// called repeatedly.
void LoadPlayer::joinRoom() {
  if (connected_ && !asked_ && !plan_.makesRoom) asked_ = client_.joinRoom(plan_.room);
}

void LoadPlayer::onDisconnected(net::DisconnectCause, const std::string& reason) {
  disconnected_ = true;
  reason_ = reason;
}

// A refused room counts as lost, like a dropped connection: service() then stops after the
// client's own service and never asks again.
void LoadPlayer::onCreateRoomFailed(net::ErrorCode, const std::string& message) {
  disconnected_ = true;
  reason_ = "could not make room " + plan_.room + ": " + message;
}

void LoadPlayer::onJoinRoomFailed(net::ErrorCode, const std::string& message) {
  disconnected_ = true;
  reason_ = "could not join room " + plan_.room + ": " + message;
}

void LoadPlayer::onView(net::NetworkView& view) {
  view.setStreamLayout(layout_);
  if (view.isMine()) {
    view.setSerializer(
        [this](net::NetworkStream& stream, const net::MessageInfo&) { writePose(stream); });
    return;
  }
  view.setSerializer(
      [this](net::NetworkStream& stream, const net::MessageInfo&) { readPose(stream); });
  view.addMethod(std::string(game::FireSyncCall::name),
                 [this](std::span<const net::Value>, const net::MessageInfo&) {
                   // Calls carry no stamp, so they count by arrival, while poses count by when
                   // they were written.
                   if (window_.holds(monotonicMs())) ++callsRead_;
                 });
}

// The player stream's fields in their order: position, rotation, head target
// position and rotation, movement state, grounded, gun id, weapon state,
// velocity, send time.
void LoadPlayer::writePose(net::NetworkStream& stream) {
  if (!sending_) return;
  const double nowMs = monotonicMs();
  // The walk follows the injected clock, but the stamp must come from monotonicMs(), which readers
  // in other processes share.
  const float angle = static_cast<float>(clock_.now()) * kWalkTurn;
  const engine::Vector3 offset{std::cos(angle) * kWalkRadius, 0.0f, std::sin(angle) * kWalkRadius};
  const engine::Vector3 position = plan_.spawn + offset;
  const engine::Vector3 velocity{-std::sin(angle) * kWalkRadius * kWalkTurn, 0.0f,
                                 std::cos(angle) * kWalkRadius * kWalkTurn};
  stream.sendNext(net::Value(position));
  stream.sendNext(net::Value(yaw(angle)));
  stream.sendNext(net::Value(position + kEye));
  stream.sendNext(net::Value(yaw(angle)));
  stream.sendNext(net::Value(kWalking));
  stream.sendNext(net::Value(true));
  stream.sendNext(net::Value(kRifle));
  stream.sendNext(net::Value(std::int32_t{0}));
  stream.sendNext(net::Value(velocity));
  stream.sendNext(net::Value(stampOf(nowMs)));
  if (window_.holds(nowMs)) ++posesWritten_;
}

void LoadPlayer::readPose(net::NetworkStream& stream) {
  const double nowMs = monotonicMs();
  std::int32_t stamp = 0;
  // The last int32 wins: movement state, gun id and weapon state are each overwritten by the send
  // time. An int32 field added after it would break the latency.
  for (std::size_t i = 0; i < stream.count(); ++i) {
    const net::Value value = stream.receiveNext();
    if (const std::int32_t* time = value.as<std::int32_t>()) stamp = *time;
  }
  // For stamp 4990 read at 5012.3 this is 22.3 ms, and now minus latency gives back 4990 for the
  // window check.
  const double latency = sinceStamp(stamp, nowMs);
  // Counted by when it was written, so what is still in flight at the end is lost only if it never
  // comes.
  if (!window_.holds(nowMs - latency)) return;
  ++posesRead_;
  latencies_.push_back(static_cast<float>(latency));
}

void LoadPlayer::sendCalls(double now) {
  if (plan_.callsPerSecond <= 0.0) return;
  const double period = 1.0 / plan_.callsPerSecond;
  // Advances from the due time, not from now, so a late frame catches up: with a period of 0.5 s
  // and a call due at 10.0, a frame at 11.2 sends three and leaves 11.5 as next.
  while (now >= nextCall_) {
    nextCall_ += period;
    const float angle = static_cast<float>(now) * kWalkTurn;
    game::FireSyncCall shot{kRifle, 0.02f, plan_.spawn + kEye, yaw(angle)};
    client_.rpc(viewId_, std::string(game::FireSyncCall::name), net::RpcTarget::Others,
                net::encodeCall(shot));
    if (window_.holds(monotonicMs())) ++callsSent_;
  }
}

}  // namespace zorn::load
