/*
 * Runs the client end of a UDP connection on an ENet host with a single peer. open() checks the
 * address, creates the host and queues the connection request; servicing the host in poll() or
 * wait() then moves the state on from Connecting. ENet events pass through Impl::handle, which
 * updates the state and appends to pending, from where poll() hands them out. That state decides
 * what a send does: kept while connecting, passed to ENet while connected, dropped afterwards.
 * Nothing here takes a lock, so calls on one transport must not overlap.
 */
#include "platform/net/enet_client_transport.h"

#include <algorithm>
#include <utility>

#include "platform/engine/log.h"
#include "platform/net/enet_host.h"

namespace zorn::net {
namespace {

using engine::Log;

// Closing lasts from disconnect() until ENet reports the peer gone. Closed is final and is set
// together with a null peer.
enum class ClientState : std::uint8_t { Connecting, Connected, Closing, Closed };

struct QueuedSend {
  Channel channel;
  std::vector<std::uint8_t> data;
};

}  // namespace

struct EnetClientTransport::Impl {
  EnetClientSettings settings;
  std::string serverText;
  enet::Host host;
  ENetPeer* peer = nullptr;  // owned by host; null once closed
  ClientState state = ClientState::Connecting;
  std::vector<QueuedSend> queued;
  std::string reasonText;
  // Kept so that the destructor can send the same code if the graceful disconnect has not
  // finished.
  std::uint32_t closingCode = 0;
  std::vector<TransportEvent> pending;
  enet::BufferPool buffers;
  TransportStats stats;

  void report(TransportEvent::Kind kind, std::string reason = {}) {
    TransportEvent event;
    event.kind = kind;
    event.reason = std::move(reason);
    pending.push_back(std::move(event));
  }

  void onConnect() {
    if (state != ClientState::Connecting) return;
    state = ClientState::Connected;
    // The caller has not yet seen Connected, so these reach ENet ahead of anything sent in
    // response to it.
    for (const QueuedSend& send : queued) enet::sendData(peer, send.channel, send.data);
    queued.clear();
    report(TransportEvent::Kind::Connected);
  }

  // Adds an event only when the caller did not ask for the close: in Closing both branches are
  // passed over and just the cleanup runs.
  void onDisconnect(std::uint32_t code) {
    if (state == ClientState::Connecting) {
      // ENet reports a server that never answered as a timeout.
      report(TransportEvent::Kind::Disconnected,
             code == 0 ? fmt::format("{} {}", reasons::kConnectFailed, serverText)
                       : enet::reasonFor(code, reasonText));
    } else if (state == ClientState::Connected) {
      report(TransportEvent::Kind::Disconnected, enet::reasonFor(code, reasonText));
    }
    state = ClientState::Closed;
    peer = nullptr;
    queued.clear();
  }

  void onReceive(std::uint8_t channel, enet::PacketPtr packet) {
    // The early returns still free the packet, which PacketPtr owns. Data arriving after
    // disconnect() is discarded.
    if (state != ClientState::Connected) return;
    const std::span<const std::uint8_t> bytes(packet->data, packet->dataLength);
    if (channel == enet::kReasonChannel) {
      reasonText = enet::cleanReason(bytes);
      return;
    }
    TransportEvent event;
    event.kind = TransportEvent::Kind::Received;
    event.channel = channel == 0 ? Channel::Reliable : Channel::Unreliable;
    buffers.fill(event.data, *packet);
    pending.push_back(std::move(event));
  }

