// A linked GL shader program and the GLSL version line of the context (desktop 3.3 core or GLES 3.0;
// the shader bodies keep to what both share).
#pragma once

#include "engine/render/Gl.h"

#include <string>

namespace engine::render {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the compiler's message in `error`.
    bool Build(const char* name, const char* vertexBody, const char* fragmentBody, std::string& error);
    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

  private:
    GLuint id_ = 0;
};

// "#version 330 core" or "#version 300 es" with default precisions, for the current context.
const char* GlslHeader();
// Whether the current context is GLES.
bool IsGles();

}  // namespace engine::render
