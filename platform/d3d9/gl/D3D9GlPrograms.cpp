// The fixed-function paths as GLSL.
//
// Vertex path: positions go through world x view and projection as
// Direct3D's row vectors (the matrices are uploaded as they are stored, so
// GLSL sees their transposes and multiplies from the left). The result is
// turned into GL's clip space with y negated (targets are stored top row
// first, so GL's window y is the row), depth from [0, 1] to [-1, 1], and a
// shift of half a pixel: Direct3D 9 samples pixel (i, j) at (i, j), GL at
// (i + 0.5, j + 0.5). Pretransformed positions are pixels already and get
// the same half-pixel shift.
//
// Pixel path: the texture-stage cascade with Direct3D's operations, each
// stage's result clamped to [0, 1]; then specular, fog and the alpha test.
#include "platform/d3d9/gl/D3D9GlPrograms.h"

#include "platform/d3d9/gl/D3D9GlPixelShader.h"

#include <cstdio>

namespace {

std::string GlProgramNumber(UINT value) { return std::to_string(value); }

// A stage argument: the selected register with its modifiers. Select codes
// the pipeline does not know (the select mask among them) read as current.
std::string GlProgramArgument(DWORD argument, UINT stage) {
  std::string base;
  switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      base = "diffuse";
      break;
    case D3DTA_TEXTURE:
      base = "tex" + GlProgramNumber(stage);
      break;
    case D3DTA_TFACTOR:
      base = "uFactor";
      break;
    case D3DTA_SPECULAR:
      base = "specular";
      break;
    case D3DTA_TEMP:
      base = "temp";
      break;
    case D3DTA_CONSTANT:
      base = "uConstant[" + GlProgramNumber(stage) + "]";
      break;
    default:
      base = "current";
      break;
  }
  // The complement goes first: with both flags diffuse becomes 1 - diffuse.a in all four
  // components.
  if (argument & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  if (argument & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  return base;
}

// The operation on arguments a0, a1, a2 (vec4 expressions); one of GLSL's
// vec4 expressions. next is the next stage's texture for premodulation.
std::string GlProgramOperation(DWORD op, UINT stage, const std::string& a0, const std::string& a1,
                               const std::string& a2, const std::string& next) {
  // The expressions come back without outer brackets, so a caller has to enclose them, as the
  // cascade does inside clamp(). Both colour and alpha operations come through here; alpha
  // arguments arrive with their alpha spread over a vec4.
  const std::string s = GlProgramNumber(stage);
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
      return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X:
      return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD:
      return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
      // The bias lets an argument darken as well as brighten: 0.75 and 0.25 give 0.5.
      return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X:
      return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
    case D3DTOP_SUBTRACT:
      return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
      // Nears 1 without passing it: 0.5 and 0.5 give 0.75.
      return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
      // In the blends the alpha is the share of the first argument: with 0.25, a quarter of a1 and
      // three quarters of a2.
      return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + a2 + ", " + a1 + ", tex" + s + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
      return "mix(" + a2 + ", " + a1 + ", uFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
      // The first argument is taken as already multiplied by its alpha, so only the second is
      // weighted.
      return a1 + " + " + a2 + " * (1.0 - tex" + s + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_PREMODULATE:
      return a1 + " * " + next;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return a1 + " + vec4(" + a1 + ".a) * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return "vec4(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE:
      // The stage perturbs the next stage's coordinates; its own colour
      // passes current on.
      return "current";
    case D3DTOP_DOTPRODUCT3:
      // Maps colours from [0, 1] to [-1, 1] before the product: (1, 0.5, 0.5) with itself gives 1,
      // and mid grey gives 0 with anything.
      return "vec4(clamp(dot((" + a1 + ".rgb - vec3(0.5)) * 2.0, (" + a2 + ".rgb - vec3(0.5)) * 2.0), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD:
      return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
      // Here a0 is the weight: 1 gives a1 and 0 gives a2.
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      // Disabled and unknown operations hand the colour so far to the next stage.
      return "current";
  }
}

bool GlGenerates(const SXxxGlVertexKey& key, DWORD mode) {
  for (UINT stage = 0; stage < key.stages; ++stage) {
    if (key.coordGen[stage] == mode) return true;
  }
  return false;
}

// The camera-space normal and reflection vector the stages generate their
// coordinates from (transformed vertices only; eye is the camera-space
// position). Normals go through the inverse transpose of world x view.
std::string GlGeneratedCoordinates(const SXxxGlVertexKey& key) {
  // Pretransformed vertices have no camera-space position, and the vertex program ignores their
  // generation modes too.
  if (key.layout.rhw) return "";
  const bool reflection = GlGenerates(key, XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR);
  // Without a stage that needs them the inverse is not computed per vertex. The camera-space
  // position mode needs nothing from here, as eye exists already.
  if (!reflection && !GlGenerates(key, XXX_GL_TCI_CAMERASPACENORMAL)) return "";
  // aNormal is declared only when the layout has a normal, so it must not be named otherwise; a
  // zero normal stands in.
  std::string text = key.layout.normal
                         ? "  vec3 cameraNormal = transpose(inverse(mat3(uWorldView))) * aNormal;\n"
                         : "  vec3 cameraNormal = vec3(0.0);\n";
  if (key.normalizeNormals) {
    // The test keeps a zero normal from being divided by its zero length.
    text += "  if (dot(cameraNormal, cameraNormal) > 0.0) cameraNormal = normalize(cameraNormal);\n";
  }
  if (reflection) {
    // A local viewer looks from the camera's origin to each vertex; otherwise one direction serves
    // for all. With toEye and the normal both (0, 0, -1), the dot product is 1 and the reflection
    // is (0, 0, -1) again.
    text += key.localViewer ? "  vec3 toEye = dot(eye.xyz, eye.xyz) > 0.0 ? -normalize(eye.xyz) : vec3(0.0);\n"
                            : "  vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
    text += "  vec3 reflection = 2.0 * dot(toEye, cameraNormal) * cameraNormal - toEye;\n";
  }
  return text;
}

}  // namespace

// Walks the vertex in the order Direct3D lays it out, so the order of the tests below is the
// memory layout. Position, normal, diffuse and one set of two floats give offsets 12, 24 and 28
// and a size of 36. valid is set only when the whole format has been understood.
SXxxGlVertexLayout XxxGlParseFvf(DWORD fvf) {
  SXxxGlVertexLayout layout;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      offset = 12;
      break;
    case D3DFVF_XYZRHW:
      layout.rhw = true;
      layout.positionSize = 4;
      offset = 16;
      break;
    case D3DFVF_XYZW:
      layout.positionSize = 4;
      offset = 16;
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
      // Blend weights follow the position; the fixed path does not blend.
      offset = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
      break;
    default:
      return layout;
  }
  if (fvf & D3DFVF_NORMAL) {
    layout.normal = true;
    layout.normalOffset = offset;
    offset += 12;
  }
  // The point size is not recorded, but its four bytes still shift what follows.
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuse = true;
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specular = true;
    layout.specularOffset = offset;
    offset += 4;
  }
  layout.texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The field can hold up to 15; stopping here keeps the loop inside the eight entries. texSets
  // keeps the large count in the layout returned.
  if (layout.texSets > 8) return layout;
  for (UINT set = 0; set < layout.texSets; ++set) {
    // Two bits for each set from bit 16 on, where code 0 is the common two floats and code 3 a
    // single one.
    static const UINT kFloats[4] = {2, 3, 4, 1};
    layout.texSize[set] = kFloats[(fvf >> (16 + 2 * set)) & 3];
    layout.texOffset[set] = offset;
    offset += 4 * layout.texSize[set];
  }
  layout.size = offset;
  layout.valid = true;
  return layout;
}

