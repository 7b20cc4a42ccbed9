/*
 * Turns the game-data JSON into a checked ks_GameData, answers lookups on it, and keeps coin
 * balances in the key-value store. The ReadContent overloads nest: the one for ks_GameData reads
 * the whole document, and the reader calls the others for its records and list items, all
 * reporting to one ContentReader whose failed flag decides whether the result is kept. Each client
 * world has one GameDataState, made on first use by State. Instance loads the data in a single
 * call, while AsyncLoadData spreads the work over frames; both fill the same m_Data and heed the
 * same flags, so the document is not loaded twice.
 */
#include "game/config/ks_GameData.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "game/config/ConfigWorld.h"
#include "game/config/ContentReader.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/StaffPassword.h"
#include "game/core/GameDataAnswers.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {

using nlohmann::json;

// ---- content reading ------------------------------------------------------

void ReadContent(ContentReader& r, const json& j, ks_GameData::ScoreRewards& s) {
  // The result of Object is not needed, because no range checks follow; a zero or negative reward
  // is accepted.
  r.Object(j,
           {r.Bind("ScorePerKill", s.ScorePerKill), r.Bind("ScorePerHeadShot", s.ScorePerHeadShot),
            r.Bind("ScoreForWinMatch", s.ScoreForWinMatch),
            r.Bind("ScorePerTimePlayed", s.ScorePerTimePlayed)});
}

void ReadContent(ContentReader& r, const json& j, ks_GameData::VirtualCoin& v) {
  // UserCoins is run-time state, not content.
  if (!r.Object(
          j, {r.Bind("InitialCoins", v.InitialCoins), r.Bind("CoinScoreValue", v.CoinScoreValue)}))
    return;
  // A failed check leaves the bad value in the record; it is the reader's failed flag that later
  // makes FromJson drop the whole result.
  r.Check(v.CoinScoreValue > 0, "CoinScoreValue", "must be greater than 0");
  r.Check(v.InitialCoins >= 0, "InitialCoins", "must not be negative");
}

void ReadContent(ContentReader& r, const json& j, ks_GameData::DefaultSettingsData& d) {
  // The checks below also run for fields the JSON leaves out, so a construction default that
  // breaks a rule would fail the load too.
  if (!r.Object(j, {r.Bind("DefaultSensitivity", d.DefaultSensitivity),
                    r.Bind("DefaultSensitivityAim", d.DefaultSensitivityAim),
                    r.Bind("DefaultQualityLevel", d.DefaultQualityLevel),
                    r.Bind("DefaultAnisoTropic", d.DefaultAnisoTropic),
                    r.Bind("DefaultVolume", d.DefaultVolume),
                    r.Bind("DefaultWeaponFoV", d.DefaultWeaponFoV),
                    r.Bind("DefaultShowFrameRate", d.DefaultShowFrameRate),
                    r.Bind("DefaultMotionBlur", d.DefaultMotionBlur)}))
    return;
  r.Check(d.DefaultVolume >= 0.0f && d.DefaultVolume <= 1.0f, "DefaultVolume", "must be 0 to 1");
  r.Check(d.DefaultSensitivity > 0.0f, "DefaultSensitivity", "must be greater than 0");
  r.Check(d.DefaultSensitivityAim > 0.0f, "DefaultSensitivityAim", "must be greater than 0");
  // Only the lower end is checked, since the number of levels belongs to the engine;
  // PersistedSettings::QualityLevel takes that count when the value is applied.
  r.Check(d.DefaultQualityLevel >= 0, "DefaultQualityLevel", "must not be negative");
  // Both limits are excluded: 1 and 179 pass, 0 and 180 fail.
  r.Check(d.DefaultWeaponFoV > 0 && d.DefaultWeaponFoV < 180, "DefaultWeaponFoV",
          "must be between 1 and 179 degrees");
}

