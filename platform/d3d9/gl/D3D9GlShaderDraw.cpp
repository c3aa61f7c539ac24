/*
 * Feeds translated vertex and pixel shaders at draw time: it caches translations by their token
 * bytes, points GL attributes at the streams a declaration names, and sends a program the constant
 * registers it has not yet seen. Every register write takes a number from one rising counter, and
 * programs and the draw block remember the number they were written at, so staleness is a
 * comparison. The stale set of an upload has the form LearnSplit takes to find a shader's
 * often-changing registers. The free functions at the end turn declarations and vertex formats
 * into the layouts and inputs used for drawing.
 */
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>

namespace {

// Process-wide tallies shared by every cache, atomic so that reading or bumping them from another
// thread is no data race.
std::atomic<std::uint64_t> g_constantUploads{0};
std::atomic<std::uint64_t> g_contextStateEpoch{0};
std::atomic<std::uint64_t> g_drawBlockWrites{0};
std::atomic<DWORD> g_pixelShaderVersion{D3DPS_VERSION(2, 0)};

// The GL attribute format of a declaration type: components, GL type,
// normalised; false for the types this backend does not read.
bool GlAttributeFormat(BYTE type, GLint* size, GLenum* glType, GLboolean* normalised) {
  *normalised = GL_FALSE;
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
      *size = type - D3DDECLTYPE_FLOAT1 + 1;
      *glType = GL_FLOAT;
      return true;
    // GL takes GL_BGRA as a size only together with normalised data, so the three values here
    // belong together.
    case D3DDECLTYPE_D3DCOLOR:
      // Bytes blue, green, red, alpha in memory: x is red.
      *size = GL_BGRA;
      *glType = GL_UNSIGNED_BYTE;
      *normalised = GL_TRUE;
      return true;
    // Unnormalised bytes reach the shader as floats 0 to 255 (a byte 7 reads 7.0), while the N
    // form divides by 255.
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
      *size = 4;
      *glType = GL_UNSIGNED_BYTE;
      *normalised = type == D3DDECLTYPE_UBYTE4N ? GL_TRUE : GL_FALSE;
      return true;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N:
      *size = (type == D3DDECLTYPE_SHORT2 || type == D3DDECLTYPE_SHORT2N) ? 2 : 4;
      *glType = GL_SHORT;
      *normalised = (type == D3DDECLTYPE_SHORT2N || type == D3DDECLTYPE_SHORT4N) ? GL_TRUE : GL_FALSE;
      return true;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N:
      *size = type == D3DDECLTYPE_USHORT2N ? 2 : 4;
      *glType = GL_UNSIGNED_SHORT;
      *normalised = GL_TRUE;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Keyed by the raw token bytes, so shaders with equal code share one translation. Failures go into
// m_refused and are not tried again. TranslationOf keeps the returned pointer, so entries must
// stay in place as long as m_byShader refers to them.
const SXxxGlTranslatedShader* CXxxGlShaderCache::Translation(const std::vector<DWORD>& tokens) {
  const std::string key(reinterpret_cast<const char*>(tokens.data()), tokens.size() * sizeof(DWORD));
  const auto found = m_translations.find(key);
  if (found != m_translations.end()) return &found->second;
  if (m_refused.count(key) != 0) return nullptr;
  SXxxGlTranslatedShader translated;
  if (!XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated)) {
    m_refused.emplace(key, true);
    return nullptr;
  }
  return &m_translations.emplace(key, std::move(translated)).first->second;
}

// The tokens are read only on an id's first call, so an id must go on naming the same code. A null
// result is remembered as well, which spares refused shaders the building of the byte key on later
// draws.
const SXxxGlTranslatedShader* CXxxGlShaderCache::TranslationOf(DWORD shaderId, const std::vector<DWORD>& tokens) {
  const auto found = m_byShader.find(shaderId);
  if (found != m_byShader.end()) return found->second;
  const SXxxGlTranslatedShader* translation = Translation(tokens);
  m_byShader.emplace(shaderId, translation);
  return translation;
}

// Matches elements to shader inputs by usage and usage index; elements no input asks for are
// passed over, whatever their type. On false some attributes may already have been changed, so the
// caller can't draw with what is bound.
bool CXxxGlShaderCache::BindDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements,
                                        const std::vector<SXxxGlShaderInput>& inputs,
                                        const FXxxGlStreamSource& source) {
  bool fed[16] = {};
  for (const D3DVERTEXELEMENT9& element : elements) {
    // Stream 0xFF marks the end element of a declaration.
    if (element.Stream == 0xFF) break;
    for (const SXxxGlShaderInput& input : inputs) {
      if (input.usage != element.Usage || input.usageIndex != element.UsageIndex || input.location >= 16) continue;
      GLint size = 0;
      GLenum type = 0;
      GLboolean normalised = GL_FALSE;
      if (!GlAttributeFormat(element.Type, &size, &type, &normalised)) return false;
      GLuint buffer = 0;
      std::size_t base = 0;
      GLsizei stride = 0;
      if (!source(element.Stream, &buffer, &base, &stride)) return false;
      // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call,
      // so the bind has to come first. The pointer argument is then a byte offset into that
      // buffer.
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glEnableVertexAttribArray(input.location);
      glVertexAttribPointer(input.location, size, type, normalised, stride,
                            reinterpret_cast<const void*>(base + element.Offset));
      fed[input.location] = true;
    }
  }
  // Inputs the declaration does not feed read (0, 0, 0, 1).
  for (GLuint location = 0; location < 16; ++location) {
    if (fed[location]) continue;
    // An attribute left enabled by an earlier draw would still read that draw's buffer; the
    // constant value applies only while the array is disabled.
    glDisableVertexAttribArray(location);
    glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  return true;
}

// Gives the register the next change number and notes it in a ring of the last kChangeLog changes.
// The number 0 is read elsewhere as "never set", and reg must be below 256 to fit the arrays and
// the log's byte.
void CXxxGlShaderCache::Changed(UINT reg) {
  m_changes[reg] = m_nextChange;
  m_changeLog[m_nextChange % kChangeLog] = static_cast<std::uint8_t>(reg);
  ++m_nextChange;
}

void CXxxGlShaderCache::ConstantsChanged(UINT start, UINT count) {
  for (UINT reg = start; reg < start + count && reg < 256; ++reg) Changed(reg);
}

// Brings one program's constant array up to date, writing only stale registers. With slots null,
// register n is element n; otherwise slots[n] is its element, negative when the array does not
// hold it. glUniform4fv writes to the program in use, so that must be this one. Returns true only
// for the program's first upload, and false too when nothing was stale.
bool CXxxGlShaderCache::UploadConstants(GLuint program, GLint location, const float* constants,
                                        const std::int16_t* slots, std::uint64_t* staleOut) {
  // Cleared before the early return below, so an up-to-date program reports an empty set.
  if (staleOut != nullptr) std::fill(staleOut, staleOut + 4, std::uint64_t{0});
  // Draw after draw of one program: its record without the look-up.
  if (m_lastHeld == nullptr || m_lastHeldProgram != program) {
    m_lastHeld = &m_uploaded[program];
    m_lastHeldProgram = program;
  }
  SHeld& record = *m_lastHeld;
  // A negative size means the program has not been queried yet. Setting 0 first makes a program
  // without such an array stay at 0: it is not queried again and nothing is sent to it.
  if (record.size < 0) {
    // The compiler may shorten the array to the registers the program reads.
    record.size = 0;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
      const std::string text(name);
      if (text == "uC[0]" || text == "uC" || text == "uH[0]" || text == "uH") record.size = size;
    }
  }
  if (record.upToDate == m_nextChange) return false;
  const bool first = record.upToDate == 0;
  auto& held = record.changes;
  // The registers to upload: those whose change is newer than the
  // program's last upload. A program that had one and is at most
  // kChangeLog changes behind finds them in the log; any other walks
  // every register.
  std::uint64_t stale[4] = {};
  // The ring still holds every change from upToDate on only while the program is no further behind
  // than its length; beyond that, older entries have been overwritten.
  if (record.upToDate != 0 && m_nextChange - record.upToDate <= kChangeLog) {
    for (std::uint64_t change = record.upToDate; change < m_nextChange; ++change) {
      const UINT reg = m_changeLog[change % kChangeLog];
      // A register changed again later is counted at its last change.
      if (m_changes[reg] == change) stale[reg / 64] |= std::uint64_t{1} << (reg % 64);
    }
  } else {
    for (UINT reg = 0; reg < 256; ++reg) {
      // The test for 0 catches registers that were never set, where both numbers are 0 and would
      // otherwise look equal.
      if (held[reg] != m_changes[reg] || held[reg] == 0) stale[reg / 64] |= std::uint64_t{1} << (reg % 64);
    }
  }
  if (staleOut != nullptr) std::copy(std::begin(stale), std::end(stale), staleOut);
  const auto isStale = [&stale](UINT reg) { return ((stale[reg / 64] >> (reg % 64)) & 1u) != 0; };
  UINT reg = 0;
  // Walks the set bits as runs of neighbouring registers, so each run can go out in one call.
  // Register 70, for example, is bit 6 of word 1.
  while (reg < 256) {
    // Straight to the next stale register.
    const std::uint64_t ahead = stale[reg / 64] >> (reg % 64);
    if (ahead == 0) {
      reg = (reg / 64 + 1) * 64;
      continue;
    }
    reg += static_cast<UINT>(std::countr_zero(ahead));
    const UINT first = reg;
    while (reg < 256 && isStale(reg)) {
      // A register never set is uploaded once too (as the zeros it holds),
      // so that a program's first draw sees every register.
      if (m_changes[reg] == 0) Changed(reg);
      // Recorded for the whole run, including registers the array is too short for or that slots
      // leaves out; those are not sent, yet count as seen.
      held[reg] = m_changes[reg];
      ++reg;
    }
    if (slots == nullptr) {
      // Clips the run to the array: with 40 elements, stale registers 36 to 49 send 36 to 39. The
      // upload tally still grows by the full 14.
      const UINT end = std::min<UINT>(reg, static_cast<UINT>(record.size));
      if (location >= 0 && first < end) {
        glUniform4fv(location + static_cast<GLint>(first), static_cast<GLsizei>(end - first), constants + first * 4);
      }
      g_constantUploads += reg - first;
      continue;
    }
    // Split: the registers of the run that the array holds, in runs of
    // consecutive elements.
    UINT at = first;
    // Say registers 4 to 9 are stale and only 4, 5 and 9 are held, in slots 0, 1 and 2. One call
    // sends 4 and 5 to elements 0 and 1, registers 6 to 8 are skipped, and a second call sends 9
    // to element 2.
    while (at < reg) {
      if (slots[at] < 0) {
        ++at;
        continue;
      }
      const UINT runStart = at;
      const GLint slotStart = slots[at];
      while (at < reg && slots[at] == slotStart + static_cast<GLint>(at - runStart)) ++at;
      const GLint slotEnd = std::min<GLint>(slotStart + static_cast<GLint>(at - runStart), record.size);
      if (location >= 0 && slotStart < slotEnd) {
        glUniform4fv(location + slotStart, slotEnd - slotStart, constants + runStart * 4);
      }
      g_constantUploads += at - runStart;
    }
  }
  // Taken after the loop, because Changed may have handed out new numbers inside it; an earlier
  // value would make this program upload those registers again.
  record.upToDate = m_nextChange;
  return first;
}

