/*
 * Runs chat over a connection that the room also uses, keeping a local copy of channels and their
 * lines. Connect starts listening and asks for a session; once that is open, the next Service call
 * makes the client ready and tells the listener. Requests go out only while CanChat() holds, and
 * their results come back through onSocialMessage, which updates the channel maps before it calls
 * the listener. Disconnect clears the local state, whether the caller or the network ends it.
 */
#include "platform/net/chat_client.h"

namespace zorn::net {

std::string_view toString(ChatState state) {
  switch (state) {
    case ChatState::Uninitialized:
      return "Uninitialized";
    case ChatState::ConnectingToFrontEnd:
      return "ConnectingToFrontEnd";
    case ChatState::ConnectedToFrontEnd:
      return "ConnectedToFrontEnd";
    case ChatState::Disconnected:
      return "Disconnected";
  }
  // Reached only by a value outside the enumerators.
  return "Unknown";
}

std::string ChatChannel::ToStringMessages() const {
  std::string out;
  for (const ChatLine& line : messages) {
    if (!out.empty()) out += '\n';
    out += line.senderName + ": " + line.text;
  }
  return out;
}

ChatClient::ChatClient(NetworkClient& network, ChatListener& listener)
    : network_(network), listener_(listener) {}

ChatClient::~ChatClient() = default;

bool ChatClient::Connect() {
  if (!network_.isConnected()) return false;
  subscription_ = network_.addListener(*this);
  network_.openSession();
  // An identity already held means there is no need to wait for onSessionOpened.
  ready_ = !network_.identity().empty();
  setState(ChatState::ConnectingToFrontEnd);
  return true;
}

void ChatClient::Disconnect() {
  // Taken before anything changes, so a repeated call, or one before Connect, still clears up but
  // raises no callbacks.
  const bool was = state_ == ChatState::ConnectingToFrontEnd || CanChat();
  // The relay keeps the connection (it is the room's too): leave the channels
  // so their lines stop coming.
  std::vector<std::string> channels;
  for (const auto& [name, channel] : public_) channels.push_back(name);
  if (CanChat() && !channels.empty()) network_.sendSocial(ChatUnsubscribe{channels});
  subscription_.reset();
  public_.clear();
  private_.clear();
  ready_ = false;
  if (!was) return;
  setState(ChatState::Disconnected);
  listener_.OnDisconnected();
}

// The session callback only sets ready_; the change of state waits for this call, so OnConnected
// runs from the caller's loop. CanChat() is already true there, and the listener can subscribe at
// once.
void ChatClient::Service() {
  if (state_ == ChatState::ConnectingToFrontEnd && ready_) {
    setState(ChatState::ConnectedToFrontEnd);
    listener_.OnConnected();
  }
}

void ChatClient::onDisconnected(DisconnectCause, const std::string&) {
  Disconnect();
}

void ChatClient::setState(ChatState state) {
  if (state_ == state) return;
  // Stored before the callback, so a listener that asks State() sees the new value.
  state_ = state;
  listener_.OnChatStateChange(state);
}

// True means the request was sent. The channel appears in PublicChannels() when ChatSubscribed
// arrives.
bool ChatClient::Subscribe(const std::vector<std::string>& channels, int historyLength) {
  return CanChat() && !channels.empty() &&
         network_.sendSocial(ChatSubscribe{channels, historyLength});
}

bool ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
  if (!CanChat() || channels.empty() || !network_.sendSocial(ChatUnsubscribe{channels}))
    return false;
  // Removed without waiting for a reply; lines still on their way find no channel in
  // onSocialMessage and are dropped.
  for (const std::string& name : channels) public_.erase(name);
  listener_.OnUnsubscribed(channels);
  return true;
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& text) {
  return CanChat() && network_.sendSocial(ChatPublish{channel, text});
}

bool ChatClient::SendPrivateMessage(const std::string& toIdentity, const std::string& text) {
  return CanChat() && network_.sendSocial(ChatPrivate{toIdentity, text, {}});
}

bool ChatClient::SendPrivateMessage(const std::string& toIdentity,
                                    std::vector<std::uint8_t> bytes) {
  // An empty payload is refused because the receiving side tells binary messages from text by
  // their bytes being non-empty.
  if (bytes.empty() || bytes.size() > maxChatBytes) return false;
  return CanChat() && network_.sendSocial(ChatPrivate{toIdentity, {}, std::move(bytes)});
}

bool ChatClient::SetOnlineStatus(int status, const std::string& message) {
  return CanChat() && network_.sendSocial(ChatSetStatus{status, message});
}

// Public channels are searched first, so one hides a private channel of the same name.
const ChatChannel* ChatClient::FindChannel(const std::string& name) const {
  if (auto it = public_.find(name); it != public_.end()) return &it->second;
  if (auto it = private_.find(name); it != private_.end()) return &it->second;
  return nullptr;
}

bool ChatClient::ClearMessages(const std::string& name) {
  auto it = public_.find(name);
  if (it == public_.end()) return false;
  it->second.ClearMessages();
  return true;
}

std::string ChatClient::PrivateChannelName(const std::string& partner) const {
  return UserId() + ":" + partner;
}

void ChatClient::onSocialMessage(const Message& message) {
  if (!CanChat()) return;
  if (auto* subscribed = std::get_if<ChatSubscribed>(&message)) {
    ChatChannel& channel = public_[subscribed->channel];
    channel.name = subscribed->channel;
    // The history replaces the lines held here, so subscribing again does not double them.
    channel.messages = subscribed->history;
    listener_.OnSubscribed({subscribed->channel});
  } else if (auto* line = std::get_if<ChatMessage>(&message)) {
    auto it = public_.find(line->channel);
    if (it == public_.end()) return;  // left meanwhile
    it->second.messages.push_back(line->line);
    listener_.OnGetMessages(line->channel, line->line);
  } else if (auto* secret = std::get_if<ChatPrivateMessage>(&message)) {
    // The partner is whoever of the two is not this device.
    const std::string& partner = secret->line.sender == UserId() ? secret->to : secret->line.sender;
    // For user "a", a line from "a" to "b" and one from "b" to "a" both land in "a:b".
    const std::string name = PrivateChannelName(partner);
    // Returns before private_ is touched, so a binary message alone does not create a channel.
    if (!secret->bytes.empty()) {
      listener_.OnPrivateBytes(secret->line, secret->bytes, name);
      return;
    }
    ChatChannel& channel = private_[name];
    channel.name = name;
    channel.isPrivate = true;
    channel.messages.push_back(secret->line);
    listener_.OnPrivateMessage(secret->line, name);
  } else if (auto* status = std::get_if<ChatStatusUpdate>(&message)) {
    listener_.OnStatusUpdate(status->user, status->status, status->message);
  } else if (auto* refused = std::get_if<ChatRefused>(&message)) {
    listener_.DebugReturn("chat request refused: " + refused->reason);
  }
}

}  // namespace zorn::net
