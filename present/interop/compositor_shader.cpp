/*
 * Holds the compositor's GLSL as one text and assembles per-program sources from it. Each source
 * is a version line, #define lines built from a CompositorProgramKey, and the shared text. The
 * vertex stage also gets VERTEX_STAGE, which selects the text's vertex half through #ifdef. The
 * preprocessor then drops every projection, track, lens-law and transfer branch the key does not
 * select, so each compiled program carries only its own path.
 */
#include "present/interop/compositor_shader.h"

#include <fmt/format.h>

namespace present {
namespace {

// The vertex half builds the quad corner from gl_VertexID and maps it through uv_rect and the
// quarter turn into stored texture coordinates. It casts an unnormalised view ray from yaw, pitch
// and field of view and picks range and matrix coefficients from color_id. For EAC or fisheye it
// sets clip distances and turns the ray into the face's or lens's frame. The fragment half maps
// the normalised ray to a sample point, expands Y'CbCr to RGB, tone-maps HDR when TRANSFER is
// non-zero, and paints black where the lens sees nothing.
constexpr std::string_view kShader = R"glsl(
// Both stages are compiled for one kind of draw: PROJECTION (the code of `pane.projection`),
// TRACK (which of two tracks a draw shows: the lens of a pair, or the three cube faces a GoPro
// track holds), LAW (the fisheye lens law: 0 Mei, 1 equidistant, 2 Kannala-Brandt) and
// TRANSFER (the frame's transfer class: 0 SDR, 1 HLG, 2 PQ). A software rasteriser runs every
// branch of a shader for every fragment, so the branches a draw cannot take are left out of
// its program, and what is the same across the quad or linear over it is worked out at the
// corners.

// Per-pane parameters; the byte layout is fixed (464 bytes, std140) and shared with the CPU.
layout(std140) uniform PaneUniform {
  vec4 rect;             // 0: quad in normalised device coordinates (x, y, width, height)
  vec2 pane_px;          // 16: pane size in framebuffer pixels
  uvec2 reserved_24;     // 24: not read
  uint reserved_32;      // 32: not read
  uint color_id;         // 36: bit 0 full range, bits 1-3 matrix, bits 4-5 transfer class, bit 6 ten-bit
  uint projection;       // 40: 0 flat, 1 equirectangular, 2 EAC over two tracks, 3 fisheye, 4 fisheye pair
  uint levelled;         // 44: non-zero turns every view ray by `level`
  uvec4 reserved_48[4];  // 48: not read
  vec4 view;             // 112: yaw, pitch, vertical field of view in radians
  vec4 lens[16];         // 128: rows 0-7 first lens, 8-15 second lens
  vec4 level[3];         // 384: levelling rotation rows
  vec4 uv_rect;          // 432: shown part of the displayed picture (left, top, width, height)
  uvec4 rotation;        // 448: x = quarter turn in degrees clockwise
} pane;

uniform sampler2D y_tex;
uniform sampler2D cbcr_tex;
uniform sampler2D y_tex2;
uniform sampler2D cbcr_tex2;

const float PI = 3.14159265358979;

// The track a draw samples.
#if TRACK == 1
#define Y_PLANE y_tex2
#define CBCR_PLANE cbcr_tex2
#else
#define Y_PLANE y_tex
#define CBCR_PLANE cbcr_tex
#endif

#ifdef VERTEX_STAGE

out vec2 v_uv;
out vec3 v_ray;
flat out vec4 v_expand;
flat out vec4 v_matrix;
#if PROJECTION == 2
flat out vec3 v_axis;
flat out vec3 v_right;
flat out vec3 v_down;
flat out vec4 v_tile;
out float gl_ClipDistance[4];
#elif PROJECTION == 4
out float gl_ClipDistance[1];
#endif

// A point of the displayed (turned) picture back in the stored picture.
vec2 unrotate_uv(vec2 uv, uint turn) {
  if (turn == 90u) return vec2(uv.y, 1.0 - uv.x);
  if (turn == 180u) return vec2(1.0 - uv.x, 1.0 - uv.y);
  if (turn == 270u) return vec2(1.0 - uv.y, uv.x);
  return uv;
}

// Camera axes: +x right, +y up, -z forward at yaw = pitch = 0. The ray is not normalised: it
// is linear across the quad, so the fragments take it interpolated from the corners and
// normalise it themselves (the turns keep its length).
vec3 view_ray(vec2 uv) {
  float aspect = pane.pane_px.x / max(pane.pane_px.y, 1.0);
  vec2 n = vec2(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y);
  float t = tan(pane.view.z / 2.0);
  vec3 d = vec3(n.x * t * aspect, n.y * t, -1.0);
  float cp = cos(pane.view.y);
  float sp = sin(pane.view.y);
  d = vec3(d.x, d.y * cp - d.z * sp, d.y * sp + d.z * cp);
  float cy = cos(pane.view.x);
  float sy = sin(pane.view.x);
  d = vec3(d.x * cy + d.z * sy, d.y, -d.x * sy + d.z * cy);
  if (pane.levelled != 0u) {
    d = vec3(dot(pane.level[0].xyz, d), dot(pane.level[1].xyz, d), dot(pane.level[2].xyz, d));
  }
  return d;
}

// Y'CbCr expansion as y' = luma * x + y, c = chroma * z + w, and the matrix's Cr to R, Cb to
// G, Cr to G and Cb to B weights.
void colour_coefficients() {
  bool full_range = (pane.color_id & 1u) != 0u;
  uint matrix = (pane.color_id >> 1) & 7u;
  bool ten_bit = (pane.color_id & 64u) != 0u;
  if (ten_bit) {
    // P010 holds the 10-bit code in the top bits of 16, always in video range.
    v_expand = vec4(65535.0 / 64.0 / 876.0, -64.0 / 876.0, 65535.0 / 64.0 / 896.0, -512.0 / 896.0);
  } else if (full_range) {
    v_expand = vec4(1.0, 0.0, 1.0, -128.0 / 255.0);
  } else {
    v_expand = vec4(255.0 / 219.0, -16.0 / 219.0, 255.0 / 224.0, -128.0 / 224.0);
  }
  if (matrix == 1u) {
    v_matrix = vec4(1.402, 0.344136, 0.714136, 1.772);
  } else if (matrix == 2u) {
    v_matrix = vec4(1.4746, 0.16455, 0.57135, 1.8814);
  } else {
    v_matrix = vec4(1.5748, 0.1873, 0.4681, 1.8556);
  }
}

#if PROJECTION == 2
// GoPro equi-angular cube map: three faces side by side in each track's strip, with equal
// margins at both ends and between the faces. Tiles 0-2 are the first track's, 3-5 the
// second's. By tile: the face's normal, and the directions along which the stored tile's x
// and y grow (the face's own right and down turned as the tile is).
const vec3 kFaceNormal[6] = vec3[6](vec3(1.0, 0.0, 0.0), vec3(0.0, -1.0, 0.0), vec3(-1.0, 0.0, 0.0),
                                    vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, -1.0));
const vec3 kTileRight[6] = vec3[6](vec3(0.0, -1.0, 0.0), vec3(-1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
                                   vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, -1.0), vec3(0.0, -1.0, 0.0));
const vec3 kTileDown[6] = vec3[6](vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0),
                                  vec3(1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0));