// Finds or creates a shader's split, remembering the last one to skip the look-up. A shader with
// relativeConstants is settled at once, so LearnSplit leaves its split alone.
CXxxGlShaderCache::SSplit& CXxxGlShaderCache::SplitRecord(const SXxxGlTranslatedShader* shader) {
  if (m_lastSplit == nullptr || m_lastSplitShader != shader) {
    m_lastSplit = &m_splits[shader];
    m_lastSplitShader = shader;
    if (shader->relativeConstants) m_lastSplit->settled = true;
  }
  return *m_lastSplit;
}

const CXxxGlShaderCache::SSplit& CXxxGlShaderCache::SplitOf(const SXxxGlTranslatedShader* shader) {
  return SplitRecord(shader);
}

// Called with the stale set of a draw, it counts how often each register the shader reads has
// changed, and decides once every kSplitWindow draws. The hot set only gains registers, so the
// split can change at most kSplitGenerations times before it is given up.
void CXxxGlShaderCache::LearnSplit(const SXxxGlTranslatedShader* shader, const std::uint64_t* stale) {
  SSplit& split = SplitRecord(shader);
  if (split.settled) return;
  for (UINT word = 0; word < 4; ++word) {
    // bits &= bits - 1 drops the lowest set bit, so the loop runs once per stale register that is
    // read.
    for (std::uint64_t bits = stale[word] & shader->constantsRead[word]; bits != 0; bits &= bits - 1) {
      ++split.changed[word * 64 + static_cast<UINT>(std::countr_zero(bits))];
    }
  }
  if (++split.draws < kSplitWindow) return;
  std::uint64_t grown[4] = {};
  // A shader not yet split counts as growing, so its first full window turns the split on even if
  // no register proved hot.
  bool grows = !split.split;
  for (UINT reg = 0; reg < 256; ++reg) {
    // Hot means changed in more than a quarter of the draws: in a window of 64, 16 changes are not
    // enough (64 <= 64) but 17 are (68 > 64).
    if (std::uint32_t{split.changed[reg]} * 4 <= split.draws) continue;
    const std::uint64_t bit = std::uint64_t{1} << (reg % 64);
    grown[reg / 64] |= bit;
    if ((split.hot[reg / 64] & bit) == 0) grows = true;
  }
  // Each window starts from zero, so changes in earlier windows do not weigh on the next decision.
  split.draws = 0;
  split.changed.fill(0);
  if (!grows) return;
  ++split.generation;
  if (split.generation > kSplitGenerations) {
    // The set keeps moving: every register per draw from now on.
    split.split = false;
    split.settled = true;
    return;
  }
  split.split = true;
  for (UINT word = 0; word < 4; ++word) split.hot[word] |= grown[word];
}

