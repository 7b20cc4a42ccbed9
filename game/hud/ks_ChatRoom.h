#pragma once

// The text chat inside a match, on the match object beside its network view.
// A line goes to the whole room or to the sender's team as the remote call
// "Chat" (text, target) through the server, which alone decides who gets a
// team line and keeps each sender to the chat rate; the sender shows its own
// line when the server sends it back. Every line is cleaned (printable,
// trimmed, cut to the length limit) before it is sent and again when it
// arrives, and shown with its markup made inert. The last MaxMsn lines show
// in the HUD's chat text, which fades out 5 s after the last line.
//
// One submit path: Enter (or the input field's own submit) sends what is
// typed and closes the line; the toggle only opens or closes it. While the
// line is open the game data's isChating keeps the game's keys off.

#include <functional>
#include <string>
#include <vector>

#include "game/config/ChatLine.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "game/hud/HudParts.h"
#include "game/match/MatchParts.h"
#include "platform/engine/input.h"
#include "platform/net/network_view.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_ChatRoom : public Managed<ks_ChatRoom>, public IRoomChat, public IRoomChatSender {
 public:
  enum class MessageTarget { All = 0, Team = 1 };

  // One line as it arrived, for whoever also keeps a log (the headless match).
  struct ReceivedLine {
    MessageTarget target = MessageTarget::All;
    std::string sender;
    // Cleaned, with its markup as typed (not escaped).
    std::string text;
    // This client's own line, back from the server.
    bool own = false;
  };

  // [Units: s] the chat text stays up after a line, and fades in and out.
  static constexpr float kShowTime = 5.0f;
  static constexpr float kFadeInTime = 0.3f;
  static constexpr float kFadeOutTime = 2.0f;

  engine::KeyCode AllKey = engine::KeyCode::T;
  engine::KeyCode TeamKey = engine::KeyCode::Y;
  int MaxMsn = 7;
  std::vector<std::string> messages;
  MessageTarget messageTarget = MessageTarget::All;
  engine::Ref<engine::GameObject> InputUI;
  engine::Ref<ui::InputField> m_InputField;
  std::function<void(const ReceivedLine&)> onReceived;

  // Opens the input line if closed, closes it (sending nothing) if open.
  void SetChat();
  // Sends `txt` with the current target and closes the line; nothing (the
  // line stays open) while not in a room. Ignored while the line is closed,
  // so a second report of one submit sends nothing.
  void SetChat(const std::string& txt);
  // Opens the line for a message to `target` (the keys, a touch button).
  void Open(MessageTarget target);
  // The remote call, its arguments checked by its declaration.
  void Chat(const ChatCall& call, const net::MessageInfo& info);
  void AddLine(const std::string& newLine);
  void Refresh() override;
  void HideChat();

  // IRoomChat / IRoomChatSender
  void AddLocalLine(const std::string& line) override { AddLine(line); }
  void SendChatMessage(const std::string& text) override { SetChat(text); }

  // "[ALL] [Ada]:hello", the sender's name and the text escaped.
  static std::string FormatLine(MessageTarget target, const std::string& sender,
                                const std::string& text);
  bool isOpen() const;

  void awake() override;
  void start() override;
  void OnUpdate() override;

 private:
  void Keep(std::string line);
  void SetChatting(bool chatting);
  ui::Text* ChatText() const;
};

}  // namespace zorn::game
