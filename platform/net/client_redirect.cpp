// Following a join to the relay that holds the room: the client leaves its
// relay, connects to the one the answer names and asks again there with the
// one-time ticket, staying in the joining state throughout, so the game sees
// one join that succeeds or fails.

#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/redis_connection.h"

namespace zorn::net {

using engine::Log;

void NetworkClient::onRedirect(const JoinRedirect& redirect) {
  // Only an answer to a join under way moves the client.
  if (state_ != ClientState::Joining || rejoin_.active || redirect_) return;
  // A name would be looked up: only an address literal is followed.
  if (!parseIpv4Endpoint(redirect.address).endpoint) {
    Log::warning("Join sent to {:?}, which is not an IPv4 address and port: not followed",
                 redirect.address);
    closeConnection(DisconnectCause::MalformedMessage, "redirected to a host name");
    return;
  }
  Message request;
  if (redirect.operation == Operation::JoinRoom) {
    request = JoinRoom{redirect.room, roomPassword_, 0, redirect.ticket};
  } else if (redirect.operation == Operation::JoinRandom && lastRandom_) {
    JoinRandom again = *lastRandom_;
    again.ticket = redirect.ticket;
    request = std::move(again);
  } else {
    return;
  }
  Log::info("{} is on the relay at {}: connecting there",
            redirect.operation == Operation::JoinRoom ? fmt::format("Room {:?}", redirect.room)
                                                      : std::string("The match"),
            redirect.address);
  redirect_ = Redirect{redirect.address, std::move(request), false};
}

void NetworkClient::followRedirect() {
  if (transport_) transport_->disconnect("joining a room on another relay");
  transport_.reset();
  pending_.clear();
  openTransport(redirect_->address);
  if (!transport_) {
    closeConnection(DisconnectCause::ServerUnreachable,
                    fmt::format("no transport to the relay at {}", redirect_->address));
    return;
  }
  redirect_->connecting = true;
  address_ = redirect_->address;
  haveTime_ = false;
  // Nothing but the hello goes out before the new relay's welcome.
  state_ = ClientState::Connecting;
}

bool NetworkClient::sendRedirectedJoin() {
  if (!redirect_ || !redirect_->connecting) return false;
  Message request = std::move(redirect_->request);
  redirect_.reset();
  // A refusal there leaves the client connected to that relay, outside its lobby.
  stateBeforeJoin_ = ClientState::ConnectedToMaster;
  state_ = ClientState::Joining;
  send(request);
  return true;
}

}  // namespace zorn::net
