#include "present/interop/compositor_shader.h"

#include <fmt/format.h>

namespace present {
namespace {

constexpr std::string_view kShader = R"glsl(
// The fragment stage is compiled once for each projection it draws (PROJECTION, the code of
// `pane.projection`) and for SDR or HDR frames (HDR): a software rasteriser runs every branch
// of a shader for every fragment, so the branches a pane cannot take are left out of its
// program rather than skipped at run time.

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

#ifdef VERTEX_STAGE

out vec2 v_uv;
out vec3 v_ray;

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

// Four strip vertices: corner (i & 1, i >> 1); texture row 0 is the top of the picture.
void vs_main(int index) {
  vec2 corner = vec2(float(index & 1), float((index >> 1) & 1));
  gl_Position = vec4(pane.rect.xy + corner * pane.rect.zw, 0.0, 1.0);
  v_uv = vec2(corner.x, 1.0 - corner.y);
  v_ray = view_ray(v_uv);
}

void main() { vs_main(gl_VertexID); }

#else

uniform sampler2D y_tex;
uniform sampler2D cbcr_tex;
uniform sampler2D y_tex2;
uniform sampler2D cbcr_tex2;

in vec2 v_uv;
in vec3 v_ray;
out vec4 frag_colour;

const float PI = 3.14159265358979;

// Where a lookup samples: the point, whether it hit the picture, and which track it reads.
struct Lookup {
  vec2 s;
  bool hit;
  bool second;
};

// A point of the displayed (turned) picture back in the stored picture.
vec2 unrotate_uv(vec2 uv, uint turn) {
  if (turn == 90u) return vec2(uv.y, 1.0 - uv.x);
  if (turn == 180u) return vec2(1.0 - uv.x, 1.0 - uv.y);
  if (turn == 270u) return vec2(1.0 - uv.y, uv.x);
  return uv;
}

// Row 0 is the zenith; u = 0.5 looks straight ahead.
vec2 equirect_uv(vec3 d) {
  float u = fract(atan(d.x, -d.z) / (2.0 * PI) + 0.5);
  float v = clamp(acos(clamp(d.y, -1.0, 1.0)) / PI, 0.0, 1.0);
  return vec2(u, v);
}

// GoPro equi-angular cube map: three faces side by side in each track's strip, with equal
// margins at both ends and between the faces.
Lookup eac_sample(vec3 d) {
  vec3 w = vec3(d.x, d.y, -d.z);
  // Faces +X, -X, +Y, -Y, +Z, -Z: the largest dot product with the normal wins, the first on a tie.
  int face = 0;
  float t = w.x;
  if (-w.x > t) { face = 1; t = -w.x; }
  if (w.y > t) { face = 2; t = w.y; }
  if (-w.y > t) { face = 3; t = -w.y; }
  if (w.z > t) { face = 4; t = w.z; }
  if (-w.z > t) { face = 5; t = -w.z; }
  vec3 right;
  vec3 down;
  int tile;
  int turns;
  if (face == 0) { right = vec3(0.0, 0.0, -1.0); down = vec3(0.0, -1.0, 0.0); tile = 0; turns = 3; }
  else if (face == 1) { right = vec3(0.0, 0.0, 1.0); down = vec3(0.0, -1.0, 0.0); tile = 2; turns = 1; }
  else if (face == 2) { right = vec3(1.0, 0.0, 0.0); down = vec3(0.0, 0.0, 1.0); tile = 4; turns = 1; }
  else if (face == 3) { right = vec3(1.0, 0.0, 0.0); down = vec3(0.0, 0.0, -1.0); tile = 1; turns = 2; }
  else if (face == 4) { right = vec3(1.0, 0.0, 0.0); down = vec3(0.0, -1.0, 0.0); tile = 3; turns = 1; }
  else { right = vec3(-1.0, 0.0, 0.0); down = vec3(0.0, -1.0, 0.0); tile = 5; turns = 3; }
  float p = atan(dot(w, right) / t) * 4.0 / PI;
  float q = atan(dot(w, down) / t) * 4.0 / PI;
  vec2 turned = vec2(p, q);
  if (turns == 1) turned = vec2(-q, p);
  else if (turns == 2) turned = vec2(-p, -q);
  else if (turns == 3) turned = vec2(q, -p);
  vec2 size = vec2(textureSize(y_tex, 0));
  float side = size.y;
  float margin = (size.x - 3.0 * size.y) / 4.0;
  float slot = float(tile % 3);
  float x = margin + slot * (side + margin) + (turned.x + 1.0) / 2.0 * side;
  float y = (turned.y + 1.0) / 2.0 * side;
  return Lookup(vec2(x, y) / size, true, tile >= 3);
}

// One fisheye lens whose rows start at `b`, drawn from a track of `size` pixels.
Lookup fisheye_uv(vec3 d, int b, vec2 size) {
  Lookup miss = Lookup(vec2(0.0), false, false);
  vec3 w = vec3(d.x, d.y, -d.z);
  vec3 v = vec3(dot(pane.lens[b + 5].xyz, w), dot(pane.lens[b + 6].xyz, w), dot(pane.lens[b + 7].xyz, w));
  if (v.z < pane.lens[b + 2].z) return miss;
  vec2 f = pane.lens[b].yz;
  vec2 centre = vec2(pane.lens[b].w, pane.lens[b + 1].x);
  float k1 = pane.lens[b + 1].y;
  float k2 = pane.lens[b + 1].z;
  float k3 = pane.lens[b + 1].w;
  int family = int(round(pane.lens[b + 2].w));
  vec2 point;
  if (family == 1) {
    float s = length(v.xy);
    float r = pane.lens[b].x * degrees(acos(clamp(v.z, -1.0, 1.0)));
    point = s < 1e-12 ? centre : centre + r * v.xy / s;
  } else if (family == 2) {
    float s = length(v.xy);
    float theta = acos(clamp(v.z, -1.0, 1.0));
    float t2 = theta * theta;
    float k4 = pane.lens[b + 2].x;
    float k5 = pane.lens[b + 2].y;
    float theta_d = theta * (1.0 + t2 * (k1 + t2 * (k2 + t2 * (k3 + t2 * (k4 + t2 * k5)))));
    point = s < 1e-12 ? centre : centre + f * theta_d * v.xy / s;
  } else {
    float xi = pane.lens[b].x;
    float p1 = pane.lens[b + 2].x;
    float p2 = pane.lens[b + 2].y;
    float e = v.z + xi;
    if (e <= 0.000001) return miss;
    float x = v.x / e;
    float y = v.y / e;
    float r2 = x * x + y * y;
    float radial = 1.0 + r2 * (k1 + r2 * (k2 + r2 * k3));
    float xd = x * radial + 2.0 * p1 * x * y + p2 * (r2 + 2.0 * x * x);
    float yd = y * radial + p1 * (r2 + 2.0 * y * y) + 2.0 * p2 * x * y;
    point = vec2(f.x * xd, f.y * yd) + centre;
  }
  vec4 affine = pane.lens[b + 3];
  vec2 px = vec2(affine.x * point.x + affine.y * point.y + pane.lens[b + 4].x,
                 affine.z * point.x + affine.w * point.y + pane.lens[b + 4].y);
  if (px.x < 0.0 || px.y < 0.0 || px.x >= size.x || px.y >= size.y) return miss;
  return Lookup(px / size, true, false);
}

// Two lenses: each direction takes the lens whose optical axis is nearer (a hard seam).
Lookup fisheye_pair(vec3 d) {
  vec3 w = vec3(d.x, d.y, -d.z);
  if (dot(pane.lens[15].xyz, w) > dot(pane.lens[7].xyz, w)) {
    Lookup l = fisheye_uv(d, 8, vec2(textureSize(y_tex2, 0)));
    l.second = true;
    return l;
  }
  return fisheye_uv(d, 0, vec2(textureSize(y_tex, 0)));
}

// BT.2100 HLG inverse OETF for one channel.
float hlg_inverse_oetf(float e) {
  const float a = 0.17883277;
  const float b = 0.28466892;
  const float c = 0.55991073;
  return e <= 0.5 ? e * e / 3.0 : (exp((e - c) / a) + b) / 12.0;
}

// SMPTE ST 2084 EOTF for one channel; 1.0 is 10,000 cd/m².
float pq_eotf(float e) {
  const float m1 = 0.1593017578125;
  const float m2 = 78.84375;
  const float c1 = 0.8359375;
  const float c2 = 18.8515625;
  const float c3 = 18.6875;
  float p = pow(max(e, 0.0), 1.0 / m2);
  return pow(max(max(p - c1, 0.0) / (c2 - c3 * p), 0.0), 1.0 / m1);
}

float bt709_oetf(float x) {
  x = max(x, 0.0);
  return x < 0.018 ? 4.5 * x : 1.099 * pow(x, 0.45) - 0.099;
}

// HDR (BT.2020 primaries, HLG or PQ) to BT.709-encoded SDR.
vec3 hdr_to_sdr(vec3 signal, uint transfer_class) {
  vec3 light;
  if (transfer_class == 2u) {
    light = vec3(pq_eotf(signal.r), pq_eotf(signal.g), pq_eotf(signal.b)) * (10000.0 / 203.0);
  } else {
    // The OOTF with a system gamma of 1.0 leaves the scene light as it is.
    light = vec3(hlg_inverse_oetf(signal.r), hlg_inverse_oetf(signal.g), hlg_inverse_oetf(signal.b));
  }
  vec3 c = vec3(dot(vec3(1.6605, -0.5876, -0.0728), light),
                dot(vec3(-0.1246, 1.1329, -0.0083), light),
                dot(vec3(-0.0182, -0.1006, 1.1187), light));
  c = max(c, vec3(0.0)) * 1.4;
  const vec3 luma = vec3(0.2126, 0.7152, 0.0722);
  float l = dot(luma, c);
  c = max(vec3(l) + 0.95 * (c - vec3(l)), vec3(0.0));
  float y = max(dot(luma, c), 0.000001);
  float m = clamp(y * (2.51 * y + 0.03) / (y * (2.43 * y + 0.59) + 0.14), 0.0, 1.0);
  c = clamp(c * m / y, 0.0, 1.0);
  c = vec3(bt709_oetf(c.r), bt709_oetf(c.g), bt709_oetf(c.b));
  return pow(c, vec3(1.0 / 1.30));
}

vec4 fs_main(vec2 uv, vec3 ray) {
  Lookup look = Lookup(unrotate_uv(pane.uv_rect.xy + uv * pane.uv_rect.zw, pane.rotation.x), true, false);
#if PROJECTION == 1
  look.s = equirect_uv(normalize(ray));
#elif PROJECTION == 2
  look = eac_sample(normalize(ray));
#elif PROJECTION == 3
  look = fisheye_uv(normalize(ray), 0, vec2(textureSize(y_tex, 0)));
#elif PROJECTION == 4
  look = fisheye_pair(normalize(ray));
#endif

#if PROJECTION == 2 || PROJECTION == 4
  // Both tracks are sampled and the choice made afterwards: the track varies within the quad,
  // and sampling with implicit derivatives has to stay in uniform control flow.
  float y0 = texture(y_tex, look.s).r;
  vec2 cbcr0 = texture(cbcr_tex, look.s).rg;
  float y1 = texture(y_tex2, look.s).r;
  vec2 cbcr1 = texture(cbcr_tex2, look.s).rg;
  float luma = look.second ? y1 : y0;
  vec2 chroma = look.second ? cbcr1 : cbcr0;
#else
  // One track: the second pair can never be chosen.
  float luma = texture(y_tex, look.s).r;
  vec2 chroma = texture(cbcr_tex, look.s).rg;
#endif

  bool full_range = (pane.color_id & 1u) != 0u;
  uint matrix = (pane.color_id >> 1) & 7u;
  uint transfer_class = (pane.color_id >> 4) & 3u;
  bool ten_bit = (pane.color_id & 64u) != 0u;

  float yp;
  vec2 c;
  if (ten_bit) {
    // P010 holds the 10-bit code in the top bits of 16, always in video range.
    float code_y = luma * 65535.0 / 64.0;
    vec2 code_c = chroma * 65535.0 / 64.0;
    yp = (code_y - 64.0) / 876.0;
    c = (code_c - 512.0) / 896.0;
  } else if (full_range) {
    yp = luma;
    c = chroma - 128.0 / 255.0;
  } else {
    yp = (luma * 255.0 - 16.0) / 219.0;
    c = (chroma * 255.0 - 128.0) / 224.0;
  }

  vec3 rgb;
  if (matrix == 1u) {
    rgb = vec3(yp + 1.402 * c.y, yp - 0.344136 * c.x - 0.714136 * c.y, yp + 1.772 * c.x);
  } else if (matrix == 2u) {
    rgb = vec3(yp + 1.4746 * c.y, yp - 0.16455 * c.x - 0.57135 * c.y, yp + 1.8814 * c.x);
  } else {
    rgb = vec3(yp + 1.5748 * c.y, yp - 0.1873 * c.x - 0.4681 * c.y, yp + 1.8556 * c.x);
  }
#if HDR
  if (transfer_class != 0u) rgb = hdr_to_sdr(rgb, transfer_class);
#endif
  rgb = clamp(rgb, 0.0, 1.0);
  if (!look.hit) rgb = vec3(0.0);
  return vec4(rgb, 1.0);
}

void main() { frag_colour = fs_main(v_uv, v_ray); }

#endif
)glsl";

std::string with_version(const std::string& defines) {
  std::string source = "#version 330 core\n";
  source += defines;
  source += kShader;
  return source;
}

}  // namespace

std::string_view compositor_shader_text() { return kShader; }

std::string compositor_vertex_source() { return with_version("#define VERTEX_STAGE 1\n"); }

std::string compositor_fragment_source(std::uint32_t projection, bool hdr) {
  return with_version(fmt::format("#define PROJECTION {}\n#define HDR {}\n", projection, hdr ? 1 : 0));
}

}  // namespace present