// Stores the number the next change will get. If that is 50, changes up to 49 are in the block and
// a register set afterwards gets 50 or more, which is why BlockStale compares with >=.
void CXxxGlShaderCache::BlockWritten() {
  m_blockWritten = m_nextChange;
  ++g_drawBlockWrites;
}

// registers is a 256-bit set in four words, and only changes to its members count. A mark of 0
// means no block has been written, so everything is stale.
bool CXxxGlShaderCache::BlockStale(const std::uint64_t* registers) const {
  if (m_blockWritten == 0) return true;
  for (UINT word = 0; word < 4; ++word) {
    for (std::uint64_t bits = registers[word]; bits != 0; bits &= bits - 1) {
      if (m_changes[word * 64 + static_cast<UINT>(std::countr_zero(bits))] >= m_blockWritten) return true;
    }
  }
  return false;
}

// Drops what is known of the programs' uniforms and of the block, so the next draws upload in
// full; translations and splits stay. m_lastHeld points into m_uploaded and must be reset with it,
// or the next upload would use a dead record.
void CXxxGlShaderCache::ForgetPrograms() {
  m_uploaded.clear();
  m_lastHeld = nullptr;
  m_blockWritten = 0;
}

// Looks up by id, then by token bytes, so ids with equal code share a translation. A failure is
// stored as null and not retried. The unique_ptr keeps each translation at a fixed address, so the
// raw pointers handed out hold while its entry exists.
const SXxxGlPixelShader* CXxxGlShaderCache::PixelTranslationOf(DWORD shaderId, const std::vector<DWORD>& tokens) {
  const auto found = m_pixelByShader.find(shaderId);
  if (found != m_pixelByShader.end()) return found->second;
  std::string key(reinterpret_cast<const char*>(tokens.data()), tokens.size() * sizeof(DWORD));
  auto known = m_pixelTranslations.find(key);
  if (known == m_pixelTranslations.end()) {
    auto translation = std::make_unique<SXxxGlPixelShader>();
    if (!XxxGlTranslatePixelShader(tokens.data(), tokens.size(), translation.get())) translation.reset();
    known = m_pixelTranslations.emplace(std::move(key), std::move(translation)).first;
  }
  m_pixelByShader.emplace(shaderId, known->second.get());
  return known->second.get();
}

