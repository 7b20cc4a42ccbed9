/*
 * Draws the scene in two passes with one shader program. init builds the program and the unit
 * cube, and setStaticMesh uploads the map; then, for a frame, draw clears the target and paints
 * the opaque mesh and boxes, and drawGlows blends over them using the depth buffer draw left.
 * uGlow switches the fragment shader between the passes, and both take their matrix from
 * viewProjection, so depths agree when the camera is the same. The GL context must be current
 * throughout, also for the destructor once something was created.
 */
#include "platform/render/gl/scene_renderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cstddef>

#include "platform/engine/transform.h"

namespace zorn::render {

using engine::Vector3;

namespace {

// There is no version line, as GlProgram puts it in front. mat3(uModel) is enough for the normals
// of a scaled and rotated box: they lie along its own axes, so only their length changes, which
// the fragment shader evens out.
const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform vec3 uTint;
out vec3 vNormal;
out vec3 vColor;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uModel) * aNormal;
  vColor = aColor * uTint;
  gl_Position = uViewProjection * world;
}
)";

// With the default look a level floor gets 0.45 + 0.55 * 0.894 + 0.15, about 1.09 of its colour,
// and a face pointing straight down just the ambient 0.45. Fog runs from 0 at 60 m to 1 at 250 m,
// so at 155 m the colour is half sky.
const char* kFragment = R"(
in vec3 vNormal;
in vec3 vColor;
in vec3 vWorld;
uniform vec3 uSunDirection;
uniform float uAmbient;
uniform vec3 uSky;
uniform vec3 uEye;
uniform vec2 uFog;
// 1 for glows: their own colour, no light, no fog, blended by uAlpha.
uniform float uGlow;
uniform float uAlpha;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float sun = max(dot(n, -uSunDirection), 0.0);
  // Faces away from the sun still read apart: a little light from the sky above.
  float sky = 0.15 * (n.y * 0.5 + 0.5);
  vec3 lit = vColor * (uAmbient + (1.0 - uAmbient) * sun + sky);
  float fog = clamp((distance(vWorld, uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColor = uGlow > 0.5 ? vec4(vColor, uAlpha) : vec4(mix(lit, uSky, fog), 1.0);
}
)";

// Six faces, two triangles each, with outward normals.
std::vector<SceneVertex> cube() {
  // Ends up with 36 vertices, 6 faces of 6, the count the draw calls use for boxes and glows. The
  // vertices are white, so uTint alone sets the colour.
  std::vector<SceneVertex> out;
  const std::array<Vector3, 6> normals{Vector3{1, 0, 0},  Vector3{-1, 0, 0}, Vector3{0, 1, 0},
                                       Vector3{0, -1, 0}, Vector3{0, 0, 1},  Vector3{0, 0, -1}};
  for (const Vector3& n : normals) {
    // Two axes across the face.
    const Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    const Vector3 v = glm::cross(n, u);
    // Half a unit out, so the cube spans -0.5 to 0.5 on each axis.
    const Vector3 c = n * 0.5f;
    const std::array<Vector3, 4> corners{c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f,
                                         c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f};
    for (int index : {0, 1, 2, 0, 2, 3})
      out.push_back(SceneVertex{corners[static_cast<std::size_t>(index)], n, Vector3{1.0f}});
  }
  return out;
}

// Creates the handles on the first call and refills the same buffer later. The vertex array
// remembers the buffer bound when each attribute pointer is set, so the buffer is bound first;
// locations 0 to 2 match the vertex shader.
void upload(unsigned& vao, unsigned& vbo, const std::vector<SceneVertex>& vertices) {
  if (vao == 0) glGenVertexArrays(1, &vao);
  if (vbo == 0) glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SceneVertex)),
               vertices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(SceneVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(SceneVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(SceneVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(SceneVertex, color)));
  glBindVertexArray(0);
}

}  // namespace

Camera viewOf(const engine::Camera& camera) {
  const engine::Transform& pose = camera.transform();
  return Camera{pose.position(), pose.rotation(), camera.fieldOfView, camera.nearClipPlane,
                camera.farClipPlane};
}