void ReadContent(ContentReader& r, const json& j, ks_GameData::SceneInfo& s) {
  if (!r.Object(j, {r.Bind("ShowName", s.ShowName), r.Bind("m_Scene", s.m_Scene),
                    r.Bind("RealSceneName", s.RealSceneName), r.Bind("Preview", s.Preview)}))
    return;
  // The other three texts may stay empty; this is the one a scene cannot do without.
  r.Check(!s.RealSceneName.empty(), "RealSceneName", "must name the scene to load");
}

void ReadContent(ContentReader& r, const json& j, ks_GameData::GameTeamInfo& t) {
  using Role = ks_GameData::GameTeamInfo::Role;
  if (!r.Object(
          j,
          {r.Bind("UserName", t.UserName),
           {"m_Role",
            [&](const json& value) {
              // Bind takes only a key and a target, so an enumeration needs its own lambda to pass
              // the list of names. A value that matches none is reported and leaves m_Role as it
              // was.
              r.ReadEnum(value, t.m_Role, {{Role::Admin, "Admin"}, {Role::Moderator, "Moderator"}});
            }},
           r.Bind("Password", t.Password),
           r.Bind("m_Color", t.m_Color)}))
    return;
  r.Check(!t.UserName.empty(), "UserName", "must not be empty");
  // A password in clear must never ship; only verifiers made by `zorn staff-hash`,
  // and those only in the server's staff file (the game only reserves the names).
  r.Check(t.Password.empty() || StaffPassword::IsVerifier(t.Password), "Password",
          "must be an Argon2id verifier made by `zorn staff-hash`, not a password");
}

void ReadContent(ContentReader& r, const json& j, ks_GunInfo& g) {
  if (!r.Object(j, {r.Bind("Name", g.Name),
                    {"Type",
                     [&](const json& value) {
                       // A number is matched against the enumerator's value, not the position in
                       // this list, so reordering the pairs changes only the order of the choices
                       // in the error message.
                       r.ReadEnum(value, g.Type,
                                  {{GunType::Shotgun, "Shotgun"},
                                   {GunType::Machinegun, "Machinegun"},
                                   {GunType::Sniper, "Sniper"},
                                   {GunType::Pistol, "Pistol"},
                                   {GunType::Burst, "Burst"},
                                   {GunType::Grenade, "Grenade"},
                                   {GunType::Knife, "Knife"}});
                     }},
                    r.Bind("Damage", g.Damage),
                    r.Bind("FireRate", g.FireRate),
                    r.Bind("ReloadTime", g.ReloadTime),
                    r.Bind("Range", g.Range),
                    r.Bind("Accuracy", g.Accuracy),
                    r.Bind("Weight", g.Weight),
                    r.Bind("PickUpPrefab", g.PickUpPrefab),
                    r.Bind("GunIcon", g.GunIcon)}))
    return;
  r.Check(!g.Name.empty(), "Name", "must not be empty");
  r.Check(g.Damage >= 0, "Damage", "must not be negative");
  // Unlike ReloadTime, which may be 0, the fire interval must be positive.
  r.Check(g.FireRate > 0.0f, "FireRate", "must be greater than 0 seconds");
  r.Check(g.ReloadTime >= 0.0f, "ReloadTime", "must not be negative");
  r.Check(g.Range >= 0, "Range", "must not be negative");
  r.Check(g.Accuracy >= 0 && g.Accuracy <= 100, "Accuracy", "must be 0 to 100");
  r.Check(g.Weight >= 0, "Weight", "must not be negative");
}

