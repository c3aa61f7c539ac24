/*
 * Reads two line-based text formats, a 3D model with its animations and a picture of keyed texels,
 * and checks each statement as it comes. A shared line reader splits the source into words, and
 * small helpers parse numbers, indexes and names and fill one error record. The model parser
 * writes materials and meshes straight into the caller's model, while key frames are gathered
 * aside and become tracks after the last line, when all nodes and cameras are known. Names and
 * indexes must be defined before they are used. The first error stops the reading, and the entry
 * points then empty their results, so callers get a whole model or picture or none.
 */
#include "tools/model/ModelText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Transform.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"

namespace {

// One line of a source, split into words.
struct SModelTextLine {
  // Counted from 1 over the whole source, blank and comment lines included, so it agrees with a
  // text editor.
  int iNumber = 0;
  // Views into the source text, not copies: they hold as long as the text does, and Next replaces
  // them on each call. Anything kept for longer is copied into a string.
  std::vector<std::string_view> Words;
};

// Walks a source line by line; refuses lines that are too long or hold
// anything but printable ASCII and tabs. Blank lines and comment lines
// (first word beginning with '#') are passed over.
class CModelTextLines {
 public:
  // A null text is read as an empty one, whatever size says.
  CModelTextLines(const char* pText, std::size_t size) : m_Text(pText != nullptr ? pText : "", pText != nullptr ? size : 0) {}

  // False at the end or on a refused line (the error then filled).
  bool Next(SModelTextLine* pLine, SModelTextError* pError) {
    while (m_Pos < m_Text.size()) {
      const std::size_t end = m_Text.find('\n', m_Pos);
      std::string_view line = m_Text.substr(m_Pos, end == std::string_view::npos ? std::string_view::npos : end - m_Pos);
      // A last line without a line end moves the position to the text's end, which finishes the
      // loop on the next call.
      m_Pos = end == std::string_view::npos ? m_Text.size() : end + 1;
      ++m_nLine;
      // Removed before the checks below, so a source with CRLF line ends is not refused for its
      // carriage returns, nor do they count towards the length.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() > kModelTextMaxLine) {
        Fail(pError, "the line is longer than " + std::to_string(kModelTextMaxLine) + " characters");
        return false;
      }
      for (char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The unsigned value matters: where char is signed, a byte such as 0xE9 would be negative.
        // Comment lines are tested too, since they are passed over further down.
        if (u != '\t' && (u < 0x20 || u > 0x7E)) {
          Fail(pError, "the line holds a character that is not printable ASCII");
          return false;
        }
      }
      pLine->iNumber = m_nLine;
      pLine->Words.clear();
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks bring the scan here with an empty word, which the test drops.
        if (i > start) pLine->Words.push_back(line.substr(start, i - start));
      }
      if (pLine->Words.empty() || pLine->Words[0][0] == '#') continue;
      return true;
    }
    // The end of the text leaves pError untouched. Callers tell the end from a refused line by
    // whether strMessage is empty, so the error has to be empty before the first call.
    return false;
  }

  void Fail(SModelTextError* pError, std::string message) const {
    pError->iLine = m_nLine;
    pError->strMessage = std::move(message);
  }

 private:
  std::string_view m_Text;
  std::size_t m_Pos = 0;
  int m_nLine = 0;
};

std::string ModelTextQuoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// Always returns false, so a check can fill the error and leave in a single return statement.
bool ModelTextFail(SModelTextError* pError, int iLine, std::string message) {
  pError->iLine = iLine;
  pError->strMessage = std::move(message);
  return false;
}

bool ModelTextFloat(std::string_view word, const SModelTextLine& line, float* pValue, SModelTextError* pError) {
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "1.5x" fails. from_chars reads a point as the decimal sign
  // whatever the locale, takes no leading plus sign, and does accept "inf" and "nan", which the
  // finite test then refuses.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return ModelTextFail(pError, line.iNumber, ModelTextQuoted(word) + " is not a number");
  }
  if (std::fabs(value) > kModelTextMaxCoordinate) {
    return ModelTextFail(pError, line.iNumber, ModelTextQuoted(word) + " is larger than 1000000 in size");
  }
  *pValue = value;
  return true;
}

// A whole decimal number below limit.
bool ModelTextIndex(std::string_view word, const SModelTextLine& line, std::size_t limit, const char* pszWhat,
                    LONG* pValue, SModelTextError* pError) {
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // A number too large for the type gets the same message as one past the limit, since either way
  // it names something undefined. With four positions read, 3 passes and 4 is "not defined (4 so
  // far)". A minus sign fails as "not an index", because from_chars takes none for an unsigned
  // type.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && end == word.data() + word.size() && value >= limit)) {
    return ModelTextFail(pError, line.iNumber,
                         std::string(pszWhat) + " " + std::string(word) + " is not defined (" + std::to_string(limit) +
                             " so far)");
  }
  if (ec != std::errc() || end != word.data() + word.size()) {
    return ModelTextFail(pError, line.iNumber, ModelTextQuoted(word) + " is not an index");
  }
  *pValue = static_cast<LONG>(value);
  return true;
}

bool ModelTextArgs(const SModelTextLine& line, std::size_t count, SModelTextError* pError) {
  // Words[0] is the statement's keyword and does not count as a value. Callers index Words freely
  // once this has passed.
  const std::size_t given = line.Words.size() - 1;
  if (given == count) return true;
  return ModelTextFail(pError, line.iNumber,
                       ModelTextQuoted(line.Words[0]) + " takes " + std::to_string(count) + " value" +
                           (count == 1 ? "" : "s") + ", not " + std::to_string(given));
}

bool ModelTextName(std::string_view word, const SModelTextLine& line, std::size_t limit, SModelTextError* pError) {
  if (word.size() <= limit) return true;
  return ModelTextFail(pError, line.iNumber, "the name is longer than " + std::to_string(limit) + " characters");
}

bool ModelTextCount(std::size_t count, std::size_t limit, const SModelTextLine& line, const char* pszWhat,
                    SModelTextError* pError) {
  // Asked before an item is added: with a limit of 64, a count of 63 lets one more in and 64 does
  // not.
  if (count < limit) return true;
  return ModelTextFail(pError, line.iNumber, "more than " + std::to_string(limit) + " " + pszWhat);
}

// A draw range of the mesh being read, with the line that opened it.
struct SModelTextDraw {
  int iLine = 0;
  // Stays -1 for a draw that names no material.
  LONG iMaterial = -1;
  // The mesh's triangle count when the draw was opened. The draw owns the triangles from here up
  // to where the next draw begins, or to the mesh's end.
  std::size_t firstTriangle = 0;
};

// A node's key as written: its frame, position and angles (degrees about
// x, y and z).
struct SModelTextKey {
  long frame = 0;
  float af[6] = {};
};

// A camera's view as written: its frame, eye, target, field of view in
// degrees, near and far plane.
struct SModelTextView {
  long frame = 0;
  float af[9] = {};
};

