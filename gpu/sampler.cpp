/*
 * Creates a GL sampler object that filters with the chosen mode and clamps at the edges; the
 * Sampler owns it and deletes it when destroyed.
 */
#include "gpu/sampler.h"

#include <epoxy/gl.h>

namespace gpu {

std::shared_ptr<Sampler> Sampler::create(Device&, Filter filter) {
  std::shared_ptr<Sampler> sampler(new Sampler());
  const GLint mode = filter == Filter::Linear ? GL_LINEAR : GL_NEAREST;
  glGenSamplers(1, &sampler->sampler_);
  glSamplerParameteri(sampler->sampler_, GL_TEXTURE_MIN_FILTER, mode);
  glSamplerParameteri(sampler->sampler_, GL_TEXTURE_MAG_FILTER, mode);
  // Clamping keeps linear filtering at a border from blending in texels from the opposite edge.
  glSamplerParameteri(sampler->sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler->sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameterf(sampler->sampler_, GL_TEXTURE_MIN_LOD, 0.0f);
  glSamplerParameterf(sampler->sampler_, GL_TEXTURE_MAX_LOD, 32.0f);
  return sampler;
}

Sampler::~Sampler() {
  if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
}

}  // namespace gpu
