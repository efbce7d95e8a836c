/*
 * Builds GL programs from vertex and fragment source and owns their handles. Compile joins the
 * version prelude to both stages, links them and, on failure, logs the reason and takes over the
 * program made by Flat. A failure travels as a zero handle plus text in the error string, from
 * CompileStage through Link to the caller that logs it. A GL context must be current for building,
 * using and destroying a program, and Use must come before the setters, which write to whichever
 * program is in use.
 */
#include "engine/render/Shader.h"

#include <epoxy/gl.h>

#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr const char* kFlatVs = R"(
in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() { gl_Position = uViewProj * uModel * vec4(aPosition, 1.0); }
)";
// Writes alpha 1 whatever alpha uColor carries.
constexpr const char* kFlatFs = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = vec4(uColor.rgb, 1.0); }
)";

std::string InfoLog(GLuint obj, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    // The length GL reports counts the closing null, so a log of length 1 or less is empty; the
    // buffer still gets one byte, and trailing nulls and newlines are trimmed below.
    std::string text(len > 1 ? static_cast<std::size_t>(len) : 1, '\0');
    if (program) glGetProgramInfoLog(obj, len, nullptr, text.data());
    else glGetShaderInfoLog(obj, len, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

GLuint CompileStage(GLenum stage, std::string_view src, const std::string& name, std::string& error) {
    std::string full = ShaderPrelude() + std::string(src);
    GLuint s = glCreateShader(stage);
    const char* text = full.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage of '" + name + "': " +
                InfoLog(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a program the caller must delete, or 0 with `error` filled; each failing exit first
// deletes the objects made so far.
GLuint Link(std::string_view vs, std::string_view fs, const std::string& name, std::string& error) {
    GLuint v = CompileStage(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = CompileStage(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Slots are bound before linking because glBindAttribLocation takes effect only at the next
    // link.
    glBindAttribLocation(p, kAttribPosition, "aPosition");
    glBindAttribLocation(p, kAttribNormal, "aNormal");
    glBindAttribLocation(p, kAttribUv, "aUv");
    glBindAttribLocation(p, kAttribColor, "aColor");
    glBindAttribLocation(p, kAttribExtra, "aExtra");
    glLinkProgram(p);
    // The stages are still attached, so this only marks them; GL frees them together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link of '" + name + "': " + InfoLog(p, true);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}
}  // namespace

std::string ShaderPrelude() {
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
}

Shader Shader::Compile(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
    Shader s;
    s.name_ = std::string(name);
    std::string error;
    s.program_ = Link(vertexSource, fragmentSource, s.name_, error);
    if (!s.program_) {
        log::Error("[Render]", "shader failed, using flat colour: " + error);
        Shader flat = Flat();
        // Emptying `flat` keeps its destructor, at the end of this block, from deleting the
        // program just taken over. The requested name stays in name_. If Flat failed too, program_
        // is 0 and Valid() is false.
        s.program_ = std::exchange(flat.program_, 0);
        s.fallback_ = true;
    }
    return s;
}

Shader Shader::Flat() {
    Shader s;
    s.name_ = "flat";
    std::string error;
    s.program_ = Link(kFlatVs, kFlatFs, s.name_, error);
    if (!s.program_) log::Error("[Render]", "flat-colour shader failed: " + error);
    return s;
}

Shader::~Shader() {
    if (program_) glDeleteProgram(program_);
}

Shader::Shader(Shader&& o) noexcept
    : program_(std::exchange(o.program_, 0)), fallback_(o.fallback_), name_(std::move(o.name_)) {}

Shader& Shader::operator=(Shader&& o) noexcept {
    if (this != &o) {
        if (program_) glDeleteProgram(program_);
        program_ = std::exchange(o.program_, 0);
        fallback_ = o.fallback_;
        name_ = std::move(o.name_);
    }
    return *this;
}

void Shader::Use() const { glUseProgram(program_); }

int Shader::Location(const char* uniform) const { return program_ ? glGetUniformLocation(program_, uniform) : -1; }

// The setters act on the current program, so a location must come from the one last passed to Use.
void Shader::Set(int l, float v) { if (l >= 0) glUniform1f(l, v); }
void Shader::Set(int l, int v) { if (l >= 0) glUniform1i(l, v); }
void Shader::Set(int l, Vec2 v) { if (l >= 0) glUniform2f(l, v.x, v.y); }
void Shader::Set(int l, Vec3 v) { if (l >= 0) glUniform3f(l, v.x, v.y, v.z); }
void Shader::Set(int l, Vec4 v) { if (l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w); }
void Shader::Set(int l, Color c) { if (l >= 0) glUniform4f(l, c.r, c.g, c.b, c.a); }
void Shader::Set(int l, const Mat4& m) { if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, m.m); }
void Shader::SetMat3(int l, const float* m9) { if (l >= 0) glUniformMatrix3fv(l, 1, GL_FALSE, m9); }

}  // namespace engine