// An animation as written, with sparse keys. Animate turns it into tracks once the whole text has
// been read.
struct SModelTextAnimation {
  int iLine = 0;
  std::string strName;
  long frames = 0;
  // Grown when a node gets its first key, so the list may be shorter than the number of nodes;
  // readers must check the size before indexing. Views grows the same way.
  std::vector<std::vector<SModelTextKey>> NodeKeys;   // by node
  std::vector<std::vector<SModelTextView>> Views;     // by camera
};

// A whole frame number below the frame count.
bool ModelTextFrame(std::string_view word, const SModelTextLine& line, long frames, long* pFrame,
                    SModelTextError* pError) {
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // frames is at least 1 here, since Animation refuses less, so the cast keeps its value and the
  // message's last frame is not negative. In an animation of 10 frames, 9 passes and 10 does not.
  if (ec == std::errc::result_out_of_range ||
      (ec == std::errc() && end == word.data() + word.size() && value >= static_cast<unsigned long>(frames))) {
    return ModelTextFail(pError, line.iNumber,
                         "frame " + std::string(word) + " is past the animation's last frame " +
                             std::to_string(frames - 1));
  }
  if (ec != std::errc() || end != word.data() + word.size()) {
    return ModelTextFail(pError, line.iNumber, ModelTextQuoted(word) + " is not a frame");
  }
  *pFrame = static_cast<long>(value);
  return true;
}

// The value at the frame of keys in rising frames: the first before them,
// the last after them, linear between.
template <typename Key, std::size_t N>
void ModelTextInterpolate(const std::vector<Key>& keys, long frame, float (&out)[N]) {
  // The list must not be empty; Animate calls this only for nodes and cameras that have keys.
  const Key* before = &keys.front();
  const Key* after = &keys.front();
  for (const Key& key : keys) {
    // With keys at frames 0 and 10 and frame 4 asked for, before stays at key 0 and after stops at
    // key 10, so t is 0.4 and values 0 and 5 give 2. On a key's own frame both point to that key.
    if (key.frame <= frame) before = &key;
    if (key.frame >= frame) {
      after = &key;
      break;
    }
    after = &key;
  }
  // Before the first key, after the last one and exactly on a key both pointers are equal; the
  // test avoids dividing by zero and returns that key's values.
  const float t = after->frame == before->frame
                      ? 0.0f
                      : static_cast<float>(frame - before->frame) / static_cast<float>(after->frame - before->frame);
  // Angles are blended as plain numbers: from 0 to 350 degrees the middle is 175, not a short turn
  // backwards.
  for (std::size_t i = 0; i < N; ++i) out[i] = before->af[i] + (after->af[i] - before->af[i]) * t;
}