void ReadContent(ContentReader& r, const json& j, ks_GameData& d) {
  // Plain members go through the reader's Read overloads, records through the ReadContent
  // overloads above. An array in the JSON replaces the list it is read into rather than adding to
  // it, and each item adds its index to the path in messages.
  r.Object(j, {r.Bind("UseLobbyChat", d.UseLobbyChat),
               r.Bind("UseVoiceChat", d.UseVoiceChat),
               r.Bind("BulletTracer", d.BulletTracer),
               r.Bind("DropGunOnDeath", d.DropGunOnDeath),
               r.Bind("SelfGrenadeDamage", d.SelfGrenadeDamage),
               r.Bind("CanFireWhileRunning", d.CanFireWhileRunning),
               r.Bind("HealthRegeneration", d.HealthRegeneration),
               r.Bind("ShowTeamMateHealthBar", d.ShowTeamMateHealthBar),
               r.Bind("CanChangeTeam", d.CanChangeTeam),
               r.Bind("KillCamFollowEnemys", d.KillCamFollowEnemys),
               r.Bind("ShowBlood", d.ShowBlood),
               r.Bind("DetectAFK", d.DetectAFK),
               r.Bind("MasterCanKickPlayers", d.MasterCanKickPlayers),
               r.Bind("ArriveKitsCauseDamage", d.ArriveKitsCauseDamage),
               r.Bind("CalculateNetworkFootSteps", d.CalculateNetworkFootSteps),
               r.Bind("Lock60FPS", d.Lock60FPS),
               r.Bind("ShowNetworkStats", d.ShowNetworkStats),
               r.Bind("RememberPlayerName", d.RememberPlayerName),
               r.Bind("ShowWeaponLoadout", d.ShowWeaponLoadout),
               r.Bind("AutoWeaponFire", d.AutoWeaponFire),
               r.Bind("BotsPlayFlags", d.BotsPlayFlags),
               r.Bind("BotHearingRange", d.BotHearingRange),
               {"AmmoType",
                [&](const json& value) {
                  r.ReadEnum(
                      value, d.AmmoType,
                      {{AmmunitionType::Clips, "Clips"}, {AmmunitionType::Bullets, "Bullets"}});
                }},
               r.Bind("ScoreReward", d.ScoreReward),
               r.Bind("VirtualCoins", d.VirtualCoins),
               r.Bind("AFKTimeLimit", d.AFKTimeLimit),
               r.Bind("PlayerRespawnTime", d.PlayerRespawnTime),
               r.Bind("FarPlayerDistance", d.FarPlayerDistance),
               r.Bind("MaxChangeTeamTimes", d.MaxChangeTeamTimes),
               r.Bind("MainMenuScene", d.MainMenuScene),
               r.Bind("OnDisconnectScene", d.OnDisconnectScene),
               r.Bind("AllScenes", d.AllScenes),
               r.Bind("AllWeapons", d.AllWeapons),
               r.Bind("DefaultSettings", d.DefaultSettings),
               r.Bind("Team1Name", d.Team1Name),
               r.Bind("Team1Color", d.Team1Color),
               r.Bind("Team2Name", d.Team2Name),
               r.Bind("Team2Color", d.Team2Color),
               r.Bind("Player1", d.Player1),
               r.Bind("Player2", d.Player2),
               r.Bind("GameTeam", d.GameTeam)});
  // Stricter than the smaller overloads, which stop only when the value is not an object: any
  // error so far, nested ones included, ends here. Otherwise a weapon table that could not be read
  // might be reported a second time as empty. Unknown keys are only warnings and do not stop the
  // checks.
  if (r.failed()) return;

  // GetWeapon falls back to the first weapon, so loaded data must have at least one.
  r.Check(!d.AllWeapons.empty(), "AllWeapons", "the weapon table must not be empty");
  r.Check(d.AFKTimeLimit > 0.0f, "AFKTimeLimit", "must be greater than 0 seconds");
  r.Check(d.PlayerRespawnTime >= 0.0f, "PlayerRespawnTime", "must not be negative");
  r.Check(d.FarPlayerDistance >= 0.0f, "FarPlayerDistance", "must not be negative");
  r.Check(d.BotHearingRange >= 0.0f, "BotHearingRange", "must not be negative");
  r.Check(d.MaxChangeTeamTimes >= 0, "MaxChangeTeamTimes", "must not be negative");
  r.Check(!d.MainMenuScene.empty(), "MainMenuScene", "must name a scene");
  r.Check(!d.OnDisconnectScene.empty(), "OnDisconnectScene", "must name a scene");
  // The views point into the names held by AllWeapons, which must not change while this set is in
  // use.
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < d.AllWeapons.size(); ++i) {
    // The second part of insert's result is false when an equal name is already in the set, so a
    // name used three times gives two warnings.
    if (!names.insert(d.AllWeapons[i].Name).second) {
      // Lookups by name find the first; the later one is reachable only by id.
      r.Enter("AllWeapons");
      // The index completes the path, as in /AllWeapons/5 for the sixth weapon. Each Enter needs
      // its Leave, or later messages would carry a wrong path.
      r.Enter(std::to_string(i));
      r.Warning(fmt::format("weapon name \"{}\" is used twice", d.AllWeapons[i].Name));
      r.Leave();
      r.Leave();
    }
  }
}

