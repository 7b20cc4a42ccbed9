#pragma once

// Draws the 3D scene: one static mesh (the map, uploaded once) and boxes
// placed each frame (bodies, heads, guns), lit by one sun and an ambient
// term, fading into the sky with distance. Left-handed like the engine:
// +X right, +Y up, the camera looks along its +Z.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/math.h"
#include "platform/render/gl/gl_program.h"

namespace zorn::render {

struct SceneVertex {
  engine::Vector3 position{0.0f};  // [m] world
  engine::Vector3 normal{0.0f, 1.0f, 0.0f};
  engine::Vector3 color{1.0f};  // linear RGB, 0..1
};

// A unit cube centred on its origin, scaled and placed by `model`.
struct BoxInstance {
  engine::Matrix4 model{1.0f};
  engine::Vector3 color{1.0f};
};

// A unit cube that glows in its colour, unlit and see-through by `alpha`:
// flashes, tracers, fire, explosions, smoke.
struct GlowInstance {
  engine::Matrix4 model{1.0f};
  engine::Vector3 color{1.0f};
  float alpha = 1.0f;  // [Limit: 0..1]
};

struct Camera {
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float verticalFieldOfView = 60.0f;  // [degrees]
  float nearPlane = 0.05f;            // [m]
  float farPlane = 400.0f;            // [m]
};

struct SceneLook {
  engine::Vector3 sky{0.53f, 0.72f, 0.92f};
  engine::Vector3 sunDirection{-0.4f, -1.0f, 0.3f};  // where the light travels
  float ambient = 0.45f;
  float fogStart = 60.0f;  // [m]
  float fogEnd = 250.0f;   // [m]
};

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs the window's current context; false with the reason.
  bool init(bool gles, std::string& error);
  // Replaces the static mesh: three vertices per triangle.
  void setStaticMesh(const std::vector<SceneVertex>& triangles);
  // Clears to the sky and draws the static mesh and the boxes.
  void draw(const Camera& camera, std::span<const BoxInstance> boxes, int width, int height);
  // After draw, with the same camera: the glows blended over the scene,
  // hidden by what stands in front of them, none hiding another.
  void drawGlows(const Camera& camera, std::span<const GlowInstance> glows, int width, int height);

  SceneLook look;

 private:
  GlProgram program_;
  unsigned staticVao_ = 0;
  unsigned staticVbo_ = 0;
  int staticCount_ = 0;
  unsigned cubeVao_ = 0;
  unsigned cubeVbo_ = 0;
};

// The view-projection of a camera for a viewport of this aspect (width / height).
engine::Matrix4 viewProjection(const Camera& camera, float aspect);
// What the renderer needs of a scene camera this frame.
Camera viewOf(const engine::Camera& camera);

}  // namespace zorn::render