// The camera record of a view: eye, unit direction to the target, the up
// vector square to it (world y made square), field of view in radians,
// near and far. False when the camera looks at its own position or
// straight up or down.
bool ModelTextCameraRecord(const float (&view)[9], SW3CameraRecord* pRecord) {
  const float d[3] = {view[3] - view[0], view[4] - view[1], view[5] - view[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Written as a negated comparison so that a length that is not a number is refused as well.
  if (!(length > 0.0f)) return false;
  const float dir[3] = {d[0] / length, d[1] / length, d[2] / length};
  // The direction's horizontal length. It nears 0 when looking straight up or down, where world y
  // has no part square to the direction and the divisions below would blow up.
  const float flat = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
  if (!(flat > 1e-4f)) return false;
  *pRecord = SW3CameraRecord();
  for (int i = 0; i < 3; ++i) {
    pRecord->af[i] = view[i];
    pRecord->af[3 + i] = dir[i];
  }
  // World y less its part along the direction, made unit length.
  pRecord->af[6] = -dir[0] * dir[1] / flat + 0.0f;  // never a negative zero
  // The y part before scaling is 1 - dir[1]^2, which equals flat^2 for a unit direction; divided
  // by the length flat, it leaves flat. A view from the origin to (0, 3, 4) has direction (0, 0.6,
  // 0.8), flat 0.8 and up vector (0, 0.8, -0.6).
  pRecord->af[7] = flat;
  pRecord->af[8] = -dir[2] * dir[1] / flat + 0.0f;
  pRecord->af[10] = view[6] * kW3DegreesToRadians;
  pRecord->af[11] = view[7];
  pRecord->af[12] = view[8];
  return true;
}

// Keeps one open section at a time and sends each line to the method for its keyword. Statements
// that open something new first call CloseMesh, since a mesh's last draw range and its collision
// triangles can be finished only when its last line is known. The model and animation set belong
// to the caller and are expected to be empty at the start. One parser reads one text.
class CModelTextParser {
 public:
  CModelTextParser(CW3ModelData* pModel, CW3AnimSet* pAnimSet, SModelTextError* pError)
      : m_pModel(pModel), m_pAnimSet(pAnimSet), m_pError(pError) {}

  bool Parse(const char* pText, std::size_t size) {
    if (size > kModelTextMaxBytes) {
      return ModelTextFail(m_pError, 0, "the text is larger than " + std::to_string(kModelTextMaxBytes) + " bytes");
    }
    CModelTextLines lines(pText, size);
    SModelTextLine line;
    bool bHeader = false;
    while (lines.Next(&line, m_pError)) {
      // The header is the first line that is neither blank nor a comment, so comments may stand
      // above it.
      if (!bHeader) {
        if (line.Words.size() != 2 || line.Words[0] != "model" || line.Words[1] != "1") {
          return ModelTextFail(m_pError, line.iNumber, "the first statement must be \"model 1\"");
        }
        bHeader = true;
        continue;
      }
      if (!Statement(line)) return false;
    }
    // Next returns false for a refused line as well as at the end; the message tells them apart.
    // Without this test a refused line would pass for the end of the text.
    if (!m_pError->strMessage.empty()) return false;
    if (!bHeader) return ModelTextFail(m_pError, 0, "the text holds no \"model 1\" statement");
    // No statement follows the last mesh to close it, so it is done here, before Animate reads the
    // finished meshes.
    if (!CloseMesh()) return false;
    if (m_pModel->m_Meshes.empty()) return ModelTextFail(m_pError, 0, "the model has no mesh");
    return Animate();
  }

 private:
  enum class ESection { None, Material, Mesh, Animation };

  bool Statement(const SModelTextLine& line) {
    const std::string_view keyword = line.Words[0];
    if (keyword == "material") return Material(line);
    if (keyword == "mesh") return Mesh(line);
    if (keyword == "node") return Node(line);
    if (keyword == "camera") return Camera(line);
    if (keyword == "light") return Light(line);
    if (keyword == "animation") return Animation(line);
    if (keyword == "key" || keyword == "view") {
      // The section test lets Key and View use m_Animations.back() without checking for an empty
      // list. Material and mesh statements below rely on their own section tests in the same way.
      if (m_Section != ESection::Animation) {
        return ModelTextFail(m_pError, line.iNumber, ModelTextQuoted(keyword) + " outside an animation");
      }
      return keyword == "key" ? Key(line) : View(line);
    }
    if (keyword == "texture" || keyword == "two-sided" || keyword == "object-shading") {
      if (m_Section != ESection::Material) {
        return ModelTextFail(m_pError, line.iNumber, ModelTextQuoted(keyword) + " outside a material");
      }
      if (keyword == "object-shading") return ObjectShading(line);
      return keyword == "texture" ? Texture(line) : TwoSided(line);
    }
    if (keyword == "position" || keyword == "normal" || keyword == "uv" || keyword == "vertex" || keyword == "draw" ||
        keyword == "triangle" || keyword == "attach" || keyword == "collide") {
      if (m_Section != ESection::Mesh) {
        return ModelTextFail(m_pError, line.iNumber, ModelTextQuoted(keyword) + " outside a mesh");
      }
      if (keyword == "position" || keyword == "normal") return Vector(line);
      if (keyword == "uv") return Uv(line);
      if (keyword == "vertex") return Vertex(line);
      if (keyword == "draw") return Draw(line);
      if (keyword == "attach") return Attach(line);
      if (keyword == "collide") return Collide(line);
      return Triangle(line);
    }
    return ModelTextFail(m_pError, line.iNumber, "unknown statement " + ModelTextQuoted(keyword));
  }

  bool Material(const SModelTextLine& line) {
    // CloseMesh runs last in the condition, so a fault in this line is reported before one in the
    // mesh it ends.
    if (!ModelTextArgs(line, 1, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxName, m_pError) ||
        !CloseMesh()) {
      return false;
    }
    if (!ModelTextCount(m_MaterialNames.size(), kModelTextMaxMaterials, line, "materials", m_pError)) return false;
    if (FindMaterial(line.Words[1]) >= 0) {
      return ModelTextFail(m_pError, line.iNumber, "material " + ModelTextQuoted(line.Words[1]) + " is defined twice");
    }
    // Names are kept here and materials in the model, pushed together, so an index into one list
    // fits the other. FindMaterial's result is stored in draw ranges on that ground.
    m_MaterialNames.emplace_back(line.Words[1]);
    CW3Material material;
    m_pModel->m_Materials.push_back(std::move(material));
    m_Section = ESection::Material;
    return true;
  }

  bool Texture(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 1, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxFileName, m_pError)) {
      return false;
    }
    CW3Material& material = m_pModel->m_Materials.back();
    // A material takes a single texture line, which fills layer 0; one without a texture keeps a
    // layer count of 0.
    if (material.m_iLayerCount != 0) return ModelTextFail(m_pError, line.iNumber, "the material has a texture already");
    // One layer: the texture times the lit colour, the texture's alpha.
    SW3MaterialLayer& layer = material.m_Layers[0];
    // A view has no terminating zero, so the word is copied into a string before c_str() is taken.
    // The names of meshes, nodes and cameras are made the same way.
    layer.strTexture = std::string(line.Words[1]).c_str();
    layer.dwMapping = 0;
    layer.dwAddress = 0;
    layer.dwColorOp = 3;    // modulate
    layer.dwColorArg1 = 5;  // texture
    layer.dwColorArg2 = 1;  // diffuse
    layer.dwAlphaOp = 1;    // first argument
    layer.dwAlphaArg1 = 5;
    layer.dwAlphaArg2 = 1;
    material.m_iLayerCount = 1;
    return true;
  }

  bool TwoSided(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 0, m_pError)) return false;
    m_pModel->m_Materials.back().m_dwFlags |= W3_MATERIAL_TWO_SIDED;
    return true;
  }

  // Shaded as a game object: the owner's colour where a "_pc." texture's
  // alpha says, and the fog of war in a last stage.
  bool ObjectShading(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 0, m_pError)) return false;
    m_pModel->m_Materials.back().m_bObjectShading = 1;
    return true;
  }

  bool Mesh(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 1, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxName, m_pError) ||
        !CloseMesh()) {
      return false;
    }
    if (!ModelTextCount(m_pModel->m_Meshes.size(), kModelTextMaxMeshes, line, "meshes", m_pError)) return false;
    for (const CW3Mesh& mesh : m_pModel->m_Meshes) {
      if (line.Words[1] == mesh.m_strName.GetText()) {
        return ModelTextFail(m_pError, line.iNumber, "mesh " + ModelTextQuoted(line.Words[1]) + " is defined twice");
      }
    }
    CW3Mesh mesh;
    mesh.m_strName = std::string(line.Words[1]).c_str();
    // Added while still unfinished, so later statements fill the mesh in place through
    // m_Meshes.back().
    m_pModel->m_Meshes.push_back(std::move(mesh));
    m_Section = ESection::Mesh;
    // Kept for errors found when the mesh is closed, since the line being read by then belongs to
    // another statement.
    m_nMeshLine = line.iNumber;
    m_Draws.clear();
    // One entry for each mesh, pushed together with it, so Animate can use the same index for both
    // lists.
    m_MeshNodes.push_back(-1);
    m_bCollide = false;
    return true;
  }

  // The mesh's triangles are picked: they join the model's collision set.
  bool Collide(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 0, m_pError)) return false;
    if (m_bCollide) return ModelTextFail(m_pError, line.iNumber, "the mesh collides already");
    // Only noted here: the triangles may still follow, so CloseMesh does the work.
    m_bCollide = true;
    return true;
  }

  // The mesh moves with the node's track.
  bool Attach(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 1, m_pError)) return false;
    if (m_MeshNodes.back() >= 0) return ModelTextFail(m_pError, line.iNumber, "the mesh is attached already");
    // The node must already be defined, and not between this mesh's own lines, because a node
    // statement closes the mesh.
    const LONG node = FindNode(line.Words[1]);
    if (node < 0) return ModelTextFail(m_pError, line.iNumber, "no node named " + ModelTextQuoted(line.Words[1]));
    m_MeshNodes.back() = node;
    return true;
  }

  bool Camera(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 1, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxName, m_pError) ||
        !CloseMesh()) {
      return false;
    }
    if (!ModelTextCount(m_pModel->m_NamedTracks.size(), kModelTextMaxCameras, line, "cameras", m_pError)) return false;
    if (FindCamera(line.Words[1]) >= 0) {
      // A camera needs a view in each animation and a view needs a camera defined before it, so
      // cameras have to stand above the first animation. One defined later makes Animate fail for
      // the animations before it.
      return ModelTextFail(m_pError, line.iNumber, "camera " + ModelTextQuoted(line.Words[1]) + " is defined twice");
    }
    CW3NamedTrack track;
    track.strName = std::string(line.Words[1]).c_str();
    // The camera's own index. Animate pushes camera tracks in the order of m_NamedTracks, so this
    // number finds the right track in any animation.
    track.iCameraTrack = static_cast<LONG>(m_pModel->m_NamedTracks.size());
    track.iValueTrack = -1;
    m_pModel->m_NamedTracks.push_back(std::move(track));
    return true;
  }

  // light <ambient r g b> <diffuse r g b> <direction x y z>: the model's
  // own light set, which lights it in portraits: white material colours,
  // no specular, colour factor 1.
  bool Light(const SModelTextLine& line) {
    // CloseMesh leaves no section open, and neither this statement nor a camera opens one, so a
    // section's statements cannot go on after it.
    if (!ModelTextArgs(line, 9, m_pError) || !CloseMesh()) return false;
    if (!m_pModel->m_LightSets.empty()) return ModelTextFail(m_pError, line.iNumber, "the model has a light already");
    float values[9];
    for (int i = 0; i < 9; ++i) {
      if (!ModelTextFloat(line.Words[1 + i], line, &values[i], m_pError)) return false;
    }
    for (int i = 0; i < 6; ++i) {
      // Just the six colour values are tested; they may exceed 1, and the three direction values
      // may be negative.
      if (values[i] < 0.0f) return ModelTextFail(m_pError, line.iNumber, "a colour of the light is below 0");
    }
    // Refuses a direction of three zeros. Any other is stored as written, without being made unit
    // length.
    if (values[6] == 0.0f && values[7] == 0.0f && values[8] == 0.0f) {
      return ModelTextFail(m_pError, line.iNumber, "the light's direction has no length");
    }
    CW3LightSet set{};
    for (int i = 0; i < 6; ++i) set.af[i] = 1.0f;  // material ambient and diffuse
    set.af[9] = 1.0f;                              // colour factor
    for (int i = 0; i < 6; ++i) set.af[10 + i] = values[i];
    // Values 6 to 8, the direction, land in slots 19 to 21, as the colours 0 to 5 landed in 10 to
    // 15.
    for (int i = 0; i < 3; ++i) set.af[19 + i] = values[6 + i];
    m_pModel->m_LightSets.push_back(set);
    m_pModel->m_dwFlags |= W3_MODEL_PORTRAIT_LIGHTS;
    return true;
  }

  bool Animation(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 2, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxName, m_pError) ||
        !CloseMesh()) {
      return false;
    }
    if (!ModelTextCount(m_Animations.size(), kModelTextMaxAnimations, line, "animations", m_pError)) return false;
    for (const SModelTextAnimation& animation : m_Animations) {
      if (animation.strName == line.Words[1]) {
        return ModelTextFail(m_pError, line.iNumber, "animation " + ModelTextQuoted(line.Words[1]) + " is defined twice");
      }
    }
    const std::string_view word = line.Words[2];
    long frames = 0;
    // Read as a signed number, so "-5" parses and is then refused by the range test with the same
    // message as a word that is no number.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), frames);
    if (ec != std::errc() || end != word.data() + word.size() || frames < 1 || frames > kModelTextMaxFrames) {
      return ModelTextFail(m_pError, line.iNumber,
                           ModelTextQuoted(word) + " is not a frame count from 1 to " +
                               std::to_string(kModelTextMaxFrames));
    }
    SModelTextAnimation animation;
    // Animate reports missing or unusable views against this line, long after it was read.
    animation.iLine = line.iNumber;
    animation.strName = std::string(line.Words[1]);
    animation.frames = frames;
    m_Animations.push_back(std::move(animation));
    m_Section = ESection::Animation;
    return true;
  }

  // key <node> <frame> <x> <y> <z> <about x> <about y> <about z>
  bool Key(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 8, m_pError)) return false;
    SModelTextAnimation& animation = m_Animations.back();
    const LONG node = FindNode(line.Words[1]);
    if (node < 0) return ModelTextFail(m_pError, line.iNumber, "no node named " + ModelTextQuoted(line.Words[1]));
    SModelTextKey key;
    if (!ModelTextFrame(line.Words[2], line, animation.frames, &key.frame, m_pError)) return false;
    for (int i = 0; i < 6; ++i) {
      if (!ModelTextFloat(line.Words[3 + i], line, &key.af[i], m_pError)) return false;
    }
    // The list grows up to the node's index: a first key for node 3 makes four lists, the first
    // three empty. Empty lists count as "no keys" later on.
    if (animation.NodeKeys.size() <= static_cast<std::size_t>(node)) animation.NodeKeys.resize(static_cast<std::size_t>(node) + 1);
    std::vector<SModelTextKey>& keys = animation.NodeKeys[static_cast<std::size_t>(node)];
    // Frames must rise strictly within one node, which ModelTextInterpolate relies on. Keys of
    // different nodes may be mixed freely, as each node has its own list.
    if (!keys.empty() && keys.back().frame >= key.frame) {
      return ModelTextFail(m_pError, line.iNumber,
                           "frame " + std::to_string(key.frame) + " of node " + ModelTextQuoted(line.Words[1]) +
                               " does not come after its frame " + std::to_string(keys.back().frame));
    }
    keys.push_back(key);
    return true;
  }

  // view <camera> <frame> <eye x y z> <target x y z> <fov> <near> <far>
  bool View(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 11, m_pError)) return false;
    SModelTextAnimation& animation = m_Animations.back();
    const LONG camera = FindCamera(line.Words[1]);
    if (camera < 0) return ModelTextFail(m_pError, line.iNumber, "no camera named " + ModelTextQuoted(line.Words[1]));
    SModelTextView view;
    if (!ModelTextFrame(line.Words[2], line, animation.frames, &view.frame, m_pError)) return false;
    for (int i = 0; i < 9; ++i) {
      if (!ModelTextFloat(line.Words[3 + i], line, &view.af[i], m_pError)) return false;
    }
    // The negated form refuses a value that is not a number as well; 0 and 180 themselves are both
    // refused.
    if (!(view.af[6] > 0.0f && view.af[6] < 180.0f)) {
      return ModelTextFail(m_pError, line.iNumber, "the field of view is not between 0 and 180 degrees");
    }
    if (!(view.af[7] > 0.0f && view.af[8] > view.af[7])) {
      return ModelTextFail(m_pError, line.iNumber, "the near plane is not above 0 and below the far plane");
    }
    // Built just to test the view, so that a bad one is reported with its own line. The record is
    // thrown away, and Animate builds those of all frames from the interpolated values.
    SW3CameraRecord record;
    if (!ModelTextCameraRecord(view.af, &record)) {
      return ModelTextFail(m_pError, line.iNumber, "the camera looks at its own place or straight up or down");
    }
    if (animation.Views.size() <= static_cast<std::size_t>(camera)) animation.Views.resize(static_cast<std::size_t>(camera) + 1);
    std::vector<SModelTextView>& views = animation.Views[static_cast<std::size_t>(camera)];
    if (!views.empty() && views.back().frame >= view.frame) {
      return ModelTextFail(m_pError, line.iNumber,
                           "frame " + std::to_string(view.frame) + " of camera " + ModelTextQuoted(line.Words[1]) +
                               " does not come after its frame " + std::to_string(views.back().frame));
    }
    views.push_back(view);
    return true;
  }

  // The animation set: a track for every node that is keyed or has a mesh
  // attached (numbered in the order of the nodes), one key per frame; a
  // node without keys in an animation keeps its rest pose there. Every
  // camera has a view in every animation.
  bool Animate() {
    const std::size_t nodeCount = m_pModel->m_NamedNodes.size();
    // Found in two passes, over attached meshes and over keys of all animations, because the
    // animations must agree on which nodes have tracks. A node keyed in one animation therefore
    // gets a track in the others too.
    std::vector<bool> tracked(nodeCount, false);
    for (LONG node : m_MeshNodes) {
      if (node >= 0) tracked[static_cast<std::size_t>(node)] = true;
    }
    for (const SModelTextAnimation& animation : m_Animations) {
      for (std::size_t node = 0; node < animation.NodeKeys.size(); ++node) {
        if (!animation.NodeKeys[node].empty()) tracked[node] = true;
      }
    }
    std::vector<LONG> columns(nodeCount, -1);
    LONG next = 0;
    for (std::size_t node = 0; node < nodeCount; ++node) {
      // Tracks are numbered without gaps: if the first and third of three nodes are tracked,
      // columns becomes 0, -1, 1.
      if (tracked[node]) columns[node] = next++;
    }
    // With no animations there are no keys, so next can be above 0 here only because of attached
    // meshes. Nodes that are merely defined need no animation.
    if (m_Animations.empty() && (next > 0 || !m_pModel->m_NamedTracks.empty())) {
      return ModelTextFail(m_pError, 0, "the model has cameras or attached meshes but no animation");
    }
    // Untracked nodes get -1 here, the same mark Node gives a new one.
    for (std::size_t node = 0; node < nodeCount; ++node) m_pModel->m_NamedNodes[node].iTrack = columns[node];
    for (std::size_t mesh = 0; mesh < m_MeshNodes.size(); ++mesh) {
      if (m_MeshNodes[mesh] >= 0) m_pModel->m_Meshes[mesh].m_iTransformTrack = columns[static_cast<std::size_t>(m_MeshNodes[mesh])];
    }
    // The pose of a node without keys in an animation: no shift, scale 1 and a rotation whose w is
    // 1.
    SW3NodeKey rest;
    rest.vTranslation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    rest.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    rest.qRotation.w = 1.0f;
    const D3DXVECTOR3 unit(1.0f, 1.0f, 1.0f);
    for (const SModelTextAnimation& source : m_Animations) {
      SW3Animation animation;
      animation.strName = source.strName.c_str();
      animation.iFrameCount = static_cast<LONG>(source.frames);
      for (std::size_t node = 0; node < nodeCount; ++node) {
        // Skipping the same nodes as the numbering above, in the same order, keeps a track's place
        // in NodeTracks equal to its number in columns.
        if (!tracked[node]) continue;
        SW3NodeTrack track;
        track.strName = m_pModel->m_NamedNodes[node].strName;
        const std::vector<SModelTextKey>* keys = node < source.NodeKeys.size() ? &source.NodeKeys[node] : nullptr;
        if (keys == nullptr || keys->empty()) {
          // A single key stands for the whole animation here, whereas a keyed node gets one for
          // each frame.
          track.Keys.push_back(rest);
        } else {
          for (long frame = 0; frame < source.frames; ++frame) {
            float value[6];
            ModelTextInterpolate(*keys, frame, value);
            const D3DXVECTOR3 position(value[0], value[1], value[2]);
            const D3DXVECTOR3 angles(value[3], value[4], value[5]);
            D3DXMATRIX matrix;
            // Position and angles are interpolated first and turned into a matrix per frame, from
            // which the stored key is taken. The source has no scale, so it is 1 throughout.
            W3MakeTransform(&matrix, &angles, &position, &unit);
            track.Keys.push_back(W3KeyFromMatrix(&matrix));
          }
        }
        animation.NodeTracks.push_back(std::move(track));
      }
      for (std::size_t camera = 0; camera < m_pModel->m_NamedTracks.size(); ++camera) {
        const std::vector<SModelTextView>* views = camera < source.Views.size() ? &source.Views[camera] : nullptr;
        const std::string cameraName = ModelTextQuoted(m_pModel->m_NamedTracks[camera].strName.GetText());
        // There is no rest view to fall back on, so a camera without views is an error, unlike a
        // node without keys.
        if (views == nullptr || views->empty()) {
          return ModelTextFail(m_pError, source.iLine,
                               "animation " + ModelTextQuoted(source.strName) + " has no view of camera " + cameraName);
        }
        std::vector<SW3CameraRecord> records;
        for (long frame = 0; frame < source.frames; ++frame) {
          float value[9];
          ModelTextInterpolate(*views, frame, value);
          SW3CameraRecord record;
          // Two good views can have a bad one between them: with the eye fixed at the origin and
          // the target going from z = 1 at frame 0 to z = -1 at frame 2, it meets the eye at frame
          // 1. Hence the second test, reported with the frame, as no source line holds it.
          if (!ModelTextCameraRecord(value, &record)) {
            return ModelTextFail(m_pError, source.iLine,
                                 "camera " + cameraName + " looks at its own place or straight up or down at frame " +
                                     std::to_string(frame));
          }
          records.push_back(record);
        }
        animation.CameraTracks.push_back(std::move(records));
      }
      m_pAnimSet->m_Animations.push_back(std::move(animation));
    }
    return true;
  }

  bool Node(const SModelTextLine& line) {
    if (!ModelTextArgs(line, 1, m_pError) || !ModelTextName(line.Words[1], line, kModelTextMaxName, m_pError) ||
        !CloseMesh()) {
      return false;
    }
    if (!ModelTextCount(m_pModel->m_NamedNodes.size(), kModelTextMaxNodes, line, "nodes", m_pError)) return false;
    for (const CW3NamedNode& node : m_pModel->m_NamedNodes) {
      if (line.Words[1] == node.strName.GetText()) {
        return ModelTextFail(m_pError, line.iNumber, "node " + ModelTextQuoted(line.Words[1]) + " is defined twice");
      }
    }
    CW3NamedNode node;
    node.strName = std::string(line.Words[1]).c_str();
    node.iTrack = -1;
    m_pModel->m_NamedNodes.push_back(std::move(node));
    // CloseMesh has already reset the section; a node takes no statements of its own.
    m_Section = ESection::None;
    return true;
  }

  bool Vector(const SModelTextLine& line) {
    CW3Mesh& mesh = m_pModel->m_Meshes.back();
    const bool bNormal = line.Words[0] == "normal";
    // Positions and normals share the parsing but go to separate lists, each with its own count
    // against the limit.
    std::vector<SW3Float3>& list = bNormal ? mesh.m_Normals : mesh.m_Positions;
    if (!ModelTextArgs(line, 3, m_pError) ||
        !ModelTextCount(list.size(), kModelTextMaxVertices, line, bNormal ? "normals" : "positions", m_pError)) {
      return false;
    }
    SW3Float3 v;
    if (!ModelTextFloat(line.Words[1], line, &v.x, m_pError) || !ModelTextFloat(line.Words[2], line, &v.y, m_pError) ||
        !ModelTextFloat(line.Words[3], line, &v.z, m_pError)) {
      return false;
    }
    // Normals are kept as written, so they need not have length 1; three zeros give no direction
    // and are refused.
    if (bNormal && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
      return ModelTextFail(m_pError, line.iNumber, "the normal has no length");
    }
    list.push_back(v);
    return true;
  }

  bool Uv(const SModelTextLine& line) {
    CW3Mesh& mesh = m_pModel->m_Meshes.back();
    if (!ModelTextArgs(line, 2, m_pError) ||
        !ModelTextCount(mesh.m_TexCoords.size(), kModelTextMaxVertices, line, "uvs", m_pError)) {
      return false;
    }
    SW3Float2 uv;
    if (!ModelTextFloat(line.Words[1], line, &uv.u, m_pError) || !ModelTextFloat(line.Words[2], line, &uv.v, m_pError)) {
      return false;
    }
    mesh.m_TexCoords.push_back(uv);
    return true;
  }

  bool Vertex(const SModelTextLine& line) {
    CW3Mesh& mesh = m_pModel->m_Meshes.back();
    if (!ModelTextArgs(line, 3, m_pError) ||
        !ModelTextCount(mesh.m_Corners.size(), kModelTextMaxVertices, line, "vertices", m_pError)) {
      return false;
    }
    SW3Corner corner;
    // A vertex is three indexes, one into each list of this mesh. They are checked against what
    // has been read so far, so CollideMesh can later follow iPosition without a test of its own.
    if (!ModelTextIndex(line.Words[1], line, mesh.m_Positions.size(), "position", &corner.iPosition, m_pError) ||
        !ModelTextIndex(line.Words[2], line, mesh.m_Normals.size(), "normal", &corner.iNormal, m_pError) ||
        !ModelTextIndex(line.Words[3], line, mesh.m_TexCoords.size(), "uv", &corner.iTexCoord, m_pError)) {
      return false;
    }
    mesh.m_Corners.push_back(corner);
    return true;
  }

  bool Draw(const SModelTextLine& line) {
    // Zero or one value is allowed. With two or more, ModelTextArgs is sure to fail and is called
    // for its message.
    if (line.Words.size() > 2) return ModelTextArgs(line, 1, m_pError);
    SModelTextDraw draw;
    draw.iLine = line.iNumber;
    // Taken as the count of triangles so far, which is the index the next triangle will get.
    draw.firstTriangle = m_pModel->m_Meshes.back().m_Triangles.size();
    if (line.Words.size() == 2) {
      draw.iMaterial = FindMaterial(line.Words[1]);
      if (draw.iMaterial < 0) {
        return ModelTextFail(m_pError, line.iNumber, "no material named " + ModelTextQuoted(line.Words[1]));
      }
    }
    // The draw before this one ends here and must have triangles. It has to be closed before the
    // push, because CloseDraw works on m_Draws.back().
    if (!m_Draws.empty() && !CloseDraw()) return false;
    m_Draws.push_back(draw);
    return true;
  }

  bool Triangle(const SModelTextLine& line) {
    CW3Mesh& mesh = m_pModel->m_Meshes.back();
    if (!ModelTextArgs(line, 3, m_pError)) return false;
    // Each triangle must belong to a draw range; one before the first draw would fall into none.
    if (m_Draws.empty()) return ModelTextFail(m_pError, line.iNumber, "a triangle before the mesh's first \"draw\"");
    if (!ModelTextCount(mesh.m_Triangles.size(), kModelTextMaxTriangles, line, "triangles", m_pError)) return false;
    SW3Triangle triangle;
    for (int i = 0; i < 3; ++i) {
      if (!ModelTextIndex(line.Words[1 + i], line, mesh.m_Corners.size(), "vertex", &triangle.aiCorners[i], m_pError)) {
        return false;
      }
    }
    mesh.m_Triangles.push_back(triangle);
    return true;
  }

  // The last draw range of the mesh becomes a list of triangles over the
  // vertices it uses.
  bool CloseDraw() {
    CW3Mesh& mesh = m_pModel->m_Meshes.back();
    const SModelTextDraw& draw = m_Draws.back();
    // Works because triangles are only ever appended: those of the last draw are the ones from
    // firstTriangle to the end of the list.
    const std::size_t count = mesh.m_Triangles.size() - draw.firstTriangle;
    // Also guards the next line, which reads the draw's first triangle.
    if (count == 0) return ModelTextFail(m_pError, draw.iLine, "the draw has no triangles");
    LONG lowest = mesh.m_Triangles[draw.firstTriangle].aiCorners[0];
    LONG highest = lowest;
    for (std::size_t t = draw.firstTriangle; t < mesh.m_Triangles.size(); ++t) {
      for (LONG corner : mesh.m_Triangles[t].aiCorners) {
        lowest = corner < lowest ? corner : lowest;
        highest = corner > highest ? corner : highest;
      }
    }
    SW3DrawRange range;
    range.iPrimitiveType = 4;  // triangle list
    // Counted in indexes, three to a triangle.
    range.iStartIndex = static_cast<LONG>(draw.firstTriangle * 3);
    range.iPrimitiveCount = static_cast<LONG>(count);
    range.iMaterial = draw.iMaterial;
    range.iMinVertex = lowest;
    // The span from lowest to highest, whether or not each vertex in it is used. Triangles 4 5 6
    // and 6 7 4, read after ten others, give start index 30, two primitives, lowest vertex 4 and a
    // count of 7 - 4 + 1 = 4.
    range.iVertexCount = highest - lowest + 1;
    mesh.m_DrawRanges.push_back(std::move(range));
    return true;
  }

  // Ends the open section and, if that was a mesh, finishes it. Resetting m_Section first makes a
  // second call do nothing, so statements can call this without knowing what came before.
  bool CloseMesh() {
    const ESection section = m_Section;
    m_Section = ESection::None;
    if (section != ESection::Mesh) return true;
    // Asks whether the mesh had a draw at all; a draw without triangles is caught by CloseDraw
    // just below.
    if (m_Draws.empty()) {
      return ModelTextFail(m_pError, m_nMeshLine,
                           "mesh " + ModelTextQuoted(m_pModel->m_Meshes.back().m_strName.GetText()) + " has no triangles");
    }
    if (!CloseDraw()) return false;
    m_Draws.clear();
    return !m_bCollide || CollideMesh();
  }

  // The mesh's triangles, as its positions place them, into the collision
  // set; a triangle of no area is left out. The set does not follow the
  // nodes, so an attached mesh cannot collide.
  bool CollideMesh() {
    m_bCollide = false;
    const CW3Mesh& mesh = m_pModel->m_Meshes.back();
    // Tested here and not in Attach or Collide, because the two statements may come in either
    // order.
    if (m_MeshNodes.back() >= 0) {
      return ModelTextFail(m_pError, m_nMeshLine,
                           "mesh " + ModelTextQuoted(mesh.m_strName.GetText()) + " is attached and cannot collide");
    }
    // All colliding meshes share the first set, made when the first of them is closed. A model
    // without any keeps an empty list.
    if (m_pModel->m_CollisionSets.empty()) m_pModel->m_CollisionSets.emplace_back();
    std::vector<SW3CollisionTriangle>& set = m_pModel->m_CollisionSets.front();
    for (const SW3Triangle& triangle : mesh.m_Triangles) {
      float corner[3][3];
      for (int i = 0; i < 3; ++i) {
        // From triangle to corner to position: the indexes were checked when the lines were read,
        // and the lists have not shrunk since.
        const SW3Corner& vertex = mesh.m_Corners[static_cast<std::size_t>(triangle.aiCorners[i])];
        const SW3Float3& p = mesh.m_Positions[static_cast<std::size_t>(vertex.iPosition)];
        corner[i][0] = p.x;
        corner[i][1] = p.y;
        corner[i][2] = p.z;
      }
      SW3CollisionTriangle collision;
      if (W3MakeCollisionTriangle(corner[0], corner[1], corner[2], &collision)) set.push_back(collision);
    }
    return true;
  }

  // The index of the first node with this name, or -1. Names are unique, as Node refuses a second
  // one, and compare by exact case. FindCamera and FindMaterial follow the same pattern.
  LONG FindNode(std::string_view name) const {
    for (std::size_t i = 0; i < m_pModel->m_NamedNodes.size(); ++i) {
      if (name == m_pModel->m_NamedNodes[i].strName.GetText()) return static_cast<LONG>(i);
    }
    return -1;
  }

  LONG FindCamera(std::string_view name) const {
    for (std::size_t i = 0; i < m_pModel->m_NamedTracks.size(); ++i) {
      if (name == m_pModel->m_NamedTracks[i].strName.GetText()) return static_cast<LONG>(i);
    }
    return -1;
  }

  LONG FindMaterial(std::string_view name) const {
    for (std::size_t i = 0; i < m_MaterialNames.size(); ++i) {
      if (m_MaterialNames[i] == name) return static_cast<LONG>(i);
    }
    return -1;
  }

  CW3ModelData* m_pModel;
  CW3AnimSet* m_pAnimSet;
  SModelTextError* m_pError;
  ESection m_Section = ESection::None;
  // By material index, in step with the model's m_Materials.
  std::vector<std::string> m_MaterialNames;
  std::vector<LONG> m_MeshNodes;  // by mesh: the node it is attached to, or -1
  std::vector<SModelTextAnimation> m_Animations;
  // The draws of the open mesh; emptied when a mesh opens and again when it closes.
  std::vector<SModelTextDraw> m_Draws;
  int m_nMeshLine = 0;
  bool m_bCollide = false;  // the open mesh's triangles join the collision set
};