// All or nothing: one error anywhere gives null, while warnings alone still give the data. The
// file name serves only the messages.
std::shared_ptr<ks_GameData> ks_GameData::FromJson(const json& document, std::string_view file) {
  auto data = std::make_shared<ks_GameData>();
  ContentReader reader{std::string(file)};
  ReadContent(reader, document, *data);
  if (reader.failed()) return nullptr;
  return data;
}

// Null stands both for a resource that could not be loaded and for content that was rejected;
// callers cannot tell the two apart.
std::shared_ptr<ks_GameData> ks_GameData::Load(engine::Resources& resources) {
  auto resource = resources.loadJson(kResourceName);
  if (resource == nullptr) return nullptr;
  return FromJson(resource->json, resource->path.string());
}

// ---- queries --------------------------------------------------------------

const ks_GunInfo& ks_GameData::GetWeapon(int ID) const {
  // Any ID outside the table gives the first weapon: with 5 weapons, both -1 and 5 return weapon
  // 0. The -1 that GetWeaponID returns for an unknown name therefore ends up there too, so callers
  // that care must test the ID first.
  if (ID >= 0 && static_cast<std::size_t>(ID) < AllWeapons.size()) {
    return AllWeapons[static_cast<std::size_t>(ID)];
  }
  // On an empty table at(0) throws std::out_of_range instead of reading past the end; the content
  // checks keep loaded data from getting here.
  return AllWeapons.at(0);
}

// The ID is the position in AllWeapons, so reordering the table changes the IDs. The comparison is
// exact, including case.
int ks_GameData::GetWeaponID(std::string_view gunName) const {
  for (std::size_t i = 0; i < AllWeapons.size(); ++i) {
    if (AllWeapons[i].Name == gunName) return static_cast<int>(i);
  }
  return -1;
}

// Keeps the table's order, so a position in this list is also a weapon ID.
std::vector<std::string> ks_GameData::AllWeaponStringList() const {
  std::vector<std::string> names;
  names.reserve(AllWeapons.size());
  for (const ks_GunInfo& gun : AllWeapons) names.push_back(gun.Name);
  return names;
}

// Returns 1 for a reserved staff name, 2 for a name with an opening bracket or brace, and 0 for an
// accepted one. Staff names are tested first, so one that contains a bracket gives 1 and can still
// go on to CheckPasswordUse.
int ks_GameData::CheckPlayerName(std::string_view pName) {
  for (const GameTeamInfo& member : GameTeam) {
    if (member.UserName == pName) return 1;
  }
  if (pName.find('[') != std::string_view::npos || pName.find('{') != std::string_view::npos) {
    return 2;
  }
  // An ordinary name ends an earlier staff login, so RolePrefix is empty again. Results 1 and 2
  // leave that login untouched.
  CurrentTeamUser.reset();
  return 0;
}

