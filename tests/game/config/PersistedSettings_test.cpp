/*
 * Checks how settings travel between a key-value store and the PersistedSettings value. Load fills
 * a copy from the store, taking defaults for what is absent, and edits to that copy reach the
 * store through SaveAll, SaveLobby or Set. S::Table() pairs each key with its member, which lets
 * the round trip run over the whole table instead of a hand-kept list. The last part attaches a
 * ks_PrefsLoader to a toggle in a world and follows one switch from the store to the screen object
 * and back.
 */
#include "game/config/PersistedSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_PrefsLoader.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using S = PersistedSettings;

const S::Defaults kDefaults{};

TEST(PersistedSettings, AFreshInstallShowsTheDefaults) {
  engine::KeyValueStore store = engine::KeyValueStore::inMemory();
  const S settings = S::Load(store, kDefaults);
  EXPECT_EQ(settings.Quality, 3);
  EXPECT_EQ(settings.Aniso, 2);
  EXPECT_FLOAT_EQ(settings.Volume, 1.0f);
  EXPECT_FLOAT_EQ(settings.BackgroundVolume, 0.3f);
  EXPECT_FLOAT_EQ(settings.Sensitivity, 5.0f);
  EXPECT_FLOAT_EQ(settings.SensitivityAim, 2.0f);
  EXPECT_EQ(settings.WeaponFov, 60);
  EXPECT_FALSE(settings.FrameRate);
  // MotionBlur and the MotionBlurEffect checked below are separate fields, and the key table
  // likewise holds both a motionb and a motionB key.
  EXPECT_TRUE(settings.MotionBlur);
  EXPECT_TRUE(settings.AmbientOcclusion && settings.MotionBlurEffect &&
              settings.ChromaticAberration && settings.Antialiasing && settings.Bloom);
  EXPECT_FALSE(settings.InvertMouseVertical || settings.InvertMouseHorizontal ||
               settings.MuteVoiceChat || settings.PushToTalk || settings.Kick);
  EXPECT_EQ(settings.Language, 0);
  EXPECT_EQ(settings.PreferredRegion, "usw");
  // An optional keeps "no name stored yet" apart from an empty name.
  EXPECT_FALSE(settings.PlayerName.has_value());
  EXPECT_EQ(settings.PlayerClass, 0);
  // Reading wrote nothing.
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST(PersistedSettings, DefaultsFollowTheGameData) {
  S::Defaults defaults;
  defaults.data.DefaultQualityLevel = 1;
  defaults.data.DefaultMotionBlur = false;
  defaults.data.DefaultWeaponFoV = 75;
  defaults.maxBackgroundVolume = 0.5f;
  defaults.defaultServer = "eu";
  // The store is a temporary that is gone after this statement, so the settings must hold their
  // own values.
  const S settings = S::Load(engine::KeyValueStore::inMemory(), defaults);
  EXPECT_EQ(settings.Quality, 1);
  EXPECT_FALSE(settings.MotionBlur);
  EXPECT_EQ(settings.WeaponFov, 75);
  EXPECT_FLOAT_EQ(settings.BackgroundVolume, 0.5f);
  EXPECT_EQ(settings.PreferredRegion, "eu");
}

// These strings are what existing store files contain. A renamed key would not be found in them,
// and the player's value would silently fall back to the default. Comparing vectors fixes the
// order of the table too.
TEST(PersistedSettings, TheKeysAreTheGamesOwn) {
  std::vector<std::string> keys;
  for (const auto& entry : S::Table()) keys.push_back(entry.key);
  const std::vector<std::string> expected = {
      "zorn.settings.quality",
      "zorn.settings.aniso",
      "zorn.settings.volume",
      "zorn.settings.backvolume",
      "zorn.settings.sensitivity",
      "zorn.settings.sensitivity.aim",
      "zorn.weapon.fov",
      "zorn.settings.framerate",
      "zorn.settings.imv",
      "zorn.settings.imh",
      "zorn.settings.mutevoicechat",
      "zorn.settings.pushtotalk",
      "zorn.settings.motionb",
      "zorn.settings.language",
      "zorn.lobby.region",
      "zorn.game.username",
      "Kick",
      "zorn.playerclass",
      "ZornGames.zorn.ambOclu",
      "ZornGames.zorn.motionB",
      "ZornGames.zorn.chroAb",
      "ZornGames.zorn.antiAli",
      "ZornGames.zorn.bloom",
      "gameOpenCounter",
      "remindRating",
      "isAppRated",
  };
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(PropertiesKeys::FriendListKey("Ann"), "AnnLSFriendList");
}

// Gives every setting a value other than its default, by its type.
S Changed() {
  S settings = S::FromDefaults(kDefaults);
  int n = 0;
  for (const auto& entry : S::Table()) {
    // Counting starts at 1, so the first float is not zero and the values follow an entry's place
    // in the table: moving entries changes what they get.
    ++n;
    // The member is a variant of member pointers, and the generic lambda is instantiated for each
    // field type, which is why the branches below use if constexpr.
    std::visit(
        [&](auto member) {
          auto& value = settings.*member;
          using T = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<T, bool>) {
            value = !value;
          } else if constexpr (std::is_same_v<T, int>) {
            // Stays within 1 to 3. Quality comes first and gets 1 + 1 % 3 = 2 against a default of
            // 3; the player class comes eighteenth and gets 1 against a default of 0.
            value = 1 + n % 3;  // also a valid class
          } else if constexpr (std::is_same_v<T, float>) {
            // Multiples of 0.25 are exact in binary, so the round trip can compare floats with
            // plain equality.
            value = 0.25f * static_cast<float>(n);
          } else {
            // Takes both std::string and std::optional<std::string>, since a string can be
            // assigned to either.
            value = "value " + std::to_string(n);
          }
        },
        entry.member);
  }
  return settings;
}

