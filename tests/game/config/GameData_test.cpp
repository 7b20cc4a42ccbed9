/*
 * Tests game data from its JSON source to its use in play. FromJson turns parsed JSON into a
 * ks_GameData or gives null and logs the reason; Load does so for the shipped asset, and
 * GameDataState adds caching on top, with a synchronous path, Instance, and a stepwise one,
 * AsyncLoadStep. The remaining tests work on finished data: weapon lookup, staff names and logins,
 * and coin balances in a key-value store. Many expectations rest on the captured log, because a
 * null result alone does not tell why loading failed.
 */
#include "game/config/ks_GameData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "game/config/StaffPassword.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;

const fs::path kContent = zorn::engine::Resources::defaultRoot();

// Skips the JSON path and sets names only. "Rifle" appears twice so that lookups by name have to
// choose between two entries.
ks_GameData ThreeWeapons() {
  ks_GameData data;
  for (const char* name : {"Rifle", "Pistol", "Rifle"}) {
    data.AllWeapons.emplace_back();
    data.AllWeapons.back().Name = name;
  }
  return data;
}

TEST(GameDataContent, TheShippedAssetLoadsCleanlyAndCoversEveryGunType) {
  engine::Resources resources(kContent);
  LogCapture log;
  auto data = ks_GameData::Load(resources);
  ASSERT_NE(data, nullptr);
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty log.
  EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;

  std::set<GunType> types;
  std::set<std::string> names;
  for (const ks_GunInfo& gun : data->AllWeapons) {
    types.insert(gun.Type);
    // insert() reports through second whether the name was new, so a repeated name fails here.
    // Loading alone would only warn about it.
    EXPECT_TRUE(names.insert(gun.Name).second) << "duplicate weapon " << gun.Name;
    EXPECT_FALSE(gun.PickUpPrefab.empty()) << gun.Name;
    EXPECT_FALSE(gun.GunIcon.empty()) << gun.Name;
  }
  EXPECT_EQ(types.size(), 7u);
  // The class loadouts default to ids 0..3: primary, secondary, special, knife.
  EXPECT_EQ(data->GetWeapon(0).Type, GunType::Machinegun);
  EXPECT_EQ(data->GetWeapon(1).Type, GunType::Pistol);
  EXPECT_EQ(data->GetWeapon(2).Type, GunType::Grenade);
  EXPECT_EQ(data->GetWeapon(3).Type, GunType::Knife);

  ASSERT_FALSE(data->AllScenes.empty());
  EXPECT_EQ(data->AllScenes[0].RealSceneName, "arena");
  for (const auto& scene : data->AllScenes) {
    // The scene name doubles as the name of its map file, so renaming one without the other breaks
    // this check.
    EXPECT_TRUE(fs::exists(kContent / "maps" / (scene.RealSceneName + ".json")))
        << "no map for " << scene.RealSceneName;
  }
  EXPECT_EQ(data->Team1Name, "Delta");
  EXPECT_EQ(data->Team2Color, Color::green());
  for (const auto& member : data->GameTeam) {
    // The names are reserved here; their verifiers live only in the server's staff file.
    EXPECT_TRUE(member.Password.empty()) << member.UserName;
  }
}

TEST(GameDataLoad, FieldsAbsentFromTheFileKeepTheirConstructionDefaults) {
  // The smallest input that loads: one weapon with a name. The second argument only labels the
  // source in messages.
  auto data = ks_GameData::FromJson(json::parse(R"({"AllWeapons": [{"Name": "Knife"}]})"), "x");
  ASSERT_NE(data, nullptr);
  const ks_GameData defaults;
  EXPECT_EQ(data->UseLobbyChat, defaults.UseLobbyChat);
  EXPECT_EQ(data->AmmoType, AmmunitionType::Bullets);
  EXPECT_EQ(data->ScoreReward.ScorePerHeadShot, 25);
  EXPECT_EQ(data->VirtualCoins.InitialCoins, 1000);
  EXPECT_EQ(data->DefaultSettings.DefaultWeaponFoV, 60);
  EXPECT_EQ(data->Team1Color, Color::blue());
  EXPECT_EQ(data->MainMenuScene, "MainMenu");
  const ks_GunInfo& gun = data->GetWeapon(0);
  EXPECT_EQ(gun.Type, GunType::Machinegun);
  EXPECT_FLOAT_EQ(gun.FireRate, 0.1f);
  EXPECT_FLOAT_EQ(gun.ReloadTime, 2.5f);
}

