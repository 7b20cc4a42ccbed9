/*
 * Joins in-process server and client endpoints through one shared hub that imitates a network with
 * latency, jitter and loss. Sending puts an event on a link's lane with a due time read from the
 * clock, and the receiving end's poll() takes out what has come due, so nothing arrives until that
 * end polls. Closing sets flags on the link and sends a goodbye event down the same lane; the
 * server's poll() erases links that both ends have finished with. The hub has no lock, so the
 * network and its endpoints must be used from one thread.
 */
#include "platform/net/loopback.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/engine/random.h"

namespace zorn::net {

namespace {

struct Packet {
  TransportEvent event;
  // 0 marks reliable and control packets, which skip the staleness check in drain(); real numbers
  // start at 1.
  std::uint64_t sequence = 0;  // unreliable packets only
};

// One direction of one link: packets ordered by delivery time; equal times
// keep their send order.
struct Lane {
  std::multimap<double, Packet> queue;
  // Latest due time given to a reliable packet. No later reliable packet may be due before it,
  // which keeps them in order under jitter and resends.
  double lastReliableDue = 0.0;
  std::uint64_t nextSequence = 1;
  std::uint64_t lastDelivered = 0;
  std::size_t bytes = 0;  // data bytes not yet taken by the receiving end
  // Packets put on the lane, every resend counted, and those of them lost.
  std::uint64_t sent = 0;
  std::uint64_t lost = 0;

  // Leaves lastReliableDue, the sequence numbers and the sent and lost counts alone, so ordering
  // and packetLoss() carry on across a clear.
  void clear() {
    queue.clear();
    bytes = 0;
  }
};

struct Link {
  Lane toServer;
  Lane toClient;
  bool serverSeesPeer = false;   // the server has been told of the connection
  bool serverClosed = false;     // the server dropped this peer
  bool clientClosed = false;     // the client hung up
  bool clientConnected = false;  // the client has seen its Connected event
};

}  // namespace

// Endpoints share ownership, so the hub can outlive the LoopbackNetwork. The clock is held by
// reference and must outlive the last endpoint, whose destructor may still enqueue a goodbye.
struct LoopbackNetwork::Hub {
  const engine::Clock& clock;
  LinkConditions conditions;
  // Jitter and loss draw from it in the order packets are sent.
  engine::Random random;
  bool listening = false;
  // Starts at 1 because client-side events carry peer 0.
  PeerId nextPeer = 1;
  std::map<PeerId, Link> links;
  LoopbackStats stats;

  Hub(const engine::Clock& c, LinkConditions l, std::uint64_t seed)
      : clock(c), conditions(l), random(engine::Random::fromSeed64(seed)) {}

  // Settles a packet's fate at send time. A lost unreliable packet is never queued, while a lost
  // reliable one is queued once with the delay of its resends added.
  void enqueue(Lane& lane, TransportEvent event) {
    double now = clock.now();
    double delay = conditions.latency + conditions.jitter * random.value();
    bool reliable =
        event.kind != TransportEvent::Kind::Received || event.channel == Channel::Reliable;
    bool lost = conditions.loss > 0.0 && random.chance(conditions.loss);
    Packet packet{std::move(event), 0};
    ++lane.sent;
    if (lost) ++lane.lost;
    // Must count exactly the packets that get queued, once each, since drain() subtracts each size
    // once.
    if (!lost || reliable) lane.bytes += packet.event.data.size();
    if (reliable) {
      // Each loss costs a resend after one round trip plus a resend timer.
      while (lost) {
        ++stats.packetsResent;
        // With latency 0.05 and no jitter, a reliable packet sent at 1.0 and lost once gets a
        // delay of 0.05 + 0.12 and is due at 1.17.
        delay += 2.0 * conditions.latency + 0.02;
        lost = conditions.loss > 0.0 && random.chance(conditions.loss);
        ++lane.sent;
        if (lost) ++lane.lost;
      }
      // Continuing that case, a reliable packet sent at 1.01 without loss would be due at 1.06 but
      // is held to 1.17. The multimap inserts equal keys last, so it still follows the first.
      double due = std::max(now + delay, lane.lastReliableDue);
      lane.lastReliableDue = due;
      lane.queue.emplace(due, std::move(packet));
      return;
    }
    if (lost) {
      ++stats.packetsLost;
      return;
    }
    packet.sequence = lane.nextSequence++;
    lane.queue.emplace(now + delay, std::move(packet));
  }

