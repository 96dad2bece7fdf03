/*
 * Records, on construction, the GL bindings and on/off switches a draw may change, and writes them
 * all back on destruction. The constructor reads the framebuffer, program, vertex array and buffer
 * bindings. It then walks each of the kMaxBindings texture units for its 2D texture, sampler and
 * indexed uniform buffer, and finally reads viewport, scissor, enable flags, clip distances and
 * blend settings. The destructor applies them in nearly the same order. Both sides walk the units
 * by changing the active texture, so each puts the recorded active unit back after its loop.
 */
#include "gpu/saved_state.h"

#include <epoxy/gl.h>

namespace gpu {
namespace {

// Turns a saved boolean back into glEnable or glDisable, so each capability returns to exactly its
// recorded state rather than only being switched on.
void set_enabled(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

}  // namespace

SavedState::SavedState() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array_);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer_);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture_);
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniform_buffer_);
  // GL_TEXTURE_BINDING_2D and GL_SAMPLER_BINDING report only the active unit, so each unit is made
  // active in turn; the indexed uniform buffer query takes the unit as an index instead.
  for (GLuint unit = 0; unit < kMaxBindings; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &samplers_[unit]);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, unit, &uniform_buffers_[unit]);
  }
  // The loop left the last unit active; reactivating the recorded unit keeps the constructor from
  // changing the state it is saving.
  glActiveTexture(static_cast<GLenum>(active_texture_));
  glGetIntegerv(GL_VIEWPORT, viewport_.data());
  glGetIntegerv(GL_SCISSOR_BOX, scissor_box_.data());
  scissor_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  blend_ = glIsEnabled(GL_BLEND) == GL_TRUE;
  depth_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  stencil_ = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
  cull_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  // The GL_CLIP_DISTANCEi enums are consecutive, so GL_CLIP_DISTANCE0 + i covers distances 0 to
  // kMaxClipDistances − 1.
  for (GLenum i = 0; i < kMaxClipDistances; ++i) clip_distances_[i] = glIsEnabled(GL_CLIP_DISTANCE0 + i) == GL_TRUE;
  glGetIntegerv(GL_BLEND_SRC_RGB, &blend_func_[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &blend_func_[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_func_[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_func_[3]);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_equation_[0]);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_equation_[1]);
}

SavedState::~SavedState() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
  glUseProgram(static_cast<GLuint>(program_));
  glBindVertexArray(static_cast<GLuint>(vertex_array_));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer_));
  // glBindTexture acts on the active unit, so each unit is activated first; glBindSampler and
  // glBindBufferBase take the unit as an argument.
  for (GLuint unit = 0; unit < kMaxBindings; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures_[unit]));
    glBindSampler(unit, static_cast<GLuint>(samplers_[unit]));
    glBindBufferBase(GL_UNIFORM_BUFFER, unit, static_cast<GLuint>(uniform_buffers_[unit]));
  }
  // glBindBufferBase also sets the generic GL_UNIFORM_BUFFER binding, so the generic binding is
  // restored only after the loop, or the last unit's buffer would be left there.
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniform_buffer_));
  // Done after the loop, which left the last unit active, so later texture calls by the caller
  // land on its own unit.
  glActiveTexture(static_cast<GLenum>(active_texture_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  glScissor(scissor_box_[0], scissor_box_[1], scissor_box_[2], scissor_box_[3]);
  set_enabled(GL_SCISSOR_TEST, scissor_);
  set_enabled(GL_BLEND, blend_);
  set_enabled(GL_DEPTH_TEST, depth_);
  set_enabled(GL_STENCIL_TEST, stencil_);
  set_enabled(GL_CULL_FACE, cull_);
  for (GLenum i = 0; i < kMaxClipDistances; ++i) set_enabled(GL_CLIP_DISTANCE0 + i, clip_distances_[i]);
  // Source and destination factors go back separately for RGB and alpha, in the same order the
  // constructor read them into blend_func_.
  glBlendFuncSeparate(static_cast<GLenum>(blend_func_[0]), static_cast<GLenum>(blend_func_[1]),
                      static_cast<GLenum>(blend_func_[2]), static_cast<GLenum>(blend_func_[3]));
  glBlendEquationSeparate(static_cast<GLenum>(blend_equation_[0]), static_cast<GLenum>(blend_equation_[1]));
}

}  // namespace gpu