// Returns true on the first call only, the one that logs; later calls stay silent, so a shader
// used in every draw does not flood the log.
bool CXxxGlShaderCache::PixelShaderIgnored() {
  if (m_pixelShaderLogged) return false;
  m_pixelShaderLogged = true;
  SDL_Log("a pixel shader the OpenGL backend cannot translate: drawing with the texture stages");
  return true;
}

// Describes a declaration in the terms of the fixed-function layout, with inputs at the attribute
// locations that path uses. Offsets and the vertex size stay 0. Both outputs are written only on
// success.
bool XxxGlDeclarationLayout(const std::vector<D3DVERTEXELEMENT9>& elements, SXxxGlVertexLayout* layout,
                            std::vector<SXxxGlShaderInput>* inputs) {
  SXxxGlVertexLayout result;
  std::vector<SXxxGlShaderInput> found;
  bool position = false;
  for (const D3DVERTEXELEMENT9& element : elements) {
    if (element.Stream == 0xFF) break;
    const bool floats = element.Type <= D3DDECLTYPE_FLOAT4;
    // A size of 0 stands for any type that is not floats; the position and coordinate cases refuse
    // it, while colours take any type.
    const UINT size = floats ? element.Type - D3DDECLTYPE_FLOAT1 + 1 : 0;
    switch (element.Usage) {
      case D3DDECLUSAGE_POSITION:
      case D3DDECLUSAGE_POSITIONT:
        if (element.UsageIndex != 0) break;
        if (size < 3) return false;
        position = true;
        result.rhw = element.Usage == D3DDECLUSAGE_POSITIONT;
        result.positionSize = size;
        found.push_back({element.Usage, 0, 0});
        break;
      case D3DDECLUSAGE_COLOR:
        if (element.UsageIndex > 1) break;
        (element.UsageIndex == 0 ? result.diffuse : result.specular) = true;
        found.push_back({element.Usage, element.UsageIndex, 1u + element.UsageIndex});
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (element.UsageIndex > 7) break;
        if (size == 0) return false;
        // The highest index decides the count, since sets may be declared out of order or with
        // gaps.
        result.texSets = std::max<UINT>(result.texSets, element.UsageIndex + 1u);
        result.texSize[element.UsageIndex] = size;
        found.push_back({element.Usage, element.UsageIndex, 3u + element.UsageIndex});
        break;
      default:
        break;  // normals, blend weights and the rest: the path has no use for them
    }
  }
  if (!position) return false;
  // Coordinate sets between the declared ones read (0, 0, 0, 1).
  for (UINT set = 0; set < result.texSets; ++set) {
    // Float2 sets 0 and 2 give texSets 3 and sizes 2, 4, 2: the gap counts as four floats so that
    // its w of 1 is kept.
    if (result.texSize[set] == 0) result.texSize[set] = 4;
  }
  result.valid = true;
  *layout = result;
  *inputs = std::move(found);
  return true;
}

