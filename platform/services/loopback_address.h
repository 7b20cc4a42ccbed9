#pragma once

#include <string_view>

namespace zorn::services {

// A numeric IPv4 address in 127.0.0.0/8: services of this machine only.
bool isLoopbackAddress(std::string_view host);

}  // namespace zorn::services
