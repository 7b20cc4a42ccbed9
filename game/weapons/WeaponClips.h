#pragma once

// The clips of each weapon model and which of them the weapon animation
// plays (content/weapons/clips.json). Clip lengths decide how long a draw,
// a shot, a stab, a throw and each shell of a per-shell reload take:
//
//   { "Weapons": [ { "Weapon": "Breacher Shotgun",
//       "Clips": [ { "Name": "Draw", "Length": 0.45 },
//                  { "Name": "Insert", "Length": 0.4,
//                    "Events": [ { "Name": "ReloadSound", "Time": 0.1, "Argument": 1 } ] } ],
//       "DrawName": "Draw", "InsertAnim": "Insert", "InsertSpeed": 0.4 } ] }
//
// Every name a weapon plays must be one of its clips; a weapon may leave any
// of them out (that action then takes no time).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip_player.h"

namespace zorn::engine {
class Resources;
}

namespace zorn::game {

struct ks_GameData;

struct WeaponClipSet {
  std::vector<anim::Clip> Clips;
  std::string DrawName, TakeOut, FireAimAnimation, ReloadName;
  std::vector<std::string> FireAnimations;
  std::string StartReloadAnim, InsertAnim, AfterReloadAnim, QuickFireAnim;
  // Playback speeds. [Limit: > 0]
  float FireSpeed = 1.0f, DrawSpeed = 1.0f, HideSpeed = 1.0f;
  // [Units: s per inserted bullet] [Limit: > 0]
  float InsertSpeed = 1.0f;
  // The clip events play the reload sounds (the gun's timed ones stay quiet).
  bool SoundReloadByAnim = false;
};

struct WeaponClips {
  static constexpr std::string_view kResourceName = "weapons/clips";

  // By weapon id; an empty set for a weapon the file does not list.
  std::vector<WeaponClipSet> ForWeapon;

  const WeaponClipSet* For(int gunId) const;

  // Reads and checks the document against the weapon table; none (and one
  // log line per problem, naming the file and the field) when it is broken.
  static std::shared_ptr<const WeaponClips> FromJson(const nlohmann::json& document,
                                                     std::string_view file,
                                                     const ks_GameData& data);
  static std::shared_ptr<const WeaponClips> Load(engine::Resources& resources,
                                                 const ks_GameData& data);
};

// The clips of this world's content, loaded once per world; none (after the
// loader's log lines) when the file is missing or broken.
std::shared_ptr<const WeaponClips> WorldWeaponClips();

}  // namespace zorn::game
