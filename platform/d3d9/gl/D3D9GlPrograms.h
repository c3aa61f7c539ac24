// The OpenGL backend's generated programs: the fixed-function vertex and
// pixel paths written out as GLSL 3.30 for one combination of the states
// that shape them. The device keys its cache of linked programs by the key
// strings below.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/D3D9Types.h"

inline constexpr UINT XXX_GL_STAGES = 8;

// The vertex attribute of the normal (0 position, 1 and 2 colours, 3 to 10
// coordinate sets).
inline constexpr UINT XXX_GL_NORMAL_ATTRIBUTE = 11;

// Texture-coordinate generation: the high word of D3DTSS_TEXCOORDINDEX.
inline constexpr DWORD XXX_GL_TCI_PASSTHRU = 0x00000u;
inline constexpr DWORD XXX_GL_TCI_CAMERASPACENORMAL = 0x10000u;
inline constexpr DWORD XXX_GL_TCI_CAMERASPACEPOSITION = 0x20000u;
inline constexpr DWORD XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000u;

// Where the parts of one vertex of a flexible vertex format lie (bytes from
// the vertex's start).
struct SXxxGlVertexLayout {
  bool valid = false;
  bool rhw = false;  // pretransformed: x and y in pixels, z depth, 1/w
  UINT positionSize = 3;
  bool normal = false;
  UINT normalOffset = 0;
  bool diffuse = false;
  UINT diffuseOffset = 0;
  bool specular = false;
  UINT specularOffset = 0;
  UINT texSets = 0;
  UINT texOffset[8] = {};
  UINT texSize[8] = {};  // floats per set, 1 to 4
  UINT size = 0;         // bytes of one vertex
};
SXxxGlVertexLayout XxxGlParseFvf(DWORD fvf);

// What shapes the vertex program: the layout and, per stage, the coordinate
// set and the texture transform.
struct SXxxGlVertexKey {
  SXxxGlVertexLayout layout;
  // Lighting of transformed vertices. The formats drawn without shaders
  // carry no normal, so every light's diffuse and specular terms are 0
  // and only the ambient and emissive terms remain; the material colours
  // come from the vertex (D3DMCS_COLOR1, COLOR2) or are 0 (no material is
  // ever set).
  bool lighting = false;
  DWORD diffuseSource = 0, ambientSource = 0, emissiveSource = 0;
  UINT stages = 0;                      // stages the pixel program reads
  UINT coordSet[XXX_GL_STAGES] = {};    // D3DTSS_TEXCOORDINDEX (low bits)
  DWORD transform[XXX_GL_STAGES] = {};  // D3DTSS_TEXTURETRANSFORMFLAGS
  // Generated coordinates of transformed vertices (XXX_GL_TCI_*): the
  // camera-space normal (normalised with D3DRS_NORMALIZENORMALS), position
  // or reflection vector 2 (E . N) N - E, E the unit vector from the vertex
  // to the eye (D3DRS_LOCALVIEWER) or (0, 0, -1); as (x, y, z, 1) into the
  // texture transform. Other modes pass the coordinate set through.
  DWORD coordGen[XXX_GL_STAGES] = {};
  bool normalizeNormals = false;
  bool localViewer = true;
};

// What shapes the pixel program: each stage's operations and arguments up
// to the first disabled stage, which stages have a texture, the alpha test,
// specular and fog.
struct SXxxGlPixelStage {
  DWORD colourOp = 0, colourArg[3] = {}, alphaOp = 0, alphaArg[3] = {}, result = 0;
  bool texture = false;
  bool projected = false;   // divide by the last transformed coordinate
  UINT projectDivisor = 0;  // which coordinate (1 to 3)
};
struct SXxxGlPixelShader;
struct SXxxGlPixelKey {
  // A translated pixel shader in place of the stages' operations (then
  // only each stage's texture counts), or null.
  const SXxxGlPixelShader* pixelShader = nullptr;
  UINT stages = 0;
  SXxxGlPixelStage stage[XXX_GL_STAGES];
  DWORD alphaFunc = 0;  // 0 when the alpha test is off
  bool specular = false;
  DWORD fogMode = 0;           // 0 none, else D3DFOG_EXP, EXP2 or LINEAR
  bool fogFromVertex = false;  // the specular alpha is the fog factor
  bool fogFromDepth = false;   // fogMode reads the pixel's depth (0 to 1)
};

// Whether the pixel program's alpha is exactly 1 whatever the vertices
// hold: opaqueTextures has bit s set where stage s's texture reads alpha 1,
// opaqueFactor where the texture factor's alpha is 255. Only operations
// that keep an alpha of 1 (selecting or modulating arguments that are 1)
// count; anything else is taken as unknown (false).
bool XxxGlPixelAlphaIsOne(const SXxxGlPixelKey& key, unsigned opaqueTextures, bool opaqueFactor);
// Whether the alpha test (D3DRS_ALPHAFUNC func against the reference byte
// ref) lets a pixel of alpha 1 (the byte 255) through: then it never
// discards a pixel whose alpha is 1. A function out of range counts as
// ALWAYS, as the pixel program takes it.
bool XxxGlAlphaTestPassesOpaque(DWORD func, DWORD ref);
// Whether the blend states leave the source as it is: ONE and ZERO, or
// (with a source alpha of 1) SRCALPHA and INVSRCALPHA, added, one blend for
// colour and alpha.
bool XxxGlBlendKeepsSource(const DWORD* renderStates, bool sourceAlphaOne);

std::string XxxGlVertexKeyText(const SXxxGlVertexKey& key);
std::string XxxGlPixelKeyText(const SXxxGlPixelKey& key);
// The same keys as words appended to out: what the texts hold, without
// building a string (for looking programs up on every draw).
void XxxGlAppendVertexKeyWords(const SXxxGlVertexKey& key, std::vector<DWORD>* out);
void XxxGlAppendPixelKeyWords(const SXxxGlPixelKey& key, std::vector<DWORD>* out);
std::string XxxGlVertexProgram(const SXxxGlVertexKey& key);
std::string XxxGlPixelProgram(const SXxxGlPixelKey& key);
