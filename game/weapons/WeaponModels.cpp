/*
 * Reads the weapon models and class loadouts from one JSON document and checks them against the
 * weapon table. FromJson works in two passes: the first parses entries in document order and
 * collects problems, the second places each model at its weapon's id and looks for duplicates and
 * gaps. The second pass uses GunID as an index, so it runs after the first has ended without a
 * problem. Model fields are not listed here; reading and checking both walk kWeaponModelFields.
 * The result is complete or null, and ForWeapon and ForClass then answer from it by index.
 */
#include "game/weapons/WeaponModels.h"

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <type_traits>

#include "game/config/ContentReader.h"
#include "game/config/ks_GameData.h"
#include "game/weapons/WeaponModelFields.h"
#include "platform/engine/resources.h"

namespace zorn::game {

using nlohmann::json;

namespace {

// Used to find classes the document leaves out. The loadout readers in FromJson write to fixed
// positions 0 to 3 in this same order, and ForClass indexes by the enum's value, so the three must
// agree.
constexpr std::array<std::pair<PlayerClass, std::string_view>, 4> kClasses{{
    {PlayerClass::Assault, "Assault"},
    {PlayerClass::Recon, "Recon"},
    {PlayerClass::Support, "Support"},
    {PlayerClass::Engineer, "Engineer"},
}};

// A weapon named by its table name or by its id.
void ReadWeaponRef(ContentReader& r, const json& value, const ks_GameData& data, int& out) {
  if (value.is_string()) {
    const int id = data.GetWeaponID(value.get_ref<const std::string&>());
    if (id < 0) return r.Problem(fmt::format("no weapon named {} in the game data", value.dump()));
    out = id;
    return;
  }
  // A number written with a fraction, such as 2.0, is not an integer to the JSON library and is
  // refused.
  if (!value.is_number_integer()) return r.Problem("expected a weapon name or id");
  // Compared as a 64-bit value before narrowing: 4294967296 is reported as out of range, where a
  // 32-bit int could have turned it into 0, a plausible id.
  const long long id = value.get<long long>();
  if (id < 0 || id >= static_cast<long long>(data.AllWeapons.size()))
    return r.Problem(fmt::format("weapon id {} is not in the game data (0 to {})", id,
                                 data.AllWeapons.size() - 1));
  out = static_cast<int>(id);
}

void ReadVector(ContentReader& r, const json& value, engine::Vector3& out) {
  if (!value.is_array() || value.size() != 3) return r.Problem("expected [x, y, z]");
  // Collected in a local and copied at the end, so a value of the wrong shape leaves `out` as it
  // was.
  engine::Vector3 v{0.0f};
  for (int i = 0; i < 3; ++i) {
    r.Enter(std::to_string(i));
    r.Read(value[static_cast<std::size_t>(i)], v[i]);
    r.Leave();
  }
  out = v;
}

// One row of the field table, bound to its member of `m`.
template <typename T>
ContentReader::Field Bind(ContentReader& r, const WeaponModelField<T>& field, WeaponModel& m) {
  // The returned field refers to this member, so `m` must stay in place until Object has run.
  T& out = m.*field.model;
  if constexpr (std::is_same_v<T, engine::Vector3>) {
    return {field.key, [&r, &out](const json& v) { ReadVector(r, v, out); }};
  } else {
    return r.Bind(field.key, out);
  }
}

// Applies the row's limit according to the member's type. Strings know NotEmpty alone, numbers the
// numeric kinds; for bools and vectors no branch applies, so a limit on such a row would have no
// effect.
template <typename T>
void CheckLimit(ContentReader& r, const WeaponModelField<T>& field, const WeaponModel& m) {
  using Kind = WeaponModelLimit::Kind;
  const WeaponModelLimit& limit = field.limit;
  const T& value = m.*field.model;
  if constexpr (std::is_same_v<T, std::string>) {
    if (limit.kind == Kind::NotEmpty)
      r.Check(!value.empty(), field.key, fmt::format("must name the {}", limit.names));
  } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    const auto number = static_cast<double>(value);
    switch (limit.kind) {
      case Kind::NotNegative:
        r.Check(number >= 0.0, field.key, "must not be negative");
        break;
      case Kind::Positive:
        r.Check(number > 0.0, field.key, fmt::format("must be greater than 0{}", limit.unit));
        break;
      case Kind::Between:
        r.Check(number >= limit.low && number <= limit.high, field.key,
                fmt::format("must be {} to {}{}", limit.low, limit.high, limit.unit));
        break;
      case Kind::NotBelow:
        // The floor is read from the same model, and equality passes: with numberOfClips 3, a
        // maxNumberOfClips of 3 is accepted and 2 is reported.
        r.Check(number >= limit.floor(m), field.key,
                fmt::format("must not be below {}", limit.floorKey));
        break;
      case Kind::Any:
      case Kind::NotEmpty:
        break;
    }
  }
}

void ReadModel(ContentReader& r, const json& j, const ks_GameData& data, WeaponModel& m) {
  // Expands the table into one field list, so a single Object call receives "Weapon" and the rows
  // together.
  std::apply(
      [&](const auto&... field) {
        r.Object(j, {{"Weapon", [&](const json& v) { ReadWeaponRef(r, v, data, m.GunID); }},
                     Bind(r, field, m)...});
      },
      kWeaponModelFields);
  if (!j.is_object()) return;  // reported once, by Object
  // Without this, a model with no "Weapon" would keep its initial GunID, which FromJson later uses
  // as an index.
  r.Check(j.contains("Weapon"), "Weapon", "must name the weapon of the model");
  // Runs after reading, so NotBelow sees both fields whatever their order, and settings left out
  // are checked at their defaults.
  ForEachWeaponModelField([&](const auto& field) { CheckLimit(r, field, m); });
}

// Which weapon types a loadout slot may hold.
bool FitsSlot(std::string_view slot, GunType type) {
  // "primary" and "secondary" share the last rule, which accepts any type but grenades and knives.
  if (slot == "Special") return type == GunType::Grenade;
  if (slot == "Knife") return type == GunType::Knife;
  return type != GunType::Grenade && type != GunType::Knife;
}

void ReadLoadout(ContentReader& r, const json& j, const ks_GameData& data, ClassLoadout& l) {
  auto slot = [&](std::string_view key, int& out) -> ContentReader::Field {
    return {key, [&r, &data, &out](const json& v) { ReadWeaponRef(r, v, data, out); }};
  };
  r.Object(j, {slot("primary", l.primary), slot("secondary", l.secondary),
               slot("Special", l.Special), slot("Knife", l.Knife)});
  // The reader is shared by the whole document, so a problem recorded earlier, even in another
  // class, skips the slot check too. It keeps GetWeapon from being called with an id that failed
  // to resolve.
  if (r.failed()) return;
  for (const auto& [key, id] : {std::pair<std::string_view, int>{"primary", l.primary},
                                {"secondary", l.secondary},
                                {"Special", l.Special},
                                {"Knife", l.Knife}}) {
    const ks_GunInfo& gun = data.GetWeapon(id);
    r.Check(FitsSlot(key, gun.Type), key,
            fmt::format("\"{}\" cannot go into the {} slot", gun.Name, key));
  }
}

}  // namespace