// Names the program a key leads to. Offsets are left out because the generated text does not
// depend on them, and the colour sources count only with lighting, so keys that differ just there
// share a text.
std::string XxxGlVertexKeyText(const SXxxGlVertexKey& key) {
  const SXxxGlVertexLayout& l = key.layout;
  std::string text = "v" + std::to_string(l.rhw) + std::to_string(l.positionSize) + std::to_string(l.normal) +
                     std::to_string(l.diffuse) + std::to_string(l.specular) + std::to_string(l.texSets);
  for (UINT set = 0; set < l.texSets; ++set) text += std::to_string(l.texSize[set]);
  if (key.lighting) {
    text += "L" + std::to_string(key.diffuseSource) + std::to_string(key.ambientSource) +
            std::to_string(key.emissiveSource);
  }
  text += "/" + std::to_string(key.stages);
  for (UINT stage = 0; stage < key.stages; ++stage) {
    text += "," + std::to_string(key.coordSet[stage]) + ":" + std::to_string(key.transform[stage]);
    // The mode sits above the low 16 bits: 0x20000 is written as g2.
    if (key.coordGen[stage] != XXX_GL_TCI_PASSTHRU) text += "g" + std::to_string(key.coordGen[stage] >> 16);
  }
  text += "n" + std::to_string(key.normalizeNormals) + std::to_string(key.localViewer);
  return text;
}

