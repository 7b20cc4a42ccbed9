#pragma once

// One connection to a Redis server on hiredis, with short timeouts so a
// caller never waits long on a store that is gone. A lost connection is
// closed and opened again on the next command after a pause; the caller
// learns of each loss and return once, not of every failed command.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace zorn::net {

// Where the shared store listens: an IPv4 literal and a port, never a name.
struct RedisEndpoint {
  std::string host;
  std::uint16_t port = 0;
};

struct ParsedRedisUrl {
  std::optional<RedisEndpoint> endpoint;
  std::string problem;
};
// "127.0.0.1:7000": an IPv4 literal and a port; the problem otherwise.
ParsedRedisUrl parseIpv4Endpoint(std::string_view text);
// "redis://127.0.0.1:6379" (or without the scheme); the problem otherwise.
ParsedRedisUrl parseRedisUrl(std::string_view url);

// A reply, freed with its connection's library.
struct RedisReplyDeleter {
  void operator()(redisReply* reply) const;
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyDeleter>;

class RedisConnection {
 public:
  struct Timing {
    std::chrono::milliseconds connectTimeout{200};
    std::chrono::milliseconds commandTimeout{250};
    std::chrono::milliseconds retryPause{1000};  // between attempts while it is down
  };
  // What changed with the last command; the caller logs it once.
  enum class Change { None, Lost, Restored };

  RedisConnection(RedisEndpoint endpoint, Timing timing);
  RedisConnection(RedisEndpoint endpoint) : RedisConnection(std::move(endpoint), Timing{}) {}
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Each command's words are sent as they are (binary safe). Every reply, or
  // none when the store cannot be reached now (an error reply is a reply).
  std::optional<std::vector<RedisReply>> pipeline(
      const std::vector<std::vector<std::string>>& commands);
  std::optional<RedisReply> command(std::vector<std::string> words);

  // A subscription: sends the command and reads its confirmation; later
  // replies are pushed by the store and read with readPushed.
  bool subscribe(std::vector<std::string> words);
  // Waits up to `wait` for pushed replies and appends them; false when the
  // connection was lost (subscribe again).
  bool readPushed(std::chrono::milliseconds wait, std::vector<RedisReply>& out);

  bool connected() const { return context_ != nullptr; }
  // Since the last call.
  Change takeChange();
  // Why the last attempt failed.
  const std::string& problem() const { return problem_; }
  const RedisEndpoint& endpoint() const { return endpoint_; }

 private:
  bool ensureConnected();
  void close(std::string problem);

  RedisEndpoint endpoint_;
  Timing timing_;
  redisContext* context_ = nullptr;
  std::chrono::steady_clock::time_point nextAttempt_{};
  bool down_ = false;  // lost and not yet back
  Change change_ = Change::None;
  std::string problem_;
};

}  // namespace zorn::net
