#pragma once

// The window tests' match: one client whose person keeps his hands off the
// controls, against the room's bots, spawned and ready.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/headless_match.h"
#include "platform/engine/math.h"

namespace zorn::app {

// A box around the arena, for the overview camera.
inline constexpr std::array<engine::Vector3, 2> kPlayMapBox{engine::Vector3{-40.0f, 0.0f, -40.0f},
                                                            engine::Vector3{40.0f, 8.0f, 40.0f}};

// None when the match could not be made or the player did not spawn in 15 s.
// `adjust` changes the options first; `store` is the player's store file
// (empty: in memory).
inline std::unique_ptr<HeadlessMatch> SpawnedPlayMatch(
    std::uint32_t seed, int bots, const char* mode = "TDM",
    const std::function<void(HeadlessMatchOptions&)>& adjust = {},
    const std::filesystem::path& store = {}) {
  HeadlessMatchOptions options;
  options.seed = seed;
  options.mode = mode;
  options.bots = bots;
  options.waitForPlayers = 1;
  if (adjust) adjust(options);
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  if (!made.match) return nullptr;
  made.match->setNextClientStore(store);
  made.match->addClient();
  made.match->setScripted(0, false);
  if (!made.match->runUntilSpawned(15.0)) return nullptr;
  return std::move(made.match);
}

}  // namespace zorn::app
