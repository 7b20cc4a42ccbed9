/*
 * Turns the weapon clip document into a table indexed by weapon id and keeps one result per world.
 * WorldWeaponClips finds the world's content and calls Load, which hands the parsed JSON to
 * FromJson; that walks weapons, clips and events through nested readers sharing one ContentReader.
 * The reader carries the current path and gathers problems, so reading goes on after a bad value
 * and reports the rest as well. A single problem anywhere makes the whole result null, so callers
 * get a fully checked table or none.
 */
#include "game/weapons/WeaponClips.h"

#include <fmt/format.h>

#include "game/config/ConfigWorld.h"
#include "game/config/ContentReader.h"
#include "game/config/ks_GameData.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {

using nlohmann::json;

namespace {

// Per-world cache. `tried` is kept apart from `clips` because a null pointer alone could not tell
// a failed load from one not yet attempted.
struct WorldClipContent {
  bool tried = false;
  std::shared_ptr<const WeaponClips> clips;
};

void ReadEvent(ContentReader& r, const json& value, anim::AnimationEvent& event) {
  r.Object(value, {r.Bind("Name", event.name), r.Bind("Time", event.time),
                   r.Bind("Argument", event.argument)});
  r.Check(!event.name.empty(), "Name", "an event needs a name");
}

void ReadClip(ContentReader& r, const json& value, anim::Clip& clip) {
  std::vector<json> events;
  std::string wrap = "Default";
  r.Object(value, {r.Bind("Name", clip.name),
                   r.Bind("Length", clip.length),
                   r.Bind("Wrap", wrap),
                   {"Events", [&](const json& list) {
                      if (!list.is_array()) return r.Problem("expected an array of events");
                      for (std::size_t i = 0; i < list.size(); ++i) {
                        r.Enter(std::to_string(i));
                        // The new element is filled before the next emplace_back, which may move
                        // the vector's storage and end this reference.
                        ReadEvent(r, list[i], clip.events.emplace_back());
                        r.Leave();
                      }
                    }}});
  // After the whole object: its keys come in name order, Events before Length.
  for (std::size_t i = 0; i < clip.events.size(); ++i)
    r.Check(clip.events[i].time >= 0.0f && clip.events[i].time <= clip.length,
            fmt::format("Events/{}/Time", i),
            fmt::format("outside the clip (0 to {} s)", clip.length));
  r.Check(!clip.name.empty(), "Name", "a clip needs a name");
  // Both ends matter: a length of 0 is refused, 60 is accepted and 60.5 is reported.
  r.Check(clip.length > 0.0f && clip.length <= 60.0f, "Length", "must be above 0 and at most 60 s");
  if (wrap == "Once") {
    clip.wrapMode = anim::WrapMode::Once;
  } else if (wrap == "Loop") {
    clip.wrapMode = anim::WrapMode::Loop;
  } else if (wrap == "Clamp") {
    clip.wrapMode = anim::WrapMode::Clamp;
  } else {
    // "Default" passes and leaves wrapMode as the clip was constructed; another word, including
    // one in different case such as "loop", is reported.
    r.Check(wrap == "Default", "Wrap", "expected one of Default, Once, Loop, Clamp");
  }
}

bool HasClip(const WeaponClipSet& set, const std::string& name) {
  for (const anim::Clip& clip : set.Clips)
    if (clip.name == name) return true;
  return false;
}

// Fills `set` and resolves the weapon's name to `gunId`, which is negative when the name is
// unknown. The checks run after the whole object is read, because they compare fields with each
// other.
void ReadSet(ContentReader& r, const json& value, const ks_GameData& data, int& gunId,
             WeaponClipSet& set) {
  std::string weapon;
  r.Object(value, {r.Bind("Weapon", weapon),
                   {"Clips",
                    [&](const json& list) {
                      if (!list.is_array()) return r.Problem("expected an array of clips");
                      for (std::size_t i = 0; i < list.size(); ++i) {
                        r.Enter(std::to_string(i));
                        ReadClip(r, list[i], set.Clips.emplace_back());
                        r.Leave();
                      }
                    }},
                   r.Bind("DrawName", set.DrawName),
                   r.Bind("TakeOut", set.TakeOut),
                   r.Bind("FireAnimations", set.FireAnimations),
                   r.Bind("FireAimAnimation", set.FireAimAnimation),
                   r.Bind("ReloadName", set.ReloadName),
                   r.Bind("StartReloadAnim", set.StartReloadAnim),
                   r.Bind("InsertAnim", set.InsertAnim),
                   r.Bind("AfterReloadAnim", set.AfterReloadAnim),
                   r.Bind("QuickFireAnim", set.QuickFireAnim),
                   r.Bind("FireSpeed", set.FireSpeed),
                   r.Bind("DrawSpeed", set.DrawSpeed),
                   r.Bind("HideSpeed", set.HideSpeed),
                   r.Bind("InsertSpeed", set.InsertSpeed),
                   r.Bind("SoundReloadByAnim", set.SoundReloadByAnim)});
  // Looked up even when "Weapon" is absent; the name is then the empty string it started as, and
  // goes through the same check.
  gunId = data.GetWeaponID(weapon);
  r.Check(gunId >= 0, "Weapon", fmt::format("no weapon named \"{}\" in the game data", weapon));
  // These checks also cover speeds the document leaves out, which keep the defaults of
  // WeaponClipSet (1.0) and pass.
  for (const auto& [key, speed] : {std::pair{"FireSpeed", set.FireSpeed},
                                   {"DrawSpeed", set.DrawSpeed},
                                   {"HideSpeed", set.HideSpeed},
                                   {"InsertSpeed", set.InsertSpeed}})
    r.Check(speed > 0.0f && speed <= 100.0f, key, "must be above 0 and at most 100");
  // An empty name passes, since a weapon may leave an action out. This has to wait until the
  // object is read: keys come in name order, so "AfterReloadAnim" arrives before "Clips", when the
  // set has no clips to compare with.
  auto named = [&](const char* key, const std::string& clip) {
    r.Check(clip.empty() || HasClip(set, clip), key,
            fmt::format("\"{}\" is none of the weapon's clips", clip));
  };
  named("DrawName", set.DrawName);
  named("TakeOut", set.TakeOut);
  named("FireAimAnimation", set.FireAimAnimation);
  named("ReloadName", set.ReloadName);
  named("StartReloadAnim", set.StartReloadAnim);
  named("InsertAnim", set.InsertAnim);
  named("AfterReloadAnim", set.AfterReloadAnim);
  named("QuickFireAnim", set.QuickFireAnim);
  // Entries share the one key, so a problem here is told apart by the clip name in its text, not
  // by an index.
  for (const std::string& clip : set.FireAnimations) named("FireAnimations", clip);
}

}  // namespace