  // Moves every packet due by now out of the lane, dropping overtaken
  // unreliable ones.
  template <typename Sink>
  void drain(Lane& lane, Sink&& sink) {
    double now = clock.now();
    while (!lane.queue.empty() && lane.queue.begin()->first <= now) {
      Packet packet = std::move(lane.queue.begin()->second);
      lane.queue.erase(lane.queue.begin());
      // Taken off before the staleness check, so a dropped packet stops counting as queued too.
      lane.bytes -= packet.event.data.size();
      if (packet.sequence != 0) {
        // If packet 2 comes due before packet 1, lastDelivered is 2 when 1 turns up, and 1 is
        // dropped. Gaps left by late packets are not waited for.
        if (packet.sequence < lane.lastDelivered) {
          ++stats.packetsStale;
          continue;
        }
        lane.lastDelivered = packet.sequence;
      }
      sink(std::move(packet.event));
    }
  }
};

namespace {

using Hub = LoopbackNetwork::Hub;

TransportEvent controlEvent(TransportEvent::Kind kind, PeerId peer, std::string reason = {}) {
  TransportEvent e;
  e.kind = kind;
  e.peer = peer;
  e.reason = std::move(reason);
  return e;
}

class LoopbackServer final : public ServerTransport {
 public:
  explicit LoopbackServer(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {}
  // The goodbyes stay in the hub, so clients can still poll them after the server is gone.
  // Clearing listening lets listen() succeed again; a new server finds the old links closed and
  // delivers nothing from them.
  ~LoopbackServer() override {
    for (auto& [peer, link] : hub_->links) {
      if (!link.serverClosed) close(peer, link, "server shut down");
    }
    hub_->listening = false;
  }

  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> data) override {
    auto it = hub_->links.find(peer);
    if (it == hub_->links.end() || it->second.serverClosed || !it->second.serverSeesPeer) return;
    TransportEvent e;
    e.kind = TransportEvent::Kind::Received;
    e.channel = channel;
    e.data.assign(data.begin(), data.end());
    // Counted before enqueue() draws for loss, so lost packets are included.
    ++hub_->stats.packetsToClients;
    hub_->stats.bytesToClients += data.size();
    hub_->enqueue(it->second.toClient, std::move(e));
  }

  void disconnect(PeerId peer, const std::string& reason) override {
    auto it = hub_->links.find(peer);
    if (it == hub_->links.end() || it->second.serverClosed) return;
    close(peer, it->second, reason);
  }

  std::size_t queuedBytes(PeerId peer) const override {
    auto it = hub_->links.find(peer);
    return it == hub_->links.end() ? 0 : it->second.toClient.bytes;
  }