TEST(GameDataLoad, EnumsReadByNameOrNumber) {
  auto data = ks_GameData::FromJson(json::parse(R"({
    "AmmoType": 0,
    "AllWeapons": [{"Name": "A", "Type": "Sniper"}, {"Name": "B", "Type": 6}]})"),
                                    "x");
  ASSERT_NE(data, nullptr);
  // Clips is given as 0 here because the default is Bullets; a field that was skipped would keep
  // the default and fail.
  EXPECT_EQ(data->AmmoType, AmmunitionType::Clips);
  EXPECT_EQ(data->AllWeapons[0].Type, GunType::Sniper);
  EXPECT_EQ(data->AllWeapons[1].Type, GunType::Knife);
}

TEST(GameDataLoad, BrokenContentNamesTheFileTheFieldAndTheProblem) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;
  };
  // Apart from the cases about the table itself and the top level, each input carries a valid
  // weapon, so the empty-table error cannot stand in for the one being tested. Paths count from 0:
  // /AllWeapons/1/Damage is the second weapon.
  const Case cases[] = {
      {"wrong type", R"({"UseLobbyChat": "yes", "AllWeapons": [{"Name": "A"}]})",
       "GameData.json: /UseLobbyChat: expected true or false, found string"},
      {"nested field", R"({"AllWeapons": [{"Name": "A"}, {"Name": "B", "Damage": 1.5}]})",
       "GameData.json: /AllWeapons/1/Damage: expected a whole number"},
      {"unknown gun type", R"({"AllWeapons": [{"Name": "A", "Type": "Laser"}]})",
       "/AllWeapons/0/Type: expected one of Shotgun, Machinegun"},
      {"fire rate", R"({"AllWeapons": [{"Name": "A", "FireRate": 0}]})",
       "/AllWeapons/0/FireRate: must be greater than 0"},
      {"empty table", R"({"AllWeapons": []})", "/AllWeapons: the weapon table must not be empty"},
      {"no table", R"({})", "/AllWeapons: the weapon table must not be empty"},
      {"colour", R"({"Team1Color": [0, 0, 2], "AllWeapons": [{"Name": "A"}]})",
       "/Team1Color: colour channels must be numbers from 0 to 1"},
      {"clear password",
       R"({"AllWeapons": [{"Name": "A"}], "GameTeam": [{"UserName": "Boss", "Password": "hunter2"}]})",
       "/GameTeam/0/Password: must be an Argon2id verifier"},
      {"coin value", R"({"VirtualCoins": {"CoinScoreValue": 0}, "AllWeapons": [{"Name": "A"}]})",
       "/VirtualCoins/CoinScoreValue: must be greater than 0"},
      {"top level", R"([1, 2])", "GameData.json: /: expected an object, found array"},
      {"int range", R"({"MaxChangeTeamTimes": 3000000000, "AllWeapons": [{"Name": "A"}]})",
       "/MaxChangeTeamTimes: number out of range"},
      {"fraction", R"({"MaxChangeTeamTimes": 3.5, "AllWeapons": [{"Name": "A"}]})",
       "/MaxChangeTeamTimes: expected a whole number, found 3.5"},
      {"huge whole", R"({"AllWeapons": [{"Name": "A", "Damage": 1e300}]})",
       "/AllWeapons/0/Damage: number out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // A single bad field refuses the whole file; callers get null, never partly filled data.
    EXPECT_EQ(ks_GameData::FromJson(json::parse(c.json), "GameData.json"), nullptr);
    // contains() looks for a part of the message, so cases may leave out the file name or the end
    // of a long list.
    EXPECT_TRUE(log.contains(LogLevel::Error, c.message))
        << (log.entries().empty() ? "no log" : log.entries().front().message);
  }
}