TEST(PersistedSettings, EverySettingRoundTripsThroughTheStoreFile) {
  const fs::path path = fs::temp_directory_path() /
                        ("zorn-" + std::to_string(::getpid()) + "-settings-roundtrip") /
                        "settings.json";
  fs::remove_all(path.parent_path());
  const S written = Changed();
  {
    // This store is destroyed at the end of the block, before the file is opened again, so the
    // values read below can come only from disk.
    engine::KeyValueStore store(path);
    written.SaveAll(store);
    // Holds for the player name as well because Changed() gave it a value; an empty optional
    // leaves no key.
    for (const auto& entry : S::Table()) EXPECT_TRUE(store.hasKey(entry.key)) << entry.key;
  }
  engine::KeyValueStore store(path);
  const S read = S::Load(store, kDefaults);
  for (const auto& entry : S::Table()) {
    std::visit([&](auto member) { EXPECT_EQ(read.*member, written.*member) << entry.key; },
               entry.member);
  }
  fs::remove_all(path.parent_path());
}

TEST(PersistedSettings, BooleansAreTrueExactlyWhenTheStoredIntIsOne) {
  struct Case {
    int stored;
    bool expected;
  };
  // The two settings have opposite defaults, false for FrameRate and true for Bloom. A stored 2 or
  // -1 therefore has to override Bloom's default with false, not count as true or as missing.
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    engine::KeyValueStore store = engine::KeyValueStore::inMemory();
    store.setInt("zorn.settings.framerate", c.stored);
    store.setInt("ZornGames.zorn.bloom", c.stored);
    const S settings = S::Load(store, kDefaults);
    EXPECT_EQ(settings.FrameRate, c.expected) << c.stored;
    EXPECT_EQ(settings.Bloom, c.expected) << c.stored;
  }
  // A value of another type is no value: the default holds.
  engine::KeyValueStore store = engine::KeyValueStore::inMemory();
  store.setString("ZornGames.zorn.bloom", "1");
  // The float 2.0 is not converted to the int 2, so Quality stays at its default of 3.
  store.setFloat("zorn.settings.quality", 2.0f);
  EXPECT_TRUE(S::Load(store, kDefaults).Bloom);
  EXPECT_EQ(S::Load(store, kDefaults).Quality, 3);
}

