/*
 * Provides the ENet plumbing for a UDP transport: endpoint parsing, host set-up, packet sending
 * and disconnect reasons. Host::create takes a Library reference, opens the host and then, if
 * asked to simulate loss, registers a filter. During Host::service ENet calls Host::intercept for
 * each datagram of a host that has it set, and this finds the filter and watch in a process-wide
 * registry. The library count and the registry are shared by all hosts, each under its own mutex.
 * A disconnect reason travels as a bare code if the table here has one for it, else as text sent
 * ahead of a general code.
 */
#include "platform/net/enet_host.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fmt/format.h>

#include "platform/engine/log.h"

namespace zorn::net {
namespace {

// The address in network order, or none.
std::optional<in_addr> parseIpv4(std::string_view text) {
  // inet_pton needs a terminated string, which a view does not promise. It takes four decimal
  // parts only, so 127.1 is refused.
  const std::string host(text);
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
  return address;
}

}  // namespace

bool isNumericIpv4(std::string_view text) {
  return parseIpv4(text).has_value();
}

bool isLoopbackIpv4(std::string_view text) {
  const std::optional<in_addr> address = parseIpv4(text);
  return address && (ntohl(address->s_addr) >> 24) == 127;
}

bool parseEndpoint(std::string_view text, Endpoint& out, std::string& error, bool allowZeroPort) {
  if (text.starts_with('[') || std::count(text.begin(), text.end(), ':') > 1) {
    error = fmt::format("'{}': IPv6 addresses are not supported by the UDP transport", text);
    return false;
  }
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = fmt::format("'{}': expected host:port", text);
    return false;
  }
  const std::string_view portText = text.substr(colon + 1);
  unsigned port = 0;
  // The whole text must be a number: 80x stops short of the end, an empty port or -1 fails to
  // parse, and 70000 parses but is over the limit.
  const auto [end, status] =
      std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (status != std::errc() || end != portText.data() + portText.size() || port > 65535 ||
      (port == 0 && !allowZeroPort)) {
    error =
        fmt::format("'{}': port must be a number from {} to 65535", text, allowZeroPort ? 0 : 1);
    return false;
  }
  const std::string_view host = text.substr(0, colon);
  if (!isNumericIpv4(host)) {
    error = fmt::format("'{}': '{}' is not a numeric IPv4 address (like 127.0.0.1)", text, host);
    return false;
  }
  // Written only after every check has passed, so a failed call leaves out untouched.
  out.host = std::string(host);
  out.port = static_cast<std::uint16_t>(port);
  return true;
}

