/*
 * One table, indexed by mode number, holds each mode's script name and its three Direct3D blend
 * values, so name lookup and state setting cannot disagree. A layer sets its mode before drawing
 * and restores afterwards; both go through the same small writer.
 */
#include "particles/layers/LayerBlend.h"

#include <cstring>

#include "engine/device/W3Device.h"

namespace {

struct SBlendRow {
  const char* pszName;
  DWORD dwSource;
  DWORD dwDest;
  DWORD dwOperation;
};

// Row order must follow ELayerBlendMode, because the mode number is the index.
const SBlendRow kBlendRows[LAYER_BLEND_MODE_COUNT] = {
    {"dmBlend", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
    {"dmAdd", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
    {"dmSub", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_SUBTRACT},
    {"dmSubRev", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_REVSUBTRACT},
};

void WriteBlend(CW3Device* pDevice, DWORD source, DWORD dest, DWORD operation) {
  pDevice->SetRenderStateCached(D3DRS_SRCBLEND, source);
  pDevice->SetRenderStateCached(D3DRS_DESTBLEND, dest);
  pDevice->SetRenderStateCached(D3DRS_BLENDOP, operation);
}

}  // namespace

const char* GetLayerBlendModeName(DWORD mode) {
  return mode < LAYER_BLEND_MODE_COUNT ? kBlendRows[mode].pszName : nullptr;
}

int FindLayerBlendMode(const char* name) {
  if (name == nullptr) return -1;
  for (int mode = 0; mode < static_cast<int>(LAYER_BLEND_MODE_COUNT); ++mode) {
    if (std::strcmp(kBlendRows[mode].pszName, name) == 0) return mode;
  }
  return -1;
}

void SetLayerBlendMode(DWORD mode, CW3Device* pDevice) {
  // The mode is unsigned, so a -1 from FindLayerBlendMode arrives as 0xFFFFFFFF and is refused
  // here, leaving the current states untouched.
  if (pDevice == nullptr || mode >= LAYER_BLEND_MODE_COUNT) return;
  const SBlendRow& row = kBlendRows[mode];
  WriteBlend(pDevice, row.dwSource, row.dwDest, row.dwOperation);
}

void RestoreLayerBlendMode(CW3Device* pDevice) {
  if (pDevice == nullptr) return;
  WriteBlend(pDevice, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
}
