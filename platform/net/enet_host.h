#pragma once

// Internal to platform/net: RAII over the ENet library, its hosts and packets,
// and the pieces both UDP transports share. Nothing outside platform/net
// includes this header, so ENet stays out of game code.

#include <enet/enet.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/random.h"
#include "platform/net/enet_settings.h"
#include "platform/net/transport.h"

namespace zorn::net::enet {

// Holding one keeps ENet initialised; the last one released deinitialises it.
// Safe from any thread.
class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // False when ENet failed to initialise.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Drops a seeded fraction of the datagrams a host receives, beneath ENet's
// reliability layer, so reliable packets are resent and unreliable ones lost.
class LossFilter {
 public:
  explicit LossFilter(const PacketLoss& loss)
      : fraction_(loss.dropFraction), random_(engine::Random::fromSeed64(loss.seed)) {}
  bool dropNext() {
    if (fraction_ <= 0.0) return false;
    const bool drop = random_.chance(fraction_);
    dropped_ += drop ? 1 : 0;
    return drop;
  }
  std::uint64_t dropped() const { return dropped_; }

 private:
  double fraction_;
  engine::Random random_;
  std::uint64_t dropped_ = 0;
};

// Notes the packets peers announce as larger than the host accepts, which ENet
// drops without a word, so that the sender can be closed with a reason.
class OversizeWatch {
 public:
  struct Sighting {
    std::size_t peerIndex = 0;
    std::uint32_t bytes = 0;
  };
  // Looks at the datagram the host has just received.
  void inspect(const ENetHost& host);
  // What was seen since the last call.
  std::vector<Sighting> take();

 private:
  std::vector<Sighting> seen_;
};

// One ENet host with its library reference and optional loss filter. The host is
// destroyed before the filter it points to and before the library is released.
class Host {
 public:
  Host() = default;
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Creates the host; on failure returns false and says why in error.
  bool create(const ENetAddress* bind, std::size_t peers, const PacketLoss& loss,
              std::string& error);
  ENetHost* get() const { return host_; }
  // Has every received datagram shown to watch, which must outlive the host.
  void watchOversize(OversizeWatch* watch);
  // enet_host_service that logs the first socket failure instead of hiding it.
  // Returns > 0 with an event, 0 for none, < 0 on failure.
  int service(ENetEvent& event, std::uint32_t timeoutMilliseconds);
  std::uint64_t droppedBySimulatedLoss() const { return loss_ ? loss_->dropped() : 0; }
  // Folds ENet's 32-bit traffic counters into 64-bit totals.
  void collectStats(TransportStats& stats);

 private:
  static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent* event);

  std::unique_ptr<Library> library_;
  std::unique_ptr<LossFilter> loss_;
  ENetHost* host_ = nullptr;
  bool failureLogged_ = false;
};

struct PacketDeleter {
  void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
};
using PacketPtr = std::unique_ptr<ENetPacket, PacketDeleter>;

// ENet channel 2 carries the text of a disconnect reason ahead of the
// disconnect itself; the two data channels map onto 0 and 1.
inline constexpr std::uint8_t kReasonChannel = 2;
inline constexpr std::size_t kChannelCount = 3;
inline constexpr std::size_t kMaxReasonBytes = 200;
// Bounds one poll when a flood keeps the socket busy.
inline constexpr int kMaxEventsPerPoll = 65536;

// Byte buffers of handled events, kept for the next packets so a steady flow
// of small messages allocates nothing. Bounded: large buffers and any beyond
// the count are freed.
class BufferPool {
 public:
  static constexpr std::size_t kMaxBuffers = 1024;
  static constexpr std::size_t kMaxBufferBytes = 2048;

  void fill(std::vector<std::uint8_t>& data, const ENetPacket& packet);
  void recycle(std::vector<TransportEvent>& events);
  std::size_t size() const { return spare_.size(); }

 private:
  std::vector<std::vector<std::uint8_t>> spare_;
};
// Sent as connect data, so a stray ENet client of some other program is refused.
inline constexpr std::uint32_t kTransportMagic = 0x7A6F0001;

// Sends bytes on a data channel; false when ENet refused the packet. With a
// counter, the bytes are added to it until ENet lets go of the packet (acked,
// or sent when unreliable, or the peer reset); the counter must outlive the host.
bool sendData(ENetPeer* peer, Channel channel, std::span<const std::uint8_t> data,
              std::size_t* queued = nullptr);
// The disconnect code for one of the reasons in enet_settings.h, else the code
// that says the text went ahead on the reason channel.
std::uint32_t reasonCode(std::string_view reason);
// Starts a graceful disconnect that carries reason to the other end.
void disconnectWithReason(ENetPeer* peer, std::string_view reason);
// The reason text for a disconnect event: the text the other end sent, else the
// meaning of its code.
std::string reasonFor(std::uint32_t code, const std::string& receivedText);
// Keeps received reason text short and printable.
std::string cleanReason(std::span<const std::uint8_t> bytes);

// Turns a numeric endpoint into an ENet address; false with error for a host
// name (never resolved) or anything else that is not numeric IPv4.
bool resolve(const Endpoint& endpoint, ENetAddress& out, std::string& error);
std::string addressText(const ENetAddress& address);

// What an endpoint (the client or server transport's state: `host`, `handle`,
// `pending`) has received, drained from ENet and handed out in arrival order.
// With `onePass` the socket is read once and only what that pass queued is
// handed out: the caller answers it before the host is serviced again, so the
// acknowledgements go out in one datagram with the answers instead of alone
// ahead of them. Without it the host is serviced until quiet, which also sends
// the acknowledgements of what was drained.
template <class Endpoint>
void pollEndpoint(Endpoint& endpoint, std::vector<TransportEvent>& out, bool onePass = false) {
  ENetEvent event;
  int handled = 0;
  if (onePass) {
    if (endpoint.host.service(event, 0) > 0) {
      do {
        endpoint.handle(event);
      } while (++handled < kMaxEventsPerPoll &&
               enet_host_check_events(endpoint.host.get(), &event) > 0);
    }
  } else {
    for (; handled < kMaxEventsPerPoll && endpoint.host.service(event, 0) > 0; ++handled) {
      endpoint.handle(event);
    }
  }
  if (out.empty()) {
    out.swap(endpoint.pending);
  } else {
    std::move(endpoint.pending.begin(), endpoint.pending.end(), std::back_inserter(out));
    endpoint.pending.clear();
  }
}

// Waits up to `milliseconds` for one ENet event; true when something is pending.
template <class Endpoint>
bool waitEndpoint(Endpoint& endpoint, std::uint32_t milliseconds) {
  if (!endpoint.pending.empty()) return true;
  ENetEvent event;
  if (endpoint.host.service(event, milliseconds) <= 0) return false;
  endpoint.handle(event);
  return true;
}

}  // namespace zorn::net::enet
