// A linked GL program. A program that fails to build logs its info log and becomes the flat-colour one,
// so a broken shader shows flat shapes instead of nothing.
#pragma once

#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {

// Vertex attribute slots shared by every program and mesh layout.
enum AttribSlot : unsigned { kAttribPosition = 0, kAttribNormal = 1, kAttribUv = 2, kAttribColor = 3, kAttribExtra = 4 };

class Shader {
public:
    // Sources start without a #version line: the right one for desktop GL or GLES 3.0 is put in front.
    static Shader Compile(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
    // The flat-colour program on its own: uViewProj * uModel * aPosition, coloured uColor.
    static Shader Flat();

    Shader() = default;
    ~Shader();
    Shader(Shader&& o) noexcept;
    Shader& operator=(Shader&& o) noexcept;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool Valid() const { return program_ != 0; }
    // True when the requested sources failed and this is the flat-colour stand-in.
    bool IsFallback() const { return fallback_; }
    unsigned Id() const { return program_; }
    const std::string& Name() const { return name_; }

    void Use() const;
    int Location(const char* uniform) const;  // -1 when absent; setters ignore -1

    static void Set(int location, float v);
    static void Set(int location, int v);
    static void Set(int location, Vec2 v);
    static void Set(int location, Vec3 v);
    static void Set(int location, Vec4 v);
    static void Set(int location, Color c);
    static void Set(int location, const Mat4& m);
    // Upper-left 3x3 of m, column-major.
    static void SetMat3(int location, const float* m9);

private:
    unsigned program_ = 0;
    bool fallback_ = false;
    std::string name_;
};

// "#version 330 core" on desktop GL, "#version 300 es" with precisions on GLES.
std::string ShaderPrelude();

}  // namespace engine
