/*
 * Builds a World scene out of map data, along with the navigation mesh that belongs to it.
 * registerMapScene builds or loads the mesh once, up front, and registers a callback holding the
 * map, the options and the mesh. When the callback runs, buildMapScene creates the objects under
 * one root and hands that same mesh to the world's NavMeshSystem. Shapes come first, then placed
 * objects, whose hooks run last and so find the object named, positioned and fitted with its info.
 */
#include "platform/map/map_scene.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"

#include <set>

namespace zorn::map {

namespace {

// Falls back to layer 0 when the world answers with a negative number. `reported` lasts for one
// scene build, so ten shapes with the same unknown layer give one warning.
int layerOf(engine::World& world, const MapData& map, const std::string& name,
            std::set<std::string>& reported) {
  const int layer = world.layerFromName(name);
  if (layer >= 0) return layer;
  if (reported.insert(name).second) {
    engine::Log::warning("Map '{}': no layer named '{}'; using layer 0", map.name, name);
  }
  return 0;
}

// Boxes collide as boxes; ramps and meshes as their triangles in the object's frame.
void addShapeCollider(engine::GameObject& object, const Shape& shape) {
  if (shape.kind == ShapeKind::Box) {
    object.addComponent<physics::BoxCollider>()->size = shape.size;
    return;
  }
  // The object's transform already carries the shape's position and orientation. The copy is
  // zeroed first, or the collider would be moved and turned twice.
  Shape local = shape;
  local.position = Vector3{0.0f};
  local.rotation = Vector3{0.0f};
  TriangleSoup soup;
  local.appendTriangles(soup);
  physics::TriangleMesh mesh;
  mesh.vertices = std::move(soup.vertices);
  mesh.indices.assign(soup.indices.begin(), soup.indices.end());
  object.addComponent<physics::MeshCollider>()->mesh = std::move(mesh);
}

}  // namespace

void buildMapScene(engine::World& world, const MapData& map, const MapSceneOptions& options,
                   std::shared_ptr<const nav::NavMesh> mesh) {
  // Shared by both kinds of warning. Template names go in with a "template " prefix, so a layer
  // and a template of the same name are reported separately.
  std::set<std::string> reported;
  engine::Ref<engine::GameObject> root = world.createObject(kMapRootName);

  for (const Shape& shape : map.shapes) {
    engine::Ref<engine::GameObject> object =
        world.createObject(shape.name.empty() ? "Shape" : shape.name, root);
    object->transform().setPositionAndRotation(shape.position, shape.orientation());
    object->setTag(shape.tag);
    object->setLayer(layerOf(world, map, shape.layer, reported));
    object->addComponent<MapShapeInfo>()->shape = shape;
    if (shape.solid) addShapeCollider(*object, shape);
  }

  for (const MapObject& placed : map.objects) {
    engine::Ref<engine::GameObject> object;
    if (world.hasTemplate(placed.templateName)) {
      object = world.instantiate(placed.templateName, placed.position, placed.orientation(), root);
    }
    // A hook can serve a template the world lacks: the object is then a plain one and no warning
    // is logged.
    const auto hook = options.hooks.find(placed.templateName);
    if (!object) {
      if (hook == options.hooks.end() &&
          reported.insert("template " + placed.templateName).second) {
        engine::Log::warning("Map '{}': nothing builds template '{}'; placed as a marker", map.name,
                             placed.templateName);
      }
      object = world.createObject(placed.name, root);
      object->transform().setPositionAndRotation(placed.position, placed.orientation());
    }
    object->setName(placed.name);
    object->addComponent<MapObjectInfo>()->object = placed;
    // Volumes (triggers, damage areas, jump pads) touch through a trigger box
    // unless their template brings its own collider.
    if (placed.has("size") && !object->getComponent<physics::Collider>()) {
      auto trigger = object->addComponent<physics::BoxCollider>();
      trigger->isTrigger = true;
      trigger->size = placed.vector("size", Vector3{1.0f});
    }
    if (hook != options.hooks.end()) hook->second(*object, placed);
  }

  nav::NavMeshSystem::of(world).setMesh(std::move(mesh));
}

bool registerMapScene(engine::World& world, std::shared_ptr<const MapData> map,
                      MapSceneOptions options) {
  const nav::NavGeometry geometry = navigationGeometry(*map);
  nav::NavBuildResult built =
      options.navigationCache.empty()
          ? nav::NavMesh::build(geometry, options.navigation)
          : nav::NavMesh::buildCached(geometry, options.navigation, options.navigationCache);
  if (!built.ok()) {
    engine::Log::error("Map '{}': {}", map->name, built.error);
  }
  std::shared_ptr<const nav::NavMesh> mesh = std::move(built.mesh);
  // Copied before `map` is moved into the callback. Reading map->name within the same call would
  // depend on the order in which the arguments are evaluated.
  const std::string name = map->name;
  world.registerScene(
      name, [map = std::move(map), options = std::move(options), mesh](engine::World& target) {
        buildMapScene(target, *map, options, mesh);
      });
  return mesh != nullptr;
}

}  // namespace zorn::map
