// The lobby chat's limits as `zorn server` options: a real server over UDP
// keeps the history, the text cap and the line burst it was started with.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/clock.h"
#include "platform/net/chat_client.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "tests/platform/net_load/zorn_process.h"

namespace zorn::net {
namespace {

using testing::ZornProcess;

constexpr double kWait = 10.0;  // [Units: s] for each step over UDP

struct Heard : ChatListener {
  std::vector<std::string> refusals;
  void DebugReturn(const std::string& message) override { refusals.push_back(message); }
};

struct Chatter {
  Chatter(const engine::Clock& clock, const std::string& server, const std::string& name) {
    ClientSettings settings;
    settings.serverAddress = server;
    settings.nickname = name;
    settings.userId = name;
    network = std::make_unique<NetworkClient>(clock, enetTransportFactory({}), settings);
    chat = std::make_unique<ChatClient>(*network, heard);
  }
  void service() {
    network->service();
    chat->Service();
  }
  Heard heard;
  std::unique_ptr<NetworkClient> network;
  std::unique_ptr<ChatClient> chat;
};

template <typename Done>
bool Pump(const engine::SystemClock& clock, std::vector<Chatter*> chatters, Done done) {
  const double until = clock.now() + kWait;
  while (clock.now() < until) {
    for (Chatter* c : chatters) c->service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ServerChatOptions, HistoryTextCapAndBurstFollowTheCommandLine) {
  const std::uint16_t port = testing::freePort();
  ASSERT_NE(port, 0);
  const std::string server = "127.0.0.1:" + std::to_string(port);
  ZornProcess relay(ZORN_SERVER_BINARY,
                    {"server", "--bind", "127.0.0.1", "--port", std::to_string(port),
                     "--status-query", "false", "--chat-history", "1", "--chat-max-characters", "8",
                     "--chat-line-burst", "2", "--chat-lines-per-second", "0.01"},
                    ::testing::TempDir() + "server_chat_options.log");
  ASSERT_TRUE(relay.running());
  engine::SystemClock clock;
  Chatter ada(clock, server, "Ada");
  // The server may still be binding its port: knock until it answers.
  ASSERT_TRUE(Pump(clock, {&ada}, [&] {
    if (ada.network->state() == ClientState::Disconnected) ada.network->connect();
    if (ada.network->isConnected() && ada.chat->State() == ChatState::Uninitialized)
      ada.chat->Connect();
    return ada.chat->CanChat();
  })) << relay.output();
  ada.chat->Subscribe({"global"}, 0);
  ASSERT_TRUE(Pump(clock, {&ada}, [&] { return ada.chat->FindChannel("global") != nullptr; }));

  ada.chat->PublishMessage("global", "nine char");  // over the cap: costs no line
  ada.chat->PublishMessage("global", "one");
  ada.chat->PublishMessage("global", "two");
  ada.chat->PublishMessage("global", "three");  // past the burst of 2
  ASSERT_TRUE(Pump(clock, {&ada}, [&] { return ada.heard.refusals.size() >= 2; }));
  EXPECT_NE(ada.heard.refusals[0].find("chat text of 9 characters (limit 8)"), std::string::npos)
      << ada.heard.refusals[0];
  EXPECT_NE(ada.heard.refusals[1].find("over the chat rate"), std::string::npos)
      << ada.heard.refusals[1];

  // A later subscriber asking for ten lines gets the one kept.
  Chatter bob(clock, server, "Bob");
  bob.network->connect();
  ASSERT_TRUE(Pump(clock, {&ada, &bob}, [&] {
    if (bob.network->isConnected() && bob.chat->State() == ChatState::Uninitialized)
      bob.chat->Connect();
    return bob.chat->CanChat();
  }));
  bob.chat->Subscribe({"global"}, 10);
  ASSERT_TRUE(
      Pump(clock, {&ada, &bob}, [&] { return bob.chat->FindChannel("global") != nullptr; }));
  EXPECT_EQ(bob.chat->FindChannel("global")->ToStringMessages(), "Ada: two");
}

TEST(ServerChatOptions, AChatLimitOutOfItsRangeStopsTheServer) {
  for (const auto& [option, value] :
       std::vector<std::pair<std::string, std::string>>{{"--chat-max-characters", "0"},
                                                        {"--chat-max-characters", "201"},
                                                        {"--chat-history", "101"},
                                                        {"--chat-lines-per-second", "0"}}) {
    ZornProcess relay(ZORN_SERVER_BINARY, {"server", "--port", "0", option, value},
                      ::testing::TempDir() + "server_chat_options_bad.log");
    EXPECT_NE(relay.wait(), 0) << option << " " << value;
    EXPECT_NE(relay.output().find(option), std::string::npos) << relay.output();
  }
}

}  // namespace
}  // namespace zorn::net
