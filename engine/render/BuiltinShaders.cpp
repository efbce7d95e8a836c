/*
 * Holds the GLSL text of the built-in programs, which work as vertex and fragment pairs linked by
 * matching names. The lit, unlit and gradient fragment stages share one set of four inputs,
 * written by both the mesh and the background vertex stage, so a change to one of those must be
 * made in all five. Depth, particle and UI programs have their own pairs. Particle colour leaves
 * with straight alpha while UI colour is premultiplied, so the two need different blend functions.
 */
#include "engine/render/BuiltinShaders.h"

namespace engine::shaders {

// uUvRect holds an offset in xy and a size in zw: with (0.5, 0, 0.25, 0.25), the UV (1, 1) becomes
// (0.75, 0.25). Normals use their own matrix because uModel would tilt them under uneven scale.
// They leave unnormalised, as interpolation would shorten them anyway; the fragment stage
// normalises.
const char* const kLitVs = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProj;
uniform vec4 uUvRect;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadowPos;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = uUvRect.xy + aUv * uUvRect.zw;
    vShadowPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Points outside the shadow map count as lit. The depth bias grows from 0.0008 facing the light to
// 0.0033 edge-on, where self-shadowing is worst. Normals flip on back faces before any lighting,
// so both sides of a surface shade properly. The wrapped diffuse gives 0.2 at a right angle to the
// light and reaches 0 at a dot product of -0.25. Shadow scales diffuse and specular but not
// ambient or rim, so shadowed areas keep some shape. A gloss of 0 removes the highlight entirely.
const char* const kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadowPos;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uTextureMode;
uniform int uReceiveShadows;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform float uGloss;
uniform float uShadowStrength;
uniform float uShadowSoftness;
uniform float uShadowTexel;
out vec4 fragColor;

float ShadowLight(vec3 n, vec3 l) {
    if (uReceiveShadows == 0) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
    float ref = p.z - (0.0008 + 0.0025 * slope);
    // Twelve taps on a disc on top of the hardware 2x2 compare: soft, band-free edges.
    const vec2 taps[12] = vec2[12](
        vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
        vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
        vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));
    float r = uShadowSoftness * uShadowTexel;
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) lit += texture(uShadowMap, vec3(p.xy + taps[i] * r, ref));
    return lit / 12.0;
}

void main() {
    vec4 tex = texture(uTexture, vUv);
    vec3 albedo;
    float alpha;
    if (uTextureMode == 1) {
        albedo = mix(uColor.rgb, tex.rgb, tex.a);
        alpha = uColor.a;
    } else {
        albedo = uColor.rgb * tex.rgb;
        alpha = uColor.a * tex.a;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(uToLight);
    vec3 v = normalize(uCameraPos - vWorld);
    float ndl = dot(n, l);
    float shadow = mix(1.0, ShadowLight(n, l), uShadowStrength);
    // Slightly wrapped diffuse keeps the shaded sides from going flat and dark.
    float diffuse = clamp((ndl + 0.25) / 1.25, 0.0, 1.0) * shadow;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), mix(12.0, 90.0, uGloss)) * uGloss * 0.55 * shadow;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.18;
    vec3 color = albedo * (ambient + uLightColor * diffuse) + uLightColor * spec + ambient * rim;
    // Roll highlights off instead of clipping them flat.
    vec3 over = max(color - 0.85, 0.0);
    color = min(color, 0.85) + over / (1.0 + over * 2.2);
    fragColor = vec4(color, alpha);
}
)";

// Mode 1 lays the texture over the colour like a decal: a white texel with alpha 0.25 on red gives
// (1, 0.25, 0.25), and opacity comes from uColor alone. Other modes multiply all four channels.
// kLitFs follows the same rule, so keep the two in step.
const char* const kUnlitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadowPos;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uTextureMode;
out vec4 fragColor;
void main() {
    vec4 tex = texture(uTexture, vUv);
    if (uTextureMode == 1) fragColor = vec4(mix(uColor.rgb, tex.rgb, tex.a), uColor.a);
    else fragColor = uColor * tex;
}
)";