// Entries pass through the same GameTeamInfo reading as in the game data, which allows an empty
// password for a merely reserved name; the loop below adds that here each entry must have one. A
// document without GameTeam gives an empty list, whereas none means an error was reported.
std::optional<std::vector<ks_GameData::GameTeamInfo>> ks_GameData::StaffFromJson(
    const nlohmann::json& document, std::string_view file) {
  ContentReader r{std::string(file)};
  std::vector<GameTeamInfo> staff;
  r.Object(document, {r.Bind("GameTeam", staff)});
  for (std::size_t i = 0; i < staff.size(); ++i)
    r.Check(!staff[i].Password.empty(), "GameTeam/" + std::to_string(i) + "/Password",
            "every staff entry needs its verifier");
  if (r.failed()) return std::nullopt;
  return staff;
}

// Entries sharing a name are tried in turn until one verifies. An entry with an empty password
// never matches, because Verify refuses anything that is not a verifier, so a merely reserved name
// cannot log in. On success the member is kept for RolePrefix.
bool ks_GameData::CheckPasswordUse(std::string_view PName, std::string_view Pass) {
  for (const GameTeamInfo& member : GameTeam) {
    if (member.UserName == PName && StaffPassword::Verify(member.Password, Pass)) {
      CurrentTeamUser = member;
      return true;
    }
  }
  return false;
}

std::string_view ks_GameData::GameTeamInfo::RoleName(Role role) {
  return role == Role::Admin ? "Admin" : "Moderator";
}

std::string ks_GameData::RolePrefix() const {
  if (!CurrentTeamUser) return {};
  // The numbered placeholders put the second argument, the colour, first. If the colour text is
  // FF0000FF, an Admin gets " <color=#FF0000FF>[Admin]</color>", with the leading space included.
  return fmt::format(" <color=#{1}>[{0}]</color>", GameTeamInfo::RoleName(CurrentTeamUser->m_Role),
                     CurrentTeamUser->m_Color.ToHexRGBA());
}

// ---- coins ----------------------------------------------------------------

std::string ks_GameData::VirtualCoin::CoinKey(const engine::KeyValueStore& store,
                                              std::string_view userName) {
  // The key holds two names: with userName "Ann" and "Bob" stored as the player name it is
  // "Ann.Bob.zorn.coins". A change of the stored name therefore leads to a different balance.
  return fmt::format("{0}.{1}", userName, PropertiesKeys::UserCoins(store));
}

void ks_GameData::VirtualCoin::LoadCoins(const engine::KeyValueStore& store,
                                         std::string_view userName) {
  // A user without a stored balance gets InitialCoins, which is not written until SetCoins runs.
  UserCoins = store.getInt(CoinKey(store, userName), InitialCoins);
}

// Adds to the balance, despite the name: with 100 stored, passing -30 stores 70.
void ks_GameData::VirtualCoin::SetCoins(engine::KeyValueStore& store, int coins,
                                        std::string_view userName) {
  // Reading the store first matters, since UserCoins may still hold another user's balance or an
  // old one.
  LoadCoins(store, userName);
  // The sum is made in 64 bits and then held to int's range, so 2147483647 plus 1 stays 2147483647
  // instead of overflowing. Zero is not a limit here.
  const long long sum = static_cast<long long>(UserCoins) + coins;
  UserCoins = static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  store.setInt(CoinKey(store, userName), UserCoins);
  store.save();
}

void ks_GameData::VirtualCoin::LoadCoins(std::string_view userName) {
  // Without a store nothing is read and UserCoins keeps its value.
  if (engine::KeyValueStore* store = WorldStore("VirtualCoin::LoadCoins")) {
    LoadCoins(*store, userName);
  }
}

void ks_GameData::VirtualCoin::SetCoins(int coins, std::string_view userName) {
  if (engine::KeyValueStore* store = WorldStore("VirtualCoin::SetCoins")) {
    SetCoins(*store, coins, userName);
  }
}

// ---- per-client state -----------------------------------------------------