const WeaponClipSet* WeaponClips::For(int gunId) const {
  // Null means the id is outside the weapon table; a weapon that is in the table but has no clips
  // yields a pointer to an empty set. The pointer refers into ForWeapon, so the caller must keep
  // the WeaponClips alive while using it.
  if (gunId < 0 || gunId >= static_cast<int>(ForWeapon.size())) return nullptr;
  return &ForWeapon[static_cast<std::size_t>(gunId)];
}

std::shared_ptr<const WeaponClips> WeaponClips::FromJson(const json& document,
                                                         std::string_view file,
                                                         const ks_GameData& data) {
  auto clips = std::make_shared<WeaponClips>();
  // Sized to the weapon table up front, so an id found by GetWeaponID can index both vectors
  // directly.
  clips->ForWeapon.resize(data.AllWeapons.size());
  std::vector<bool> seen(data.AllWeapons.size(), false);
  ContentReader r{std::string(file)};
  r.Object(document, {{"Weapons", [&](const json& list) {
                         if (!list.is_array()) return r.Problem("expected an array of weapons");
                         for (std::size_t i = 0; i < list.size(); ++i) {
                           r.Enter(std::to_string(i));
                           int gunId = -1;
                           WeaponClipSet set;
                           ReadSet(r, list[i], data, gunId, set);
                           // An unknown weapon was already reported by ReadSet and has no slot to
                           // go into, so its set is dropped and reading continues with the next
                           // entry.
                           if (gunId >= 0) {
                             // A second entry for the same weapon still overwrites the first
                             // below, but the recorded problem makes the function return null, so
                             // the overwritten table is not handed out.
                             r.Check(!seen[gunId], "Weapon", "already has its clips");
                             seen[gunId] = true;
                             clips->ForWeapon[gunId] = std::move(set);
                           }
                           r.Leave();
                         }
                       }}});
  if (r.failed()) return nullptr;
  return clips;
}

std::shared_ptr<const WeaponClips> WeaponClips::Load(engine::Resources& resources,
                                                     const ks_GameData& data) {
  auto resource = resources.loadJson(kResourceName);
  if (resource == nullptr) return nullptr;
  return FromJson(resource->json, resource->path.string(), data);
}

std::shared_ptr<const WeaponClips> WorldWeaponClips() {
  engine::World* world = ConfigWorld("WorldWeaponClips");
  // Returns before `tried` is touched, so a call without a world does not use up the one attempt.
  if (world == nullptr) return nullptr;
  WorldClipContent& content = world->local<WorldClipContent>();
  if (!content.tried) {
    // Set before the load, so a failure is remembered: later calls in this world return null
    // without reading the file or logging again. The resources and the game data must therefore be
    // in place before the first call.
    content.tried = true;
    engine::Resources* resources = WorldResources("WorldWeaponClips");
    const ks_GameData* data = ks_GameData::Instance();
    if (resources != nullptr && data != nullptr)
      content.clips = WeaponClips::Load(*resources, *data);
    if (!content.clips)
      engine::Log::error(
          "Weapon clips did not load; weapons draw, fire and reload on timers alone");
  }
  return content.clips;
}

}  // namespace zorn::game
