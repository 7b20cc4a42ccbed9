/*
 * Runs the lobby chat between the player's input field and one net::ChatClient, which Connect
 * creates and Disconnect destroys. The client reports back through the listener methods:
 * OnConnected subscribes the start channels, OnSubscribed greets them and shows the first, and
 * arriving lines refresh the view through ShowChannel. Typed lines go through SendChatMessage,
 * which acts on selectedChannelName, so the selection decides where plain text is sent. shownText_
 * is a copy of what the view displays, rebuilt from the channel on each successful ShowChannel.
 */
#include "game/lobby/ks_LobbyChat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "game/config/ks_GameData.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace zorn::game {

using engine::Log;

namespace {
void SetText(const engine::Ref<ui::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}
std::string Upper(std::string text) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
// Pieces of text split at blanks and commas.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  // The added blank ends the last piece, so no flush is needed after the loop. Runs of separators
  // yield no empty pieces: "a, b" gives "a" and "b".
  for (char c : text + " ") {
    if (c == ' ' || c == ',') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return out;
}
}  // namespace

// Keep this in step with the command branches of SendChatMessage. The state numbers listed here
// are handed to the chat client exactly as typed.
const std::string ks_LobbyChat::HelpText =
    "\n    -- HELP --\n"
    "To subscribe to channel(s):\n"
    "\t<color=#E07B00>\\subscribe</color> <color=green><list of channelnames></color>\n"
    "\tor\n"
    "\t<color=#E07B00>\\s</color> <color=green><list of channelnames></color>\n"
    "\n"
    "To leave channel(s):\n"
    "\t<color=#E07B00>\\unsubscribe</color> <color=green><list of channelnames></color>\n"
    "\tor\n"
    "\t<color=#E07B00>\\u</color> <color=green><list of channelnames></color>\n"
    "\n"
    "To switch the active channel\n"
    "\t<color=#E07B00>\\join</color> <color=green><channelname></color>\n"
    "\tor\n"
    "\t<color=#E07B00>\\j</color> <color=green><channelname></color>\n"
    "\n"
    "To send a private message:\n"
    "\t\\<color=#E07B00>msg</color> <color=green><username></color> "
    "<color=green><message></color>\n"
    "\n"
    "To change status:\n"
    "\t\\<color=#E07B00>state</color> <color=green><stateIndex></color> "
    "<color=green><message></color>\n"
    "<color=green>0</color> = Offline <color=green>1</color> = Invisible "
    "<color=green>2</color> = Online <color=green>3</color> = Away \n"
    "<color=green>4</color> = Do not disturb <color=green>5</color> = Looking For Group "
    "<color=green>6</color> = Playing\n"
    "\n"
    "To clear the current chat tab (private chats get closed):\n"
    "\t<color=#E07B00>\\clear</color>";

// Panel and button stay hidden until OnConnected switches them on.
void ks_LobbyChat::start() {
  SetText(UserIdText, "");
  SetText(StateText, "");
  SetActive(ChatPanel, false);
  SetActive(ChatButton, false);
}

void ks_LobbyChat::Connect(const std::string& /*version*/) {
  // The version is the relay connection's own: the chat rides on it.
  if (chatClient && chatClient->State() != net::ChatState::Disconnected) return;
  // With lobby chat turned off in the game data, the whole chat is hidden and no client is made.
  // Without game data the chat goes ahead.
  if (const ks_GameData* data = ks_GameData::Instance(); data && !data->UseLobbyChat) {
    SetActive(ChatRoot, false);
    return;
  }
  net::NetworkClient* client = Client();
  if (!client) return;
  // A client left over in the Disconnected state is replaced here. The new one gets this object as
  // its listener, so the callbacks below arrive on this component.
  chatClient = std::make_unique<net::ChatClient>(*client, *this);
  chatClient->Connect();
}

// Also run from onDestroy, so the client does not outlive its listener. Once the pointer is empty,
// isConnected is false and update skips the client.
void ks_LobbyChat::Disconnect() {
  if (chatClient) chatClient->Disconnect();
  chatClient.reset();
}

bool ks_LobbyChat::isConnected() const {
  return chatClient && chatClient->CanChat();
}

