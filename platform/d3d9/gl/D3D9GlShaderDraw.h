// Draws through a vertex shader on the OpenGL backend: the translations of
// the shaders drawn so far, the vertex attributes a declaration feeds, and
// the float constants uploaded to each program only where they changed
// since that program's last draw.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"

// Where one stream's vertices are: the GL buffer, the byte offset of the
// draw's first vertex, and the stride; false when the stream has none.
using FXxxGlStreamSource = std::function<bool(UINT stream, GLuint* buffer, std::size_t* base, GLsizei* stride)>;

class CXxxGlShaderCache {
 public:
  // The translation of a shader's tokens, made on its first draw; null for
  // tokens the translator refuses (remembered too).
  const SXxxGlTranslatedShader* Translation(const std::vector<DWORD>& tokens);

  // Points the attributes of the shader's inputs at the declaration's
  // elements (matched by usage and usage index) and disables the others.
  // false when an element has a type or stream the draw cannot feed.
  static bool BindDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, const SXxxGlTranslatedShader& shader,
                              const FXxxGlStreamSource& source);

  // The registers start to start + count - 1 were set.
  void ConstantsChanged(UINT start, UINT count);
  // Uploads to the program's uC (at location) the registers changed since
  // the program's last upload, in runs of consecutive registers.
  void UploadConstants(GLuint program, GLint location, const float* constants);
  // Programs were deleted: their upload records go.
  void ForgetPrograms();

 private:
  std::unordered_map<std::string, SXxxGlTranslatedShader> m_translations;
  std::unordered_map<std::string, bool> m_refused;
  // Each register's change number, and per program the numbers it holds.
  std::array<std::uint64_t, 256> m_changes{};
  std::uint64_t m_nextChange = 1;
  struct SHeld {
    GLint size = -1;  // uC's active length in the program
    std::array<std::uint64_t, 256> changes{};
  };
  std::unordered_map<GLuint, SHeld> m_uploaded;
};

// The float constant registers uploaded by every device of the process so
// far (for tests of the upload tracking).
std::uint64_t XxxGlVertexConstantUploads();
