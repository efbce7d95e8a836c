// Sources of the renderer's own programs, without the #version line (Shader puts the right one in front).
#pragma once

namespace engine::shaders {

extern const char* const kLitVs;
extern const char* const kLitFs;
extern const char* const kUnlitFs;
extern const char* const kGradientFs;
extern const char* const kBackgroundVs;
extern const char* const kDepthVs;
extern const char* const kDepthFs;
extern const char* const kParticleVs;
extern const char* const kParticleFs;
extern const char* const kUiVs;
extern const char* const kUiFs;

}  // namespace engine::shaders
