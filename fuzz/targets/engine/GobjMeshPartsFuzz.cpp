// Object files from data folders, as the drawing code uses them: a GOBJ file
// that reads becomes an object on the recording Direct3D backend, which
// builds its mesh parts and buffers, takes every animation's first and last
// pose with a blended second animation, refills morphing and coloured
// parts, blends light sets and uploads the cell constants of grid meshes.
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/tests/GobjSamples.h"
#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3D9Null.h"

namespace {


// The device, kept for the whole run.
CW3Device* MeshPartsDevice() {
  static CW3Device* device = FuzzCreateRecordingDevice();
  return device;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  CW3ModelData model;
  CW3AnimSet anims;
  const DWORD read = W3ReadGobj(data, static_cast<UINT>(size), &model, &anims);
  if (XxxFailed(read)) return false;
  CW3Device* device = MeshPartsDevice();
  bool realized = false;
  {
    CW3Object object;
    if (object.InitFromModel(device, nullptr, "fuzz", model, anims.m_Animations, false, 0, nullptr) != XXX_OK) {
      std::abort();
    }
    realized = object.Realize() == XXX_OK;
    if (realized && object.GetPartCount() != model.m_Meshes.size()) std::abort();
    const LONG count = object.GetAnimCount();
    for (LONG a = 0; realized && a < count; ++a) {
      object.SetBlendAnim(count - 1 - a, object.GetAnimFrameCount(a), 0.5f);
      object.SetAnimFrame(a, 0, 0);
      object.SetAnimPosition(a, 1.0f, 0);
      object.EvalAnim(a, object.GetAnimFrameCount(a), 0);
    }
    object.SetBlendAnim(-1, 0, 0.0f);
    // Every draw over the file's ranges, palettes and flags.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    object.Draw(identity, 0xFFFFFFFFu, 1.0f, 1.0f);
    object.DrawShadow(identity, 0.5f);
    object.DrawShadowMap(identity, D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    object.DrawMarkPass(identity, 0xFF00FF00u);
    object.BlendLightSets(true, 0, 1, 0.25f);
    object.BlendLightSets(true, 1, 0, 0.25f);

    std::vector<std::vector<DWORD>> colours;
    std::vector<SW3VertexColourEntry> entries;
    for (std::size_t i = 0; i < object.GetPartCount(); ++i) {
      colours.emplace_back(object.GetPart(i)->m_pMesh->m_Corners.size(), 0xFF804020u);
    }
    for (std::size_t i = 0; i < object.GetPartCount(); ++i) {
      entries.push_back({static_cast<LONG>(i), 0, colours[i].data(), colours[i].data()});
    }
    const SW3VertexColourSet set{entries.data(), static_cast<LONG>(entries.size())};
    object.SetVertexColours(&set);
    const BYTE visibility[16] = {0, 64, 128, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float heights[16] = {1.0f, 2.0f, 3.0f, 4.0f};
    object.PlaceVisibilityGrid(visibility, 4, 4, 1.0f, 1.0f, 3, 90.0f);
    object.SetHeightGrid(heights, 4, 4, -1, 0, 4, 180.0f);
    for (std::size_t i = 0; i < object.GetPartCount(); ++i) {
      CW3MeshPart& part = *object.GetPart(i);
      if (part.m_bDynamic != 0) object.FillMorphedVertices(part);
      object.FillVertexColours(static_cast<LONG>(i), *part.m_pMesh, 1.5f);
      if (W3IsGridMesh(*part.m_pMesh) && object.UploadCellConstants(*part.m_pMesh, 0) != XXX_OK) std::abort();
    }
    object.Draw(identity, 0xFF808080u, 0.5f, 0.5f);
    object.SetVertexColours(nullptr);
  }
  XxxD3DNullClearCalls();
  return realized;
}

FuzzBytes MeshPartsGobj(const CW3ModelData& model, const CW3AnimSet& anims) {
  std::vector<BYTE> bytes;
  W3WriteGobj(model, anims, &bytes);
  return FuzzBytes(bytes.begin(), bytes.end());
}

}  // namespace

VORNA_FUZZ_TARGET(gobj_mesh_parts) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(gobj_mesh_parts) {
  namespace gs = gobj_samples;
  // Unskinned meshes: one grid mesh with morphs, one plain.
  CW3ModelData unskinned = gs::SampleModel();
  unskinned.m_Meshes[0].m_Bones.clear();
  unskinned.m_Meshes[0].m_DrawRanges[0].Palette.clear();
  CW3Mesh plain = unskinned.m_Meshes[0];
  plain.m_CellPairs.clear();
  plain.m_MorphTargets.clear();
  plain.m_iCellHeight = 0;
  unskinned.m_Meshes.push_back(plain);
  return {
      MeshPartsGobj(gs::SampleModel(), gs::SampleAnimSet()),
      MeshPartsGobj(unskinned, gs::SampleAnimSet()),
      MeshPartsGobj(unskinned, CW3AnimSet()),
  };
}
