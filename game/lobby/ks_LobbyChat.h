#pragma once

// The lobby's text chat on the relay's chat: subscribes its channels when
// connected, shows the selected channel (public or a private conversation),
// and turns typed lines into published lines, private messages or
// backslash commands. Private partners are named by the relay's identity.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/net/chat_client.h"

namespace zorn::ui {
class Text;
class InputField;
}  // namespace zorn::ui

namespace zorn::game {

class ks_LobbyChat : public ks_NexoHelper, public net::ChatListener {
 public:
  std::vector<std::string> ChannelsToJoinOnConnect{"global"};
  int HistoryLengthToFetch = 20;
  std::string selectedChannelName;
  bool ShowState = true;
  engine::Ref<engine::GameObject> ChatRoot;
  engine::Ref<engine::GameObject> ChatButton;
  engine::Ref<engine::GameObject> ChatPanel;
  engine::Ref<ui::InputField> InputFieldChat;
  engine::Ref<ui::Text> CurrentChannelText;
  engine::Ref<ui::Text> ChannelText;
  engine::Ref<ui::Text> StateText;
  engine::Ref<ui::Text> UserIdText;
  std::unique_ptr<net::ChatClient> chatClient;
  bool isShow = false;
  static const std::string HelpText;
  // The payload the line "test" sends as a binary private message to the
  // player himself. [Units: bytes] [Limit: 1..4096]
  int TestLength = 2048;
  std::vector<std::uint8_t> testBytes = std::vector<std::uint8_t>(2048, 0);

  // Connects over the lobby's relay connection; a second call while
  // connecting or connected is ignored (the first client stays).
  void Connect(const std::string& version);
  void Disconnect();
  bool isConnected() const;
  void SetShow() { isShow = !isShow; }
  void OnClickSend();
  void SendChatMessage(const std::string& inputLine);
  void PostHelpToCurrentChannel();
  void ShowChannel(const std::string& channelName);

  void start() override;
  void update() override;
  void onDestroy() override { Disconnect(); }

  // net::ChatListener
  void OnConnected() override;
  void OnDisconnected() override;
  void OnChatStateChange(net::ChatState state) override;
  void OnSubscribed(const std::vector<std::string>& channels) override;
  void OnGetMessages(const std::string& channel, const net::ChatLine& line) override;
  void OnPrivateMessage(const net::ChatLine& line, const std::string& channel) override;
  void OnPrivateBytes(const net::ChatLine& line, const std::vector<std::uint8_t>& bytes,
                      const std::string& channel) override;
  void OnStatusUpdate(const std::string& user, int status, const std::string& message) override;
  void DebugReturn(const std::string& message) override;

 private:
  // The first public channel, or empty.
  std::string firstPublicChannel() const;
  std::string shownText_;
};

}  // namespace zorn::game
