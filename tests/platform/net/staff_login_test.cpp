/*
 * Runs staff logins through a simulated server and its clients and checks what a reserved name can
 * do before and after its password is accepted. StaffSettings supplies the server's callbacks, and
 * LoginWatch keeps the answer that one client receives. Requests take effect only while the
 * harness runs, so each check of an outcome follows a run. The second test goes on from an
 * accepted login into a room, where a third client reads the role property of both players.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/staff_check.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

// "Boss" is reserved; its password is "right" and its role shows as " [Boss]".
ServerSettings StaffSettings() {
  ServerSettings settings;
  settings.staff.roleKey = "UserRole";
  settings.staff.reserved = [](std::string_view name) { return name == "Boss"; };
  // The returned text is the role to show, and nullopt refuses the login. Name and password must
  // both match, so "right" under another name still gives nullopt.
  settings.staff.login = [](std::string_view name,
                            std::string_view password) -> std::optional<std::string> {
    if (name == "Boss" && password == "right") return std::string(" [Boss]");
    return std::nullopt;
  };
  return settings;
}

struct LoginWatch : ClientListener {
  // Stays empty until an answer arrives. An empty optional equals neither true nor false, so a
  // missing answer fails both kinds of check.
  std::optional<bool> accepted;
  std::string role;
  void onStaffLogin(bool ok, const std::string& shown, const std::string&) override {
    accepted = ok;
    role = shown;
  }
};

TEST(StaffLogin, AReservedNameDoesNothingUntilTheServerAcceptsItsPassword) {
  Harness h({}, 1, StaffSettings());
  TestClient& boss = h.connected("Boss");
  LoginWatch watch;
  // Locals are destroyed in reverse order, so the subscription goes before the watch it refers to.
  ListenerSubscription listening = boss->addListener(watch);
  // Nothing but the login from a reserved name.
  EXPECT_TRUE(boss->joinLobby());
  // True from joinLobby is no sign of success; the refusal shows only after this run.
  h.run(0.2);
  EXPECT_FALSE(boss->inLobby());
  EXPECT_EQ(boss.recorder.lastError, ErrorCode::NotAllowed);

  // A wrong password is one try: refused and the connection closed.
  TestClient& guesser = h.connected("Boss");
  LoginWatch guessed;
  ListenerSubscription listeningToGuess = guesser->addListener(guessed);
  EXPECT_TRUE(guesser->staffLogin("wrong"));
  h.run(0.3);
  EXPECT_EQ(guessed.accepted, false);
  EXPECT_FALSE(guesser->isConnected());
  EXPECT_TRUE(h.log.contains("Refused staff login of \"Boss\": wrong password"));

  // A name nobody reserved has nothing to log in to.
  TestClient& plain = h.connected("Ada");
  LoginWatch plainWatch;
  ListenerSubscription listeningToPlain = plain->addListener(plainWatch);
  plain->staffLogin("right");
  h.run(0.2);
  EXPECT_EQ(plainWatch.accepted, false);
  // Unlike the wrong password for a reserved name above, this refusal leaves the connection open.
  EXPECT_TRUE(plain->isConnected());

  // A state change back to the master after the refused lobby join.
  h.run(0.2);
  ASSERT_TRUE(boss->staffLogin("right")) << toString(boss->state());
  h.run(0.2);
  EXPECT_EQ(watch.accepted, true);
  EXPECT_EQ(watch.role, " [Boss]");
  EXPECT_TRUE(boss->joinLobby());
  h.run(0.2);
  EXPECT_TRUE(boss->inLobby());
}

TEST(StaffLogin, TheRoleOthersSeeIsTheServersWhateverAClientWrites) {
  Harness h({}, 1, StaffSettings());
  TestClient& boss = h.connected("Boss");
  // The login has to come before createRoom, since a reserved name can do nothing else until then.
  boss->staffLogin("right");
  h.run(0.2);
  boss->createRoom(RoomOptions{.name = "r"});
  h.run(0.3);
  TestClient& faker = h.connected("Faker");
  TestClient& watcher = h.connected("Watcher");
  faker->joinRoom("r");
  watcher->joinRoom("r");
  h.run(0.3);
  ASSERT_TRUE(boss->inRoom());
  ASSERT_TRUE(faker->inRoom());
  boss->setLocalPlayerProperties(Hashtable{{"UserRole", Value(std::string(" [Boss]"))}});
  faker->setLocalPlayerProperties(
      Hashtable{{"UserRole", Value(std::string(" [Admin]"))}, {"Kills", Value(std::int32_t{3})}});
  h.run(0.3);
  const Player* seenFaker = watcher->player(faker->localPlayer()->actorNumber);
  const Player* seenBoss = watcher->player(boss->localPlayer()->actorNumber);
  ASSERT_NE(seenFaker, nullptr);
  ASSERT_NE(seenBoss, nullptr);
  // The forged role arrives as an empty string, while Kills from the same call arrives unchanged:
  // only the role key is overruled.
  EXPECT_EQ(seenFaker->customProperties.get("UserRole"), Value(std::string()));
  EXPECT_EQ(seenFaker->customProperties.get("Kills"), Value(std::int32_t{3}));
  EXPECT_EQ(seenBoss->customProperties.get("UserRole"), Value(std::string(" [Boss]")));
}

}  // namespace
}  // namespace zorn::net
