// The renderer's GLSL 3.30 core programs as C++ raw strings: the scene material in variants per
// feature set (flat normals from screen derivatives, one key light plus ambient, fog, light map,
// hit flash and hint colour, the main texture tiled in mesh uv or in world space), the
// projector, the full-screen image effect, effect geometry and the UI's tinted textured quads.
#pragma once

namespace eng::gl_shaders {

// The scene program's stages without their version line: each material feature set is its own
// variant, compiled with a block of #defines in front (see SceneVariantSource), so a fragment
// runs only the work its material needs instead of branching on uniforms.
//   LIT          the key light and ambient over the face normal
//   TEXTURED     _MainTex is sampled (white otherwise, so the sample is left out)
//   WORLD_TILED  the main texture's uv is the world position projected along the face normal
//   LIGHTMAP     the light map multiplies the colour
//   FOG_MODE     0 none, 1 linear, 2 exponential, 3 exponential squared
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
out vec3 v_world;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_uv = a_uv;
  gl_Position = u_projection * (u_view * world);
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 v_world;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_main_tex;
uniform vec4 u_main_tex_st;     // uv * xy + zw
uniform float u_world_tiling;   // one repeat per this many metres
uniform vec3 u_to_light;      // unit vector towards the light (against where it travels)
uniform vec3 u_light_color;   // colour times intensity
uniform vec3 u_ambient;
uniform sampler2D u_lightmap;
uniform vec4 u_lightmap_st;
uniform float u_color_range;  // hit flash: towards white
uniform vec3 u_hint_color;    // added on top (black = none)
uniform vec3 u_fog_color;
uniform vec3 u_fog_params;    // start, end, density
uniform vec3 u_camera_pos;    // the pass's camera in the world (the fog's distance)
out vec4 o_color;

#if FOG_MODE != 0
float FogFactor(float d) {
#if FOG_MODE == 1
  if (u_fog_params.y <= u_fog_params.x) return d < u_fog_params.y ? 1.0 : 0.0;
  return clamp((u_fog_params.y - d) / (u_fog_params.y - u_fog_params.x), 0.0, 1.0);
#elif FOG_MODE == 2
  return clamp(exp(-u_fog_params.z * d), 0.0, 1.0);
#else
  float k = u_fog_params.z * d;
  return clamp(exp(-k * k), 0.0, 1.0);
#endif
}
#endif

#if WORLD_TILED
// Planar mapping by the face's dominant axis, oriented so a face seen from outside reads
// upright and unmirrored; every face of every size gets the same density.
vec2 WorldUv(vec3 n) {
  vec3 a = abs(n);
  vec2 uv;
  if (a.y >= a.x && a.y >= a.z) {
    uv = vec2(v_world.x, n.y > 0.0 ? v_world.z : -v_world.z);
  } else if (a.x >= a.z) {
    uv = vec2(n.x > 0.0 ? v_world.z : -v_world.z, v_world.y);
  } else {
    uv = vec2(n.z > 0.0 ? -v_world.x : v_world.x, v_world.y);
  }
  return uv / u_world_tiling;
}
#endif

void main() {
#if LIT || WORLD_TILED
  // Flat shading: the face normal from the screen-space derivatives, toward the viewer.
  vec3 n = normalize(cross(dFdy(v_world), dFdx(v_world)));
#endif
#if TEXTURED
#if WORLD_TILED
  vec2 uv = WorldUv(n);
#else
  vec2 uv = v_uv;
#endif
  vec4 base = u_color * texture(u_main_tex, uv * u_main_tex_st.xy + u_main_tex_st.zw);
#else
  vec4 base = u_color;
#endif
  vec3 rgb = base.rgb;
#if LIT
  float diffuse = max(dot(n, u_to_light), 0.0);
  rgb *= u_ambient + u_light_color * diffuse;
#endif
#if LIGHTMAP
  rgb *= texture(u_lightmap, v_uv * u_lightmap_st.xy + u_lightmap_st.zw).rgb;
#endif
  rgb = mix(rgb, vec3(1.0), clamp(u_color_range, 0.0, 1.0));
  rgb += u_hint_color;
#if FOG_MODE != 0
  rgb = mix(u_fog_color, rgb, FogFactor(distance(v_world, u_camera_pos)));
#endif
  o_color = vec4(rgb, base.a);
}
)";

