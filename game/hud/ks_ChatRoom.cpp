/*
 * Runs the in-match text chat from key press to fading text. OnUpdate opens the input line or
 * submits it, SetChat(txt) cleans the text and sends it as a remote call, and Chat handles the
 * call when it arrives. Chat cleans again, filters team lines, stores the formatted line through
 * Keep, redraws with Refresh and restarts the hide timer. The sender's own line takes the same
 * path, so nothing is drawn at the moment of sending. Whether the line is open is kept in the game
 * data's isChating, not in this class.
 */
#include "game/hud/ks_ChatRoom.h"

#include <fmt/format.h>

#include "game/config/LocalizedTextIds.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/hud/ks_UIReferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

// One key for scheduling and cancelling, so that Chat can cancel the pending hide, whether awake
// or an earlier line scheduled it.
constexpr const char* kHideInvoke = "HideChat";

std::string_view TargetName(ks_ChatRoom::MessageTarget target) {
  return target == ks_ChatRoom::MessageTarget::Team ? "TEAM" : "ALL";
}

}  // namespace

// Team, "Ada" and "hello" give "[TEAM] [Ada]:hello". Name and text are escaped separately, so
// markup in either cannot restyle the lines around it.
std::string ks_ChatRoom::FormatLine(MessageTarget target, const std::string& sender,
                                    const std::string& text) {
  return fmt::format("[{}] [{}]:{}", TargetName(target), ui::Text::escapeRichText(sender),
                     ui::Text::escapeRichText(text));
}

// ---------------------------------------------------------------- lifecycle

void ks_ChatRoom::awake() {
  Managed<ks_ChatRoom>::awake();
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->addCall<ChatCall>(this, &ks_ChatRoom::Chat);
  else
    Log::error("Room chat on {} has no network view", name());
  if (Ref<ks_UIReferences> hud = ks_UIReferences::Instance(); hud && hud->ChatInputField) {
    m_InputField = hud->ChatInputField;
    InputUI = m_InputField->gameObject().ref();
  }
  // A flag still set here would make isOpen() true, and OnUpdate would then ignore both opening
  // keys.
  if (ks_GameData* data = ks_GameData::Instance()) data->isChating = false;
  invoke(kHideInvoke, kShowTime, [this] { HideChat(); });
}

void ks_ChatRoom::start() {
  const ks_Localization* texts = ks_Localization::Instance();
  if (texts != nullptr) AddLine(texts->GetText(TextId::ChatWelcome));
}

void ks_ChatRoom::OnUpdate() {
  const engine::InputState& input = world().local<engine::InputState>();
  // While the line is open only Return is looked at, so typing a T or Y cannot switch
  // messageTarget in mid-sentence.
  if (isOpen()) {
    // The one submit path: the field's submit reports back to SetChat(txt).
    if (input.getKeyDown(engine::KeyCode::Return)) {
      // Without focus the field's text is sent directly. A missing field counts as empty text,
      // which just closes the line.
      if (m_InputField && m_InputField->isFocused())
        m_InputField->submit();
      else
        SetChat(m_InputField ? m_InputField->text() : std::string());
    }
    return;
  }
  if (input.getKeyDown(AllKey))
    Open(MessageTarget::All);
  else if (input.getKeyDown(TeamKey))
    Open(MessageTarget::Team);
}

// ---------------------------------------------------------------- the input line

bool ks_ChatRoom::isOpen() const {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr && data->isChating;
}

// Order matters: the flag changes before the field is touched, because SetChat(txt) tests it. The
// input object is switched on before its field is activated, and off only after the field is
// deactivated.
void ks_ChatRoom::SetChatting(bool chatting) {
  if (ks_GameData* data = ks_GameData::Instance()) data->isChating = chatting;
  if (chatting && InputUI) InputUI->setActive(true);
  if (m_InputField) {
    // Emptied and closed first, so the field's end-of-edit report sends nothing.
    m_InputField->setTextWithoutNotify("");
    if (chatting)
      m_InputField->activate();
    else
      m_InputField->deactivate();
  }
  if (!chatting && InputUI) InputUI->setActive(false);
}

void ks_ChatRoom::SetChat() {
  SetChatting(!isOpen());
}

void ks_ChatRoom::Open(MessageTarget target) {
  if (isOpen()) return;
  messageTarget = target;
  SetChatting(true);
}

void ks_ChatRoom::SetChat(const std::string& txt) {
  if (!isOpen()) return;
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  // Returns before the closing step, so the typed text is still there to send once the room is
  // ready.
  if (!view || !isRoomReady()) return;
  // An empty line only closes the input.
  if (const std::optional<std::string> line = CleanChatLine(txt)) {
    view->rpc(ChatCall{*line, static_cast<std::int32_t>(messageTarget)},
              net::RpcTarget::AllViaServer);
  }
  SetChatting(false);
}

// ---------------------------------------------------------------- receiving

void ks_ChatRoom::Chat(const ChatCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const std::optional<std::string> line = CleanChatLine(call.text);
  if (!line) return;
  const auto mt = static_cast<MessageTarget>(call.target);
  // The server sends team lines to the team alone; a room without its rules
  // relays them to all, so a line for another team is still not shown.
  if (mt == MessageTarget::Team && info.sender != nullptr && !info.sender->isLocal &&
      GetTeam(info.sender) != myTeam())
    return;
  // Without a sender the line is signed "anonymous"; actor 4 with an empty nickname becomes
  // "Player 4".
  std::string sender = "anonymous";
  if (info.sender != nullptr)
    sender = info.sender->nickName.empty() ? fmt::format("Player {}", info.sender->actorNumber)
                                           : info.sender->nickName;
  Keep(FormatLine(mt, sender, *line));
  Refresh();
  const bool own = info.sender != nullptr && info.sender->isLocal;
  if (onReceived) onReceived(ReceivedLine{mt, sender, *line, own});
  // Restarts the full show time: a line arriving 4 s after the previous one moves the hide from 5
  // s to 9 s on that clock.
  cancelInvoke(kHideInvoke);
  if (ui::Text* chat = ChatText()) {
    engine::Color shown = chat->color();
    shown.a = 1.0f;
    chat->crossFadeColor(shown, kFadeInTime, true);
  }
  invoke(kHideInvoke, kShowTime, [this] { HideChat(); });
}

// Drops the oldest line once the count passes MaxMsn: with 7, the eighth line pushes out the
// first.
void ks_ChatRoom::Keep(std::string line) {
  messages.push_back(std::move(line));
  if (static_cast<int>(messages.size()) > MaxMsn) messages.erase(messages.begin());
}

// Stores the line only; the HUD text changes at the next Refresh.
void ks_ChatRoom::AddLine(const std::string& newLine) {
  Keep(newLine);
}

void ks_ChatRoom::Refresh() {
  ui::Text* chat = ChatText();
  if (chat == nullptr) return;
  std::string shown;
  for (const std::string& line : messages) shown += line + "\n";
  chat->text = std::move(shown);
}

// Fades the alpha alone and leaves messages as they are, so the next line brings the earlier ones
// back into view with it.
void ks_ChatRoom::HideChat() {
  if (ui::Text* chat = ChatText()) {
    engine::Color hidden = chat->color();
    hidden.a = 0.0f;
    chat->crossFadeColor(hidden, kFadeOutTime, true);
  }
}

// Looked up on each use and null while there is no HUD, so callers must test the result.
ui::Text* ks_ChatRoom::ChatText() const {
  Ref<ks_UIReferences> hud = ks_UIReferences::Instance();
  return hud ? hud->ChatText.get() : nullptr;
}

}  // namespace zorn::game