std::string XxxGlPixelKeyText(const SXxxGlPixelKey& key) {
  std::string text = "p" + std::to_string(key.stages) + "/" + std::to_string(key.alphaFunc) + "/" +
                     std::to_string(key.specular) + "/" + std::to_string(key.fogMode) +
                     std::to_string(key.fogFromVertex) + std::to_string(key.fogFromDepth);
  // Large enough for the longest stage: nine values of up to eight hex digits, the separators, two
  // flags and a ten-digit number come to 94 characters.
  char buffer[160];
  for (UINT i = 0; i < key.stages; ++i) {
    const SXxxGlPixelStage& s = key.stage[i];
    std::snprintf(buffer, sizeof buffer, ",%lx.%lx.%lx.%lx.%lx.%lx.%lx.%lx.%lx.%d%d%u",
                  static_cast<unsigned long>(s.colourOp), static_cast<unsigned long>(s.colourArg[0]),
                  static_cast<unsigned long>(s.colourArg[1]), static_cast<unsigned long>(s.colourArg[2]),
                  static_cast<unsigned long>(s.alphaOp), static_cast<unsigned long>(s.alphaArg[0]),
                  static_cast<unsigned long>(s.alphaArg[1]), static_cast<unsigned long>(s.alphaArg[2]),
                  static_cast<unsigned long>(s.result), s.texture ? 1 : 0, s.projected ? 1 : 0, s.projectDivisor);
    text += buffer;
  }
  // The shader counts by its statements, so two shader objects with the same body give the same
  // text.
  if (key.pixelShader != nullptr) text += "|ps" + std::to_string(key.pixelShader->version2) + ":" + key.pixelShader->body;
  return text;
}

// The key as numbers, appended to what out holds already. Each part of variable length has its
// count or flag in front, so different keys cannot run together into the same words.
void XxxGlAppendVertexKeyWords(const SXxxGlVertexKey& key, std::vector<DWORD>* out) {
  const SXxxGlVertexLayout& l = key.layout;
  // XxxGlParseFvf can leave a count above 8 in a refused layout, and texSize must not be read past
  // its eighth entry.
  const UINT sets = l.texSets <= 8 ? l.texSets : 8;
  out->insert(out->end(), {static_cast<DWORD>(l.rhw), l.positionSize, static_cast<DWORD>(l.normal),
                           static_cast<DWORD>(l.diffuse), static_cast<DWORD>(l.specular), sets});
  for (UINT set = 0; set < sets; ++set) out->push_back(l.texSize[set]);
  out->push_back(key.lighting ? 1u : 0u);
  if (key.lighting) out->insert(out->end(), {key.diffuseSource, key.ambientSource, key.emissiveSource});
  const UINT stages = key.stages <= XXX_GL_STAGES ? key.stages : XXX_GL_STAGES;
  out->push_back(stages);
  for (UINT stage = 0; stage < stages; ++stage) {
    out->insert(out->end(), {key.coordSet[stage], key.transform[stage], key.coordGen[stage]});
  }
  out->insert(out->end(), {static_cast<DWORD>(key.normalizeNormals), static_cast<DWORD>(key.localViewer)});
}

// The counterpart for pixel keys, with the stage count first and then eleven words for each stage.
void XxxGlAppendPixelKeyWords(const SXxxGlPixelKey& key, std::vector<DWORD>* out) {
  const UINT stages = key.stages <= XXX_GL_STAGES ? key.stages : XXX_GL_STAGES;
  out->insert(out->end(), {stages, key.alphaFunc, static_cast<DWORD>(key.specular), key.fogMode,
                           static_cast<DWORD>(key.fogFromVertex), static_cast<DWORD>(key.fogFromDepth)});
  for (UINT i = 0; i < stages; ++i) {
    const SXxxGlPixelStage& s = key.stage[i];
    // Both flags share a word, texture in bit 0 and projected in bit 1, so a projected texture
    // gives 3.
    out->insert(out->end(), {s.colourOp, s.colourArg[0], s.colourArg[1], s.colourArg[2], s.alphaOp, s.alphaArg[0],
                             s.alphaArg[1], s.alphaArg[2], s.result,
                             static_cast<DWORD>(s.texture) | static_cast<DWORD>(s.projected) << 1, s.projectDivisor});
  }
  // Here the shader counts by its address and not by its body as in the text form, so the words
  // identify it only while that object lives.
  const auto address = reinterpret_cast<std::uintptr_t>(key.pixelShader);
  out->push_back(static_cast<DWORD>(address));
  // Widened to 64 bits first, because shifting a 32-bit address by 32 is undefined.
  out->push_back(static_cast<DWORD>(static_cast<std::uint64_t>(address) >> 32));
}

