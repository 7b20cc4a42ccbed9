#pragma once

// A linked shader program from sources written once for both targets: the
// header line (GLSL 3.30 core, or GLSL ES 3.00 with its precision) is put in
// front of each stage here.

#include <string>

namespace zorn::render {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; false with the compiler's log in `error`.
  bool build(const char* vertex, const char* fragment, bool gles, std::string& error);
  unsigned id() const { return id_; }
  int uniform(const char* name) const;

  // The header of a stage for the target.
  static std::string header(bool gles);

 private:
  unsigned id_ = 0;
};

}  // namespace zorn::render
