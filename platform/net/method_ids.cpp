/*
 * Numbers method names so that both ends of a connection build the same table: the sender hands
 * out ids 1, 2, 3 in order of first use, and the receiver accepts a definition only when it is the
 * next in that order.
 */
#include "platform/net/method_ids.h"

#include <fmt/format.h>

namespace zorn::net {

MethodIdsOut::Use MethodIdsOut::use(std::string_view method) {
  if (auto it = ids_.find(method); it != ids_.end()) return {it->second, false};
  if (ids_.size() >= static_cast<std::size_t>(maxMethodIds)) return {0, false};
  const auto id = static_cast<std::int32_t>(ids_.size()) + 1;
  ids_.emplace(method, id);
  return {id, true};
}

// Only the newest id can be taken back. With three names held, erasing id 3 lets the next new name
// take 3 again, whereas erasing id 2 would make the size-based count issue 3 twice.
void MethodIdsOut::undefine(std::string_view method) {
  auto it = ids_.find(method);
  if (it != ids_.end() && it->second == static_cast<std::int32_t>(ids_.size())) ids_.erase(it);
}

std::string_view MethodIdsIn::resolve(std::int32_t id, std::string_view name,
                                      std::string& problem) {
  if (id == 0) {
    if (name.empty()) problem = "a call names neither a method nor its id";
    return name;
  }
  const auto known = static_cast<std::int32_t>(names_.size());
  if (name.empty()) {
    if (id > known) {
      problem = fmt::format("method id {} was never defined", id);
      return {};
    }
    return names_[static_cast<std::size_t>(id - 1)];
  }
  if (id != known + 1 || id > maxMethodIds) {
    problem = fmt::format("method id {} defined out of turn (next is {})", id, known + 1);
    return {};
  }
  names_.emplace_back(name);
  return names_.back();
}

}  // namespace zorn::net
