#pragma once

// Turns a map into a scene of a World: one object per shape (with its
// collider) and per placed object (volumes get a trigger box), and the map's
// navigation mesh handed to the world's NavMeshSystem.
// Registered under the map's name, so loading the scene "arena" builds it.

#include "platform/engine/component.h"
#include "platform/map/map_data.h"
#include "platform/nav/nav_mesh.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::map {

// The shape an object of the scene was made from (its collision and looks).
class MapShapeInfo : public engine::Component {
 public:
  Shape shape;
};

// The placed object an object of the scene was made from, with its field values.
class MapObjectInfo : public engine::Component {
 public:
  MapObject object;
};

// Fills a placed object after the builder made it (from the world's template
// of that name, when there is one) and positioned it: typically adds the game
// component and copies its field values.
using MapObjectHook = std::function<void(engine::GameObject& object, const MapObject& placed)>;

struct MapSceneOptions {
  std::map<std::string, MapObjectHook, std::less<>> hooks;  // by template name
  nav::NavMeshSettings navigation;
  // Where built meshes are kept between runs; empty: no cache.
  std::filesystem::path navigationCache;
};

// Root object of every map scene; shapes and objects are its children.
inline constexpr const char* kMapRootName = "Map";

// Builds the map's mesh now (a broken mesh is logged, and the scene then has
// none) and registers the scene. False when the mesh failed.
bool registerMapScene(engine::World& world, std::shared_ptr<const MapData> map,
                      MapSceneOptions options = {});

// What the registered scene does: creates the objects in the world's scene
// being built and gives the world the mesh.
void buildMapScene(engine::World& world, const MapData& map, const MapSceneOptions& options,
                   std::shared_ptr<const nav::NavMesh> mesh);

}  // namespace zorn::map