TEST(PersistedSettings, AStoredClassOutsideOneToThreeReadsAsAssault) {
  struct Case {
    int stored;
    int expected;
  };
  // 4 and 7 lie above the range and 0 and -1 below it, and all four read as 0, while 2 and 3 come
  // through unchanged.
  for (Case c : {Case{4, 0}, Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{7, 0}, Case{-1, 0}}) {
    engine::KeyValueStore store = engine::KeyValueStore::inMemory();
    store.setInt("zorn.playerclass", c.stored);
    EXPECT_EQ(S::Load(store, kDefaults).PlayerClass, c.expected) << c.stored;
  }
}

TEST(PersistedSettings, LobbyEditsWaitForSaveWhileMatchEditsAreStoredAtOnce) {
  const fs::path path = fs::temp_directory_path() /
                        ("zorn-" + std::to_string(::getpid()) + "-settings-edits") /
                        "settings.json";
  fs::remove_all(path.parent_path());
  engine::KeyValueStore store(path);

  // The lobby edits a working copy; leaving without Save keeps the stored value.
  S lobby = S::Load(store, kDefaults);
  lobby.Sensitivity = 9.0f;
  // A second Load still sees 5.0, because assigning to a field touches only the copy.
  EXPECT_FLOAT_EQ(S::Load(store, kDefaults).Sensitivity, 5.0f);
  lobby.SaveLobby(store);
  // Opening the path with a new store reads the file itself, not what the first store holds in
  // memory.
  EXPECT_FLOAT_EQ(engine::KeyValueStore(path).getFloat("zorn.settings.sensitivity"), 9.0f);
  // Save writes the twelve settings of the window and nothing else.
  EXPECT_EQ(engine::KeyValueStore(path).size(), 12u);

  // In a match a change is on disk at once.
  S match = S::Load(store, kDefaults);
  // Set changes the field and the store in one call, and no separate save follows before the file
  // is read again.
  match.Set(store, &S::Sensitivity, 3.5f);
  match.Set(store, &S::MotionBlur, false);
  match.Set(store, &S::WeaponFov, 71.9f);  // a slider value is truncated
  engine::KeyValueStore reread(path);
  EXPECT_FLOAT_EQ(reread.getFloat("zorn.settings.sensitivity"), 3.5f);
  EXPECT_EQ(reread.getInt("zorn.settings.motionb", -1), 0);
  // 71.9 becomes 71, where rounding would have given 72.
  EXPECT_EQ(reread.getInt("zorn.weapon.fov"), 71);
  EXPECT_FALSE(S::Load(reread, kDefaults).MotionBlur);
  fs::remove_all(path.parent_path());
}

TEST(PersistedSettings, ThePlayerNameIsAbsentUntilStored) {
  engine::KeyValueStore store = engine::KeyValueStore::inMemory();
  S settings = S::Load(store, kDefaults);
  EXPECT_FALSE(settings.PlayerName.has_value());
  settings.Set(store, &S::PlayerName, std::optional<std::string>("Ann"));
  EXPECT_EQ(store.getString("zorn.game.username"), "Ann");
  EXPECT_EQ(S::Load(store, kDefaults).PlayerName, "Ann");
  // Setting an empty optional removes the key instead of storing an empty string, so the name is
  // absent again on the next Load.
  settings.Set(store, &S::PlayerName, std::optional<std::string>());
  EXPECT_FALSE(store.hasKey("zorn.game.username"));
}