// One instance draws one face of this track, clipped to the directions nearest its normal
// (the largest dot product with a face normal wins).
void eac_face(int tile) {
  v_axis = kFaceNormal[tile];
  v_right = kTileRight[tile];
  v_down = kTileDown[tile];
  vec3 w = vec3(v_ray.x, v_ray.y, -v_ray.z);
  float t = dot(w, v_axis);
  gl_ClipDistance[0] = t - dot(w, v_right);
  gl_ClipDistance[1] = t + dot(w, v_right);
  gl_ClipDistance[2] = t - dot(w, v_down);
  gl_ClipDistance[3] = t + dot(w, v_down);
  // Both tracks are laid out by the first track's size.
  vec2 size = vec2(textureSize(y_tex, 0));
  float side = size.y;
  float margin = (size.x - 3.0 * size.y) / 4.0;
  float slot = float(tile % 3);
  vec2 middle = vec2(margin + slot * (side + margin) + side / 2.0, side / 2.0);
  v_tile = vec4(middle / size, vec2(side / 2.0) / size);
}
#endif

// Four strip vertices: corner (i & 1, i >> 1); texture row 0 is the top of the picture.
void vs_main(int index) {
  vec2 corner = vec2(float(index & 1), float((index >> 1) & 1));
  gl_Position = vec4(pane.rect.xy + corner * pane.rect.zw, 0.0, 1.0);
  vec2 uv = vec2(corner.x, 1.0 - corner.y);
  v_uv = unrotate_uv(pane.uv_rect.xy + uv * pane.uv_rect.zw, pane.rotation.x);
  v_ray = view_ray(uv);
  colour_coefficients();
#if PROJECTION == 2
  eac_face(TRACK * 3 + gl_InstanceID);
#elif PROJECTION == 3 || PROJECTION == 4
  vec3 w = vec3(v_ray.x, v_ray.y, -v_ray.z);
#if PROJECTION == 4
  // Each direction takes the lens whose optical axis is nearer (a hard seam).
  vec3 nearer = TRACK == 1 ? pane.lens[15].xyz - pane.lens[7].xyz : pane.lens[7].xyz - pane.lens[15].xyz;
  gl_ClipDistance[0] = dot(nearer, w);
#endif
  // The ray in the lens's frame.
  const int b = TRACK * 8;
  v_ray = vec3(dot(pane.lens[b + 5].xyz, w), dot(pane.lens[b + 6].xyz, w), dot(pane.lens[b + 7].xyz, w));
#endif
}