  void handle(ENetEvent& event) {
    // Once closed, peer is null and no ENet event matches it. A received packet belongs to whoever
    // takes the event, so it must be destroyed here too.
    if (event.peer != peer) {
      if (event.packet != nullptr) enet_packet_destroy(event.packet);
      return;
    }
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect();
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(event.data);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        onReceive(event.channelID, enet::PacketPtr(event.packet));
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
};

// Each failure returns with transport empty and error set. Success means only that the attempt has
// begun.
EnetClientTransport::OpenResult EnetClientTransport::open(const EnetClientSettings& settings) {
  OpenResult result;
  Endpoint endpoint;
  if (!parseEndpoint(settings.address, endpoint, result.error)) return result;
  ENetAddress address{};
  if (!enet::resolve(endpoint, address, result.error)) return result;
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->serverText = settings.address;
  if (!impl->host.create(nullptr, 1, settings.loss, result.error)) return result;
  // ENet applies maximumPacketSize to outgoing packets as well, so send() has larger ones refused.
  impl->host.get()->maximumPacketSize = settings.maxPacketBytes;
  impl->host.get()->maximumWaitingData = settings.maxWaitingBytes;
  impl->peer =
      enet_host_connect(impl->host.get(), &address, enet::kChannelCount, enet::kTransportMagic);
  if (impl->peer == nullptr) {
    result.error = fmt::format("cannot start connecting to {}", settings.address);
    return result;
  }
  // ENet reads 0 as a request for its own default, which the floor of 200 rules out. With ENet's
  // minimum of 5000, a setting of 10000 gives bounds of 5000 and 10000, and 3000 gives 3000 for
  // both, so the lower never exceeds the upper.
  const std::uint32_t timeout = std::max<std::uint32_t>(settings.timeoutMilliseconds, 200);
  enet_peer_timeout(impl->peer, ENET_PEER_TIMEOUT_LIMIT,
                    std::min<std::uint32_t>(timeout, ENET_PEER_TIMEOUT_MINIMUM), timeout);
  result.transport.reset(new EnetClientTransport(std::move(impl)));
  return result;
}

EnetClientTransport::EnetClientTransport(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EnetClientTransport::~EnetClientTransport() {
  // Tell the server at once rather than leave it to time the client out.
  ENetPeer* peer = impl_->peer;
  if (peer == nullptr || peer->state == ENET_PEER_STATE_DISCONNECTED) return;
  if (impl_->state == ClientState::Closing) {
    // enet_peer_disconnect_now throws away what is still queued for the peer, so the flush must
    // come first.
    enet_host_flush(impl_->host.get());  // the reason text, if one is queued
    enet_peer_disconnect_now(peer, impl_->closingCode);
  } else {
    enet_peer_disconnect_now(peer, enet::reasonCode(reasons::kClientLeft));
  }
}

void EnetClientTransport::send(Channel channel, std::span<const std::uint8_t> data) {
  switch (impl_->state) {
    case ClientState::Connecting:
      // Copied, because data only views the caller's bytes and connecting may take many polls.
      impl_->queued.push_back({channel, {data.begin(), data.end()}});
      break;
    case ClientState::Connected:
      if (!enet::sendData(impl_->peer, channel, data)) {
        Log::warning("UDP send of {} bytes to the server refused", data.size());
      }
      break;
    case ClientState::Closing:
    case ClientState::Closed:
      break;
  }
}

void EnetClientTransport::disconnect(const std::string& reason) {
  if (impl_->state != ClientState::Connecting && impl_->state != ClientState::Connected) return;
  enet::disconnectWithReason(impl_->peer, reason);
  impl_->closingCode = enet::reasonCode(reason);
  impl_->queued.clear();
  impl_->state = ClientState::Closing;
  // ENet resets a peer that had not finished connecting straight away and reports no event for it,
  // so the move to Closed is made here.
  if (impl_->peer->state == ENET_PEER_STATE_DISCONNECTED) {
    impl_->state = ClientState::Closed;
    impl_->peer = nullptr;
  }
}

bool EnetClientTransport::isConnected() const {
  return impl_->state == ClientState::Connected;
}

void EnetClientTransport::poll(std::vector<TransportEvent>& out) {
  enet::pollEndpoint(*impl_, out);
}

void EnetClientTransport::recycle(std::vector<TransportEvent>& events) {
  impl_->buffers.recycle(events);
}

bool EnetClientTransport::wait(std::uint32_t milliseconds) {
  return enet::waitEndpoint(*impl_, milliseconds);
}

void EnetClientTransport::flush() {
  enet_host_flush(impl_->host.get());
}

std::uint32_t EnetClientTransport::roundTripMilliseconds() const {
  return impl_->peer != nullptr ? impl_->peer->roundTripTime : 0;
}

double EnetClientTransport::packetLoss() const {
  if (impl_->peer == nullptr) return 0.0;
  // ENet stores loss as a fixed-point fraction of this scale, 65536: a reading of 16384 gives
  // 0.25.
  return static_cast<double>(impl_->peer->packetLoss) / static_cast<double>(ENET_PEER_PACKET_LOSS_SCALE);
}

TransportStats EnetClientTransport::stats() {
  impl_->host.collectStats(impl_->stats);
  return impl_->stats;
}

std::function<std::unique_ptr<ClientTransport>(const std::string& address)> enetTransportFactory(
    EnetClientSettings settings) {
  return [settings](const std::string& address) -> std::unique_ptr<ClientTransport> {
    // Each call changes its own copy, so the captured settings stay as given for later addresses.
    EnetClientSettings forAddress = settings;
    forAddress.address = address;
    EnetClientTransport::OpenResult opened = EnetClientTransport::open(forAddress);
    if (!opened.transport)
      Log::warning("UDP connection to {} not started: {}", address, opened.error);
    return std::move(opened.transport);
  };
}

}  // namespace zorn::net