void ks_LobbyChat::update() {
  if (chatClient) chatClient->Service();
  if (StateText) StateText->gameObject().setActive(ShowState);
}

void ks_LobbyChat::OnConnected() {
  // Subscribing is what leads to the first visible channel: OnSubscribed selects it.
  if (!ChannelsToJoinOnConnect.empty())
    chatClient->Subscribe(ChannelsToJoinOnConnect, HistoryLengthToFetch);
  const net::NetworkClient* client = Client();
  SetText(UserIdText, "Connected as " + (client ? client->nickname() : std::string()));
  SetActive(ChatPanel, true);
  chatClient->SetOnlineStatus(net::chatStatusOnline);
  // The selection may still be empty at this point, which leaves the label blank until ShowChannel
  // sets it.
  SetText(ChannelText, Upper(selectedChannelName));
  SetActive(ChatButton, true);
  Log::info("Lobby Chat connected");
}

void ks_LobbyChat::OnDisconnected() {
  Log::info("Lobby chat disconnected");
}

void ks_LobbyChat::OnChatStateChange(net::ChatState state) {
  SetText(StateText, std::string(net::toString(state)));
}

void ks_LobbyChat::OnSubscribed(const std::vector<std::string>& channels) {
  for (const std::string& channel : channels) chatClient->PublishMessage(channel, "says 'hi'.");
  // Of several channels subscribed together only the first is shown. The others are reached with
  // \join.
  if (!channels.empty()) ShowChannel(channels.front());
}

// Selects a channel and redraws the view from its stored messages. An empty or unknown name
// returns before anything is changed, so the old selection and text stay.
void ks_LobbyChat::ShowChannel(const std::string& channelName) {
  if (channelName.empty() || !chatClient) return;
  const net::ChatChannel* channel = chatClient->FindChannel(channelName);
  if (!channel) {
    Log::info("ShowChannel failed to find channel: {}", channelName);
    return;
  }
  selectedChannelName = channelName;
  SetText(ChannelText, Upper(channelName));
  // Replaces the text instead of appending to it, so help text added by PostHelpToCurrentChannel
  // disappears at the next redraw.
  shownText_ = channel->ToStringMessages();
  SetText(CurrentChannelText, shownText_);
}

void ks_LobbyChat::OnGetMessages(const std::string& channel, const net::ChatLine&) {
  // Lines for other channels need no work here, because ShowChannel reads the channel's messages
  // afresh when the player switches to it.
  if (channel == selectedChannelName) ShowChannel(channel);
}

void ks_LobbyChat::OnPrivateMessage(const net::ChatLine&, const std::string& channel) {
  // A private conversation shows as it arrives: nothing else could select it.
  ShowChannel(channel);
}

void ks_LobbyChat::OnPrivateBytes(const net::ChatLine&, const std::vector<std::uint8_t>& bytes,
                                  const std::string&) {
  Log::info("Message with byte[].Length: {}", bytes.size());
}

void ks_LobbyChat::OnStatusUpdate(const std::string& user, int status, const std::string& message) {
  Log::warning("status: {} is {}. Msg:{}", user, status, message);
}

void ks_LobbyChat::DebugReturn(const std::string& message) {
  Log::warning("{}", message);
}

void ks_LobbyChat::OnClickSend() {
  if (!InputFieldChat) return;
  SendChatMessage(InputFieldChat->text());
  InputFieldChat->setTextWithoutNotify("");
}

// Appends to the local copy only, so nobody else in the channel sees the help.
void ks_LobbyChat::PostHelpToCurrentChannel() {
  shownText_ += HelpText;
  SetText(CurrentChannelText, shownText_);
}

// Dereferences chatClient unchecked; the caller must have made sure it exists, as SendChatMessage
// does.
std::string ks_LobbyChat::firstPublicChannel() const {
  const auto& channels = chatClient->PublicChannels();
  return channels.empty() ? std::string() : channels.begin()->first;
}