// A projector over an opaque surface drawn before (same vertices, so the same depths):
// multiplied into it (blend dst colour, zero), white where nothing is projected.
inline constexpr const char* kProjectorFragment = R"(
in vec3 v_world;
in vec2 v_uv;
uniform sampler2D u_tex;      // coverage in alpha
uniform mat4 u_proj_vp;       // world to the projector's clip space
uniform vec3 u_proj_dir;      // where it casts
uniform vec4 u_color;         // the shadow's colour; alpha its strength
out vec4 o_color;
void main() {
  vec4 clip = u_proj_vp * vec4(v_world, 1.0);
  if (clip.w <= 0.0) discard;
  vec3 ndc = clip.xyz / clip.w;
  if (any(greaterThan(abs(ndc), vec3(1.0)))) discard;
  vec3 n = normalize(cross(dFdy(v_world), dFdx(v_world)));
  if (dot(n, -u_proj_dir) <= 0.0) discard;  // faces away from the projector
  float coverage = texture(u_tex, ndc.xy * 0.5 + 0.5).a * u_color.a;
  o_color = vec4(mix(vec3(1.0), u_color.rgb, coverage), 1.0);
}
)";

// A full-screen triangle pair from gl_VertexID; no buffers needed.
inline constexpr const char* kEffectVertex = R"(#version 330 core
void main() {
  vec2 corners[4] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
  gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)";

// Multiplies what is below (blend zero, src colour): "_AMount" runs from 0 (clear) to -1 (black).
inline constexpr const char* kFadeFragment = R"(#version 330 core
uniform float u_amount;
out vec4 o_color;
void main() {
  float k = clamp(1.0 + u_amount, 0.0, 1.0);
  o_color = vec4(k, k, k, 1.0);
}
)";

// Particles and trails: world-space vertices with a colour, blended, unlit.
inline constexpr const char* kEffectGeometryVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_shape;
uniform mat4 u_view;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_shape;
void main() {
  v_color = a_color;
  v_shape = a_shape;
  gl_Position = u_projection * u_view * vec4(a_position, 1.0);
}
)";

// Soft shapes: full colour in the middle, fading to nothing at the rim (a disc for particles,
// the two edges for a ribbon).
inline constexpr const char* kEffectGeometryFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_shape;
out vec4 o_color;
void main() {
  float fade = 1.0 - smoothstep(0.45, 1.0, length(v_shape));
  o_color = vec4(v_color.rgb, v_color.a * fade);
}
)";

inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;  // stage pixels, y down
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_bounds;
uniform vec2 u_screen;
uniform sampler2D u_tex;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_limits;  // where samples stay: lo.xy, hi.xy
// Samples stay half a texel inside the quad's region, so linear filtering never blends in the
// atlas neighbours at its edges (at any scale); inside the region nothing changes. The limits
// are the quad's, worked out per vertex rather than in every fragment.
void main() {
  v_uv = a_uv;
  v_color = a_color;
  vec2 half_texel = 0.5 / vec2(textureSize(u_tex, 0));
  vec2 mid = (a_bounds.xy + a_bounds.zw) * 0.5;
  v_limits = vec4(min(a_bounds.xy + half_texel, mid), max(a_bounds.zw - half_texel, mid));
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_limits;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  o_color = v_color * texture(u_tex, clamp(v_uv, v_limits.xy, v_limits.zw));
}
)";

}  // namespace eng::gl_shaders