bool ModelPictureHexColour(std::string_view word, DWORD* pColour) {
  // The fixed length refuses short forms, and from_chars takes no "0x" in base 16. The colour
  // starts out opaque: "FF8000" becomes 0xFFFF8000, and an alpha statement may change the top byte
  // later.
  if (word.size() != 6) return false;
  DWORD value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  *pColour = 0xFF000000u | value;
  return true;
}

// Two hexadecimal digits: an alpha from 00 (clear) to FF (opaque).
bool ModelPictureHexAlpha(std::string_view word, DWORD* pAlpha) {
  if (word.size() != 2) return false;
  DWORD value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  *pAlpha = value;
  return true;
}

// A whole number from 0 to the picture's largest side.
bool ModelPictureCoordinate(std::string_view word, int* pValue) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Being unsigned, the value cannot be negative, and the upper bound is tested before the cast to
  // int.
  if (ec != std::errc() || end != word.data() + word.size() || value > static_cast<unsigned>(kModelPictureMaxSide)) {
    return false;
  }
  *pValue = static_cast<int>(value);
  return true;
}

// A side of a picture (a power of two) or of a bitmap (any whole number),
// from 1 to the largest.
bool ModelPictureSide(std::string_view word, const SModelTextLine& line, bool bBitmap, int* pSide,
                      SModelTextError* pError) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  const bool bNumber = ec == std::errc() && end == word.data() + word.size();
  if (!bNumber || value == 0 || value > static_cast<unsigned>(kModelPictureMaxSide) ||
      (!bBitmap && (value & (value - 1)) != 0)) {
    return ModelTextFail(pError, line.iNumber,
                         ModelTextQuoted(word) + (bBitmap ? " is not a whole number from 1 to " :
                                                            " is not a power of two from 1 to ") +
                             std::to_string(kModelPictureMaxSide));
  }
  *pSide = static_cast<int>(value);
  return true;
}

