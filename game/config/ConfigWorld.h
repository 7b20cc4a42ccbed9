#pragma once

namespace zorn::engine {
class KeyValueStore;
class Resources;
class World;
}  // namespace zorn::engine

namespace zorn::game {

// The engine pieces the configuration reads, kept per client world: each
// world has its own store and content (World::local), made with their default
// locations on first use unless a test or the match set-up installs others.
// All return none, with one log line, when no world is current.
engine::World* ConfigWorld(const char* caller);
engine::KeyValueStore* WorldStore(const char* caller);
engine::Resources* WorldResources(const char* caller);

}  // namespace zorn::game
