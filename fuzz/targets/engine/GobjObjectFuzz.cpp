// Object files from data folders and scenario packages: W3ReadGobj. A file
// that reads is written again, and that file must read back and write the
// same bytes once more.
#include <cstdlib>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/tests/GobjSamples.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool Read(const std::uint8_t* data, std::size_t size) {
  CW3ModelData model;
  CW3AnimSet anims;
  const DWORD result = W3ReadGobj(data, static_cast<UINT>(size), &model, &anims);
  if (result == XXX_OK) {
    std::vector<BYTE> written;
    if (W3WriteGobj(model, anims, &written) != XXX_OK) std::abort();
    CW3ModelData again;
    CW3AnimSet againAnims;
    if (W3ReadGobj(written.data(), static_cast<UINT>(written.size()), &again, &againAnims) != XXX_OK) std::abort();
    std::vector<BYTE> second;
    if (W3WriteGobj(again, againAnims, &second) != XXX_OK || second != written) std::abort();
    return true;
  }
  // Every refusal is a failure code, never a success.
  if (!XxxFailed(result)) std::abort();
  return false;
}

FuzzBytes Gobj(const CW3ModelData& model, const CW3AnimSet& anims) {
  std::vector<BYTE> bytes;
  W3WriteGobj(model, anims, &bytes);
  return FuzzBytes(bytes.begin(), bytes.end());
}

}  // namespace

VORNA_FUZZ_TARGET(gobj_object) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(gobj_object) {
  namespace gs = gobj_samples;
  CW3ModelData meshOnly;
  meshOnly.m_Meshes.push_back(gs::SampleMesh());
  meshOnly.m_Meshes[0].m_DrawRanges[0].iMaterial = -1;
  meshOnly.m_Meshes[0].m_Bones.clear();
  meshOnly.m_Meshes[0].m_DrawRanges[0].Palette.clear();
  CW3ModelData materials;
  materials.m_Materials.push_back(gs::SampleMaterial(8));
  materials.m_Materials.push_back(gs::SampleMaterial(0));
  CW3AnimSet one;
  one.m_Animations.push_back(gs::SampleAnimation("idle", 0.5f));
  return {
      Gobj(gs::SampleModel(), gs::SampleAnimSet()),
      Gobj(meshOnly, CW3AnimSet()),
      Gobj(materials, CW3AnimSet()),
      Gobj(CW3ModelData(), one),
      Gobj(CW3ModelData(), CW3AnimSet()),
  };
}