// Reads the size, then colours, rows, fills and rectangles, writing texels in order from the top
// left. The caller must hand in an empty picture, since rows are appended to Texels, and an empty
// error, since a message in it is taken for a refused line.
bool ModelPictureParseLines(const char* pText, std::size_t size, SModelPicture* pPicture, SModelTextError* pError) {
  if (size > kModelTextMaxBytes) {
    return ModelTextFail(pError, 0, "the text is larger than " + std::to_string(kModelTextMaxBytes) + " bytes");
  }
  CModelTextLines lines(pText, size);
  SModelTextLine line;
  // The four tables are indexed by the key's character code. The line reader lets through only
  // printable ASCII, so a key is a single visible character; even '#' works, because it marks a
  // comment only at the start of a line's first word.
  DWORD colours[256] = {};
  bool defined[256] = {};
  bool hasAlpha[256] = {};
  bool used[256] = {};
  std::size_t colourCount = 0;
  // Doubles as the "header seen" flag, since line numbers begin at 1.
  int headerLine = 0;
  int rows = 0;
  bool filled = false;
  // The key of a statement's first value: one character, defined earlier.
  auto definedKey = [&](const SModelTextLine& keyLine, unsigned char* pKey) {
    // Reads Words[1] unchecked, so callers must run ModelTextArgs first, as the conditions with ||
    // do.
    const std::string_view word = keyLine.Words[1];
    if (word.size() != 1) {
      return ModelTextFail(pError, keyLine.iNumber, "the key " + ModelTextQuoted(word) + " is not one character");
    }
    *pKey = static_cast<unsigned char>(word[0]);
    if (!defined[*pKey]) return ModelTextFail(pError, keyLine.iNumber, "no colour for the key " + ModelTextQuoted(word));
    return true;
  };
  while (lines.Next(&line, pError)) {
    const std::string_view keyword = line.Words[0];
    if (headerLine == 0) {
      if ((keyword != "picture" && keyword != "bitmap") || line.Words.size() != 3) {
        return ModelTextFail(pError, line.iNumber,
                             "the first statement must be \"picture <width> <height>\" or \"bitmap <width> <height>\"");
      }
      // Set before the sides are read, because it decides whether they must be powers of two.
      pPicture->bBitmap = keyword == "bitmap";
      if (!ModelPictureSide(line.Words[1], line, pPicture->bBitmap, &pPicture->iWidth, pError) ||
          !ModelPictureSide(line.Words[2], line, pPicture->bBitmap, &pPicture->iHeight, pError)) {
        return false;
      }
      headerLine = line.iNumber;
      continue;
    }
    if (keyword == "colour") {
      if (!ModelTextArgs(line, 2, pError)) return false;
      if (line.Words[1].size() != 1) {
        return ModelTextFail(pError, line.iNumber, "the key " + ModelTextQuoted(line.Words[1]) + " is not one character");
      }
      const unsigned char key = static_cast<unsigned char>(line.Words[1][0]);
      if (defined[key]) return ModelTextFail(pError, line.iNumber, "the key " + ModelTextQuoted(line.Words[1]) + " is defined twice");
      if (!ModelTextCount(colourCount, kModelPictureMaxColours, line, "colours", pError)) return false;
      if (!ModelPictureHexColour(line.Words[2], &colours[key])) {
        return ModelTextFail(pError, line.iNumber, ModelTextQuoted(line.Words[2]) + " is not a colour RRGGBB");
      }
      // Colours may be defined at any point before their first use, also after the rows, for
      // instance for a rectangle.
      defined[key] = true;
      ++colourCount;
      continue;
    }
    if (keyword == "row") {
      if (!ModelTextArgs(line, 1, pError)) return false;
      if (filled) return ModelTextFail(pError, line.iNumber, "a filled picture takes no rows");
      // Comes before the width test and keeps Texels from growing beyond width times height.
      if (rows == pPicture->iHeight) {
        return ModelTextFail(pError, line.iNumber, "more than " + std::to_string(pPicture->iHeight) + " rows");
      }
      const std::string_view row = line.Words[1];
      if (row.size() != static_cast<std::size_t>(pPicture->iWidth)) {
        return ModelTextFail(pError, line.iNumber,
                             "the row has " + std::to_string(row.size()) + " texels, not " +
                                 std::to_string(pPicture->iWidth));
      }
      for (char c : row) {
        const unsigned char key = static_cast<unsigned char>(c);
        if (!defined[key]) return ModelTextFail(pError, line.iNumber, "no colour for the key " + ModelTextQuoted(std::string_view(&c, 1)));
        // Stores the colour itself and not the key, so later changes to the key's entry would not
        // reach this texel.
        pPicture->Texels.push_back(colours[key]);
        used[key] = true;
      }
      ++rows;
      continue;
    }
    if (keyword == "alpha") {
      unsigned char key = 0;
      if (!ModelTextArgs(line, 2, pError) || !definedKey(line, &key)) return false;
      if (hasAlpha[key]) {
        return ModelTextFail(pError, line.iNumber, "the key " + ModelTextQuoted(line.Words[1]) + " has an alpha already");
      }
      // An alpha arriving after the key was used would leave earlier texels opaque and later ones
      // not; the order is enforced instead.
      if (used[key]) {
        return ModelTextFail(pError, line.iNumber,
                             "the key " + ModelTextQuoted(line.Words[1]) + " is used before its alpha");
      }
      DWORD alpha = 0;
      if (!ModelPictureHexAlpha(line.Words[2], &alpha)) {
        return ModelTextFail(pError, line.iNumber, ModelTextQuoted(line.Words[2]) + " is not an alpha AA");
      }
      // Swaps the top byte and keeps the colour: 0xFFFF8000 with alpha 80 becomes 0x80FF8000.
      colours[key] = (colours[key] & 0x00FFFFFFu) | (alpha << 24);
      hasAlpha[key] = true;
      continue;
    }
    if (keyword == "fill") {
      unsigned char key = 0;
      if (!ModelTextArgs(line, 1, pError) || !definedKey(line, &key)) return false;
      if (filled) return ModelTextFail(pError, line.iNumber, "the picture is filled already");
      if (rows != 0) return ModelTextFail(pError, line.iNumber, "\"fill\" must come before the rows");
      pPicture->Texels.assign(static_cast<std::size_t>(pPicture->iWidth) * static_cast<std::size_t>(pPicture->iHeight),
                              colours[key]);
      used[key] = true;
      filled = true;
      // Counts as all rows given, so rectangles are allowed from here on and the check at the end
      // passes.
      rows = pPicture->iHeight;
      continue;
    }
    if (keyword == "rect") {
      unsigned char key = 0;
      if (!ModelTextArgs(line, 5, pError) || !definedKey(line, &key)) return false;
      // Texels has its full size once all rows are there, which the writes below depend on.
      if (rows != pPicture->iHeight) {
        return ModelTextFail(pError, line.iNumber, "\"rect\" must come after all rows (or \"fill\")");
      }
      int box[4] = {};
      for (int i = 0; i < 4; ++i) {
        if (!ModelPictureCoordinate(line.Words[2 + i], &box[i])) {
          return ModelTextFail(pError, line.iNumber,
                               ModelTextQuoted(line.Words[2 + i]) + " is not a whole number from 0 to " +
                                   std::to_string(kModelPictureMaxSide));
        }
      }
      const int x = box[0], y = box[1], width = box[2], height = box[3];
      // The edges are exclusive: in a picture 8 wide, x 6 with width 2 reaches 8 and fits, while
      // width 3 does not. A rectangle partly outside is refused, not cut.
      if (width == 0 || height == 0 || x + width > pPicture->iWidth || y + height > pPicture->iHeight) {
        return ModelTextFail(pError, line.iNumber,
                             "the rectangle " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 std::to_string(width) + " " + std::to_string(height) +
                                 " is empty or not inside the picture");
      }
      for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
          // Overwrites what was there, so of overlapping rectangles the last one shows. The alpha
          // is written with the colour and not blended.
          pPicture->Texels[static_cast<std::size_t>(row) * static_cast<std::size_t>(pPicture->iWidth) +
                           static_cast<std::size_t>(column)] = colours[key];
        }
      }
      used[key] = true;
      continue;
    }
    return ModelTextFail(pError, line.iNumber, "unknown statement " + ModelTextQuoted(keyword));
  }
  if (!pError->strMessage.empty()) return false;
  if (headerLine == 0) return ModelTextFail(pError, 0, "the text holds no \"picture\" statement");
  // Catches both missing rows and a picture with no rows at all. Reported at the size statement,
  // where the expected height stands.
  if (rows != pPicture->iHeight) {
    return ModelTextFail(pError, headerLine,
                         "the picture has " + std::to_string(rows) + " rows, not " + std::to_string(pPicture->iHeight));
  }
  return true;
}

}  // namespace

