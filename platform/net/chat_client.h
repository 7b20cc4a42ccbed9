#pragma once

// The chat of the relay service as a client sees it: it rides on a
// NetworkClient's connection and is ready once the device's session is open.
// Channels are named; a private conversation is the channel
// "<own identity>:<partner identity>". Driven from the main loop (service()).

#include "platform/net/client.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zorn::net {

enum class ChatState { Uninitialized, ConnectingToFrontEnd, ConnectedToFrontEnd, Disconnected };
std::string_view toString(ChatState state);

struct ChatChannel {
  std::string name;
  bool isPrivate = false;
  std::vector<ChatLine> messages;
  // One line per message: "sender: text".
  std::string ToStringMessages() const;
  void ClearMessages() { messages.clear(); }
};

class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  virtual void OnChatStateChange(ChatState /*state*/) {}
  virtual void OnSubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void OnGetMessages(const std::string& /*channel*/, const ChatLine& /*line*/) {}
  virtual void OnPrivateMessage(const ChatLine& /*line*/, const std::string& /*channel*/) {}
  // A binary private message: its payload, kept out of the channel's lines.
  virtual void OnPrivateBytes(const ChatLine& /*line*/, const std::vector<std::uint8_t>& /*bytes*/,
                              const std::string& /*channel*/) {}
  virtual void OnStatusUpdate(const std::string& /*user*/, int /*status*/,
                              const std::string& /*message*/) {}
  // Why the server refused a request, and other notes worth a log line.
  virtual void DebugReturn(const std::string& /*message*/) {}
};

class ChatClient : private ClientListener {
 public:
  ChatClient(NetworkClient& network, ChatListener& listener);
  ~ChatClient() override;
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Ready once the network's session is open; false when the network is
  // not connected.
  bool Connect();
  void Disconnect();
  void Service();
  ChatState State() const { return state_; }
  bool CanChat() const { return state_ == ChatState::ConnectedToFrontEnd; }
  const std::string& UserId() const { return network_.identity(); }

  bool Subscribe(const std::vector<std::string>& channels, int historyLength);
  bool Unsubscribe(const std::vector<std::string>& channels);
  bool PublishMessage(const std::string& channel, const std::string& text);
  bool SendPrivateMessage(const std::string& toIdentity, const std::string& text);
  // At most maxChatBytes; larger payloads are not sent.
  bool SendPrivateMessage(const std::string& toIdentity, std::vector<std::uint8_t> bytes);
  bool SetOnlineStatus(int status, const std::string& message = {});

  const std::map<std::string, ChatChannel>& PublicChannels() const { return public_; }
  const std::map<std::string, ChatChannel>& PrivateChannels() const { return private_; }
  const ChatChannel* FindChannel(const std::string& name) const;
  // Forgets a channel's lines here (the relay keeps its history).
  bool ClearMessages(const std::string& name);
  bool RemovePrivateChannel(const std::string& name) { return private_.erase(name) > 0; }
  std::string PrivateChannelName(const std::string& partner) const;

 private:
  void onSessionOpened(const std::string&, const std::string&, bool) override { ready_ = true; }
  void onDisconnected(DisconnectCause, const std::string&) override;
  void onSocialMessage(const Message& message) override;
  void setState(ChatState state);

  NetworkClient& network_;
  ChatListener& listener_;
  ListenerSubscription subscription_;
  ChatState state_ = ChatState::Uninitialized;
  bool ready_ = false;
  std::map<std::string, ChatChannel> public_;
  std::map<std::string, ChatChannel> private_;
};

}  // namespace zorn::net
