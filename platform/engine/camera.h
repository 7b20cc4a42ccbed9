#pragma once

// A point of view on the scene. Of the cameras that are enabled on active
// objects the one with the highest depth renders (on a tie, the one enabled
// last). Headless worlds use cameras only to compute: rays from the eye,
// where a point lands on the screen, what is in view; the windowed client
// draws through the current one. Screen coordinates are pixels of the
// world's Screen with the origin at the bottom-left, y up.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::engine {

class World;

// The size of the picture the world is shown in; the window sets it, a
// headless world keeps the default.
struct Screen {
  int width = 1280;  // [Units: pixels] [Limit: > 0]
  int height = 720;  // [Units: pixels] [Limit: > 0]

  float aspect() const;
};

struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera final : public Component {
 public:
  // Among enabled cameras the highest renders.
  float depth = 0.0f;
  // Vertical field of view. [Units: degrees] [Limit: 1..179]
  float fieldOfView = 60.0f;
  // [Units: m] [Limit: 0 < near < far]
  float nearClipPlane = 0.05f;
  float farClipPlane = 400.0f;

  Vector3 position() const;
  Vector3 forward() const;
  // The ray from the eye along the view direction.
  Ray viewRay() const;
  // The ray from the eye through a screen point (pixels, origin bottom-left).
  Ray screenPointToRay(Vector2 screenPoint) const;
  // x, y: the pixel the point lands on; z: its distance in front of the
  // camera along the view direction (negative behind it). [Units: m]
  Vector3 worldToScreenPoint(const Vector3& worldPoint) const;
  // Camera space (right, up, forward) to clip space, for this screen.
  Matrix4 projectionMatrix() const;
  Matrix4 worldToCameraMatrix() const;
  Matrix4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  // Enables this camera and lifts its depth above every other enabled one,
  // so it renders from now on.
  void makeCurrent();

  // The camera that renders this world now, or none.
  static Ref<Camera> current(const World& world);
  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Ref<Camera>> enabledCameras(const World& world);

  void onEnable() override;
  void onDisable() override;

 private:
  float usableFieldOfView() const;
};

}  // namespace zorn::engine
