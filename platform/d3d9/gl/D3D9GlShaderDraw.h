// Draws through a vertex shader on the OpenGL backend: the translations of
// the shaders drawn so far, the vertex attributes a declaration feeds, and
// the float constants uploaded to each program only where they changed
// since that program's last draw.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/gl/D3D9GlPixelShader.h"
#include "platform/d3d9/gl/D3D9GlPrograms.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"

// Where one stream's vertices are: the GL buffer, the byte offset of the
// draw's first vertex, and the stride; false when the stream has none.
using FXxxGlStreamSource = std::function<bool(UINT stream, GLuint* buffer, std::size_t* base, GLsizei* stride)>;

class CXxxGlShaderCache {
 public:
  // The translation of a shader's tokens, made on its first draw; null for
  // tokens the translator refuses (remembered too).
  const SXxxGlTranslatedShader* Translation(const std::vector<DWORD>& tokens);

  // Points the attributes of the inputs (a shader's, or those of the
  // fixed-function path) at the declaration's elements (matched by usage
  // and usage index) and disables the others. false when an element has a
  // type or stream the draw cannot feed.
  static bool BindDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements,
                              const std::vector<SXxxGlShaderInput>& inputs, const FXxxGlStreamSource& source);

  // A pixel shader the translator refuses is set: the draw uses the
  // texture stages instead. true on the first such draw of this device
  // (which logs it), false after.
  bool PixelShaderIgnored();
  // The translation of a pixel shader object's tokens by the object's id,
  // made on its first draw; null for tokens the translator refuses.
  const SXxxGlPixelShader* PixelTranslationOf(DWORD shaderId, const std::vector<DWORD>& tokens);

  // The registers start to start + count - 1 were set.
  void ConstantsChanged(UINT start, UINT count);
  // Uploads to the program's per-draw constant array (at location) the
  // registers changed since the program's last upload, in runs of
  // consecutive registers. slots, when given, places register r at
  // element slots[r] of the array (-1: the program reads it from the draw
  // block, nothing goes to the array); without it register r is element
  // r. stale (four words, when given) receives the registers that changed
  // since the program's last draw. true when this was the program's
  // first upload (every register went up).
  bool UploadConstants(GLuint program, GLint location, const float* constants, const std::int16_t* slots = nullptr,
                       std::uint64_t* stale = nullptr);

  // Which float constants of a translation go up with every draw (hot)
  // and which stay in the draw block, learnt from its draws: after every
  // kSplitWindow draws, the registers it reads that changed in more than
  // a quarter of them join the hot ones, and the generation moves on (its
  // programs are linked again). A translation that reads constants
  // relatively, or whose hot set grew more than kSplitGenerations times,
  // keeps every constant per draw.
  struct SSplit {
    bool split = false;   // false: every register in the per-draw array
    bool settled = false; // no more learning
    std::uint32_t generation = 0;
    std::uint64_t hot[4] = {};
    std::uint32_t draws = 0;
    std::array<std::uint16_t, 256> changed{};
  };
  static constexpr std::uint32_t kSplitWindow = 64;
  static constexpr std::uint32_t kSplitGenerations = 4;
  const SSplit& SplitOf(const SXxxGlTranslatedShader* shader);
  // A draw of the translation found these registers changed since its
  // program's last draw.
  void LearnSplit(const SXxxGlTranslatedShader* shader, const std::uint64_t* stale);

  // Whether any of these registers (four words) changed since the draw
  // block was last written, or the block was never written.
  bool BlockStale(const std::uint64_t* registers) const;
  // The draw block now holds every register's current value.
  void BlockWritten();
  void ForgetBlock() { m_blockWritten = 0; }

  // Programs were deleted: their upload records go.
  void ForgetPrograms();
  // The translation of a shader object's tokens by the object's id (ids
  // are never given twice), without hashing the tokens again.
  const SXxxGlTranslatedShader* TranslationOf(DWORD shaderId, const std::vector<DWORD>& tokens);
  // A shader object went: its id's entry goes (the translation stays for
  // other objects of the same tokens).
  void ForgetShader(DWORD shaderId) {
    m_byShader.erase(shaderId);
    m_pixelByShader.erase(shaderId);
  }

 private:
  std::unordered_map<std::string, SXxxGlTranslatedShader> m_translations;
  std::unordered_map<std::string, bool> m_refused;
  std::unordered_map<DWORD, const SXxxGlTranslatedShader*> m_byShader;
  std::unordered_map<std::string, std::unique_ptr<SXxxGlPixelShader>> m_pixelTranslations;  // null: refused
  std::unordered_map<DWORD, const SXxxGlPixelShader*> m_pixelByShader;
  // Gives the register the next change number and logs it.
  void Changed(UINT reg);
  // Each register's change number, and per program the numbers it holds.
  std::array<std::uint64_t, 256> m_changes{};
  std::uint64_t m_nextChange = 1;
  // The register of each of the last kChangeLog change numbers (at the
  // number modulo kChangeLog): a program a few changes behind looks only
  // at those instead of at every register.
  static constexpr std::uint64_t kChangeLog = 1024;
  std::array<std::uint8_t, kChangeLog> m_changeLog{};
  struct SHeld {
    GLint size = -1;  // uC's active length in the program
    std::array<std::uint64_t, 256> changes{};
    // The next change number when the program was last brought up to
    // date: while it is still the next one, nothing changed since.
    std::uint64_t upToDate = 0;
  };
  std::unordered_map<GLuint, SHeld> m_uploaded;
  std::uint64_t m_blockWritten = 0;  // the next change number when the block was written
  std::unordered_map<const SXxxGlTranslatedShader*, SSplit> m_splits;
  const SXxxGlTranslatedShader* m_lastSplitShader = nullptr;
  SSplit* m_lastSplit = nullptr;
  SSplit& SplitRecord(const SXxxGlTranslatedShader* shader);
  GLuint m_lastHeldProgram = 0;  // the program of the last upload
  SHeld* m_lastHeld = nullptr;   // its record (null: none since the records went)
  bool m_pixelShaderLogged = false;
};

