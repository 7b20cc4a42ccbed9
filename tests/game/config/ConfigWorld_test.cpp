/*
 * Checks that game data, localization and settings belong to a world rather than to the process. A
 * Client owns a world with its own store and content, and a World::Scope makes that world current,
 * so the static Instance() and Current() calls, which take no world, resolve against it. The scope
 * therefore has to be open before those calls; without one they give null and log an error. The
 * asynchronous load moves forward only when the world is stepped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/config/PersistedSettings.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/GameDataAnswers.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using engine::World;

const fs::path kConfigContent = zorn::engine::Resources::defaultRoot();

// A client world with an in-memory store and the shipped content.
struct Client {
  // The tests that need altered content pass their own directory; the others read the repository's
  // content through the default argument.
  explicit Client(const fs::path& content = kConfigContent) {
    world.setLocal(std::make_unique<engine::KeyValueStore>(fs::path()));
    world.setLocal(std::make_unique<engine::Resources>(content));
  }
  // Looks the store up on each call instead of keeping a reference, so it follows a later setLocal
  // that replaces the store.
  engine::KeyValueStore& store() { return world.local<engine::KeyValueStore>(); }
  World world;
};

TEST(ConfigWorld, TheGameDataIsLoadedOncePerWorld) {
  Client a, b;
  ks_GameData* first = nullptr;
  {
    // The inner block closes this scope before the one for b opens, so just one world is current
    // at a time.
    World::Scope scope(a.world);
    first = ks_GameData::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ks_GameData::Instance(), first);
    // Marks a's copy: if both worlds shared one object, the flag would show up in b below.
    first->isChating = true;
  }
  World::Scope scope(b.world);
  ks_GameData* second = ks_GameData::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->isChating);
}

TEST(ConfigWorld, AsyncLoadDataRunsAsARoutineAcrossFrames) {
  // Padding makes the read take several frames.
  const fs::path root =
      fs::temp_directory_path() / ("zorn-" + std::to_string(::getpid()) + "-config-world-async");
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy_file(kConfigContent / "GameData.json", root / "GameData.json");
  // Blanks after the closing brace are valid JSON, so the file grows by three read steps while its
  // content stays the same.
  std::ofstream(root / "GameData.json", std::ios::app)
      << std::string(engine::Resources::kStepBytes * 3, ' ');

  Client client(root);
  World::Scope scope(client.world);
  client.world.startRoutine(ks_GameData::AsyncLoadData());
  // Holds before the first step: starting the routine already runs it far enough to mark the load
  // as under way, and until it ends Instance() gives null instead of loading by itself.
  EXPECT_TRUE(ks_GameData::isCaching());
  EXPECT_FALSE(GameDataAnswers::Of(client.world).DataCached());
  EXPECT_EQ(ks_GameData::Instance(), nullptr);
  int frames = 0;
  while (!ks_GameData::isDataCached()) {
    client.world.step(1.0 / 60.0);
    // Bounds the loop, so a load that never finishes fails the test instead of hanging it.
    ASSERT_LT(++frames, 20);
  }
  EXPECT_GE(frames, 2);
  EXPECT_FALSE(ks_GameData::isCaching());
  // The core layer hears the same through its per-world answers.
  EXPECT_TRUE(GameDataAnswers::Of(client.world).DataCached());
  EXPECT_TRUE(GameDataAnswers::Of(client.world).VoiceChat());
  ASSERT_NE(ks_GameData::Instance(), nullptr);
  EXPECT_EQ(ks_GameData::Instance()->GetWeaponID("Combat Knife"), 3);
  fs::remove_all(root);
}

TEST(ConfigWorld, CoinsLanguageAndSettingsUseTheWorldsStore) {
  Client client;
  World::Scope scope(client.world);
  client.store().setString("zorn.game.username", "Ann");
  client.store().setInt("zorn.settings.language", 1);

  ks_GameData* data = ks_GameData::Instance();
  ASSERT_NE(data, nullptr);
  data->VirtualCoins.SetCoins(250, "Ann");
  // Nothing was stored under this key, so the 250 are added to the 1000 starting coins. The key is
  // the name passed in, then the user name held in the store, here both Ann.
  EXPECT_EQ(client.store().getInt("Ann.Ann.zorn.coins"), 1250);

  ks_Localization* texts = ks_Localization::Instance();
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->LoadStoreLanguage(true), 1);
  EXPECT_EQ(texts->GetText("norooms"), "Noch keine Räume. Erstelle einen!");
  texts->SetLanguage(0);
  EXPECT_EQ(client.store().getInt("zorn.settings.language", -1), 0);

  client.store().setFloat("zorn.settings.volume", 0.4f);
  PersistedSettings* settings = PersistedSettings::Current();
  ASSERT_NE(settings, nullptr);
  EXPECT_FLOAT_EQ(settings->MasterVolume(), 0.4f);
  EXPECT_EQ(PersistedSettings::Current(), settings);
}

TEST(ConfigWorld, TheLanguageChoiceGoesToTheStoreTheWorldHoldsNow) {
  Client client;
  World::Scope scope(client.world);
  ks_Localization* texts = ks_Localization::Instance();
  ASSERT_NE(texts, nullptr);
  texts->SetLanguage(1);
  EXPECT_EQ(client.store().getInt("zorn.settings.language", -1), 1);

  // A client that switches stores (another player's, a reset) frees the old one.
  client.world.setLocal(std::make_unique<engine::KeyValueStore>(fs::path()));
  // Goes to the new store. texts was obtained before the switch and is used on after it, so it
  // must not hold on to the old store, which is gone by now.
  client.store().setInt("zorn.settings.language", 0);
  EXPECT_EQ(texts->LoadStoreLanguage(false), 0);
  texts->SetLanguage(1);
  EXPECT_EQ(client.store().getInt("zorn.settings.language", -1), 1);
}

TEST(ConfigWorld, OutsideAWorldEverythingIsNoneWithALogLine) {
  // No World::Scope is opened in this test, so each lookup below runs with no current world.
  engine::LogCapture log;
  EXPECT_EQ(ks_GameData::Instance(), nullptr);
  EXPECT_EQ(ks_Localization::Instance(), nullptr);
  EXPECT_EQ(PersistedSettings::Current(), nullptr);
  EXPECT_FALSE(ks_GameData::isDataCached());
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "used outside a world"));
}

}  // namespace
}  // namespace zorn::game
