/*
 * Routes incoming remote calls to handlers by name, falling back to a dispatcher, and decides
 * ownership; reads past a stream's end return one shared default value.
 */
#include "platform/net/network_view.h"

#include "platform/net/client.h"

namespace zorn::net {

namespace {
const Value endOfStream;
}  // namespace

const Value& NetworkStream::receiveNext() {
  return read_ < values_.size() ? values_[read_++] : endOfStream;
}

bool NetworkView::isMine() const {
  if (owner_ == 0) return client_->isMasterClient();
  const Player* local = client_->localPlayer();
  return local && local->actorNumber == owner_;
}

bool NetworkView::invoke(const std::string& method, std::span<const Value> args,
                         const MessageInfo& info) {
  auto it = methods_.find(method);
  if (it == methods_.end()) {
    if (!dispatcher_) return false;
    // Copied for the same reason as a handler below: the call may replace dispatcher_ while it
    // runs.
    Dispatcher dispatcher = dispatcher_;
    return dispatcher(method, args, info);
  }
  // Copy: the handler may replace or remove itself.
  Method handler = it->second;
  handler(args, info);
  return true;
}

}  // namespace zorn::net