// The fixed-function path fed from a declaration without a vertex shader:
// the vertex layout it reads (POSITIONT makes it pretransformed; COLOR 0
// and 1 the diffuse and specular colours; TEXCOORD n the coordinate set n,
// of the element's float count) and the inputs at the path's attribute
// locations. false for a declaration without a position, with a position
// of fewer than three floats or with a coordinate set that is not 1 to 4
// floats.
bool XxxGlDeclarationLayout(const std::vector<D3DVERTEXELEMENT9>& elements, SXxxGlVertexLayout* layout,
                            std::vector<SXxxGlShaderInput>* inputs);

// The declaration a vertex shader reads when it is drawn with a flexible
// vertex format instead of a declaration, as Direct3D builds it: the
// position (POSITIONT for XYZRHW), the blend weights and, with a last-beta
// flag, the blend indices as UBYTE4 or D3DCOLOR, the normal, the point
// size, COLOR 0 and 1, then each coordinate set of its float count, all
// in stream 0. false for a format without a position or with five blend
// weights and no last beta (no declaration type holds five floats).
bool XxxGlFvfDeclaration(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements);

// Whether a projection matrix is W-friendly (_34 is 1): table fog then
// reads the pixel's w, else its depth.
bool XxxGlProjectionWFriendly(const D3DMATRIX& projection);

// The pixel-shader version the OpenGL devices report: D3DPS_VERSION(2, 0)
// (versions 1.1 to 1.3 and 2.0 are translated) unless a test sets another,
// so that the branches of other versions can be tried on this backend.
// Devices made afterwards take it.
void XxxGlSetPixelShaderVersionForTests(DWORD version);
DWORD XxxGlPixelShaderVersion();

// Code outside the devices that changes bindings or states in a device's
// GL context (the translation tests' capture runs) says so here; the
// devices then send their states and bindings again on their next draw.
void XxxGlContextStateTouched();
std::uint64_t XxxGlContextStateEpoch();

// The float constant registers uploaded by every device of the process so
// far (for tests of the upload tracking).
std::uint64_t XxxGlVertexConstantUploads();
// The times any device of the process wrote its draw block so far.
std::uint64_t XxxGlDrawBlockWrites();
