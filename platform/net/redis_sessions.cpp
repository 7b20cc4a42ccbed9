// Device sessions in the shared store: one key per device key's hash,
// "zorn:session:<hash>", holding its identity, so a device is the same user
// on every relay. Each use sets its time to live again.

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cmath>

#include "platform/net/redis_directory.h"

namespace zorn::net {

namespace {

const std::string kSessionPrefix = "zorn:session:";

std::string wholeSeconds(double seconds) {
  return std::to_string(std::max<long long>(1, std::llround(seconds)));
}

}  // namespace

std::optional<std::string> RedisRoomDirectory::sharedIdentity(const std::string& keyDigest) {
  auto reply = tickets_.command(
      {"GETEX", kSessionPrefix + keyDigest, "EX", wholeSeconds(settings_.sessionLifetime)});
  tickets_.takeChange();
  if (!reply) return std::nullopt;
  const redisReply* answer = reply->get();
  if (answer->type == REDIS_REPLY_NIL) return std::string();
  if (answer->type != REDIS_REPLY_STRING) return std::nullopt;
  return std::string(answer->str, answer->len);
}

void RedisRoomDirectory::shareIdentity(const std::string& keyDigest, const std::string& identity) {
  tickets_.command({"SET", kSessionPrefix + keyDigest, identity, "EX",
                    wholeSeconds(settings_.sessionLifetime), "NX"});
  tickets_.takeChange();
}

}  // namespace zorn::net