engine::Matrix4 viewProjection(const Camera& camera, float aspect) {
  const Vector3 forward = camera.rotation * Vector3{0.0f, 0.0f, 1.0f};
  const Vector3 up = camera.rotation * Vector3{0.0f, 1.0f, 0.0f};
  // The LH forms keep +Z as forward, and the NO projection maps depth to -1..1, the range OpenGL
  // clips to by default.
  const engine::Matrix4 view = glm::lookAtLH(camera.position, camera.position + forward, up);
  const engine::Matrix4 projection = glm::perspectiveLH_NO(
      glm::radians(camera.verticalFieldOfView), aspect, camera.nearPlane, camera.farPlane);
  return projection * view;
}

SceneRenderer::~SceneRenderer() {
  // Handles still at 0 were not created, so they are skipped when init or setStaticMesh has not
  // run.
  for (unsigned* vao : {&staticVao_, &cubeVao_})
    if (*vao != 0) glDeleteVertexArrays(1, vao);
  for (unsigned* vbo : {&staticVbo_, &cubeVbo_})
    if (*vbo != 0) glDeleteBuffers(1, vbo);
}

bool SceneRenderer::init(bool gles, std::string& error) {
  if (!program_.build(kVertex, kFragment, gles, error)) return false;
  upload(cubeVao_, cubeVbo_, cube());
  return true;
}

void SceneRenderer::setStaticMesh(const std::vector<SceneVertex>& triangles) {
  upload(staticVao_, staticVbo_, triangles);
  // Counts vertices, not triangles; an empty mesh makes it 0 and draw skips it.
  staticCount_ = static_cast<int>(triangles.size());
}

void SceneRenderer::draw(const Camera& camera, std::span<const BoxInstance> boxes, int width,
                         int height) {
  glViewport(0, 0, width, height);
  glClearColor(look.sky.x, look.sky.y, look.sky.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Set on each call, because the UI pass turns depth testing off and leaves it off.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Map shapes are closed but meshes need not be, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(program_.id());
  // A height of 0 counts as 1, so the aspect does not divide by zero.
  const engine::Matrix4 vp =
      viewProjection(camera, static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(vp));
  const Vector3 sun = glm::normalize(look.sunDirection);
  glUniform3fv(program_.uniform("uSunDirection"), 1, glm::value_ptr(sun));
  glUniform1f(program_.uniform("uAmbient"), look.ambient);
  glUniform3fv(program_.uniform("uSky"), 1, glm::value_ptr(look.sky));
  glUniform3fv(program_.uniform("uEye"), 1, glm::value_ptr(camera.position));
  glUniform2f(program_.uniform("uFog"), look.fogStart, look.fogEnd);
  glUniform1f(program_.uniform("uGlow"), 0.0f);
  const int model = program_.uniform("uModel");
  const int tint = program_.uniform("uTint");
  const engine::Matrix4 identity{1.0f};
  if (staticCount_ > 0) {
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniform3f(tint, 1.0f, 1.0f, 1.0f);
    glBindVertexArray(staticVao_);
    glDrawArrays(GL_TRIANGLES, 0, staticCount_);
  }
  glBindVertexArray(cubeVao_);
  for (const BoxInstance& box : boxes) {
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(box.model));
    glUniform3fv(tint, 1, glm::value_ptr(box.color));
    glDrawArrays(GL_TRIANGLES, 0, 36);
  }
  glBindVertexArray(0);
}

void SceneRenderer::drawGlows(const Camera& camera, std::span<const GlowInstance> glows, int width,
                              int height) {
  if (glows.empty()) return;
  glUseProgram(program_.id());
  const engine::Matrix4 vp =
      viewProjection(camera, static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(vp));
  glUniform1f(program_.uniform("uGlow"), 1.0f);
  glEnable(GL_DEPTH_TEST);
  // Glows are tested against the scene's depth but do not write their own, so they blend in the
  // order given.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const int model = program_.uniform("uModel");
  const int tint = program_.uniform("uTint");
  const int alpha = program_.uniform("uAlpha");
  glBindVertexArray(cubeVao_);
  for (const GlowInstance& glow : glows) {
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(glow.model));
    glUniform3fv(tint, 1, glm::value_ptr(glow.color));
    glUniform1f(alpha, glow.alpha);
    glDrawArrays(GL_TRIANGLES, 0, 36);
  }
  glBindVertexArray(0);
  // glClear honours the depth mask, so the next draw could not clear the depth buffer if writes
  // stayed off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUniform1f(program_.uniform("uGlow"), 0.0f);
}

}  // namespace zorn::render
