#pragma once

#include <cstddef>
#include <string_view>

namespace zorn::net {

// Keeps one client's refusals from flooding the log: the first few lines of
// each window are written, the rest counted and summed up in one line when
// the next one is due.
class RefusalLog {
 public:
  // Writes line at warning level unless the window's share is used up.
  void write(double now, std::size_t linesPerWindow, double window, std::string_view who,
             std::string_view line);

 private:
  double windowStart_ = -1e18;
  std::size_t written_ = 0;
  std::size_t suppressed_ = 0;
};

}  // namespace zorn::net
