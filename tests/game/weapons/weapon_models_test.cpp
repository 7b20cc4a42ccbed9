/*
 * Checks how weapon models and class loadouts are read from JSON, matched to the game's weapon
 * table and copied onto a gun. The fixture loads the game data and the shipped file; most tests
 * edit that JSON, load it again and look at the logged lines and at the models that result.
 * Expected messages hold indexes and names from the shipped file, so reordering or renaming its
 * entries changes them. The last two tests walk the shared field list, which ties each JSON key to
 * a model member and a gun member, so a field added there is tested without new code here.
 */
#include "game/weapons/WeaponModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "game/config/ks_GameData.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponModelFields.h"
#include "game/weapons/ks_Gun.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;

const fs::path kContent = zorn::engine::Resources::defaultRoot();

class WeaponModelsContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game data comes first because every later load checks weapon names and ids against it. A
    // failed assertion here keeps the test body from running with a null pointer.
    data_ = ks_GameData::Load(resources_);
    ASSERT_NE(data_, nullptr);
    auto resource = resources_.loadJson(WeaponModels::kResourceName);
    ASSERT_NE(resource, nullptr);
    // This is a copy of the document, so a test may edit it without touching the loaded resource.
    shipped_ = resource->json;
  }

  // Loads a variant of the shipped file; returns the error lines.
  std::vector<std::string> Problems(const json& document) {
    // The capture lasts for this one load, so lines from an earlier load do not mix in. Warnings
    // are left out of the result, which means an empty list can still go with an unknown field.
    LogCapture log;
    // The member is overwritten on failure too, so a null here speaks for the latest document and
    // not for an earlier one.
    models_ = WeaponModels::FromJson(document, "models.json", *data_);
    std::vector<std::string> lines;
    for (const auto& entry : log.entries())
      if (entry.level == LogLevel::Error) lines.push_back(entry.message);
    return lines;
  }

  engine::Resources resources_{kContent};
  std::shared_ptr<ks_GameData> data_;
  std::shared_ptr<const WeaponModels> models_;
  json shipped_;
};

TEST_F(WeaponModelsContent, TheShippedFileGivesEveryWeaponItsModelAndEveryClassItsLoadout) {
  LogCapture log;
  auto models = WeaponModels::Load(resources_, *data_);
  ASSERT_NE(models, nullptr);
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty log.
  EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
  ASSERT_EQ(models->Models.size(), data_->AllWeapons.size());
  for (std::size_t id = 0; id < models->Models.size(); ++id) {
    const WeaponModel& model = models->Models[id];
    const ks_GunInfo& gun = data_->AllWeapons[id];
    // Position in the list equals weapon id. Together with the equal sizes above, this lets a
    // model be looked up by indexing with the id.
    EXPECT_EQ(model.GunID, static_cast<int>(id)) << gun.Name;
    EXPECT_FALSE(model.FireSound.empty()) << gun.Name;
    // A knife and a grenade fire only with a bullet in the "magazine".
    EXPECT_GE(model.bulletsPerClip, 1) << gun.Name;
    if (gun.Type == GunType::Shotgun) {
      EXPECT_GT(model.pelletsPerShot, 1) << gun.Name;
    }
    if (gun.Type == GunType::Sniper) {
      // AimFog is a field of view in degrees, so a smaller value zooms in further.
      EXPECT_LT(model.AimFog, 30.0f) << gun.Name;
    }
  }
  const ClassLoadout& assault = models->ForClass(PlayerClass::Assault);
  EXPECT_EQ(data_->GetWeapon(assault.primary).Name, "Kestrel Carbine");
  EXPECT_EQ(data_->GetWeapon(models->ForClass(PlayerClass::Recon).primary).Type, GunType::Sniper);
  for (const ClassLoadout& loadout : models->Loadouts) {
    EXPECT_EQ(data_->GetWeapon(loadout.Special).Type, GunType::Grenade);
    EXPECT_EQ(data_->GetWeapon(loadout.Knife).Type, GunType::Knife);
  }
}

TEST_F(WeaponModelsContent, WeaponsAreNamedByTableNameOrId) {
  json document = shipped_;
  // A number is taken as the id itself. Model 1 keeps its place and its other fields, which the
  // magazine check below confirms.
  document["Models"][1]["Weapon"] = 1;
  document["Loadouts"]["Assault"]["primary"] = 7;
  ASSERT_TRUE(Problems(document).empty());
  ASSERT_NE(models_, nullptr);
  EXPECT_EQ(models_->Models[1].bulletsPerClip, shipped_["Models"][1]["bulletsPerClip"].get<int>());
  EXPECT_EQ(models_->ForClass(PlayerClass::Assault).primary, 7);
}

