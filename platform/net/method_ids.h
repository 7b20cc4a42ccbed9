#pragma once

// Remote calls name their method once per connection and direction: the
// first call of a method carries its name with the next free id, later ones
// only the id (one byte instead of the name). Calls travel in order on the
// reliable channel, so an id is always defined before it is used. Id 0 means
// "the name as it stands, nothing learned": buffered calls replayed to a
// joiner, and every call once a table is full.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zorn::net {

// [Limit: <= 65535] ids per connection and direction.
inline constexpr std::int32_t maxMethodIds = 1024;

// The sending end: which id a method name goes out with.
class MethodIdsOut {
 public:
  struct Use {
    std::int32_t id = 0;  // 0: send the name without an id
    bool define = false;  // send the name with the id, this once
  };
  Use use(std::string_view method);
  // Takes back the definition use() just made when its call was not sent.
  void undefine(std::string_view method);

 private:
  std::map<std::string, std::int32_t, std::less<>> ids_;
};

// The receiving end: the names the other end defined.
class MethodIdsIn {
 public:
  // The method a call means, or an empty view with `problem` set when the
  // id and name do not fit what was learned (a malformed message).
  std::string_view resolve(std::int32_t id, std::string_view name, std::string& problem);

 private:
  std::deque<std::string> names_;  // id n is names_[n - 1]; a deque keeps views stable
};

}  // namespace zorn::net
