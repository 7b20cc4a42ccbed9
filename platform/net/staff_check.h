#pragma once

// What the relay knows of the staff: which nicknames are reserved and who
// may use them. A reserved name does nothing but log in until its password
// is checked here, and the role a room shows for a player is the one the
// relay found, whatever the client writes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorn::net {

struct StaffCheck {
  // A name only staff may use; none reserved when unset.
  std::function<bool(std::string_view nickname)> reserved;
  // The role shown for the name with this password (its text for rooms), or
  // none when the password is wrong.
  std::function<std::optional<std::string>(std::string_view nickname, std::string_view password)>
      login;
  // The player property that shows the role; the relay writes it (empty:
  // the relay leaves the key alone).
  std::string roleKey;
};

}  // namespace zorn::net
