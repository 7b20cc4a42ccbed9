// The chat half of the social services: channels, their history, private
// messages and each user's status.

#include "platform/net/social_service.h"
#include "platform/net/text_rules.h"

#include <fmt/format.h>

#include <algorithm>

namespace zorn::net {

namespace {
// Returns an empty string when the name will do and the reason when it will not. The request
// handlers below follow the same convention: an empty result means the request was carried out.
std::string channelProblem(const std::string& name) {
  if (hasControlCharacters(name)) return fmt::format("control character in channel {:?}", name);
  // Two identities joined by a colon name a private conversation, never a channel.
  if (name.find(':') != std::string::npos) return fmt::format("':' in channel {:?}", name);
  return {};
}
}  // namespace

std::string SocialService::subscribe(PeerId peer, User& user, const ChatSubscribe& request) {
  // The names are all checked before the first is joined, so a bad one late in the list leaves the
  // user's subscriptions as they were.
  for (const std::string& name : request.channels) {
    if (std::string problem = channelProblem(name); !problem.empty()) return problem;
  }
  for (const std::string& name : request.channels) {
    // A name the user already holds passes even at the limit; asking for it again adds nothing and
    // just sends the history once more.
    if (!user.channels.count(name) && user.channels.size() >= maxChatChannels)
      return fmt::format("too many channels (limit {})", maxChatChannels);
    user.channels.insert(name);
    Channel& channel = channels_[name];
    channel.subscribers.insert(peer);
    // A negative length counts as 0 and a large one is cut to what is stored: with 20 lines kept,
    // -5 sends none, 8 the newest 8 and 50 all 20. Without the cut the range below would begin
    // before the first line.
    const std::size_t wanted = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(request.historyLength, 0)), channel.history.size());
    ChatSubscribed subscribed{
        name, {channel.history.end() - static_cast<long>(wanted), channel.history.end()}};
    send_(peer, subscribed);
  }
  return {};
}

std::string SocialService::unsubscribe(PeerId peer, User& user, const ChatUnsubscribe& request) {
  for (const std::string& name : request.channels) {
    // erase() tells whether the user was in the channel, so an unknown or repeated name is passed
    // over without an error.
    if (user.channels.erase(name)) dropFromChannel(peer, name);
  }
  return {};
}

// Changes the channel's side only; user.channels is for the caller to keep in step, as
// unsubscribe() does before it calls.
void SocialService::dropFromChannel(PeerId peer, const std::string& name) {
  auto it = channels_.find(name);
  if (it == channels_.end()) return;
  it->second.subscribers.erase(peer);
  // A channel nobody reads keeps nothing: channels stay bounded by their readers.
  if (it->second.subscribers.empty()) channels_.erase(it);
}

// The rate is charged last, so text refused for its form costs the sender nothing. A pass uses up
// one line of the allowance, so this must run once per message and not as a mere check.
std::string SocialService::textProblem(User& user, const std::string& text) {
  const std::optional<std::size_t> characters = utf8Characters(text);
  if (!characters) return "chat text is not UTF-8";
  if (hasControlCharacters(text)) return "control character in chat text";
  // Also true for text with no characters at all, since all_of holds on an empty range.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }))
    return "empty chat text";
  // Characters count here, not bytes: ten letters of two bytes each are 10, not 20.
  if (*characters > limits_.maxCharacters)
    return fmt::format("chat text of {} characters (limit {})", *characters, limits_.maxCharacters);
  if (!user.lines.take(clock_.now())) return "over the chat rate";
  return {};
}

std::string SocialService::publish(User& user, const ChatPublish& request) {
  if (!user.channels.count(request.channel))
    return fmt::format("not subscribed to channel {:?}", request.channel);
  if (std::string problem = textProblem(user, request.text); !problem.empty()) return problem;
  Channel& channel = channels_[request.channel];
  const ChatMessage message{request.channel, {user.identity, user.nickname, request.text}};
  // Trimmed from the front after the push, so the newest lines remain: with a limit of 50, the
  // 51st line pushes out the oldest.
  channel.history.push_back(message.line);
  while (channel.history.size() > limits_.historyPerChannel) channel.history.pop_front();
  // The publisher's own subscription is in this set, so its line comes back to it this way.
  for (PeerId reader : channel.subscribers) send_(reader, message);
  if (reach_.forward) reach_.forward(message);
  return {};
}

std::string SocialService::sendPrivate(PeerId peer, User& user, const ChatPrivate& request) {
  // One identity may be online through several peers; the whole range gets the message.
  auto [first, last] = peersOf_.equal_range(request.to);
  // Not here: perhaps on another relay that shares the directory.
  const bool elsewhere =
      first == last && reach_.remoteUser && reach_.remoteUser(request.to).has_value();
  if (first == last && !elsewhere) return fmt::format("user {:?} is not online", request.to);
  // A binary message may come without text; its line counts all the same.
  if (!request.bytes.empty() && request.text.empty()) {
    if (!user.lines.take(clock_.now())) return "over the chat rate";
  } else if (std::string problem = textProblem(user, request.text); !problem.empty()) {
    return problem;
  }
  const ChatPrivateMessage message{
      request.to, {user.identity, user.nickname, request.text}, request.bytes};
  for (auto it = first; it != last; ++it) send_(it->second, message);
  if (elsewhere && reach_.forward) reach_.forward(message);
  // The sender's own copy, unless it wrote to itself and has it already.
  if (request.to != user.identity) send_(peer, message);
  return {};
}

std::string SocialService::setStatus(User& user, const ChatSetStatus& request) {
  // Nothing is stored until the checks pass, so a refused request keeps the old status and
  // message.
  if (!utf8Characters(request.message) || hasControlCharacters(request.message))
    return "control character or bad UTF-8 in status message";
  if (utf8Characters(request.message).value_or(0) > limits_.maxCharacters)
    return "status message too long";
  user.status = request.status;
  user.statusMessage = request.message;
  tellWatchers(user, user.status);
  return {};
}

bool SocialService::visible(const User& user) {
  return user.status != chatStatusOffline && user.status != chatStatusInvisible;
}

// The status is passed apart from user.status, so offline can be announced while the user record
// still says something else.
void SocialService::tellWatchers(const User& user, std::int32_t status) {
  // An invisible user looks offline to everyone else.
  const bool shown = status != chatStatusOffline && visible(user);
  // Nickname and message are blanked along with the status, so the update does not give away that
  // a hidden user is there.
  const ChatStatusUpdate update{user.identity, shown ? user.nickname : std::string(),
                                shown ? status : chatStatusOffline,
                                shown ? user.statusMessage : std::string()};
  for (const auto& [peer, other] : sessions_) {
    if (other.watching.count(user.identity) && other.identity != user.identity) send_(peer, update);
  }
}

}  // namespace zorn::net
