#include "platform/net/enet_server_transport.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "platform/engine/log.h"
#include "platform/net/enet_host.h"

namespace zorn::net {
namespace {

using engine::Log;

// A peer id is the ENet peer slot in its low bits and that slot's connection
// generation above them. ENet allows at most 0xFFF peers, so 12 bits suffice.
constexpr std::uint32_t kIndexBits = 12;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
// 20 bits are left for the generation, so it reaches 1048575 before onConnect() wraps it.
constexpr std::uint32_t kMaxGeneration = (1u << (32 - kIndexBits)) - 1;
constexpr std::size_t kMaxClients = 4000;
// Slots beyond maxClients, so a connection over the limit still gets a
// "server full" answer instead of silence.
constexpr std::size_t kSparePeers = 8;

// Open is the one state callers can see. Closing is a peer dropped by disconnect() and Refused one
// turned away in onConnect(); both wait for ENet's disconnect event, which frees the slot without
// a TransportEvent.
enum class SlotState : std::uint8_t { Free, Open, Closing, Refused };

struct Slot {
  std::uint32_t generation = 0;
  SlotState state = SlotState::Free;
  std::string reasonText;            // what the peer said before it disconnected
  std::int64_t handshakeSince = -1;  // steady ms when its handshake was first seen
};

bool inHandshake(const ENetPeer& peer) {
  return peer.state >= ENET_PEER_STATE_CONNECTING &&
         peer.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr std::int64_t kHandshakeLogIntervalMilliseconds = 10000;
constexpr std::size_t kBufferBytesPerClient = 4 * 1024;

}  // namespace

struct EnetServerTransport::Impl {
  EnetServerSettings settings;
  // Per slot, bytes ENet still holds for the peer. Declared before the host:
  // the host frees its packets, and so counts them down, when destroyed.
  std::vector<std::size_t> queued;
  enet::OversizeWatch oversize;
  enet::Host host;
  std::size_t pendingHandshakes = 0;
  std::size_t handshakesExpired = 0;  // since the last line about them
  std::string lastExpiredFrom;
  std::int64_t lastHandshakeLog = -kHandshakeLogIntervalMilliseconds;
  std::vector<Slot> slots;
  std::vector<TransportEvent> pending;
  enet::BufferPool buffers;
  std::size_t connected = 0;
  TransportStats stats;

  std::size_t indexOf(const ENetPeer* peer) const {
    return static_cast<std::size_t>(peer - host.get()->peers);
  }
  PeerId idOf(std::size_t index) const {
    // Slot 5 in generation 3 gives 3 * 4096 + 5 = 12293; find() splits that back into 5 and 3.
    return (slots[index].generation << kIndexBits) | static_cast<std::uint32_t>(index);
  }
  ENetPeer* find(PeerId id) const {
    const std::size_t index = id & kIndexMask;
    if (index >= slots.size()) return nullptr;
    const Slot& slot = slots[index];
    // A stale id has a valid index but an older generation, so it fails here even when the slot is
    // in use again.
    if (slot.state != SlotState::Open || slot.generation != (id >> kIndexBits)) return nullptr;
    return &host.get()->peers[index];
  }

  void refuse(ENetPeer* peer, std::string_view reason) {
    Log::warning("UDP peer {} refused: {}", enet::addressText(peer->address), reason);
    // A refused peer was never counted or announced, and this state keeps onReceive() and
    // onDisconnect() from reporting it.
    slots[indexOf(peer)].state = SlotState::Refused;
    enet::disconnectWithReason(peer, reason);
  }