// Writes a vertex format code out as a declaration on stream 0, adding parts in the order they lie
// in memory, since each offset is the sum of the sizes before it. Position, colour and one default
// set give offsets 0, 12 and 16. On false the output is untouched.
bool XxxGlFvfDeclaration(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements) {
  std::vector<D3DVERTEXELEMENT9> result;
  WORD offset = 0;
  const auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
    result.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = static_cast<WORD>(offset + size);
  };
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  // Must be tested before the range check further down: D3DFVF_XYZRHW lies between XYZ and XYZB5
  // and would pass as a blended position.
  if (position == D3DFVF_XYZRHW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
  } else if (position == D3DFVF_XYZW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
  } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5 && (position & 1) == 0) {
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    // The XYZBn codes rise in steps of 2 from XYZRHW, so XYZB1 gives 1 and XYZB5 gives 5. Plain
    // XYZ lies below XYZRHW and would wrap around, hence its own case.
    const UINT betas = position == D3DFVF_XYZ ? 0 : (position - D3DFVF_XYZRHW) / 2;
    const bool lastUbyte = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
    const bool lastColour = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
    // The last beta may hold packed indices instead of a weight: XYZB4 with LASTBETA_UBYTE4
    // becomes three float weights and four index bytes. XYZB5 without such a flag would need five
    // floats, more than one element can hold, and is refused.
    const UINT weights = betas > 0 && (lastUbyte || lastColour) ? betas - 1 : betas;
    if (weights > 4) return false;
    if (weights > 0) {
      add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0,
          static_cast<WORD>(4 * weights));
    }
    if (weights < betas) {
      add(lastUbyte ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    }
  } else {
    return false;
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (UINT set = 0; set < sets; ++set) {
    // Two bits per set, from bit 16 up, choose the float count, and code 0 means two floats. A
    // format that gives only a count therefore gets plain u, v sets.
    static const BYTE kFloats[4] = {2, 3, 4, 1};
    const BYTE floats = kFloats[(fvf >> (16 + 2 * set)) & 3];
    add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + floats - 1), D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set),
        static_cast<WORD>(4 * floats));
  }
  // The end element carries stream 0xFF, where the loops over declarations stop.
  result.push_back(D3DDECL_END());
  *elements = std::move(result);
  return true;
}

// With Direct3D's row vectors, _34 is the share of camera z that goes into clip w. Exactly 1 is
// asked for, so an orthographic matrix, with 0 there, gives false.
bool XxxGlProjectionWFriendly(const D3DMATRIX& projection) { return projection._34 == 1.0f; }

void XxxGlSetPixelShaderVersionForTests(DWORD version) { g_pixelShaderVersion.store(version); }

DWORD XxxGlPixelShaderVersion() { return g_pixelShaderVersion.load(); }

std::uint64_t XxxGlVertexConstantUploads() { return g_constantUploads.load(); }

std::uint64_t XxxGlDrawBlockWrites() { return g_drawBlockWrites.load(); }

void XxxGlContextStateTouched() { ++g_contextStateEpoch; }

// Relaxed order is enough to read the counter itself, but it does not make other memory written
// before the bump visible to the reader.
std::uint64_t XxxGlContextStateEpoch() { return g_contextStateEpoch.load(std::memory_order_relaxed); }
