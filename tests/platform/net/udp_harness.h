#pragma once

// Helpers for tests that run the UDP transports over 127.0.0.1 in one thread.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/enet_client_transport.h"
#include "platform/net/enet_server_transport.h"

namespace zorn::net::testing {

inline std::unique_ptr<EnetServerTransport> openServer(EnetServerSettings settings = {}) {
  settings.bindAddress = "127.0.0.1";
  auto opened = EnetServerTransport::open(settings);
  EXPECT_TRUE(opened.transport) << opened.error;
  return std::move(opened.transport);
}

inline std::unique_ptr<EnetClientTransport> openClient(std::uint16_t port,
                                                       EnetClientSettings settings = {}) {
  settings.address = "127.0.0.1:" + std::to_string(port);
  auto opened = EnetClientTransport::open(settings);
  EXPECT_TRUE(opened.transport) << opened.error;
  return std::move(opened.transport);
}

inline std::vector<std::uint8_t> bytesOf(std::uint32_t value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

inline std::uint32_t valueOf(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

// Services every host until done() holds or the round budget runs out. Each
// round waits at most one millisecond on one socket, so a budget of N rounds
// bounds the loop to roughly N milliseconds of wall time.
inline bool pumpUntil(const std::function<void()>& service, const std::function<bool()>& done,
                      const std::function<void()>& waitBriefly, int rounds = 3000) {
  for (int i = 0; i < rounds; ++i) {
    service();
    if (done()) return true;
    waitBriefly();
  }
  return false;
}

}  // namespace zorn::net::testing