  void onConnect(ENetPeer* peer, std::uint32_t data) {
    if (data != enet::kTransportMagic || peer->channelCount < enet::kChannelCount) {
      refuse(peer, reasons::kIncompatible);
      return;
    }
    if (connected >= settings.maxClients) {
      refuse(peer, reasons::kServerFull);
      return;
    }
    const std::size_t index = indexOf(peer);
    Slot& slot = slots[index];
    // Generation 0 is never used, so no live peer id is ever 0.
    slot.generation = slot.generation >= kMaxGeneration ? 1 : slot.generation + 1;
    slot.state = SlotState::Open;
    slot.reasonText.clear();
    ++connected;
    noteAddressLimit(peer);
    enet_peer_timeout(
        peer, ENET_PEER_TIMEOUT_LIMIT,
        std::min<std::uint32_t>(settings.timeoutMilliseconds, ENET_PEER_TIMEOUT_MINIMUM),
        settings.timeoutMilliseconds);
    // No throttle on unreliable packets at either end: ENet would drop pose
    // updates whenever a round trip runs long, which a busy phone or server
    // does without any congestion. The streams' rate is bounded anyway.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
    TransportEvent event;
    event.kind = TransportEvent::Kind::Connected;
    event.peer = idOf(index);
    if (settings.logConnections) {
      Log::info("Client connected: peer {} from {} ({} connected)", event.peer,
                enet::addressText(peer->address), connected);
    }
    pending.push_back(std::move(event));
  }

  void onDisconnect(ENetPeer* peer, std::uint32_t code) {
    Slot& slot = slots[indexOf(peer)];
    // disconnect() already counted off a Closing peer and a Refused one was never counted, so just
    // an Open one lowers the count and yields an event.
    if (slot.state == SlotState::Open) {
      --connected;
      TransportEvent event;
      event.kind = TransportEvent::Kind::Disconnected;
      event.peer = idOf(indexOf(peer));
      event.reason = enet::reasonFor(code, slot.reasonText);
      logGone(event);
      pending.push_back(std::move(event));
    }
    // The generation stays as it is; the next accepted connection on this slot raises it, which
    // retires the old id.
    slot.state = SlotState::Free;
    slot.reasonText.clear();
  }

  // Says once when an address reaches its limit; ENet ignores it from then on.
  void noteAddressLimit(const ENetPeer* peer) const {
    const ENetHost* h = host.get();
    std::size_t sameAddress = 0;
    for (std::size_t i = 0; i < h->peerCount; ++i) {
      const ENetPeer& other = h->peers[i];
      if (other.state != ENET_PEER_STATE_DISCONNECTED && other.address.host == peer->address.host)
        ++sameAddress;
    }
    if (sameAddress == settings.maxPeersPerAddress) {
      Log::warning("UDP address {} reached its limit of {} connections",
                   enet::addressText(peer->address), settings.maxPeersPerAddress);
    }
  }

  // Closes, with a reason, the peers that announced a packet over the limit.
  void closeOversized(std::vector<TransportEvent>& out) {
    for (const auto& seen : oversize.take()) {
      ENetPeer* peer = &host.get()->peers[seen.peerIndex];
      Slot& slot = slots[seen.peerIndex];
      if (slot.state != SlotState::Open) continue;
      TransportEvent event;
      event.kind = TransportEvent::Kind::Disconnected;
      event.peer = idOf(seen.peerIndex);
      event.reason = fmt::format("message too large ({} bytes, limit {})", seen.bytes,
                                 settings.maxPacketBytes);
      Log::warning("Disconnecting UDP peer {} from {}: {}", event.peer,
                   enet::addressText(peer->address), event.reason);
      enet::disconnectWithReason(peer, event.reason);
      slot.state = SlotState::Closing;
      --connected;
      logGone(event);
      out.push_back(std::move(event));
    }
  }

  // Drops connections whose handshake takes too long, so a flood of connection
  // requests that are never finished cannot hold the peer slots. A slow one
  // alone from its address is kept while slots are plentiful: on a lossy link
  // the server may miss the last acknowledgement of a client that already
  // thinks itself connected.
  void expireHandshakes() {
    const std::int64_t now = steadyMilliseconds();
    ENetHost* h = host.get();
    pendingHandshakes = 0;
    std::size_t free = 0;
    bool overdue = false;
    for (std::size_t i = 0; i < h->peerCount; ++i) {
      ENetPeer& peer = h->peers[i];
      Slot& slot = slots[i];
      free += peer.state == ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
      if (!inHandshake(peer)) {
        slot.handshakeSince = -1;
        continue;
      }
      if (slot.handshakeSince < 0) slot.handshakeSince = now;
      ++pendingHandshakes;
      overdue = overdue || now - slot.handshakeSince >= settings.handshakeTimeoutMilliseconds;
    }
    if (overdue) expireOverdue(now, free < h->peerCount / 8 + 1);
    if (handshakesExpired > 0 && now - lastHandshakeLog >= kHandshakeLogIntervalMilliseconds) {
      Log::warning("{} UDP handshakes not finished within {} ms dropped (last from {})",
                   handshakesExpired, settings.handshakeTimeoutMilliseconds, lastExpiredFrom);
      handshakesExpired = 0;
      lastHandshakeLog = now;
    }
  }

