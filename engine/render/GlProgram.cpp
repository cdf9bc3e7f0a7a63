// Shader compilation with the context's GLSL header prepended.
#include "engine/render/GlProgram.h"

#include <fmt/format.h>

#include <vector>

namespace engine::render {

// Builds GL programs from shader bodies that carry no version line of their own. Build compiles
// the two stages through Compile, which puts GlslHeader in front of each body, then links them and
// frees the shader objects. IsGles picks the header, so a GL context must be current before either
// is called. On failure the step that failed writes the error text and id_ is not left naming a
// broken program.
bool IsGles() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return !epoxy_is_desktop_gl();
#endif
}

const char* GlslHeader() {
    return IsGles() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                    : "#version 330 core\n";
}

namespace {

GLuint Compile(GLenum type, const char* body, const char* name, std::string& error) {
    GLuint s = glCreateShader(type);
    // GL joins the two strings into one source. The version line has to come first, so a body must
    // not bring its own.
    const char* parts[2] = {GlslHeader(), body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length counts the terminating zero; at least one zeroed char keeps the text
        // terminated when the log is empty.
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = fmt::format("{} {} shader: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                            log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_)
        glDeleteProgram(id_);
}

bool GlProgram::Build(const char* name, const char* vertexBody, const char* fragmentBody,
                      std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, name, error);
    if (!vs)
        return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Deletion only marks attached shaders; they go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        error = fmt::format("{} program: {}", name, log);
        glDeleteProgram(id_);
        id_ = 0;
        return false;
    }
    return true;
}

}  // namespace engine::render