// The JSON parser yields floating-point values for 3.0 and 5e1, so integer and enum fields must
// accept these when nothing is lost: 5e1 becomes 50, and Type 2.0 becomes Sniper.
TEST(GameDataLoad, WholeNumbersWrittenWithAPointAreAccepted) {
  LogCapture log;
  auto data = ks_GameData::FromJson(json::parse(R"({
    "MaxChangeTeamTimes": 3.0, "AmmoType": 0.0,
    "ScoreReward": {"ScorePerKill": 5e1},
    "AllWeapons": [{"Name": "A", "Type": 2.0, "Damage": 24.0, "Range": 100.0}]})"),
                                    "GameData.json");
  ASSERT_NE(data, nullptr) << log.entries().front().message;
  EXPECT_EQ(data->MaxChangeTeamTimes, 3);
  EXPECT_EQ(data->AmmoType, AmmunitionType::Clips);
  EXPECT_EQ(data->ScoreReward.ScorePerKill, 50);
  EXPECT_EQ(data->AllWeapons[0].Type, GunType::Sniper);
  EXPECT_EQ(data->AllWeapons[0].Damage, 24);
  EXPECT_EQ(data->AllWeapons[0].Range, 100);
  EXPECT_TRUE(log.entries().empty());
}

TEST(GameDataLoad, ADeeplyNestedValueIsOneBoundedError) {
  // Deep enough that code recursing once per level, for instance to print the value, could run out
  // of stack.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  for (const char* field : {"AmmoType", "MaxChangeTeamTimes", "ScoreReward", "Team1Color",
                            "AllWeapons", "DefaultSettings", "GameTeam"}) {
    SCOPED_TRACE(field);
    LogCapture log;
    // When field is AllWeapons the key occurs twice. The parser keeps the later value, so the
    // nested array replaces the valid table.
    const std::string text =
        std::string(R"({"AllWeapons": [{"Name": "A"}], ")") + field + "\": " + deep + "}";
    EXPECT_EQ(ks_GameData::FromJson(json::parse(text), "GameData.json"), nullptr);
    ASSERT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, std::string("GameData.json: /") + field));
    // The input holds 400000 brackets, so a message that quoted the value in full would be far
    // over this limit.
    EXPECT_LT(log.entries()[0].message.size(), 200u);
  }
}

// A misspelt field or a repeated weapon name does not refuse the file. The repeat is reported at
// the later entry, index 1.
TEST(GameDataLoad, UnknownFieldsAndDuplicateNamesAreWarningsOnly) {
  LogCapture log;
  auto data = ks_GameData::FromJson(json::parse(R"({
    "UseLobbyChatt": true,
    "AllWeapons": [{"Name": "A", "Colour": 1}, {"Name": "A"}]})"),
                                    "GameData.json");
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "GameData.json: /UseLobbyChatt: unknown field"));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "/AllWeapons/0/Colour: unknown field"));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "/AllWeapons/1: weapon name \"A\" is used twice"));
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST(GameDataQueries, GetWeaponFallsBackToTheFirstWeapon) {
  const ks_GameData data = ThreeWeapons();
  struct Case {
    int id;
    std::size_t expected;
  };
  // With three weapons the valid ids are 0 to 2. 3 is the first id past the end, and the two
  // extremes check that the range test itself does not overflow.
  for (Case c :
       {Case{-1, 0}, Case{3, 0}, Case{2, 2}, Case{1, 1}, Case{INT32_MIN, 0}, Case{INT32_MAX, 0}}) {
    // Compares addresses, because entries 0 and 2 have the same name and could not be told apart
    // by it.
    EXPECT_EQ(&data.GetWeapon(c.id), &data.AllWeapons[c.expected]) << c.id;
  }
}

TEST(GameDataQueries, WeaponIdsByNameAndTheNameList) {
  const ks_GameData data = ThreeWeapons();
  // Index 2 is also named Rifle; the first match wins. Case counts, and an unknown name gives -1,
  // which GetWeapon would turn into the first weapon, so callers have to check for it before the
  // lookup.
  EXPECT_EQ(data.GetWeaponID("Rifle"), 0);
  EXPECT_EQ(data.GetWeaponID("Pistol"), 1);
  EXPECT_EQ(data.GetWeaponID("pistol"), -1);
  EXPECT_EQ(data.GetWeaponID("Cannon"), -1);
  EXPECT_EQ(data.AllWeaponStringList(), (std::vector<std::string>{"Rifle", "Pistol", "Rifle"}));
}