  void expireOverdue(std::int64_t now, bool slotsShort) {
    ENetHost* h = host.get();
    std::unordered_map<enet_uint32, std::size_t> perAddress;
    for (std::size_t i = 0; i < h->peerCount; ++i) {
      if (inHandshake(h->peers[i])) ++perAddress[h->peers[i].address.host];
    }
    for (std::size_t i = 0; i < h->peerCount; ++i) {
      ENetPeer& peer = h->peers[i];
      Slot& slot = slots[i];
      if (!inHandshake(peer) || now - slot.handshakeSince < settings.handshakeTimeoutMilliseconds ||
          (!slotsShort && perAddress[peer.address.host] < 2)) {
        continue;
      }
      lastExpiredFrom = enet::addressText(peer.address);
      ++handshakesExpired;
      --pendingHandshakes;
      slot.handshakeSince = -1;
      enet_peer_reset(&peer);
    }
  }

  void logGone(const TransportEvent& event) const {
    if (settings.logConnections) {
      Log::info("Client disconnected: peer {} ({}), {} connected", event.peer, event.reason,
                connected);
    }
  }

  void onReceive(ENetPeer* peer, std::uint8_t channel, enet::PacketPtr packet) {
    Slot& slot = slots[indexOf(peer)];
    if (slot.state != SlotState::Open) return;  // already reported gone
    const std::span<const std::uint8_t> bytes(packet->data, packet->dataLength);
    if (channel == enet::kReasonChannel) {
      // Kept until the disconnect event, where reasonFor() gets it along with the code; a later
      // text replaces an earlier one.
      slot.reasonText = enet::cleanReason(bytes);
      return;
    }
    TransportEvent event;
    event.kind = TransportEvent::Kind::Received;
    event.peer = idOf(indexOf(peer));
    event.channel = channel == 0 ? Channel::Reliable : Channel::Unreliable;
    buffers.fill(event.data, *packet);
    pending.push_back(std::move(event));
  }