TEST_F(WeaponModelsContent, ABrokenFieldNamesFileFieldAndProblemAndLoadsNothing) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* message;
  };
  // Each edit breaks one thing in an otherwise valid file. The path in the message leads to the
  // broken value, or to the place where a missing one belongs. The table has 12 weapons, so 40 is
  // off its end, and erasing model 11 removes the last one and leaves the other indexes as they
  // were.
  const std::vector<Case> cases = {
      {"wrong type", [](json& d) { d["Models"][0]["bulletsPerClip"] = "thirty"; },
       "models.json: /Models/0/bulletsPerClip: expected a whole number, found string"},
      {"empty magazine", [](json& d) { d["Models"][0]["bulletsPerClip"] = 0; },
       "models.json: /Models/0/bulletsPerClip: must be 1 to 1000"},
      {"spread bounds crossed", [](json& d) { d["Models"][4]["maxSpread"] = 0.1; },
       "models.json: /Models/4/maxSpread: must not be below baseSpread"},
      {"field of view", [](json& d) { d["Models"][6]["AimFog"] = 200; },
       "models.json: /Models/6/AimFog: must be 1 to 179 degrees"},
      {"still bullet", [](json& d) { d["Models"][2]["bulletSpeed"] = 0; },
       "models.json: /Models/2/bulletSpeed: must be greater than 0 m/s"},
      {"aim pose",
       [](json& d) {
         // The path goes down into the array: the string sits at index 1, hence the /1 after
         // AimPosition.
         d["Models"][0]["AimPosition"] = json::array({0, "x", 0});
       },
       "models.json: /Models/0/AimPosition/1: expected a number, found string"},
      {"unknown weapon", [](json& d) { d["Models"][3]["Weapon"] = "Banana"; },
       "models.json: /Models/3/Weapon: no weapon named \"Banana\" in the game data"},
      {"id off the table", [](json& d) { d["Models"][3]["Weapon"] = 40; },
       "models.json: /Models/3/Weapon: weapon id 40 is not in the game data (0 to 11)"},
      {"missing weapon", [](json& d) { d["Models"][5].erase("Weapon"); },
       "models.json: /Models/5/Weapon: must name the weapon of the model"},
      {"model twice", [](json& d) { d["Models"][1]["Weapon"] = "Kestrel Carbine"; },
       "models.json: /Models/1/Weapon: \"Kestrel Carbine\" already has the model at /Models/0"},
      {"model missing", [](json& d) { d["Models"].erase(11); },
       "models.json: /Models: weapon 11 \"Smoke Grenade\" has no model"},
      {"grenade as primary", [](json& d) { d["Loadouts"]["Recon"]["primary"] = "Frag Grenade"; },
       "models.json: /Loadouts/Recon/primary: \"Frag Grenade\" cannot go into the primary slot"},
      {"class missing", [](json& d) { d["Loadouts"].erase("Support"); },
       "models.json: /Loadouts/Support: the class has no loadout"},
      {"no loadouts", [](json& d) { d.erase("Loadouts"); },
       "models.json: /Loadouts: must give the loadout of every class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy, otherwise the faults would add up and the first line
    // would belong to an earlier case.
    json document = shipped_;
    c.edit(document);
    const std::vector<std::string> problems = Problems(document);
    // One faulty field rejects the whole file; no partly filled set of models is handed out.
    EXPECT_EQ(models_, nullptr);
    // The first line names the fault; a doubled model also leaves one weapon without.
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0], c.message);
  }
}

TEST_F(WeaponModelsContent, AnUnknownKeyIsAWarningOnly) {
  json document = shipped_;
  // The key differs from bulletsPerClip only in the case of one letter, so keys are matched
  // exactly. The real field is still present, and the load succeeds.
  document["Models"][0]["bulletsPerclip"] = 40;
  LogCapture log;
  models_ = WeaponModels::FromJson(document, "models.json", *data_);
  ASSERT_NE(models_, nullptr);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.entries()[0].message, "models.json: /Models/0/bulletsPerclip: unknown field");
}

// A value of the field's type unlike its construction default.
template <typename T>
T Changed(const T& value) {
  // The choice is made at compile time because the branches do not all compile for every type. A
  // bool has only two values, so it is flipped and not added to.
  if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value + "-changed";
  } else if constexpr (std::is_same_v<T, engine::Vector3>) {
    return value + engine::Vector3{1.0f, 2.0f, 3.0f};
  } else {
    // The changed value still has to pass the loader's range checks, as the caller expects no
    // errors. Adding the same 7 to each number also keeps a lower and an upper bound in order.
    return value + T{7};
  }
}

TEST(WeaponModelFields, AModelAtItsDefaultsLeavesAFreshGunAsConstructed) {
  const WeaponModel model;
  const ks_Gun gun;
  // Each entry carries two member pointers, one into the model and one into the gun. If the
  // defaults drifted apart, the failure would name the key.
  ForEachWeaponModelField(
      [&](const auto& field) { EXPECT_EQ(model.*field.model, gun.*field.gun) << field.key; });
}

TEST_F(WeaponModelsContent, EveryKeyOfAModelReachesItsGunMember) {
  WeaponModel authored;
  json& model = shipped_["Models"][0];
  ForEachWeaponModelField([&](const auto& field) {
    auto& value = authored.*field.model;
    value = Changed(value);
    // JSON has no vector type, so a Vector3 is written as an array of three numbers, the form in
    // which the file gives AimPosition.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, engine::Vector3>) {
      model[std::string(field.key)] = json::array({value.x, value.y, value.z});
    } else {
      model[std::string(field.key)] = value;
    }
  });
  ASSERT_TRUE(Problems(shipped_).empty());
  ASSERT_NE(models_, nullptr);
  ks_Gun gun;
  // The gun starts at its defaults and every authored value differs from its default, so a key
  // lost in parsing or in copying shows up as an unchanged member.
  ApplyWeaponModel(models_->Models[0], gun);
  ForEachWeaponModelField(
      [&](const auto& field) { EXPECT_EQ(gun.*field.gun, authored.*field.model) << field.key; });
}

}  // namespace
}  // namespace zorn::game