void ks_GameData::Install(engine::World& world) {
  // The answers live in the same world as the state they read, and are made
  // after it so they go first when the world ends.
  GameDataState* state = &world.local<GameDataState>();
  // The answers capture the state rather than the data, because m_Data is filled later and can be
  // dropped by Unload. Asking never starts a load: until the data is there, UseVoiceChat answers
  // false.
  GameDataAnswers& answers = GameDataAnswers::Of(world);
  answers.isDataCached = [state] { return state->isDataCached; };
  answers.UseVoiceChat = [state] {
    return state->m_Data != nullptr && state->m_Data->UseVoiceChat;
  };
}

GameDataState* ks_GameData::State() {
  engine::World* world = ConfigWorld("ks_GameData");
  if (world == nullptr) return nullptr;
  // Installing only when the state is not found keeps the answers from being set again on each
  // call.
  if (GameDataState* state = world->findLocal<GameDataState>()) return state;
  Install(*world);
  return world->findLocal<GameDataState>();
}

// The first call may do the whole load before it returns. Callers must handle null: there may be
// no world, the load may have failed, or a load by frames may still be running.
ks_GameData* ks_GameData::Instance() {
  GameDataState* state = State();
  if (state == nullptr) return nullptr;
  return state->Instance(engine::World::current()->local<engine::Resources>());
}

// Set by AsyncLoadStep and not by Instance, so it can be false although the data is already in
// use.
bool ks_GameData::isDataCached() {
  GameDataState* state = State();
  return state != nullptr && state->isDataCached;
}

bool ks_GameData::isCaching() {
  GameDataState* state = State();
  return state != nullptr && state->isCaching;
}

namespace {

// One step per frame; when the data is already there the first step returns true and no frame is
// waited for.
engine::Routine LoadByFrames(GameDataState& state, engine::Resources& resources) {
  while (!state.AsyncLoadStep(resources)) co_await engine::wait::nextFrame();
}

// Ends as soon as it runs, so AsyncLoadData has a routine to return even without a world.
engine::Routine Nothing() {
  co_return;
}

}  // namespace

// Not a coroutine itself, so the world is looked up at the moment of the call and not when the
// routine first runs.
engine::Routine ks_GameData::AsyncLoadData() {
  GameDataState* state = State();
  if (state == nullptr) return Nothing();
  // Both live in the world, which outlives its routines.
  return LoadByFrames(*state, engine::World::current()->local<engine::Resources>());
}

ks_GameData* GameDataState::Instance(engine::Resources& resources) {
  // During a load by frames this returns null rather than starting a second load. A failed load is
  // remembered and not repeated on every call; Unload clears that.
  if (m_Data == nullptr && !isCaching && !loadFailed) {
    m_Data = ks_GameData::Load(resources);
    loadFailed = m_Data == nullptr;
  }
  return m_Data.get();
}

bool GameDataState::AsyncLoadStep(engine::Resources& resources) {
  // Only the first call of a load enters here; later calls find the request and go on stepping it.
  // If Instance has already loaded the data, or failed to, there is nothing left to do but set the
  // flag.
  if (request == nullptr) {
    if (m_Data != nullptr || loadFailed) {
      isDataCached = true;
      return true;
    }
    isCaching = true;
    request = resources.loadJsonAsync(ks_GameData::kResourceName);
  }
  // False asks the caller to come back in a later frame.
  if (!request->step()) return false;
  if (auto resource = request->json()) {
    m_Data = ks_GameData::FromJson(resource->json, resource->path.string());
  }
  // Covers both ways to fail: no document arrived, or FromJson rejected it.
  loadFailed = m_Data == nullptr;
  request.reset();
  isCaching = false;
  // Means that the attempt is over, not that it succeeded; it is set after a failure too, so
  // whoever waits on it does not wait forever and must still check Instance for null.
  isDataCached = true;
  return true;
}

// Clearing loadFailed as well allows a new attempt. If LoadByFrames is still running, its next
// step finds no request and starts the load afresh. Pointers obtained from Instance must not be
// used after this.
void GameDataState::Unload() {
  m_Data.reset();
  request.reset();
  loadFailed = false;
  isCaching = false;
  isDataCached = false;
}

}  // namespace zorn::game