namespace enet {
namespace {

using engine::Log;

struct LibraryState {
  std::mutex mutex;
  int users = 0;
};

// ENet keeps process-wide state of its own, so its reference count must be
// process-wide too.
LibraryState& libraryState() {
  static LibraryState state;
  return state;
}

// ENet hands its intercept callback only the host, with no user pointer, so the
// hosts that simulate loss or watch for oversized packets are found here.
struct LossRegistry {
  struct Entry {
    const ENetHost* host = nullptr;
    LossFilter* filter = nullptr;
    OversizeWatch* watch = nullptr;
  };
  // Held for the whole of an intercept call, so a host cannot remove its entry while the filter or
  // watch is in use.
  std::mutex mutex;
  std::vector<Entry> filters;
};

// The entry of host, made when missing. The caller holds the registry's lock.
LossRegistry::Entry& entryOf(LossRegistry& registry, const ENetHost* host) {
  for (auto& entry : registry.filters) {
    if (entry.host == host) return entry;
  }
  return registry.filters.emplace_back(LossRegistry::Entry{host});
}

// Copies the bytes because a field in a datagram may be unaligned. The caller checks the bounds
// and converts the byte order.
template <typename T>
T readField(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

LossRegistry& lossRegistry() {
  static LossRegistry registry;
  return registry;
}

struct KnownReason {
  std::uint32_t code;
  std::string_view text;
};

// Code 0 is what ENet itself reports for a timeout.
constexpr std::array kKnownReasons{
    KnownReason{0, reasons::kTimedOut},       KnownReason{1, reasons::kClientLeft},
    KnownReason{2, reasons::kServerShutdown}, KnownReason{3, reasons::kServerFull},
    KnownReason{4, reasons::kIncompatible},
};
// The reason text went ahead on the reason channel.
constexpr std::uint32_t kTextReasonCode = 100;

}  // namespace

Library::Library() {
  LibraryState& state = libraryState();
  std::lock_guard lock(state.mutex);
  // A failed start leaves the count unchanged and ok_ false, so the destructor releases nothing
  // and a later Library tries again.
  if (state.users == 0 && enet_initialize() != 0) return;
  ++state.users;
  ok_ = true;
}

Library::~Library() {
  if (!ok_) return;
  LibraryState& state = libraryState();
  std::lock_guard lock(state.mutex);
  if (--state.users == 0) enet_deinitialize();
}

Host::~Host() {
  if (host_ == nullptr) return;
  {
    LossRegistry& registry = lossRegistry();
    std::lock_guard lock(registry.mutex);
    // Removed before the host is destroyed, since a later host could be given the same address and
    // would match a stale entry.
    std::erase_if(registry.filters, [this](const auto& entry) { return entry.host == host_; });
  }
  enet_host_destroy(host_);
}

bool Host::create(const ENetAddress* bind, std::size_t peers, const PacketLoss& loss,
                  std::string& error) {
  library_ = std::make_unique<Library>();
  if (!library_->ok()) {
    error = "the UDP library failed to initialise";
    return false;
  }
  host_ = enet_host_create(bind, peers, kChannelCount, 0, 0);
  if (host_ == nullptr) {
    error = bind != nullptr ? fmt::format("cannot bind UDP {}", addressText(*bind))
                            : std::string("cannot create a UDP socket");
    return false;
  }
  if (loss.dropFraction > 0.0) {
    loss_ = std::make_unique<LossFilter>(loss);
    LossRegistry& registry = lossRegistry();
    std::lock_guard lock(registry.mutex);
    entryOf(registry, host_).filter = loss_.get();
    host_->intercept = &Host::intercept;
  }
  return true;
}

void Host::watchOversize(OversizeWatch* watch) {
  LossRegistry& registry = lossRegistry();
  std::lock_guard lock(registry.mutex);
  entryOf(registry, host_).watch = watch;
  host_->intercept = &Host::intercept;
}

int ENET_CALLBACK Host::intercept(ENetHost* host, ENetEvent*) {
  LossRegistry& registry = lossRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& entry : registry.filters) {
    if (entry.host != host) continue;
    // Returning 1 makes ENet discard the datagram as if lost; 0 lets it go on. The drop is decided
    // first, so the watch does not see a lost datagram.
    if (entry.filter != nullptr && entry.filter->dropNext()) return 1;
    if (entry.watch != nullptr) entry.watch->inspect(*host);
    return 0;
  }
  return 0;
}

// Walks the commands of the datagram ENet is about to handle. Compressed or
// checksummed datagrams are left alone: this system's hosts use neither.
void OversizeWatch::inspect(const ENetHost& host) {
  const std::uint8_t* data = host.receivedData;
  const std::size_t length = host.receivedDataLength;
  // The first two bytes hold the peer number and flags. A checksum would lengthen the header and
  // shift the commands.
  if (data == nullptr || length < 2 || host.checksum != nullptr) return;
  const auto word = ENET_NET_TO_HOST_16(readField<enet_uint16>(data));
  if ((word & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return;
  // The low 12 bits are the peer number: 0x8003 is peer 3 with the sent-time flag, which makes the
  // header 4 bytes instead of 2. A peer still connecting sends 0xFFF, which the range check below
  // turns away.
  const std::size_t peerIndex =
      word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (peerIndex >= host.peerCount) return;
  const ENetPeer& peer = host.peers[peerIndex];
  // The number is only what the datagram claims, so the address must match too before anything is
  // recorded against that peer.
  if (peer.address.host != host.receivedAddress.host ||
      peer.address.port != host.receivedAddress.port) {
    return;
  }
  std::size_t at = (word & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader)
                                                                     : sizeof(enet_uint16);
  while (at + sizeof(ENetProtocolCommandHeader) <= length) {
    const std::uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    const std::size_t size = enet_protocol_command_size(command);
    // Size 0 is an unknown command, and stopping there ensures that each pass moves forward. The
    // second test keeps the field reads below inside the datagram.
    if (size == 0 || at + size > length) return;
    std::size_t payload = 0;
    switch (command) {
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
        // Both fragment commands share this layout, and each fragment states the length of the
        // whole packet, so one is enough to judge by. Later datagrams of the same packet can add
        // further sightings.
        const auto total = ENET_NET_TO_HOST_32(
            readField<enet_uint32>(data + at + offsetof(ENetProtocolSendFragment, totalLength)));
        if (total > host.maximumPacketSize) {
          seen_.push_back({peerIndex, total});
          return;
        }
        payload = ENET_NET_TO_HOST_16(
            readField<enet_uint16>(data + at + offsetof(ENetProtocolSendFragment, dataLength)));
        break;
      }
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        payload = ENET_NET_TO_HOST_16(
            readField<enet_uint16>(data + at + offsetof(ENetProtocolSendReliable, dataLength)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        payload = ENET_NET_TO_HOST_16(
            readField<enet_uint16>(data + at + offsetof(ENetProtocolSendUnreliable, dataLength)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        payload = ENET_NET_TO_HOST_16(
            readField<enet_uint16>(data + at + offsetof(ENetProtocolSendUnsequenced, dataLength)));
        break;
      default:
        break;
    }
    // A reliable send at offset 4 has a 6-byte command, so with 100 bytes of payload the next
    // command starts at 110. A payload length that runs past the end simply ends the loop.
    at += size + payload;
  }
}

std::vector<OversizeWatch::Sighting> OversizeWatch::take() {
  std::vector<Sighting> seen;
  // Takes no lock, though inspect() runs inside the host's servicing, so call it on the thread
  // that services the host.
  seen.swap(seen_);
  return seen;
}

int Host::service(ENetEvent& event, std::uint32_t timeoutMilliseconds) {
  const int result = enet_host_service(host_, &event, timeoutMilliseconds);
  if (result < 0 && !failureLogged_) {
    failureLogged_ = true;
    Log::warning("UDP socket failure on {}", addressText(host_->address));
  }
  return result;
}

void BufferPool::fill(std::vector<std::uint8_t>& data, const ENetPacket& packet) {
  // What gets reused is the spare's capacity; assign replaces its old bytes. Larger packets leave
  // the spares alone, as their buffers would be too big to take back.
  if (!spare_.empty() && packet.dataLength <= kMaxBufferBytes) {
    data.swap(spare_.back());
    spare_.pop_back();
  }
  data.assign(packet.data, packet.data + packet.dataLength);
}

void BufferPool::recycle(std::vector<TransportEvent>& events) {
  for (TransportEvent& event : events) {
    if (spare_.size() >= kMaxBuffers) break;
    if (event.data.capacity() > 0 && event.data.capacity() <= kMaxBufferBytes) {
      spare_.push_back(std::move(event.data));
    }
  }
  events.clear();
}

void Host::collectStats(TransportStats& stats) {
  // Adds the traffic since the last call and then zeroes ENet's counters, so nothing is counted
  // twice; call it before they can wrap at 32 bits. The drop count is already a running total, so
  // it is assigned.
  stats.bytesSent += host_->totalSentData;
  stats.bytesReceived += host_->totalReceivedData;
  stats.datagramsSent += host_->totalSentPackets;
  stats.datagramsReceived += host_->totalReceivedPackets;
  host_->totalSentData = host_->totalReceivedData = 0;
  host_->totalSentPackets = host_->totalReceivedPackets = 0;
  stats.datagramsDropped = droppedBySimulatedLoss();
}

namespace {

void ENET_CALLBACK uncount(ENetPacket* packet) {
  *static_cast<std::size_t*>(packet->userData) -= packet->dataLength;
}

}  // namespace

bool sendData(ENetPeer* peer, Channel channel, std::span<const std::uint8_t> data,
              std::size_t* queued) {
  // Streams stay lossy even when ENet must split them into fragments.
  const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE
                                                         : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  PacketPtr packet(enet_packet_create(data.data(), data.size(), flags));
  if (!packet) return false;
  // Counted before sending, so that a refused packet, destroyed by PacketPtr on return, takes its
  // bytes off again through uncount: 100 added, 100 removed.
  if (queued != nullptr) {
    *queued += packet->dataLength;
    packet->userData = queued;
    packet->freeCallback = &uncount;
  }
  if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet.get()) != 0) return false;
  packet.release();  // ENet owns it once queued
  return true;
}

std::uint32_t reasonCode(std::string_view reason) {
  for (const KnownReason& known : kKnownReasons) {
    // Code 0 is left to real timeouts, so the timed-out reason given here goes out as text.
    if (known.code != 0 && known.text == reason) return known.code;
  }
  return kTextReasonCode;
}

void disconnectWithReason(ENetPeer* peer, std::string_view reason) {
  const std::uint32_t code = reasonCode(reason);
  if (code != kTextReasonCode) {
    enet_peer_disconnect_later(peer, code);
    return;
  }
  const std::string_view text = reason.substr(0, kMaxReasonBytes);
  PacketPtr packet(enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE));
  // If the text cannot be queued, the code still goes out and reasonFor at the other end falls
  // back to "disconnected".
  if (packet && enet_peer_send(peer, kReasonChannel, packet.get()) == 0) packet.release();
  // "later" lets the reason and anything queued before it arrive first.
  enet_peer_disconnect_later(peer, kTextReasonCode);
}

std::string reasonFor(std::uint32_t code, const std::string& receivedText) {
  if (code == kTextReasonCode && !receivedText.empty()) return receivedText;
  for (const KnownReason& known : kKnownReasons) {
    if (known.code == code) return std::string(known.text);
  }
  return "disconnected";
}

std::string cleanReason(std::span<const std::uint8_t> bytes) {
  std::string text;
  const std::size_t length = std::min(bytes.size(), kMaxReasonBytes);
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<char>(bytes[i]);
    // Works byte by byte, so a two-byte UTF-8 letter becomes two question marks.
    text.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7F ? c : '?');
  }
  return text;
}

bool resolve(const Endpoint& endpoint, ENetAddress& out, std::string& error) {
  if (endpoint.host.find(':') != std::string::npos) {
    error =
        fmt::format("'{}': IPv6 addresses are not supported by the UDP transport", endpoint.host);
    return false;
  }
  // Numeric only: a host name would go to the system resolver.
  const std::optional<in_addr> address = parseIpv4(endpoint.host);
  if (!address) {
    error = fmt::format("'{}' is not a numeric IPv4 address (like 127.0.0.1 or 0.0.0.0)",
                        endpoint.host);
    return false;
  }
  // ENet keeps host in network order, as s_addr is, but port in host order, so neither is swapped.
  out.host = address->s_addr;
  out.port = endpoint.port;
  return true;
}

std::string addressText(const ENetAddress& address) {
  std::array<char, 64> ip{};
  if (enet_address_get_host_ip(&address, ip.data(), ip.size()) != 0) return "?";
  return fmt::format("{}:{}", ip.data(), address.port);
}

}  // namespace enet
}  // namespace zorn::net