TEST(PersistedSettings, AppliedValues) {
  S settings;
  struct AnisoCase {
    int stored;
    S::Anisotropic expected;
  };
  // 0 and 1 have meanings of their own; the other values tried, including the negative one, mean
  // ForcedOn.
  for (AnisoCase c :
       {AnisoCase{0, S::Anisotropic::Off}, AnisoCase{1, S::Anisotropic::On},
        AnisoCase{2, S::Anisotropic::ForcedOn}, AnisoCase{-3, S::Anisotropic::ForcedOn}}) {
    settings.Aniso = c.stored;
    EXPECT_EQ(settings.AnisotropicFiltering(), c.expected) << c.stored;
  }
  // The field keeps the raw number, and the accessor limits it to 0 to 1 when it is applied: 1.7
  // gives 1.0 and -0.2 gives 0.0.
  settings.Volume = 1.7f;
  EXPECT_FLOAT_EQ(settings.MasterVolume(), 1.0f);
  settings.Volume = -0.2f;
  EXPECT_FLOAT_EQ(settings.MasterVolume(), 0.0f);
  settings.BackgroundVolume = 0.9f;
  // The argument is the upper limit for music, so 0.9 is cut to 0.3.
  EXPECT_FLOAT_EQ(settings.MusicVolume(0.3f), 0.3f);
  settings.Quality = 9;
  // With six levels the highest index is 5, so a stored 9 is lowered to it.
  EXPECT_EQ(settings.QualityLevel(6), 5);
  settings.InvertMouseVertical = true;
  EXPECT_EQ(settings.VerticalLookSign(), -1.0f);
  EXPECT_EQ(settings.HorizontalLookSign(), 1.0f);
  // True selects the aiming sensitivity, whose default is 2.0, instead of the normal 5.0.
  EXPECT_FLOAT_EQ(settings.LookSensitivity(true), 2.0f);
}

TEST(PropertiesKeys, BoolPrefsUseOneAndZero) {
  engine::KeyValueStore store = engine::KeyValueStore::inMemory();
  // With nothing stored the caller's default comes back, whichever it is.
  EXPECT_TRUE(PropertiesKeys::GetBoolPrefs(store, "k", true));
  EXPECT_FALSE(PropertiesKeys::GetBoolPrefs(store, "k", false));
  PropertiesKeys::SetBoolPrefs(store, "k", true);
  EXPECT_EQ(store.getInt("k"), 1);
  PropertiesKeys::SetBoolPrefs(store, "k", false);
  EXPECT_EQ(store.getInt("k", -1), 0);
  EXPECT_FALSE(PropertiesKeys::GetBoolPrefs(store, "k", true));
  // The coin key uses the stored player name, empty when none.
  EXPECT_EQ(PropertiesKeys::UserCoins(store), ".zorn.coins");
  store.setString("zorn.game.username", "Ann");
  EXPECT_EQ(PropertiesKeys::UserCoins(store), "Ann.zorn.coins");
}

}  // namespace
}  // namespace zorn::game

namespace zorn::game {
namespace {

// Stands in for a real switch: the loader drives it through SettingToggle. isOn starts as false,
// so a true there shows that SetIsOn was called.
struct FakeToggle : engine::Component, SettingToggle {
  void SetIsOn(bool on) override { isOn = on; }
  bool isOn = false;
};

TEST(PrefsLoader, ASwitchLoadsAtCreationAndWritesItsChanges) {
  engine::World world;
  engine::World::Scope scope(world);
  // The store must be in the world before the objects are created, because the loader reads it as
  // they become active.
  auto& store = world.setLocal(std::make_unique<engine::KeyValueStore>(fs::path()));
  store.setInt("ZornGames.zorn.bloom", 0);

  auto make = [&](const char* key) {
    auto object = world.createObject(key);
    // Keeps the object inactive while it is put together. The loader reads its setting on
    // activation, so PrefsKey has to be assigned before that.
    object->setActive(false);
    auto toggle = object->addComponent<FakeToggle>();
    auto loader = object->addComponent<ks_PrefsLoader>();
    loader->PrefsKey = key;
    object->setActive(true);
    return std::pair{toggle, loader};
  };
  // The loader is given the short name "bloom" and finds the value under "ZornGames.zorn.bloom".
  auto [bloom, bloomLoader] = make("bloom");
  EXPECT_FALSE(bloom->isOn);
  auto [chroma, chromaLoader] = make("chroAb");
  EXPECT_TRUE(chroma->isOn);  // DefaultBool when nothing is stored
  // Showing the default does not store it; only a change made through Set does.
  EXPECT_FALSE(store.hasKey("ZornGames.zorn.chroAb"));

  chromaLoader->Set(false);
  EXPECT_EQ(store.getInt("ZornGames.zorn.chroAb", -1), 0);
  EXPECT_FALSE(PersistedSettings::Load(store, {}).ChromaticAberration);
}

}  // namespace
}  // namespace zorn::game