void main() { vs_main(gl_VertexID); }

#else

in vec2 v_uv;
in vec3 v_ray;
flat in vec4 v_expand;
flat in vec4 v_matrix;
#if PROJECTION == 2
flat in vec3 v_axis;
flat in vec3 v_right;
flat in vec3 v_down;
flat in vec4 v_tile;
#endif
out vec4 frag_colour;

// Row 0 is the zenith; u = 0.5 looks straight ahead.
vec2 equirect_uv(vec3 d) {
  float u = fract(atan(d.x, -d.z) / (2.0 * PI) + 0.5);
  float v = clamp(acos(clamp(d.y, -1.0, 1.0)) / PI, 0.0, 1.0);
  return vec2(u, v);
}

#if PROJECTION == 2
// The face this draw's instance shows (`d` need not be normalised).
vec2 eac_uv(vec3 d) {
  vec3 w = vec3(d.x, d.y, -d.z);
  float t = dot(w, v_axis);
  vec2 turned = vec2(atan(dot(w, v_right) / t), atan(dot(w, v_down) / t)) * (4.0 / PI);
  return v_tile.xy + turned * v_tile.zw;
}
#endif

// The lens of this draw, whose rows start at `b`, for a unit ray `v` in the lens's frame:
// where it lands in a track of `size` pixels, or false when the lens does not see it.
bool fisheye_uv(vec3 v, int b, vec2 size, out vec2 s) {
  s = vec2(0.0);
  if (v.z < pane.lens[b + 2].z) return false;
  vec2 f = pane.lens[b].yz;
  vec2 centre = vec2(pane.lens[b].w, pane.lens[b + 1].x);
  float k1 = pane.lens[b + 1].y;
  float k2 = pane.lens[b + 1].z;
  float k3 = pane.lens[b + 1].w;
  vec2 point;
#if LAW == 1
  float l = length(v.xy);
  float r = pane.lens[b].x * degrees(acos(clamp(v.z, -1.0, 1.0)));
  point = l < 1e-12 ? centre : centre + r * v.xy / l;
#elif LAW == 2
  float l = length(v.xy);
  float theta = acos(clamp(v.z, -1.0, 1.0));
  float t2 = theta * theta;
  float k4 = pane.lens[b + 2].x;
  float k5 = pane.lens[b + 2].y;
  float theta_d = theta * (1.0 + t2 * (k1 + t2 * (k2 + t2 * (k3 + t2 * (k4 + t2 * k5)))));
  point = l < 1e-12 ? centre : centre + f * theta_d * v.xy / l;
#else
  float xi = pane.lens[b].x;
  float p1 = pane.lens[b + 2].x;
  float p2 = pane.lens[b + 2].y;
  float e = v.z + xi;
  if (e <= 0.000001) return false;
  float x = v.x / e;
  float y = v.y / e;
  float r2 = x * x + y * y;
  float radial = 1.0 + r2 * (k1 + r2 * (k2 + r2 * k3));
  float xd = x * radial + 2.0 * p1 * x * y + p2 * (r2 + 2.0 * x * x);
  float yd = y * radial + p1 * (r2 + 2.0 * y * y) + 2.0 * p2 * x * y;
  point = vec2(f.x * xd, f.y * yd) + centre;
#endif
  vec4 affine = pane.lens[b + 3];
  vec2 px = vec2(affine.x * point.x + affine.y * point.y + pane.lens[b + 4].x,
                 affine.z * point.x + affine.w * point.y + pane.lens[b + 4].y);
  if (px.x < 0.0 || px.y < 0.0 || px.x >= size.x || px.y >= size.y) return false;
  s = px / size;
  return true;
}

