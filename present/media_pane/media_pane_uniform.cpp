#include "present/media_pane/media_pane_uniform.h"

namespace present {

PaneUniform media_pane_uniform(const MediaPaneUniformInput& input) {
  // The quad fills the paint callback's viewport, which is the picture rectangle; the metrics
  // overlay is the GUI's, never the shader's.
  PaneUniform u = PaneUniform::fresh(input.picture_width_px, input.picture_height_px, input.color_id);
  const std::uint32_t code = projection_code(input.effective);
  u.set_view(code, input.view.yaw, input.view.pitch, input.view.fov);
  if (input.levelled && input.level) u.set_levelling(*input.level);
  if (input.first_lens) {
    if (code == static_cast<std::uint32_t>(ShaderProjection::Fisheye)) {
      u.set_lens(*input.first_lens);
    } else if (code == static_cast<std::uint32_t>(ShaderProjection::FisheyePair) && input.second_lens) {
      u.set_lens_pair({*input.first_lens, *input.second_lens});
    }
  }
  u.view[3] = input.aspect;
  u.uv_rect = {input.uv.u, input.uv.v, input.uv.du, input.uv.dv};
  u.set_user_rotation(input.turn);
  return u;
}

}  // namespace present