// Gives each test a fresh team with two entries named Boss that differ in role and password, so
// the role after a login tells which entry matched. SetUp runs once per test and computes three
// verifiers each time, which is why their strength affects the run time of the whole group.
class StaffLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    using Role = ks_GameData::GameTeamInfo::Role;
    auto verifier = [](const char* password) {
      return *StaffPassword::MakeVerifier(password, StaffPassword::Strength::Minimal);
    };
    data_.GameTeam = {
        {"Boss", Role::Admin, verifier("first"), Color::red()},
        {"[Mod]", Role::Moderator, verifier("mod"), Color{0.0f, 0.5f, 1.0f, 1.0f}},
        {"Boss", Role::Moderator, verifier("second"), Color::white()},
    };
  }
  ks_GameData data_;
};

TEST_F(StaffLogin, CheckPlayerNameSortsNamesIntoReservedRefusedAndFree) {
  struct Case {
    const char* name;
    int expected;
  };
  // 1 means reserved, 2 refused and 0 free. "[Mod]" gives 1 despite its bracket, so the reserved
  // names are compared before the characters are checked. An opening bracket or brace leads to a
  // refusal, while a closing bracket alone does not. Reserved names are matched with case, so
  // "boss" is free.
  const Case cases[] = {{"Boss", 1}, {"[Mod]", 1}, {"[Clan] Ann", 2}, {"Ann{", 2},
                        {"Ann]", 0}, {"boss", 0},  {"Ann", 0},        {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(data_.CheckPlayerName(c.name), c.expected) << c.name;
}

TEST_F(StaffLogin, PasswordsAreCheckedAgainstEveryEntryOfTheName) {
  EXPECT_FALSE(data_.CheckPasswordUse("Boss", "wrong"));
  EXPECT_FALSE(data_.CurrentTeamUser.has_value());
  // The first "Boss" entry does not match, the search goes on to the second.
  ASSERT_TRUE(data_.CheckPasswordUse("Boss", "second"));
  // The first Boss is an Admin, so Moderator shows that the second entry was taken.
  EXPECT_EQ(data_.CurrentTeamUser->m_Role, ks_GameData::GameTeamInfo::Role::Moderator);
  // A failed login leaves the current one in place.
  EXPECT_FALSE(data_.CheckPasswordUse("Boss", "mod"));
  EXPECT_EQ(data_.CurrentTeamUser->m_Role, ks_GameData::GameTeamInfo::Role::Moderator);
  // A reserved name keeps the login; a free name forgets it.
  EXPECT_EQ(data_.CheckPlayerName("[Mod]"), 1);
  EXPECT_TRUE(data_.CurrentTeamUser.has_value());
  // CheckPlayerName is more than a query: it drops the current login when the name is free.
  // Calling it between login and use of the role can therefore lose the role.
  EXPECT_EQ(data_.CheckPlayerName("Ann"), 0);
  EXPECT_FALSE(data_.CurrentTeamUser.has_value());
}

TEST_F(StaffLogin, RolePrefixShowsTheRoleInItsColour) {
  EXPECT_EQ(data_.RolePrefix(), "");
  ASSERT_TRUE(data_.CheckPasswordUse("Boss", "first"));
  // Channels are written as two hex digits each, alpha last, so opaque red becomes FF0000FF.
  EXPECT_EQ(data_.RolePrefix(), " <color=#FF0000FF>[Admin]</color>");
  // Logs in over the Boss login without a logout; the new entry replaces the old one.
  ASSERT_TRUE(data_.CheckPasswordUse("[Mod]", "mod"));
  // Green 0.5 gives 0.5 * 255 = 127.5, which rounds up to 128, hex 80. Cutting off the fraction
  // would give 7F.
  EXPECT_EQ(data_.RolePrefix(), " <color=#0080FFFF>[Moderator]</color>");
}

// Each verifier gets its own salt, so the same password gives two different strings and both still
// match. Verifiers must therefore be checked with Verify, not compared as text.
TEST(StaffPasswordVerifier, IsSaltedAndRejectsWhatIsNotAVerifier) {
  auto a = StaffPassword::MakeVerifier("pw", StaffPassword::Strength::Minimal);
  auto b = StaffPassword::MakeVerifier("pw", StaffPassword::Strength::Minimal);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(StaffPassword::Verify(*a, "pw"));
  EXPECT_TRUE(StaffPassword::Verify(*b, "pw"));
  // The trailing blank counts: passwords are not trimmed.
  EXPECT_FALSE(StaffPassword::Verify(*a, "pw "));
  // A stored password in clear does not match itself, since the first argument has to be a
  // verifier.
  EXPECT_FALSE(StaffPassword::Verify("pw", "pw"));
  EXPECT_FALSE(StaffPassword::Verify("", ""));
  EXPECT_FALSE(StaffPassword::Verify("$argon2id$garbage", "pw"));
}

TEST(VirtualCoins, BalancesAreKeptPerUserName) {
  engine::KeyValueStore store = engine::KeyValueStore::inMemory();
  // This name becomes the second part of every balance key below; the name passed to the calls
  // becomes the first.
  store.setString("zorn.game.username", "Ann");
  ks_GameData::VirtualCoin coins;

  // No balance is stored yet, so the initial 1000 coins are used.
  coins.LoadCoins(store, "Ann");
  EXPECT_EQ(coins.UserCoins, 1000);
  EXPECT_FALSE(store.hasKey("Ann.Ann.zorn.coins"));  // reading never writes

  // Adds to the balance rather than setting it: 1000 + 250 = 1250, then 1250 - 300 = 950.
  coins.SetCoins(store, 250, "Ann");
  EXPECT_EQ(coins.UserCoins, 1250);
  EXPECT_EQ(store.getInt("Ann.Ann.zorn.coins"), 1250);
  coins.SetCoins(store, -300, "Ann");
  EXPECT_EQ(store.getInt("Ann.Ann.zorn.coins"), 950);

  coins.LoadCoins(store, "Bob");
  // Bob has no entry of his own yet and starts at 1000, untouched by Ann's 950.
  EXPECT_EQ(coins.UserCoins, 1000);
  store.setInt("Bob.Ann.zorn.coins", INT32_MAX - 5);
  // The large balance was written to the store after the last LoadCoins, when UserCoins was 1000.
  // Reaching INT32_MAX and not 1100 shows that SetCoins reads the store again before adding.
  // INT32_MAX - 5 + 100 does not fit an int, so the sum is held at the maximum.
  coins.SetCoins(store, 100, "Bob");
  EXPECT_EQ(coins.UserCoins, INT32_MAX);
}

// Gives each test a private copy of the asset that it may pad, break or delete. The directory name
// holds the process id and the test name, so tests running in parallel do not touch each other's
// files.
class GameDataLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (("zorn-" + std::to_string(::getpid()) + "-gamedata-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run with the same process id may have left behind.
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy_file(kContent / "GameData.json", root_ / "GameData.json");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(GameDataLoading, InstanceLoadsOnceOnFirstUse) {
  engine::Resources resources(root_);
  GameDataState state;
  ks_GameData* first = state.Instance(resources);
  ASSERT_NE(first, nullptr);
  // The same pointer comes back, so the state keeps the object and callers only borrow it.
  EXPECT_EQ(state.Instance(resources), first);
  EXPECT_FALSE(state.isDataCached);  // only the asynchronous load sets it
}

TEST_F(GameDataLoading, AsyncLoadRunsFrameByFrameAndInstanceWaitsForIt) {
  // Trailing blanks make the file take several frames to read.
  std::ofstream(root_ / "GameData.json", std::ios::app)
      << std::string(engine::Resources::kStepBytes * 2, ' ');
  engine::Resources resources(root_);
  GameDataState state;
  // One call is one frame's share of the work; false means the load needs another call.
  EXPECT_FALSE(state.AsyncLoadStep(resources));
  EXPECT_TRUE(state.isCaching);
  EXPECT_FALSE(state.isDataCached);
  EXPECT_EQ(state.Instance(resources), nullptr);  // no synchronous load while caching
  // Starts at 1 because the step above already counts as a frame.
  int frames = 1;
  while (!state.AsyncLoadStep(resources)) ASSERT_LT(++frames, 100);
  EXPECT_GE(frames, 2);
  EXPECT_FALSE(state.isCaching);
  EXPECT_TRUE(state.isDataCached);
  ASSERT_NE(state.Instance(resources), nullptr);

  // A second run finds the data and only sets the flag.
  state.isDataCached = false;
  // The flag was reset by hand while the data stayed in place, so a single step is enough and
  // nothing is read.
  EXPECT_TRUE(state.AsyncLoadStep(resources));
  EXPECT_TRUE(state.isDataCached);

  // Drops both the data and the flag, so pointers obtained from Instance before this must not be
  // used after it.
  state.Unload();
  EXPECT_FALSE(state.isDataCached);
  EXPECT_EQ(state.m_Data, nullptr);
}

// A failed load is remembered like a good one. Without that, code asking for the data each frame
// would read the file and log the same error every time.
TEST_F(GameDataLoading, ABrokenAssetIsReportedOnceAndReadAgainOnlyWhenAsked) {
  struct Case {
    const char* name;
    const char* text;  // none: the file is missing
  };
  const Case cases[] = {
      {"malformed", "{\"AllWeapons\": ["},
      {"number beyond a double", R"({"AllWeapons": [{"Name": "A", "Damage": 1e400}]})"},
      {"unusable", R"({"AllWeapons": []})"},
      {"missing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "GameData.json");
    if (c.text != nullptr) std::ofstream(root_ / "GameData.json") << c.text;
    engine::Resources resources(root_);
    GameDataState state;
    LogCapture log;
    // The first call reads and logs; the other 999 return null from the remembered result.
    for (int call = 0; call < 1000; ++call) ASSERT_EQ(state.Instance(resources), nullptr);
    // The stepwise load also ends without a second error. isDataCached becomes true all the same:
    // it says that loading is over, not that there is data.
    while (!state.AsyncLoadStep(resources)) {
    }
    EXPECT_TRUE(state.isDataCached);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);

    // Asked again: the file is read again, and a mended one loads.
    fs::copy_file(kContent / "GameData.json", root_ / "GameData.json",
                  fs::copy_options::overwrite_existing);
    // Both layers are reset before the retry: the resource cache and the state's own result.
    resources.clearCache();
    state.Unload();
    EXPECT_NE(state.Instance(resources), nullptr);
    // The count is still the one from the broken file, so the mended load added no error.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
  }
}

TEST_F(GameDataLoading, AMalformedOrMissingFileGivesNoneAndNamesTheLine) {
  std::ofstream(root_ / "GameData.json") << "{\n  \"UseLobbyChat\": true,\n  \"AllWeapons\": [\n}";
  engine::Resources resources(root_);
  GameDataState state;
  {
    LogCapture log;
    EXPECT_EQ(state.Instance(resources), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "GameData.json"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 4"));
  }
  {
    LogCapture log;
    while (!state.AsyncLoadStep(resources)) {
    }
    // After a failed load the flag is set while the data is null, so whoever waits for
    // isDataCached still has to check the pointer.
    EXPECT_EQ(state.m_Data, nullptr);
    EXPECT_TRUE(state.isDataCached);
    EXPECT_FALSE(state.isCaching);
  }
  fs::remove(root_ / "GameData.json");
  LogCapture log;
  // A new state is needed, because the first one has remembered its failure and would not look for
  // the file again.
  GameDataState fresh;
  EXPECT_EQ(fresh.Instance(resources), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Resource GameData not found"));
}

}  // namespace
}  // namespace zorn::game

namespace zorn::game {
namespace {

// The staff list is stricter than the game data: there an entry may reserve a name without a
// password, here a missing verifier refuses the whole list.
TEST(StaffFile, EveryEntryNeedsItsVerifierAndAPasswordInClearIsRefused) {
  engine::LogCapture log;
  // Spliced into the JSON text as it is, which works because an encoded Argon2 verifier contains
  // neither quotes nor backslashes.
  const std::string verifier = *StaffPassword::MakeVerifier("pw", StaffPassword::Strength::Minimal);
  const auto good = ks_GameData::StaffFromJson(
      nlohmann::json::parse(
          R"({"GameTeam": [{"UserName": "Boss", "m_Role": "Admin", "Password": ")" + verifier +
          R"("}]})"),
      "staff.json");
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 1u);
  // Checks the verifier after the round trip: it must come out of the JSON unchanged to match the
  // password still.
  EXPECT_TRUE(StaffPassword::Verify(good->front().Password, "pw"));

  EXPECT_FALSE(ks_GameData::StaffFromJson(
      nlohmann::json::parse(R"({"GameTeam": [{"UserName": "Boss"}]})"), "staff.json"));
  EXPECT_TRUE(
      log.contains("staff.json: /GameTeam/0/Password: every staff entry needs its verifier"));
  // The field is present this time but holds plain text, which has to be refused just like a
  // missing one.
  EXPECT_FALSE(ks_GameData::StaffFromJson(
      nlohmann::json::parse(R"({"GameTeam": [{"UserName": "Boss", "Password": "hunter2"}]})"),
      "staff.json"));
}

}  // namespace
}  // namespace zorn::game