// Handles one typed line: text without a leading backslash goes to the selected conversation,
// anything else is taken as a command.
void ks_LobbyChat::SendChatMessage(const std::string& inputLine) {
  if (inputLine.empty() || !chatClient) return;
  if (inputLine == "test") {
    // Rebuilds the payload only when its size differs from TestLength. The clamp to 0 keeps a
    // negative length from turning into a huge size_t. After this block "test" carries on as an
    // ordinary line and is sent as text too.
    if (static_cast<int>(testBytes.size()) != TestLength)
      testBytes.assign(static_cast<std::size_t>(std::max(TestLength, 0)), 0);
    if (!chatClient->SendPrivateMessage(chatClient->UserId(), testBytes))
      Log::warning("The test message of {} bytes was not sent", testBytes.size());
  }
  const bool privateSelected = chatClient->PrivateChannels().count(selectedChannelName) > 0;
  std::string partner;
  // A private channel's name holds the partner after its first colon, so "ann:bob" gives "bob".
  // Without a colon, npos + 1 wraps to 0 and the whole name is used.
  if (privateSelected) partner = selectedChannelName.substr(selectedChannelName.find(':') + 1);
  if (inputLine.front() != '\\') {
    if (privateSelected) {
      chatClient->SendPrivateMessage(partner, inputLine);
    } else {
      chatClient->PublishMessage(selectedChannelName, inputLine);
    }
    return;
  }
  // "\msg bob hello there" splits into the word "\msg" and the rest "bob hello there". With no
  // blank, the whole line is the word and the rest is empty.
  const std::size_t blank = inputLine.find(' ');
  const std::string word = inputLine.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : inputLine.substr(blank + 1);
  if (word == "\\help") {
    PostHelpToCurrentChannel();
  } else if (word == "\\state") {
    const std::vector<std::string> pieces = Pieces(rest);
    int status = 0;
    // A missing, non-numeric or int-overflowing first piece ends the command silently, leaving the
    // status as it was.
    if (pieces.empty() ||
        std::from_chars(pieces[0].data(), pieces[0].data() + pieces[0].size(), status).ec !=
            std::errc{})
      return;
    // "\state 3 back" sets status 3 with the message "i am state 3 back".
    std::string message = "i am state " + std::to_string(status);
    if (pieces.size() > 1) message += " " + pieces[1];
    chatClient->SetOnlineStatus(status, message);
  } else if (word == "\\subscribe" || word == "\\s") {
    if (!rest.empty()) chatClient->Subscribe(Pieces(rest), HistoryLengthToFetch);
  } else if (word == "\\unsubscribe" || word == "\\u") {
    if (!rest.empty()) chatClient->Unsubscribe(Pieces(rest));
  } else if (word == "\\clear") {
    if (privateSelected) {
      // The closed conversation leaves the view to a public channel, so the
      // next plain line goes where the player sees it going.
      chatClient->RemovePrivateChannel(selectedChannelName);
      // Selection and text are emptied before the switch because ShowChannel returns at once for
      // an empty name. With no public channel left, the view then ends up blank instead of still
      // showing the closed conversation.
      selectedChannelName.clear();
      shownText_.clear();
      SetText(CurrentChannelText, "");
      ShowChannel(firstPublicChannel());
    } else if (chatClient->ClearMessages(selectedChannelName)) {
      // The view holds a copy of the messages, so it has to be redrawn after the channel is
      // cleared.
      ShowChannel(selectedChannelName);
    }
  } else if (word == "\\msg") {
    // Cuts only at the first blank or comma, so the message keeps its own. "bob hi, all" has its
    // cut at 3 and sends "hi, all" to "bob". A name with nothing after the separator is dropped.
    const std::size_t cut = rest.find_first_of(" ,");
    if (rest.empty() || cut == std::string::npos || cut + 1 >= rest.size()) return;
    chatClient->SendPrivateMessage(rest.substr(0, cut), rest.substr(cut + 1));
  } else if (word == "\\join" || word == "\\j") {
    const std::vector<std::string> pieces = Pieces(rest);
    if (pieces.empty()) return;
    // A known channel is shown directly. Otherwise it is subscribed first, and OnSubscribed shows
    // it once the subscription is reported.
    if (chatClient->FindChannel(pieces[0])) {
      ShowChannel(pieces[0]);
    } else {
      chatClient->Subscribe({pieces[0]}, HistoryLengthToFetch);
    }
  } else {
    Log::info("The command '{}' is invalid.", word);
  }
}

}  // namespace zorn::game