DWORD ModelTextParse(const char* pText, std::size_t size, CW3ModelData* pModel, CW3AnimSet* pAnimSet,
                     SModelTextError* pError) {
  *pModel = CW3ModelData();
  // All three outputs are emptied first: the parser appends to the model and the set, and an old
  // error message would be taken for a refused line.
  pAnimSet->m_Animations.clear();
  *pError = SModelTextError();
  CModelTextParser parser(pModel, pAnimSet, pError);
  if (parser.Parse(pText, size)) return XXX_OK;
  *pModel = CW3ModelData();
  // The parser fills its targets as it goes, so a failure can leave half a model; it is dropped
  // here and the error alone remains.
  pAnimSet->m_Animations.clear();
  return XXX_E_BADFORMAT;
}

DWORD ModelTextParse(const char* pText, std::size_t size, CW3ModelData* pModel, SModelTextError* pError) {
  // For callers that want no animations: they are parsed and checked all the same, so a bad one
  // still fails the text, and then dropped.
  CW3AnimSet animations;
  return ModelTextParse(pText, size, pModel, &animations, pError);
}

DWORD ModelPictureParse(const char* pText, std::size_t size, SModelPicture* pPicture, SModelTextError* pError) {
  *pPicture = SModelPicture();
  *pError = SModelTextError();
  // Follows the same pattern as ModelTextParse: emptied before, emptied again on failure, with the
  // error kept.
  if (ModelPictureParseLines(pText, size, pPicture, pError)) return XXX_OK;
  *pPicture = SModelPicture();
  return XXX_E_BADFORMAT;
}

std::string ModelTextErrorText(const char* pszFile, const SModelTextError& error) {
  std::string text = pszFile != nullptr ? pszFile : "";
  if (error.iLine > 0) text += ":" + std::to_string(error.iLine);
  return text + ": " + error.strMessage;
}