// Writes the vertex program for a key. Its outputs vDiffuse, vSpecular, vFogDepth and one vTexN
// per stage are the inputs XxxGlPixelProgram declares, so the names and stage counts of the two
// have to agree.
std::string XxxGlVertexProgram(const SXxxGlVertexKey& key) {
  const SXxxGlVertexLayout& l = key.layout;
  std::string text =
      "#version 330 core\n"
      "layout(location = 0) in vec4 aPosition;\n"
      "layout(location = 1) in vec4 aDiffuse;\n"
      "layout(location = 2) in vec4 aSpecular;\n";
  // Sets follow the three fixed attributes, so set 2 is at location 5; the code that binds the
  // vertex data has to use the same numbers.
  for (UINT set = 0; set < l.texSets; ++set) {
    text += "layout(location = " + GlProgramNumber(3 + set) + ") in vec4 aTex" + GlProgramNumber(set) + ";\n";
  }
  if (l.normal) text += "layout(location = " + GlProgramNumber(XXX_GL_NORMAL_ATTRIBUTE) + ") in vec3 aNormal;\n";
  text +=
      "uniform mat4 uWorld;\n"
      "uniform mat4 uWorldView;\n"
      "uniform mat4 uProjection;\n"
      "uniform vec4 uViewport;\n"
      "uniform mat4 uTexMatrix[8];\n"
      "uniform vec4 uAmbient;\n"
      "uniform int uLightCount;\n"
      "uniform int uLightType[8];\n"
      "uniform vec3 uLightPosition[8];\n"
      "uniform vec3 uLightDirection[8];\n"
      "uniform vec4 uLightAmbient[8];\n"
      "uniform float uLightRange[8];\n"
      "uniform vec3 uLightAttenuation[8];\n"
      "uniform vec3 uLightSpot[8];\n"
      "out vec4 vDiffuse;\n"
      "out vec4 vSpecular;\n"
      "out float vFogDepth;\n";
  for (UINT stage = 0; stage < key.stages; ++stage) text += "out vec4 vTex" + GlProgramNumber(stage) + ";\n";
  text += "void main() {\n";
  // A pretransformed w is the reciprocal of the clip w. Multiplying by the recovered w cancels
  // GL's own division and keeps the interpolation perspective-correct; 0 is read as 1. In a
  // viewport 640 wide at 0, x = 319.5 becomes 320 / 640 * 2 - 1 = 0.
  if (l.rhw) {
    text +=
        "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
        "  vec2 ndc = (aPosition.xy + vec2(0.5) - uViewport.xy) / uViewport.zw * 2.0 - vec2(1.0);\n"
        "  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);\n"
        "  vFogDepth = aPosition.z;\n";
  } else {
    // Clip space spans 2 across the viewport, so 1 / width after the division is half a pixel; it
    // is multiplied by clip.w here to survive that division. Fog depth is the camera-space z on
    // this path and the given z on the other.
    text +=
        "  vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);\n"
        "  vec4 clip = uProjection * eye;\n"
        "  gl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w,\n"
        "                     clip.z * 2.0 - clip.w, clip.w);\n"
        "  vFogDepth = eye.z;\n";
  }
  text += l.diffuse ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
  // Without a specular colour the fog factor (its alpha) is 1.
  text += l.specular ? "  vSpecular = aSpecular;\n" : "  vSpecular = vec4(0.0, 0.0, 0.0, 1.0);\n";
  // Replaces the two colours just assigned. Lights of type 3 keep a factor of 1; for the others,
  // attenuation (1, 0, 0.25) at distance 2 sums to 2 and halves the light, and past its range a
  // light is skipped. A spot has its full factor from spot.x up, none at spot.y or below, and a
  // power curve between.
  if (key.lighting && !l.rhw) {
    // A colour source counts only if the vertex carries that colour; otherwise it reads as zero,
    // alpha included.
    auto source = [&l](DWORD which) -> std::string {
      if (which == D3DMCS_COLOR1 && l.diffuse) return "aDiffuse";
      if (which == D3DMCS_COLOR2 && l.specular) return "aSpecular";
      return "vec4(0.0)";
    };
    // Each light's ambient colour counts with its attenuation and spot
    // factor; the other terms need a normal.
    text +=
        "  vec3 worldPosition = (uWorld * vec4(aPosition.xyz, 1.0)).xyz;\n"
        "  vec3 ambient = uAmbient.rgb;\n"
        "  for (int i = 0; i < uLightCount; ++i) {\n"
        "    float factor = 1.0;\n"
        "    if (uLightType[i] != 3) {\n"
        "      vec3 toVertex = worldPosition - uLightPosition[i];\n"
        "      float d = length(toVertex);\n"
        "      if (d > uLightRange[i]) continue;\n"
        "      vec3 a = uLightAttenuation[i];\n"
        "      float sum = a.x + a.y * d + a.z * d * d;\n"
        "      factor = sum > 0.0 ? 1.0 / sum : 1.0;\n"
        "      if (uLightType[i] == 2) {\n"
        "        float rho = d > 0.0 ? dot(normalize(uLightDirection[i]), toVertex / d) : 1.0;\n"
        "        vec3 spot = uLightSpot[i];\n"
        "        if (rho <= spot.y) factor = 0.0;\n"
        "        else if (rho < spot.x) factor *= pow((rho - spot.y) / (spot.x - spot.y), spot.z);\n"
        "      }\n"
        "    }\n"
        "    ambient += factor * uLightAmbient[i].rgb;\n"
        "  }\n";
    // Light scales only the ambient source: 0.5 under a sum of 0.6 plus an emissive 0.1 gives 0.4.
    // Alpha comes unlit from the diffuse source.
    text += "  vDiffuse = clamp(vec4(" + source(key.ambientSource) + ".rgb * ambient + " + source(key.emissiveSource) +
            ".rgb, " + source(key.diffuseSource) + ".a), 0.0, 1.0);\n";
    // The vertex's specular alpha is kept, because the pixel program reads it as the fog factor.
    text +=
        l.specular ? "  vSpecular = vec4(0.0, 0.0, 0.0, aSpecular.a);\n" : "  vSpecular = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  // Has to precede the stage assignments, which read cameraNormal and reflection.
  text += GlGeneratedCoordinates(key);
  for (UINT stage = 0; stage < key.stages; ++stage) {
    const std::string s = GlProgramNumber(stage);
    const UINT set = key.coordSet[stage];
    // Used when the stage names a set the vertex does not have.
    std::string coordinate = "vec4(0.0, 0.0, 0.0, 1.0)";
    // The pretransformed path declares no eye or cameraNormal, so its stages fall back to the
    // vertex's own sets.
    const DWORD generated = l.rhw ? XXX_GL_TCI_PASSTHRU : key.coordGen[stage];
    if (generated == XXX_GL_TCI_CAMERASPACENORMAL) {
      coordinate = "vec4(cameraNormal, 1.0)";
    } else if (generated == XXX_GL_TCI_CAMERASPACEPOSITION) {
      coordinate = "vec4(eye.xyz, 1.0)";
    } else if (generated == XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR) {
      coordinate = "vec4(reflection, 1.0)";
    } else if (set < l.texSets) {
      const std::string a = "aTex" + GlProgramNumber(set);
      // The 1 goes just after the given components, so that the next row of the texture matrix
      // acts as a translation: the third row for two floats, the fourth for three.
      switch (l.texSize[set]) {
        case 1:
          coordinate = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
          break;
        case 2:
          coordinate = "vec4(" + a + ".xy, 1.0, 0.0)";
          break;
        case 3:
          coordinate = "vec4(" + a + ".xyz, 1.0)";
          break;
        default:
          coordinate = a;
          break;
      }
    }
    // The low byte is the count of components; the projection flag lies above it and is left to
    // the pixel program, which does the division.
    if ((key.transform[stage] & 0xFF) != D3DTTFF_DISABLE) {
      coordinate = "uTexMatrix[" + s + "] * " + coordinate;
    }
    text += "  vTex" + s + " = " + coordinate + ";\n";
  }
  text += "}\n";
  return text;
}

// Follows the alpha of current and temp through the stages and answers true only where it is
// proved to be 1; false means not known. Bit N of opaqueTextures vouches for stage N's texture.
// The diffuse alpha that current starts from counts as unknown.
bool XxxGlPixelAlphaIsOne(const SXxxGlPixelKey& key, unsigned opaqueTextures, bool opaqueFactor) {
  if (key.pixelShader != nullptr) return false;  // whatever the shader computes
  // The program starts from the diffuse colour (current) and a zero temp.
  bool current = false;
  bool temp = false;
  for (UINT stage = 0; stage < key.stages && stage < XXX_GL_STAGES; ++stage) {
    const SXxxGlPixelStage& st = key.stage[stage];
    const auto one = [&](DWORD argument) {
      // The complement of 1 is 0; replicating alpha keeps it.
      if (argument & D3DTA_COMPLEMENT) return false;
      switch (argument & D3DTA_SELECTMASK) {
        case D3DTA_CURRENT:
          return current;
        case D3DTA_TEMP:
          return temp;
        case D3DTA_TEXTURE:
          // A stage without a texture reads opaque white.
          return !st.texture || ((opaqueTextures >> stage) & 1u) != 0;
        case D3DTA_TFACTOR:
          return opaqueFactor;
        // Diffuse, specular and stage constants vary or are not passed in, so nothing is claimed
        // for them.
        default:
          return false;
      }
    };
    bool alpha = false;
    // Tested before the alpha operation because in the cascade the dot product replaces whatever
    // that operation gave.
    if (st.colourOp == D3DTOP_DOTPRODUCT3) {
      alpha = false;  // the dot product's alpha
    } else if (st.alphaOp == D3DTOP_DISABLE) {
      alpha = current;
    } else if (st.alphaOp == D3DTOP_SELECTARG1) {
      alpha = one(st.alphaArg[1]);
    } else if (st.alphaOp == D3DTOP_SELECTARG2) {
      alpha = one(st.alphaArg[2]);
    } else if (st.alphaOp == D3DTOP_MODULATE) {
      // 1 times 1 stays 1. An opaque texture selected in stage 0 and modulated with an opaque
      // factor in stage 1 is still proved; operations not named here leave alpha false.
      alpha = one(st.alphaArg[1]) && one(st.alphaArg[2]);
    }
    // A stage writes one register, and the other keeps what was known of it.
    if ((st.result & D3DTA_SELECTMASK) == D3DTA_TEMP) {
      temp = alpha;
    } else {
      current = alpha;
    }
  }
  return current;
}

// Tells whether a pixel of alpha 255 passes the test, so it holds only where alpha is known to be
// 1. No byte reference is above 255, so LESS fails for each of them and GREATEREQUAL passes.
bool XxxGlAlphaTestPassesOpaque(DWORD func, DWORD ref) {
  ref &= 0xFFu;
  switch (func) {
    case D3DCMP_NEVER:
    case D3DCMP_LESS:
      return false;
    case D3DCMP_EQUAL:
    case D3DCMP_LESSEQUAL:
      return ref == 0xFFu;
    case D3DCMP_GREATER:
    case D3DCMP_NOTEQUAL:
      return ref != 0xFFu;
    default:  // GREATEREQUAL, ALWAYS and values out of range
      return true;
  }
}

// True when source * 1 + target * 0 is left of the blend, so that it changes nothing. With a
// source alpha of 1 the usual SRCALPHA and INVSRCALPHA pair comes to just that. rs is indexed by
// render state number.
bool XxxGlBlendKeepsSource(const DWORD* rs, bool sourceAlphaOne) {
  if (rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD || rs[D3DRS_SEPARATEALPHABLENDENABLE]) return false;
  const DWORD source = rs[D3DRS_SRCBLEND];
  const DWORD target = rs[D3DRS_DESTBLEND];
  const bool sourceOne = source == D3DBLEND_ONE || (sourceAlphaOne && source == D3DBLEND_SRCALPHA);
  const bool targetZero = target == D3DBLEND_ZERO || (sourceAlphaOne && target == D3DBLEND_INVSRCALPHA);
  return sourceOne && targetZero;
}

// The start of main and the texture-stage cascade of the pixel program:
// leaves the stages' colour in current.
static void GlAppendStageCascade(const SXxxGlPixelKey& key, std::string& text) {
  // bump and bumpScale are declared outside the stages so that one stage can leave its offset for
  // the next.
  text +=
      "void main() {\n"
      "  vec4 diffuse = vDiffuse;\n"
      "  vec4 specular = vSpecular;\n"
      "  vec4 current = diffuse;\n"
      "  vec4 temp = vec4(0.0);\n"
      "  vec2 bump = vec2(0.0);\n"
      "  float bumpScale = 1.0;\n";
  // Texture reads: every stage's texture, each after the previous stage's
  // bump offset is known (a bump stage perturbs the next one).
  for (UINT stage = 0; stage < key.stages; ++stage) {
    const SXxxGlPixelStage& st = key.stage[stage];
    const std::string s = GlProgramNumber(stage);
    std::string coordinate = "vTex" + s + ".xy";
    // The divisor is an index into the components: 3 gives "(vTex0.xy / vTex0.w)". It must not
    // exceed 3, and 0 means no division.
    if (st.projected && st.projectDivisor > 0) {
      static const char* const kComponent[4] = {"x", "y", "z", "w"};
      coordinate = "(vTex" + s + ".xy / vTex" + s + "." + kComponent[st.projectDivisor] + ")";
    }
    if (stage > 0) {
      const DWORD previous = key.stage[stage - 1].colourOp;
      // Added after the projection, so the offset itself is not divided.
      if (previous == D3DTOP_BUMPENVMAP || previous == D3DTOP_BUMPENVMAPLUMINANCE) coordinate += " + bump";
    }
    if (st.texture) {
      text += "  vec4 tex" + s + " = texture(uSampler" + s + ", " + coordinate + ");\n";
    } else {
      // A stage without a texture reads opaque white.
      text += "  vec4 tex" + s + " = vec4(1.0);\n";
    }
    if (stage > 0 && key.stage[stage - 1].colourOp == D3DTOP_BUMPENVMAPLUMINANCE) {
      text += "  tex" + s + ".rgb *= bumpScale;\n";
    }
    // Comes after this stage's own read, which supplies the offsets, and before the next one,
    // which uses them. A blue of 0.5 with luminance scale 1 and offset 0.25 gives a bumpScale of
    // 0.75.
    if (st.colourOp == D3DTOP_BUMPENVMAP || st.colourOp == D3DTOP_BUMPENVMAPLUMINANCE) {
      // Offsets in red and green as the format reads them (the unsigned
      // formats give 0 to 1), luminance in blue.
      text += "  { vec2 d = tex" + s + ".rg; vec4 m = uBumpMatrix[" + s +
              "];\n"
              "    bump = vec2(m.x * d.x + m.z * d.y, m.y * d.x + m.w * d.y);\n"
              "    bumpScale = clamp(tex" +
              s + ".b * uBumpLuminance[" + s + "].x + uBumpLuminance[" + s + "].y, 0.0, 1.0); }\n";
    }
  }
  // A second loop, because premodulation in one stage reads the texture of the next, which must be
  // declared by then.
  for (UINT stage = 0; stage < key.stages; ++stage) {
    const SXxxGlPixelStage& st = key.stage[stage];
    const std::string s = GlProgramNumber(stage);
    const std::string next = stage + 1 < key.stages ? "tex" + GlProgramNumber(stage + 1) : "vec4(1.0)";
    std::string c[3], a[3];
    for (int i = 0; i < 3; ++i) {
      c[i] = GlProgramArgument(st.colourArg[i], stage);
      // Spreading the alpha over a vec4 lets the same operations serve both halves; .a then takes
      // the number back out.
      a[i] = "vec4(" + GlProgramArgument(st.alphaArg[i], stage) + ".a)";
    }
    text += "  {\n";
    // Colour and alpha are both worked out before current or temp is assigned, so both see the
    // previous stage's result. The braces let each stage reuse the two names.
    text +=
        "    vec4 colour = clamp(" + GlProgramOperation(st.colourOp, stage, c[0], c[1], c[2], next) + ", 0.0, 1.0);\n";
    if (st.alphaOp == D3DTOP_DISABLE) {
      text += "    float alpha = current.a;\n";
    } else {
      text += "    float alpha = clamp((" + GlProgramOperation(st.alphaOp, stage, a[0], a[1], a[2], next) +
              ").a, 0.0, 1.0);\n";
    }
    // The dot product stands in all four components of colour and overrides the alpha operation.
    if (st.colourOp == D3DTOP_DOTPRODUCT3) text += "    alpha = colour.a;\n";
    text += (st.result & D3DTA_SELECTMASK) == D3DTA_TEMP ? "    temp = vec4(colour.rgb, alpha);\n"
                                                         : "    current = vec4(colour.rgb, alpha);\n";
    text += "  }\n";
  }
}

// Writes the pixel program for a key: the colour from the shader or the stages, then specular, fog
// and the alpha test, each working on current in that order.
std::string XxxGlPixelProgram(const SXxxGlPixelKey& key) {
  std::string text =
      "#version 330 core\n"
      "in vec4 vDiffuse;\n"
      "in vec4 vSpecular;\n"
      "in float vFogDepth;\n"
      "uniform vec4 uFactor;\n"
      "uniform vec4 uConstant[8];\n"
      "uniform vec4 uBumpMatrix[8];\n"
      "uniform vec2 uBumpLuminance[8];\n"
      "uniform float uAlphaRef;\n"
      "uniform vec4 uFogColour;\n"
      "uniform vec3 uFog;\n"
      "out vec4 oColour;\n";
  // A shader body names vTexN and uSamplerN itself, so key.stages has to reach at least the
  // shader's own count.
  for (UINT stage = 0; stage < key.stages; ++stage) {
    const std::string s = GlProgramNumber(stage);
    text += "in vec4 vTex" + s + ";\nuniform sampler2D uSampler" + s + ";\n";
  }
  // The body declares its own registers but expects current to exist; specular is needed by the
  // vertex fog further down.
  if (key.pixelShader != nullptr) {
    text += "uniform vec4 uPC[" + GlProgramNumber(XXX_GL_PIXEL_CONSTANTS) +
            "];\n"
            "void main() {\n"
            "  vec4 specular = vSpecular;\n"
            "  vec4 current = vec4(0.0);\n";
    text += key.pixelShader->body;
  } else {
    GlAppendStageCascade(key, text);
  }
  // A pixel shader adds the specular colour itself where it wants it.
  if (key.specular && key.pixelShader == nullptr) {
    text += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  }
  // Fog from the vertex applies even with a fog mode of 0, and it takes precedence over any mode.
  if (key.fogMode != 0 || key.fogFromVertex) {
    text += key.fogFromDepth ? "  float fogDepth = gl_FragCoord.z;\n" : "  float fogDepth = vFogDepth;\n";
    if (key.fogFromVertex) {
      text += "  float fog = specular.a;\n";
    } else if (key.fogMode == D3DFOG_LINEAR) {
      // uFog holds start, end and density. From 10 to 50, a depth of 20 gives (50 - 20) / 40 =
      // 0.75.
      text += "  float fog = (uFog.y - fogDepth) / (uFog.y - uFog.x);\n";
    } else if (key.fogMode == D3DFOG_EXP) {
      text += "  float fog = exp(-uFog.z * fogDepth);\n";
    } else {
      // The squared form: with a density of 0.1 and a depth of 20 the exponent is -4, where the
      // plain one has -2.
      text += "  float fog = exp(-(uFog.z * fogDepth) * (uFog.z * fogDepth));\n";
    }
    // A factor of 1 keeps the pixel and 0 gives the fog colour. Alpha is left alone, so the test
    // below sees it without fog.
    text += "  current.rgb = mix(uFogColour.rgb, current.rgb, clamp(fog, 0.0, 1.0));\n";
  }
  if (key.alphaFunc != 0 && key.alphaFunc != D3DCMP_ALWAYS) {
    // Direct3D compares the alpha as a byte with the reference.
    static const char* const kCompare[9] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
    const DWORD func = key.alphaFunc <= 8 ? key.alphaFunc : D3DCMP_ALWAYS;
    // Rounds to the nearest byte value, 0.5 giving 128, so uAlphaRef has to be on the scale of 0
    // to 255.
    text += "  float alphaByte = floor(current.a * 255.0 + 0.5);\n";
    // Handled apart because its table entry is not a comparison operator.
    if (func == D3DCMP_NEVER) {
      text += "  discard;\n";
    } else {
      text += std::string("  if (!(alphaByte ") + kCompare[func] + " uAlphaRef)) discard;\n";
    }
  }
  text += "  oColour = current;\n}\n";
  return text;
}
