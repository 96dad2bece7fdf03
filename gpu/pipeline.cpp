/*
 * Builds GL programs from a PipelineDesc. Binding numbers are checked first, then both shaders are
 * compiled, linked into one program, and the shader objects released whatever the link result.
 * After a successful link each texture slot's sampler uniform is set to its texture unit, and each
 * uniform block is tied to its binding point once its std140 size matches the description. Errors
 * carry the GL info log flattened to one line. The Pipeline owns the program and, when destroyed,
 * stops using it first if it is current.
 */
#include "gpu/pipeline.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <set>

namespace gpu {
namespace {

// A shader's or program's info log as one line.
template <class GetLength, class GetText>
std::string info_log(GLuint object, GetLength get_length, GetText get_text) {
  GLint length = 0;
  get_length(object, GL_INFO_LOG_LENGTH, &length);
  // A length of 0 (no log) still gets a one-byte buffer, so the text call has writable storage.
  std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
  get_text(object, length, nullptr, text.data());
  // The reported length includes GL's terminating NUL, so the string is cut at the first NUL.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  // Newlines become spaces so the log fits in one error line; trailing spaces, as from a final
  // newline, are then trimmed.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string shader_log(GLuint shader) { return info_log(shader, glGetShaderiv, glGetShaderInfoLog); }
std::string program_log(GLuint program) { return info_log(program, glGetProgramiv, glGetProgramInfoLog); }

base::Result<GLuint> compile(GLenum kind, const std::string& source, const std::string& label) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  // The explicit length makes GL read exactly the string's bytes.
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::string log = shader_log(shader);
    // On failure the log is read first, then the shader deleted so no name is left behind.
    glDeleteShader(shader);
    return base::make_error(fmt::format("gpu: pipeline \"{}\": {} shader does not compile: {}", label,
                                        kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
  }
  return shader;
}

}  // namespace

base::Result<std::shared_ptr<Pipeline>> Pipeline::create(Device& device, const PipelineDesc& desc) {
  std::set<uint32_t> texture_bindings;
  std::set<uint32_t> uniform_bindings;
  for (const auto& slot : desc.textures) {
    // insert reports false for a repeat, so binding 3 given twice fails on its second use; 16 and
    // above are out of range.
    if (slot.binding >= kMaxBindings || !texture_bindings.insert(slot.binding).second) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": texture binding {} is out of range or repeated",
                                          desc.label, slot.binding));
    }
  }
  for (const auto& slot : desc.uniforms) {
    // A uniform binding may not reuse a texture binding's number either; the message calls that
    // repeated.
    if (slot.binding >= kMaxBindings || !uniform_bindings.insert(slot.binding).second ||
        texture_bindings.count(slot.binding) != 0) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": uniform binding {} is out of range or repeated",
                                          desc.label, slot.binding));
    }
  }

  auto vertex = compile(GL_VERTEX_SHADER, desc.vertex_source, desc.label);
  if (!vertex) return std::move(vertex).take_error();
  auto fragment = compile(GL_FRAGMENT_SHADER, desc.fragment_source, desc.label);
  if (!fragment) {
    // The compiled vertex shader belongs to no program yet, so it is deleted here.
    glDeleteShader(*vertex);
    return std::move(fragment).take_error();
  }
  // The pipeline exists before linking, so once program_ is set, any later error return destroys
  // it and deletes the program.
  std::shared_ptr<Pipeline> pipeline(new Pipeline(desc));
  const GLuint program = glCreateProgram();
  pipeline->program_ = program;
  glAttachShader(program, *vertex);
  glAttachShader(program, *fragment);
  glLinkProgram(program);
  // A linked program keeps its compiled code, so the shader objects can go at once.
  glDetachShader(program, *vertex);
  glDetachShader(program, *fragment);
  glDeleteShader(*vertex);
  glDeleteShader(*fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    return base::make_error(fmt::format("gpu: pipeline \"{}\" does not link: {}", desc.label, program_log(program)));
  }
  device.label_object(GL_PROGRAM, program, desc.label);

  // Sampler uniforms are set on the program in use, so it is made current and the previous one
  // restored, also when the loop stops on an error.
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(program);
  base::Status status;
  for (const auto& slot : desc.textures) {
    const GLint location = glGetUniformLocation(program, slot.name.c_str());
    // An optional slot whose sampler the compiler left out is skipped; a missing required one
    // stops the loop with an error.
    if (location < 0 && slot.optional) continue;
    if (location < 0) {
      status = base::make_error(fmt::format("gpu: pipeline \"{}\": the shaders use no texture \"{}\"", desc.label,
                                            slot.name));
      break;
    }
    // Binding N reads texture unit N, the unit set_bind_group activates for it.
    glUniform1i(location, static_cast<GLint>(slot.binding));
  }
  glUseProgram(static_cast<GLuint>(previous));
  if (!status) return std::move(status).take_error();

  // Block bindings are set by program name and need no current program.
  for (const auto& slot : desc.uniforms) {
    const GLuint index = glGetUniformBlockIndex(program, slot.block.c_str());
    if (index == GL_INVALID_INDEX) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": the shaders use no uniform block \"{}\"",
                                          desc.label, slot.block));
    }
    GLint size = 0;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // For example, a block that is 32 bytes in the shaders but described as 16 is refused.
    if (static_cast<size_t>(size) != slot.size) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": uniform block \"{}\" is {} bytes in the shaders, {} expected",
                                          desc.label, slot.block, size, slot.size));
    }
    glUniformBlockBinding(program, index, slot.binding);
  }
  return pipeline;
}

Pipeline::~Pipeline() {
  if (program_ == 0) return;
  // A deleted program that is still in use keeps its name bound while the name itself is gone:
  // restoring it later (as pipeline creation does with the program in use) is an error.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  if (static_cast<GLuint>(current) == program_) glUseProgram(0);
  glDeleteProgram(program_);
}

// Finds the member by name and asks the linked program for its offset; an unknown name, or offset
// −1 as GL reports for a uniform outside any block, gives nullopt.
std::optional<size_t> Pipeline::uniform_offset(const std::string& member) const {
  const char* name = member.c_str();
  GLuint index = GL_INVALID_INDEX;
  glGetUniformIndices(program_, 1, &name, &index);
  if (index == GL_INVALID_INDEX) return std::nullopt;
  GLint offset = -1;
  glGetActiveUniformsiv(program_, 1, &index, GL_UNIFORM_OFFSET, &offset);
  if (offset < 0) return std::nullopt;
  return static_cast<size_t>(offset);
}

}  // namespace gpu
