#pragma once

// Who was kicked out of one room and may not come back while it lasts. A
// player is known by the user id of its hello, or by its nickname when it
// sent none; the service has no accounts of its own, so that is as far as
// the refusal reaches.

#include <set>
#include <string>

namespace zorn::net {

class KickList {
 public:
  static std::string identityOf(const std::string& userId, const std::string& nickname) {
    return userId.empty() ? "nickname:" + nickname : "user:" + userId;
  }
  void add(std::string identity) { kicked_.insert(std::move(identity)); }
  bool contains(const std::string& identity) const { return kicked_.contains(identity); }
  bool empty() const { return kicked_.empty(); }

 private:
  std::set<std::string> kicked_;
};

}  // namespace zorn::net