  void handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // ENet hands a received packet over to the application, so it is wrapped before
        // onReceive() can return early.
        onReceive(event.peer, event.channelID, enet::PacketPtr(event.packet));
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
};

EnetServerTransport::OpenResult EnetServerTransport::open(const EnetServerSettings& settings) {
  OpenResult result;
  if (settings.maxClients < 1 || settings.maxClients > kMaxClients) {
    result.error = fmt::format("max clients must be from 1 to {}", kMaxClients);
    return result;
  }
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->settings.timeoutMilliseconds = std::max<std::uint32_t>(settings.timeoutMilliseconds, 1000);
  ENetAddress address{};
  if (!enet::resolve({settings.bindAddress, settings.port}, address, result.error)) return result;
  const std::size_t peers = settings.maxClients + kSparePeers;
  if (!impl->host.create(&address, peers, settings.loss, result.error)) return result;
  // ENet's defaults let one peer make the server buffer 32 MiB.
  impl->host.get()->maximumPacketSize = settings.maxPacketBytes;
  impl->host.get()->maximumWaitingData = settings.maxWaitingBytes;
  impl->host.watchOversize(&impl->oversize);
  impl->host.get()->duplicatePeers = std::max<std::size_t>(settings.maxPeersPerAddress, 1);
  // ENet's 256 KiB default overflows when thousands of clients reconnect at once.
  const std::size_t buffer =
      settings.socketBufferBytes != 0
          ? settings.socketBufferBytes
          : std::max<std::size_t>(ENET_HOST_RECEIVE_BUFFER_SIZE,
                                  settings.maxClients * kBufferBytesPerClient);
  const int bufferOption = static_cast<int>(std::min<std::size_t>(buffer, 1u << 30));
  enet_socket_set_option(impl->host.get()->socket, ENET_SOCKOPT_RCVBUF, bufferOption);
  enet_socket_set_option(impl->host.get()->socket, ENET_SOCKOPT_SNDBUF, bufferOption);
  impl->slots.resize(peers);
  impl->queued.resize(peers);
  result.transport.reset(new EnetServerTransport(std::move(impl)));
  // Linux reports twice what it grants, for its own bookkeeping.
  const std::size_t granted = result.transport->receiveBufferBytes() / 2;
  if (granted < buffer) {
    Log::warning("UDP receive buffer is {} bytes, {} asked for; raise net.core.rmem_max", granted,
                 buffer);
  }
  return result;
}

EnetServerTransport::EnetServerTransport(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EnetServerTransport::~EnetServerTransport() {
  ENetHost* host = impl_->host.get();
  enet_host_flush(host);  // last messages and reasons go out once, unacknowledged
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    if (peer.state != ENET_PEER_STATE_DISCONNECTED) {
      // Sends the notice at once and resets the peer without waiting for an answer, as nothing
      // services the host afterwards. A numeric code fits in the notice itself.
      enet_peer_disconnect_now(&peer, enet::reasonCode(reasons::kServerShutdown));
    }
  }
}

void EnetServerTransport::send(PeerId peer, Channel channel, std::span<const std::uint8_t> data) {
  if (ENetPeer* target = impl_->find(peer)) {
    if (!enet::sendData(target, channel, data, &impl_->queued[peer & kIndexMask])) {
      Log::warning("UDP send of {} bytes to peer {} refused", data.size(), peer);
    }
  }
}

void EnetServerTransport::disconnect(PeerId peer, const std::string& reason) {
  ENetPeer* target = impl_->find(peer);
  if (target == nullptr) return;
  enet::disconnectWithReason(target, reason);
  // From here find() rejects the id, so later sends and a second disconnect() do nothing. The slot
  // stays taken until ENet reports the disconnect and onDisconnect() frees it.
  impl_->slots[peer & kIndexMask].state = SlotState::Closing;
  --impl_->connected;
  TransportEvent gone;
  gone.peer = peer;
  gone.reason = reason;
  // This event feeds the log and is not queued; the count was lowered first, so the line shows the
  // clients left.
  impl_->logGone(gone);
}

void EnetServerTransport::poll(std::vector<TransportEvent>& out) {
  // The relay answers what it drains before it services the host again.
  enet::pollEndpoint(*impl_, out, true);
  impl_->closeOversized(out);
  impl_->expireHandshakes();
}

void EnetServerTransport::recycle(std::vector<TransportEvent>& events) {
  impl_->buffers.recycle(events);
}

bool EnetServerTransport::wait(std::uint32_t milliseconds) {
  return enet::waitEndpoint(*impl_, milliseconds);
}

void EnetServerTransport::flush() {
  enet_host_flush(impl_->host.get());
}

std::uint16_t EnetServerTransport::port() const {
  return impl_->host.get()->address.port;
}

std::size_t EnetServerTransport::connectedCount() const {
  return impl_->connected;
}

bool EnetServerTransport::isConnected(PeerId peer) const {
  return impl_->find(peer) != nullptr;
}

std::string EnetServerTransport::peerAddress(PeerId peer) const {
  const ENetPeer* target = impl_->find(peer);
  return target != nullptr ? enet::addressText(target->address) : std::string();
}

std::uint32_t EnetServerTransport::roundTripMilliseconds(PeerId peer) const {
  const ENetPeer* target = impl_->find(peer);
  // Zero also stands for an unknown id, so a caller that must tell them apart needs isConnected().
  return target != nullptr ? target->roundTripTime : 0;
}

std::size_t EnetServerTransport::queuedBytes(PeerId peer) const {
  return impl_->find(peer) != nullptr ? impl_->queued[peer & kIndexMask] : 0;
}

std::size_t EnetServerTransport::pendingHandshakes() const {
  return impl_->pendingHandshakes;
}

std::size_t EnetServerTransport::receiveBufferBytes() const {
  // ENet can set this option but not read it back.
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (getsockopt(impl_->host.get()->socket, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) return 0;
  return static_cast<std::size_t>(bytes);
}

TransportStats EnetServerTransport::stats() {
  impl_->host.collectStats(impl_->stats);
  return impl_->stats;
}

}  // namespace zorn::net
