// The bots' guns come from content/bots/weapons.json: a broken file names the
// file, the field and the problem and gives no guns; the templates then fall
// back to one built-in gun so a match still runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/config/ks_GameData.h"
#include "game/weapons/ArmedPlayer.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

// The member order matters: world_ is built before scope_, which refers to it, and destroyed after
// it.
class BotGunContent : public ::testing::Test {
 protected:
  BotGunContent() : scope_(world_) {
    // Gives the world the shipped content folder, so the weapon names in the tests are looked up
    // in the real game data.
    world_.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  }
  engine::World world_;
  engine::World::Scope scope_;
};

TEST_F(BotGunContent, TheShippedFileGivesGunsOfTheGameData) {
  engine::LogCapture logs;
  const std::vector<BotGun> guns =
      LoadBotGuns((zorn::engine::Resources::defaultRoot() / "bots" / "weapons.json").string());
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0u);
  ASSERT_GE(guns.size(), 1u);
  const ks_GameData& data = *ks_GameData::Instance();
  for (const BotGun& gun : guns) {
    SCOPED_TRACE(gun.Name);
    // The id in each gun must lead to a gun in the game data. Grenades and knives are ruled out
    // because the entry describes something that fires bullets from a magazine.
    const ks_GunInfo& info = data.GetWeapon(gun.GunID);
    EXPECT_NE(info.Type, GunType::Grenade);
    EXPECT_NE(info.Type, GunType::Knife);
    EXPECT_EQ(gun.BulletName, "bullet");
    EXPECT_FALSE(gun.ReloadAudio.empty());
  }
}

// The problems are given as a path into the JSON: /Guns/0/Bullets is the field Bullets of the
// first entry of Guns. One bad field is enough to lose the whole list.
TEST_F(BotGunContent, ABrokenFileNamesTheFieldAndGivesNoGuns) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"Guns": [{"Name": "A", "Weapon": "Kestrel Carbine", "Bullets": 0}]})",
       "guns.json: /Guns/0/Bullets: must be 1 to 1000"},
      {R"({"Guns": [{"Name": "A", "Weapon": "Kestrel Carbine", "AttackRate": -1}]})",
       "/Guns/0/AttackRate: must be more than 0"},
      {R"({"Guns": [{"Name": "A", "Weapon": "Ray Gun"}]})",
       "/Guns/0/Weapon: \"Ray Gun\" is not a weapon of the game data"},
      {R"({"Guns": [{"Name": "A", "Weapon": "Frag Grenade"}]})",
       "/Guns/0/Weapon: \"Frag Grenade\" is not a gun"},
      {R"({"Guns": [{"Name": "A", "Weapon": "Kestrel Carbine", "BulletName": "rocket"}]})",
       "/Guns/0/BulletName: \"rocket\" is not a pooled object"},
      {R"({"Guns": [{"Name": "A", "Weapon": "Kestrel Carbine", "Damage": "lots"}]})",
       "/Guns/0/Damage: expected"},
      {R"({"Guns": []})", "/Guns: must list at least one gun"},
      {R"({"Weapons": []})", "/Guns: must list the bots' guns"},
      {R"({"Guns": [)", "guns.json: /: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine::LogCapture logs;
    // The text is passed in directly. The name "guns.json" serves the messages, and no such file
    // is opened.
    EXPECT_TRUE(ParseBotGuns(c.text, "guns.json").empty());
    // The expected text may be any part of a message, so the Damage row leaves open how the
    // sentence after "expected" goes on.
    EXPECT_TRUE(logs.contains(c.problem))
        << (logs.entries().empty() ? std::string("no log") : logs.entries()[0].message);
  }
}

// Stands outside the fixture because it needs a content folder of its own, with real game data
// beside the broken gun file.
TEST(BotGunFallback, ABrokenContentFileLeavesTheBotsTheBuiltInGun) {
  // A content folder with the game data and a broken bot gun file.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("zorn_bot_guns_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Neither this call nor the copy below fails on what is already there, so a folder left by an
  // aborted run can be used again.
  std::filesystem::create_directories(root / "bots");
  std::filesystem::copy_file(zorn::engine::Resources::defaultRoot() / "GameData.json",
                             root / "GameData.json",
                             std::filesystem::copy_options::overwrite_existing);
  {
    // The block closes the stream, which writes the text to disk before the world reads the file.
    std::ofstream broken(root / "bots" / "weapons.json");
    broken << R"({"Guns": [{"Name": "A", "Weapon": "Kestrel Carbine", "Bullets": -5}]})";
  }
  {
    // The world and its resources are gone by the end of this block, before the folder under them
    // is deleted.
    engine::World world;
    engine::World::Scope scope(world);
    world.setLocal(std::make_unique<engine::Resources>(root));
    // The capture has to be open before the templates are registered, since the broken file is
    // reported then and not when a bot is created.
    engine::LogCapture logs;
    RegisterCombatContent(world);
    RegisterBotTemplates(world);
    EXPECT_TRUE(logs.contains("weapons.json: /Guns/0/Bullets: must be 1 to 1000"));
    EXPECT_TRUE(logs.contains("Bots carry the built-in gun"));
    engine::Ref<engine::GameObject> bot = world.instantiate(
        kBotDeltaTemplate, engine::Vector3{0.0f}, engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(bot);
    const auto& guns = bot->getComponent<ks_AIShooterWeapon>()->m_AIWeapons;
    ASSERT_EQ(guns.size(), 1u);
    EXPECT_EQ(guns[0].Name, BuiltInBotGun().Name);
    // The built-in gun must also get its muzzle on the created bot, or the bot would hold a gun
    // with no point to fire from.
    EXPECT_TRUE(guns[0].FirePoint);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zorn::game