  void poll(std::vector<TransportEvent>& out) override {
    for (auto it = hub_->links.begin(); it != hub_->links.end();) {
      PeerId peer = it->first;
      Link& link = it->second;
      if (!link.serverClosed) {
        hub_->drain(link.toServer, [&](TransportEvent e) {
          // drain() keeps emptying the lane after a Disconnected event, so whatever comes due
          // behind it is discarded here.
          if (link.serverClosed) return;
          // An unreliable packet may overtake the handshake: nobody to give it to yet.
          if (e.kind == TransportEvent::Kind::Received && !link.serverSeesPeer) return;
          e.peer = peer;
          if (e.kind == TransportEvent::Kind::Connected) link.serverSeesPeer = true;
          if (e.kind == TransportEvent::Kind::Disconnected) link.serverClosed = true;
          out.push_back(std::move(e));
        });
      }
      // A link both ends have let go of carries nothing more.
      if (link.serverClosed && link.clientClosed && link.toClient.queue.empty()) {
        it = hub_->links.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  // Drops what the client sent but the server has not polled, yet leaves toClient intact so
  // earlier data can arrive ahead of the goodbye. The server gets no event for a close it made
  // itself.
  void close(PeerId peer, Link& link, const std::string& reason) {
    link.serverClosed = true;
    link.toServer.clear();
    hub_->enqueue(link.toClient, controlEvent(TransportEvent::Kind::Disconnected, 0, reason));
    (void)peer;
  }

  std::shared_ptr<Hub> hub_;
};

class LoopbackClient final : public ClientTransport {
 public:
  LoopbackClient(std::shared_ptr<Hub> hub, PeerId peer) : hub_(std::move(hub)), peer_(peer) {}
  ~LoopbackClient() override { disconnect("client closed"); }

  void send(Channel channel, std::span<const std::uint8_t> data) override {
    // Looked up on every call, because the server's poll() may have erased the link. Sending is
    // allowed before Connected is seen: reliable data queues behind the handshake.
    Link* link = find();
    if (!link || link->clientClosed) return;
    TransportEvent e;
    e.kind = TransportEvent::Kind::Received;
    e.channel = channel;
    e.data.assign(data.begin(), data.end());
    ++hub_->stats.packetsToServer;
    hub_->stats.bytesToServer += data.size();
    hub_->enqueue(link->toServer, std::move(e));
  }

  void disconnect(const std::string& reason) override {
    Link* link = find();
    if (!link || link->clientClosed) return;
    link->clientClosed = true;
    link->clientConnected = false;
    // Unread packets are given up, which also empties the lane that the server's poll() checks
    // before erasing the link. Packets already on toServer stay, so reliable data still precedes
    // the goodbye.
    link->toClient.clear();
    if (!link->serverClosed) {
      hub_->enqueue(link->toServer,
                    controlEvent(TransportEvent::Kind::Disconnected, peer_, reason));
    }
  }

  bool isConnected() const override {
    auto it = hub_->links.find(peer_);
    return it != hub_->links.end() && it->second.clientConnected && !it->second.clientClosed;
  }

  // Share of transmissions lost over the link's life, both directions together. A reliable packet
  // lost twice and then delivered adds 3 sent and 2 lost.
  double packetLoss() const override {
    auto it = hub_->links.find(peer_);
    if (it == hub_->links.end()) return 0.0;
    const Link& link = it->second;
    const std::uint64_t sent = link.toServer.sent + link.toClient.sent;
    return sent == 0 ? 0.0
                     : static_cast<double>(link.toServer.lost + link.toClient.lost) /
                           static_cast<double>(sent);
  }

  void poll(std::vector<TransportEvent>& out) override {
    Link* link = find();
    if (!link || link->clientClosed) return;
    hub_->drain(link->toClient, [&](TransportEvent e) {
      if (link->clientClosed) return;
      e.peer = 0;
      if (e.kind == TransportEvent::Kind::Connected) link->clientConnected = true;
      if (e.kind == TransportEvent::Kind::Disconnected) {
        link->clientConnected = false;
        link->clientClosed = true;
      }
      out.push_back(std::move(e));
    });
  }

 private:
  Link* find() {
    auto it = hub_->links.find(peer_);
    return it == hub_->links.end() ? nullptr : &it->second;
  }

  std::shared_ptr<Hub> hub_;
  PeerId peer_;
};

}  // namespace

LoopbackNetwork::LoopbackNetwork(const engine::Clock& clock, LinkConditions conditions,
                                 std::uint64_t seed)
    : hub_(std::make_shared<Hub>(clock, conditions, seed)) {}

LoopbackNetwork::~LoopbackNetwork() = default;

std::unique_ptr<ServerTransport> LoopbackNetwork::listen() {
  // One server at a time: a second call gives null until the first server is destroyed.
  if (hub_->listening) return nullptr;
  hub_->listening = true;
  return std::make_unique<LoopbackServer>(hub_);
}

std::unique_ptr<ClientTransport> LoopbackNetwork::connect() {
  PeerId peer = hub_->nextPeer++;
  Link& link = hub_->links[peer];
  if (hub_->listening) {
    // The handshake reaches both ends after one link latency.
    hub_->enqueue(link.toServer, controlEvent(TransportEvent::Kind::Connected, peer));
    hub_->enqueue(link.toClient, controlEvent(TransportEvent::Kind::Connected, 0));
  } else {
    // With no server the client is still returned, and learns of the failure from a Disconnected
    // event in a later poll().
    link.serverClosed = true;
    hub_->enqueue(link.toClient,
                  controlEvent(TransportEvent::Kind::Disconnected, 0, "no server listening"));
  }
  return std::make_unique<LoopbackClient>(hub_, peer);
}

void LoopbackNetwork::setConditions(LinkConditions conditions) {
  // Applies to packets sent from now on; those already queued keep their due times.
  hub_->conditions = conditions;
}

LoopbackStats LoopbackNetwork::stats() const {
  return hub_->stats;
}

}  // namespace zorn::net
