#pragma once

// Settings and results shared by the UDP transports (EnetServerTransport,
// EnetClientTransport). Free of ENet types so any layer may include it.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorn::net {

// Simulated loss of incoming datagrams, for tests. [Limit: 0..1] [Units: fraction]
struct PacketLoss {
  double dropFraction = 0.0;
  std::uint64_t seed = 1;
};

// A numeric IPv4 address and a port, parsed from "host:port".
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};

// Parses "host:port" (port 1..65535, or 0 when allowZeroPort, which lets the
// system pick one). The host must be a numeric IPv4 address: names are refused,
// so nothing asks a resolver (whose lookup may leave the machine). IPv6 forms
// ("[::1]:7000", "::1") are refused with an error that says so: the UDP
// library speaks IPv4 only.
bool parseEndpoint(std::string_view text, Endpoint& out, std::string& error,
                   bool allowZeroPort = false);

// Whether text is a dotted-quad IPv4 address (inet_pton: "127.0.0.1", not
// "127.1", "localhost" or "127.example.com").
bool isNumericIpv4(std::string_view text);
// Whether text is a numeric IPv4 address in 127.0.0.0/8.
bool isLoopbackIpv4(std::string_view text);

// Traffic counted at the UDP level, ENet headers and resends included.
struct TransportStats {
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t datagramsSent = 0;
  std::uint64_t datagramsReceived = 0;
  std::uint64_t datagramsDropped = 0;  // by simulated loss
};

// Reasons the transports themselves give; they travel as short codes. Any other
// reason text travels in full.
namespace reasons {
inline constexpr std::string_view kTimedOut = "timed out";
inline constexpr std::string_view kClientLeft = "client left";
inline constexpr std::string_view kServerShutdown = "server shutting down";
inline constexpr std::string_view kServerFull = "server full";
inline constexpr std::string_view kIncompatible = "incompatible client";
inline constexpr std::string_view kConnectFailed = "could not connect";
}  // namespace reasons

}  // namespace zorn::net
