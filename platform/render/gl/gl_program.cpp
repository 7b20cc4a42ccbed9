/*
 * Compiles two shader stages, links them into one program and owns the result. build puts the
 * target's header before each source and stops at the first failure, with the log in error. A GL
 * context must be current for build, for uniform and for the destructor of a built program.
 */
#include "platform/render/gl/gl_program.h"

#include <epoxy/gl.h>

#include <vector>

namespace zorn::render {

namespace {

GLuint compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The extra zeroed byte keeps log a valid C string even when the reported length is 0.
  std::vector<char> log(static_cast<std::size_t>(length) + 1);
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

std::string GlProgram::header(bool gles) {
  return gles ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
}

GlProgram::~GlProgram() {
  if (id_ != 0) glDeleteProgram(id_);
}

bool GlProgram::build(const char* vertex, const char* fragment, bool gles, std::string& error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, header(gles) + vertex, error);
  if (vs == 0) return false;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, header(gles) + fragment, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // The shaders are still attached, so GL only marks them here and frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  char log[1024] = {};
  glGetProgramInfoLog(id_, sizeof log, nullptr, log);
  error = std::string("shader link: ") + log;
  glDeleteProgram(id_);
  // Zero again, so the destructor does not delete the program twice.
  id_ = 0;
  return false;
}

int GlProgram::uniform(const char* name) const {
  return glGetUniformLocation(id_, name);
}

}  // namespace zorn::render