// BT.2100 HLG inverse OETF for one channel.
float hlg_inverse_oetf(float e) {
  const float a = 0.17883277;
  const float b = 0.28466892;
  const float c = 0.55991073;
  return e <= 0.5 ? e * e / 3.0 : (exp((e - c) / a) + b) / 12.0;
}

// The powers of the HDR curves: on a software rasteriser pow, exp2 and log2 each cost many
// times a multiply-add and sqrt only a little more, so each power is a short polynomial
// (Chebyshev fits, in a variable t mapped onto [-1, 1]) of a log2 or a few square roots.

// SMPTE ST 2084 EOTF for one channel; 1.0 is 10,000 cd/m².
float pq_eotf(float e) {
  const float c1 = 0.8359375;
  const float c2 = 18.8515625;
  const float c3 = 18.6875;
  // e^(1/m2) = 2^(log2(e) / m2) with a small exponent: degree 4 in log2(e) over [-21, 1] is
  // exact to float precision (the signal stays below 2.2, log2 below 1.2), and below -21 the
  // light is 0 (as it is for every e^(1/m2) under c1, or past the pole, by the clamp below).
  float t = max(log2(max(e, 1e-30)), -21.0) * (1.0 / 11.0) + (10.0 / 11.0);
  float p = 0.915839608 + t * (0.08856664571 + t * (0.004282438564 + t * (0.0001381257405 + t * 3.338726932e-06)));
  // Signals above about 1.978 lie next to the curve's pole at 1.99 (only codes above white
  // reach them): their light is held at that of 1.978 (x = 100, some 10^14 times reference
  // white), as the exact light would overflow a float on its way and turn the pixel black.
  float x = clamp((p - c1) / (c2 - c3 * p), 0.0, 100.0);
  // x^(1/m1) = x^6 r^2 (r^(8/m1 - 50)), r = x^(1/8); the last factor is degree 4 in r over
  // x in [0.1, 100], within 3.6e-5 of it (below 0.1 the light is under 6e-7).
  float r = sqrt(sqrt(sqrt(x)));
  t = max(r, 0.749894209) * 1.94479656 - 2.45839168;
  float rest = 1.05270123 + t * (0.093731691 + t * (-0.0148666802 + t * (0.0040380778 + t * -0.00116115745)));
  float x2 = x * x;
  return x2 * x2 * x2 * (r * r) * rest;
}

// The BT.709 OETF followed by the 1/1.3 power, for x in [0, 1], in r = x^(1/4): the curve
// above 0.018 is degree 4 in r (within 2.3e-4), the linear toe below it r^3 times degree 1 in
// r (within 3.8e-4).
float bt709_oetf_lifted(float x) {
  float r = sqrt(sqrt(x));
  float t = r * 3.1559886 - 2.1559886;
  float curve = 0.545210816 + t * (0.425997466 + t * (0.0293481874 + t * (0.00135926495 + t * -0.00196675392)));
  t = r * 9.10040288 - 2.33333333;
  float toe = r * r * r * (2.85443305 + t * 0.0971340625);
  return x < 0.018 ? toe : curve;
}

// HDR (BT.2020 primaries, HLG or PQ) to BT.709-encoded SDR.
vec3 hdr_to_sdr(vec3 signal) {
#if TRANSFER == 2
  // PQ light relative to 203 cd/m², and the 1.4 gain, folded into the primaries' matrix.
  const float gain = 10000.0 / 203.0 * 1.4;
  vec3 light = vec3(pq_eotf(signal.r), pq_eotf(signal.g), pq_eotf(signal.b));
#else
  // The OOTF with a system gamma of 1.0 leaves the scene light as it is.
  const float gain = 1.4;
  vec3 light = vec3(hlg_inverse_oetf(signal.r), hlg_inverse_oetf(signal.g), hlg_inverse_oetf(signal.b));
#endif
  vec3 c = max(vec3(dot(vec3(1.6605, -0.5876, -0.0728) * gain, light),
                    dot(vec3(-0.1246, 1.1329, -0.0083) * gain, light),
                    dot(vec3(-0.0182, -0.1006, 1.1187) * gain, light)), vec3(0.0));
  // 5 % towards the luminance; the weights sum to 1, so this keeps the luminance (and the
  // colour non-negative).
  const vec3 luma = vec3(0.2126, 0.7152, 0.0722);
  float l = dot(luma, c);
  c = mix(vec3(l), c, 0.95);
  float y = max(l, 0.000001);
  // Tone map by the luminance: scale by min(m, 1) / y where
  // m = y (2.51 y + 0.03) / (y (2.43 y + 0.59) + 0.14), in one division.
  float a = 2.51 * y + 0.03;
  float k = a / max(y * (2.43 * y + 0.59) + 0.14, y * a);
  c = min(c * k, 1.0);
  return vec3(bt709_oetf_lifted(c.r), bt709_oetf_lifted(c.g), bt709_oetf_lifted(c.b));
}