// Shared by mesh gradients and the full-screen sky: vUv.y is 0 at the top.
const char* const kGradientFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadowPos;
uniform vec4 uColorTop;
uniform vec4 uColorBottom;
out vec4 fragColor;
void main() {
    float t = clamp(vUv.y, 0.0, 1.0);
    vec4 c = mix(uColorTop, uColorBottom, smoothstep(0.0, 1.0, t));
    // Half a step of noise hides 8-bit banding across tall screens.
    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
    fragColor = vec4(c.rgb + noise / 255.0, c.a);
}
)";

// Needs no vertex buffer, just a draw of three vertices starting at index 0. They form the
// triangle (-1, -1), (3, -1), (-1, 3), which covers the whole screen without a diagonal seam.
// Depth lands exactly on the far plane, so a strict less-than test against a buffer cleared to 1
// would reject it. V is flipped to be 0 at the top, as kGradientFs expects.
const char* const kBackgroundVs = R"(
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadowPos;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vWorld = vec3(0.0);
    vNormal = vec3(0.0, 0.0, -1.0);
    vUv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    vShadowPos = vec4(0.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Reads positions alone, so a mesh needs no normals or UVs here.
const char* const kDepthVs = R"(
in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() { gl_Position = uViewProj * uModel * vec4(aPosition, 1.0); }
)";

// The depth value comes from rasterisation; the white output is a constant that carries no data.
const char* const kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// aExtra passes through untouched: x selects the sprite shape and y scales its brightness.
const char* const kParticleVs = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
in vec2 aExtra;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec2 vUv;
out vec4 vColor;
out vec2 vExtra;
void main() {
    vUv = aUv;
    vColor = aColor;
    vExtra = aExtra;
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
)";

// UVs are remapped to -1..1 around the sprite's centre. The round shape is solid to radius 0.35,
// half faded at 0.675 and gone at 1, so the quad's corners stay invisible. The square one fades
// over its outer 15 percent. Brightness multiplies colour but not alpha, so values above 1 glow
// without becoming more opaque.
const char* const kParticleFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vExtra;
out vec4 fragColor;
void main() {
    vec2 d = vUv * 2.0 - 1.0;
    float a;
    if (vExtra.x < 0.5) {
        float r = length(d);
        a = 1.0 - smoothstep(0.35, 1.0, r);
    } else {
        vec2 e = abs(d);
        a = 1.0 - smoothstep(0.85, 1.0, max(e.x, e.y));
    }
    fragColor = vec4(vColor.rgb * vExtra.y, vColor.a * a);
}
)";

// The z of aPosition is dropped, so draw order cannot come from it. aExtra is a vec4 here, unlike
// the particle vec2, and carries the outline colour. In mode 2 the outline fills what the glyph
// leaves open: fill 0.75 with outline 1 adds 0.25, for a total alpha of 1.
const char* const kUiVs = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
in vec4 aExtra;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aExtra;
    gl_Position = uViewProj * uModel * vec4(aPosition.xy, 0.0, 1.0);
}
)";

// Output is premultiplied: blended with (ONE, ONE_MINUS_SRC_ALPHA).
const char* const kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
uniform sampler2D uTexture;
uniform sampler2D uOutlinePage;
uniform int uMode;
out vec4 fragColor;
void main() {
    if (uMode == 0) {
        vec4 c = texture(uTexture, vUv) * vColor;
        fragColor = vec4(c.rgb * c.a, c.a);
    } else {
        float fill = texture(uTexture, vUv).r * vColor.a;
        float outline = uMode == 2 ? texture(uOutlinePage, vUv).r * vOutline.a : 0.0;
        float under = outline * (1.0 - fill);
        fragColor = vec4(vColor.rgb * fill + vOutline.rgb * under, fill + under);
    }
}
)";

}  // namespace engine::shaders
