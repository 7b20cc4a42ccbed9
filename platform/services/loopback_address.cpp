/*
 * Parses a dotted IPv4 address and tests its top byte, so "localhost" and "::1" give false.
 */
#include "platform/services/loopback_address.h"

#include <arpa/inet.h>

#include <string>

namespace zorn::services {

bool isLoopbackAddress(std::string_view host) {
  in_addr address{};
  if (inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace zorn::services
