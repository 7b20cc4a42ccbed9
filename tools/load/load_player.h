#pragma once

// One relay client of a load run, playing as a player of the game does on the
// wire: it makes or joins its room, creates its player object, streams the
// player's pose in the game's own layout at the game's rates and sends fire
// calls to the room. As a reader it times every pose of the others.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/net/client.h"
#include "platform/net/stream_layout.h"

namespace zorn::load {

// Milliseconds of the system's monotonic clock, the same in every process of
// the machine, so a writer in one process and its reader in another agree.
double monotonicMs();

// The measured window in monotonic milliseconds: poses stamped inside it count.
struct Window {
  double startMs = 0.0;
  double endMs = 0.0;
  bool holds(double ms) const { return ms >= startMs && ms <= endMs; }
};

struct PlayerPlan {
  int index = 0;
  std::string room;
  bool makesRoom = false;  // the first member makes the room, the others join it
  int roomSize = 16;
  std::string level;            // the room's "LevelName"
  engine::Vector3 spawn{0.0f};  // where the player object starts and walks around
  double callsPerSecond = 0.0;
};

class LoadPlayer final : public net::ClientListener {
 public:
  LoadPlayer(const engine::Clock& clock, net::TransportFactory transport,
             net::ClientSettings settings, PlayerPlan plan,
             std::shared_ptr<const net::StreamLayout> layout, const Window& window);
  ~LoadPlayer() override;

  bool connect() { return client_.connect(); }
  // Asks to join its room (a room's other members, once its maker is in it).
  void joinRoom();
  // One frame: the client's service, then whatever the plan asks next.
  void service();
  // Stops streaming and calling (the run's end); it goes on reading.
  void stopSending() { sending_ = false; }

  bool connected() const { return connected_; }
  bool inRoom() const { return client_.inRoom(); }
  bool lost() const { return disconnected_; }
  const std::string& reason() const { return reason_; }

  // Counted inside the window.
  long posesWritten() const { return posesWritten_; }
  long posesRead() const { return posesRead_; }
  long callsSent() const { return callsSent_; }
  long callsRead() const { return callsRead_; }
  // Stream latency of every pose read: write to read. [Units: ms]
  const std::vector<float>& latencies() const { return latencies_; }

  void onConnectedToMaster() override { connected_ = true; }
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;
  void onCreateRoomFailed(net::ErrorCode, const std::string& message) override;
  void onJoinRoomFailed(net::ErrorCode, const std::string& message) override;

 private:
  void onView(net::NetworkView& view);
  void writePose(net::NetworkStream& stream);
  void readPose(net::NetworkStream& stream);
  void sendCalls(double now);

  const engine::Clock& clock_;
  PlayerPlan plan_;
  std::shared_ptr<const net::StreamLayout> layout_;
  const Window& window_;
  net::NetworkClient client_;
  net::ListenerSubscription subscription_;
  bool connected_ = false;
  bool disconnected_ = false;
  bool asked_ = false;  // made or asked to join its room
  bool sending_ = true;
  std::string reason_;
  std::int32_t viewId_ = 0;
  double nextCall_ = 0.0;
  long posesWritten_ = 0;
  long posesRead_ = 0;
  long callsSent_ = 0;
  long callsRead_ = 0;
  std::vector<float> latencies_;
};

}  // namespace zorn::load
