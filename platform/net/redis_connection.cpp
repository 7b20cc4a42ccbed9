/*
 * Wraps one hiredis connection that opens lazily: pipeline, command and subscribe go through
 * ensureConnected, and a failed call ends in close. close frees the context, keeps the reason and
 * sets the earliest time for another attempt, so calls during that pause fail at once without
 * touching the network. down_ remembers the outage across attempts, and takeChange hands out the
 * latest turn and clears it. readPushed does not connect by itself, so a subscription has to be
 * made first and again after a loss. There is no locking here, so an object shared between threads
 * needs outside protection.
 */
#include "platform/net/redis_connection.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/time.h>

#include <fmt/format.h>

#include <charconv>

#include "platform/net/enet_settings.h"

namespace zorn::net {

namespace {

// The remainder has to go into microseconds: 250 ms becomes 0 s and 250000 us, 1500 ms becomes 1 s
// and 500000 us.
timeval timevalOf(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

}  // namespace

ParsedRedisUrl parseRedisUrl(std::string_view url) {
  constexpr std::string_view scheme = "redis://";
  if (url.starts_with(scheme)) url.remove_prefix(scheme.size());
  return parseIpv4Endpoint(url);
}

ParsedRedisUrl parseIpv4Endpoint(std::string_view url) {
  const std::size_t colon = url.rfind(':');
  if (colon == std::string_view::npos)
    return {std::nullopt, fmt::format("expected IP:PORT, got {:?}", url)};
  const std::string host(url.substr(0, colon));
  const std::string_view portText = url.substr(colon + 1);
  // A name would be looked up; the directory is reached by address only.
  if (!isNumericIpv4(host))
    return {std::nullopt, fmt::format("{:?} is not a numeric IPv4 address", host)};
  unsigned port = 0;
  auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // Checking end rejects leftovers such as "6379/0", where parsing stops at the slash. An empty
  // port or one too big for unsigned is caught by error, and 65536 by the range test.
  if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
    return {std::nullopt, fmt::format("{:?} is not a port (1 to 65535)", portText)};
  return {RedisEndpoint{host, static_cast<std::uint16_t>(port)}, {}};
}

void RedisReplyDeleter::operator()(redisReply* reply) const {
  freeReplyObject(reply);
}

RedisConnection::RedisConnection(RedisEndpoint endpoint, Timing timing)
    : endpoint_(std::move(endpoint)), timing_(timing) {}

RedisConnection::~RedisConnection() {
  if (context_ != nullptr) redisFree(context_);
}

RedisConnection::Change RedisConnection::takeChange() {
  const Change change = change_;
  change_ = Change::None;
  return change;
}

void RedisConnection::close(std::string problem) {
  if (context_ != nullptr) redisFree(context_);
  context_ = nullptr;
  // problem was taken by value, so text that came from context_->errstr was copied before
  // redisFree released it.
  problem_ = std::move(problem);
  nextAttempt_ = std::chrono::steady_clock::now() + timing_.retryPause;
  // Further failures while already down leave change_ alone, so an outage is reported once. A
  // first attempt that fails counts as a loss too, since down_ starts false.
  if (!down_) change_ = Change::Lost;
  down_ = true;
}

bool RedisConnection::ensureConnected() {
  if (context_ != nullptr) return true;
  // nextAttempt_ starts at the clock's epoch, so the first call tries at once.
  if (std::chrono::steady_clock::now() < nextAttempt_) return false;
  redisContext* context = redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port,
                                                  timevalOf(timing_.connectTimeout));
  if (context == nullptr || context->err != 0) {
    std::string problem = context != nullptr ? context->errstr : "out of memory";
    if (context != nullptr) redisFree(context);
    close(std::move(problem));
    return false;
  }
  redisSetTimeout(context, timevalOf(timing_.commandTimeout));
  redisEnableKeepAlive(context);
  context_ = context;
  if (down_) change_ = Change::Restored;
  down_ = false;
  return true;
}

std::optional<std::vector<RedisReply>> RedisConnection::pipeline(
    const std::vector<std::vector<std::string>>& commands) {
  if (!ensureConnected()) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& words : commands) {
    argv.clear();
    lengths.clear();
    for (const std::string& word : words) {
      argv.push_back(word.data());
      lengths.push_back(word.size());
    }
    if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                               lengths.data()) != REDIS_OK) {
      close(context_->errstr);
      return std::nullopt;
    }
  }
  std::vector<RedisReply> replies;
  replies.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* reply = nullptr;
    // The first call also sends the commands buffered above. A failure part way drops the replies
    // already read, and the caller cannot tell which commands the server carried out.
    if (redisGetReply(context_, &reply) != REDIS_OK || reply == nullptr) {
      close(context_->errstr[0] != '\0' ? context_->errstr : "no reply");
      return std::nullopt;
    }
    replies.emplace_back(static_cast<redisReply*>(reply));
  }
  return replies;
}

std::optional<RedisReply> RedisConnection::command(std::vector<std::string> words) {
  auto replies = pipeline({std::move(words)});
  if (!replies) return std::nullopt;
  return std::move(replies->front());
}

bool RedisConnection::subscribe(std::vector<std::string> words) {
  auto reply = command(std::move(words));
  return reply && (*reply)->type == REDIS_REPLY_ARRAY;
}

bool RedisConnection::readPushed(std::chrono::milliseconds wait, std::vector<RedisReply>& out) {
  if (context_ == nullptr) return false;
  pollfd ready{context_->fd, POLLIN, 0};
  const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
  // A quiet wait is no loss: true with nothing appended.
  if (polled == 0) return true;
  if (polled < 0 || redisBufferRead(context_) != REDIS_OK) {
    close(context_->errstr[0] != '\0' ? context_->errstr : "connection closed");
    return false;
  }
  // One read may bring several replies or part of one. Complete ones are drained here; an
  // unfinished one stays in the reader until the next call.
  for (;;) {
    void* reply = nullptr;
    if (redisGetReplyFromReader(context_, &reply) != REDIS_OK) {
      close(context_->errstr);
      return false;
    }
    if (reply == nullptr) return true;
    out.emplace_back(static_cast<redisReply*>(reply));
  }
}

}  // namespace zorn::net