vec4 fs_main(vec2 uv, vec3 ray) {
  vec2 s = uv;
  bool hit = true;
#if PROJECTION == 1
  s = equirect_uv(normalize(ray));
#elif PROJECTION == 2
  s = eac_uv(ray);
#elif PROJECTION == 3 || PROJECTION == 4
  hit = fisheye_uv(normalize(ray), TRACK * 8, vec2(textureSize(Y_PLANE, 0)), s);
#endif
  float luma = texture(Y_PLANE, s).r;
  vec2 chroma = texture(CBCR_PLANE, s).rg;

  float yp = luma * v_expand.x + v_expand.y;
  vec2 c = chroma * v_expand.z + v_expand.w;
  vec3 rgb = vec3(yp + v_matrix.x * c.y, yp - v_matrix.y * c.x - v_matrix.z * c.y, yp + v_matrix.w * c.x);
#if TRANSFER != 0
  rgb = hdr_to_sdr(rgb);
#endif
  rgb = clamp(rgb, 0.0, 1.0);
  if (!hit) rgb = vec3(0.0);
  return vec4(rgb, 1.0);
}

void main() { frag_colour = fs_main(v_uv, v_ray); }

#endif
)glsl";

// Concatenates in the order GLSL needs: the #version directive first, then the defines, then the
// shared text, so every #if in the text sees the key. Example, the fragment stage of the flat SDR
// key: "#version 330 core\n#define PROJECTION 0\n#define TRACK 0\n#define LAW 0\n#define TRANSFER
// 0\n" followed by kShader.
std::string with_version(const std::string& defines) {
  std::string source = "#version 330 core\n";
  source += defines;
  // The raw string opens with a newline, so the text's first comment starts on a line of its own
  // after the last define.
  source += kShader;
  return source;
}

}  // namespace

// Returned without the version line or defines, so PROJECTION, TRACK, LAW, TRANSFER and
// VERTEX_STAGE are still unresolved in it.
std::string_view compositor_shader_text() { return kShader; }

namespace {

// All four names are defined for every key, even where a projection ignores TRACK or LAW, because
// the text tests them with #if. Keys from `compositor_program_keys` and `draws_for` leave unused
// fields at 0, so no two cached programs differ only in an ignored field.
std::string defines(const CompositorProgramKey& key) {
  // Example: key {4, 1, 2, 1} yields "#define PROJECTION 4\n#define TRACK 1\n#define LAW
  // 2\n#define TRANSFER 1\n", which compiles the second lens of a pair with the Kannala-Brandt law
  // and the HLG path.
  return fmt::format("#define PROJECTION {}\n#define TRACK {}\n#define LAW {}\n#define TRANSFER {}\n", key.projection,
                     key.track, key.law, key.transfer);
}

}  // namespace

// The vertex program does the work that is constant or linear over the quad once per corner:
// stored-texture uv, view ray, expansion and matrix coefficients, and for EAC the face basis and
// tile rectangle. Tiles are laid out by the first track's size. Example: a 5376×1344 track has
// margins of (5376 − 3·1344)/4 = 336 pixels.
std::string compositor_vertex_source(const CompositorProgramKey& key) {
  // VERTEX_STAGE is placed before the key's defines. The text tests it only with #ifdef, so its
  // value 1 does not matter.
  return with_version("#define VERTEX_STAGE 1\n" + defines(key));
}

// The same defines without VERTEX_STAGE select the text's #else half. Its expansion works as in
// this example: video-range 8-bit luma 16/255 becomes 16/255·255/219 − 16/219 = 0, and full-range
// chroma 128/255 becomes 128/255 − 128/255 = 0.
std::string compositor_fragment_source(const CompositorProgramKey& key) { return with_version(defines(key)); }

}  // namespace present