const WeaponModel& WeaponModels::ForWeapon(int gunID) const {
  static const WeaponModel kDefault;
  // A negative id is tested first, because the cast to size_t would turn it into a huge number.
  // The default is a static, so the returned reference stays valid.
  if (gunID < 0 || static_cast<std::size_t>(gunID) >= Models.size()) return kDefault;
  return Models[static_cast<std::size_t>(gunID)];
}

const ClassLoadout& WeaponModels::ForClass(PlayerClass playerClass) const {
  const auto index = static_cast<std::size_t>(playerClass);
  // A class value beyond the table gets the first loadout, Assault's, instead of reading out of
  // bounds.
  return index < Loadouts.size() ? Loadouts[index] : Loadouts[0];
}

std::shared_ptr<const WeaponModels> WeaponModels::FromJson(const json& document,
                                                           std::string_view file,
                                                           const ks_GameData& data) {
  auto models = std::make_shared<WeaponModels>();
  ContentReader r{std::string(file)};
  // Kept in document order until the ids are known, so that problems can name the entry's
  // position.
  std::vector<WeaponModel> read;
  bool sawLoadouts = false;
  r.Object(
      document,
      {{"Models",
        [&](const json& list) {
          if (!list.is_array()) return r.Problem("expected an array of weapon models");
          for (std::size_t i = 0; i < list.size(); ++i) {
            r.Enter(std::to_string(i));
            ReadModel(r, list[i], data, read.emplace_back());
            r.Leave();
          }
        }},
       {"Loadouts", [&](const json& classes) {
          // Set as soon as the key is met, even if its value is malformed; the check after reading
          // then reports a missing key and not a bad one.
          sawLoadouts = true;
          r.Object(
              classes,
              {
                  {"Assault", [&](const json& v) { ReadLoadout(r, v, data, models->Loadouts[0]); }},
                  {"Recon", [&](const json& v) { ReadLoadout(r, v, data, models->Loadouts[1]); }},
                  {"Support", [&](const json& v) { ReadLoadout(r, v, data, models->Loadouts[2]); }},
                  {"Engineer",
                   [&](const json& v) { ReadLoadout(r, v, data, models->Loadouts[3]); }},
              });
          if (!classes.is_object()) return;
          for (const auto& [playerClass, name] : kClasses)
            r.Check(classes.contains(std::string(name)), name, "the class has no loadout");
        }}});
  r.Check(sawLoadouts, "Loadouts", "must give the loadout of every class");
  // Past this point every GunID came from ReadWeaponRef and lies inside the weapon table, which
  // the indexing below relies on.
  if (r.failed()) return nullptr;

  // Exactly one model per weapon of the table, so a gun never falls back to
  // construction defaults unnoticed.
  models->Models.resize(data.AllWeapons.size());
  // Holds the document position of each weapon's model, -1 for none yet. If entries 0 and 4 both
  // name weapon 2, seenAt[2] is 0 when entry 4 arrives, and the problem at entry 4 points back to
  // /Models/0.
  std::vector<int> seenAt(data.AllWeapons.size(), -1);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const auto id = static_cast<std::size_t>(read[i].GunID);
    if (seenAt[id] >= 0) {
      // The reader has already left the list, so the path is entered again by hand for the problem
      // to name the right entry; each Enter needs its Leave.
      r.Enter("Models");
      r.Enter(std::to_string(i));
      r.Check(false, "Weapon",
              fmt::format("\"{}\" already has the model at /Models/{}", data.AllWeapons[id].Name,
                          seenAt[id]));
      r.Leave();
      r.Leave();
      continue;
    }
    seenAt[id] = static_cast<int>(i);
    models->Models[id] = read[i];
  }
  // Catches the opposite case, a weapon that no entry claimed, whose slot would otherwise hold a
  // default-constructed model.
  for (std::size_t id = 0; id < seenAt.size(); ++id)
    r.Check(seenAt[id] >= 0, "Models",
            fmt::format("weapon {} \"{}\" has no model", id, data.AllWeapons[id].Name));
  // Needed a second time, for the duplicates and gaps found since the first test.
  if (r.failed()) return nullptr;
  return models;
}

std::shared_ptr<const WeaponModels> WeaponModels::Load(engine::Resources& resources,
                                                       const ks_GameData& data) {
  auto resource = resources.loadJson(kResourceName);
  if (resource == nullptr) return nullptr;
  return FromJson(resource->json, resource->path.string(), data);
}

}  // namespace zorn::game
