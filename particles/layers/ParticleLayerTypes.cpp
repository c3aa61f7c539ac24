/*
 * Connects the name and the type tag of each layer kind with a function that creates such a layer.
 * A caller looks up an index by name or by tag, turns it into a table entry with GetLayerType, and
 * creates the layer through that entry. The table is constant, so lookups change nothing; its
 * order still matters, because the first match wins and tags are not unique.
 */
#include "particles/layers/ParticleLayerTypes.h"

#include <cstring>

#include "particles/layers/DirParticleLayer.h"
#include "particles/layers/ExplosionLayer.h"
#include "particles/layers/GroundLayer.h"
#include "particles/layers/ObjLayer.h"
#include "particles/layers/ParticleLayer.h"
#include "particles/layers/PathLayer.h"
#include "particles/layers/SphereLayer.h"
#include "particles/layers/ThunderLayer.h"
#include "particles/layers/TrackedDirParticleLayer.h"
#include "particles/layers/TrackedPathLayer.h"
#include "particles/layers/ULDirParticle2Layer.h"
#include "particles/layers/ULDirParticleLayer.h"
#include "particles/layers/ULObjLayer.h"

namespace {

// Like the other creators below, hands back an object made with new, which passes to the caller.
// Creating a layer for an effect is not free of side effects: the CParticleLayer constructor adds
// the default nodes to the effect's table.
CParticleLayer* CreateDirParticle(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_DirParticle(pEffect, pszName);
}

CParticleLayer* CreateULDirParticle(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ULDirParticle(pEffect, pszName);
}

CParticleLayer* CreateSphereLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_SphereLayer(pEffect, pszName);
}

CParticleLayer* CreateULDirParticle2(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ULDirParticle2(pEffect, pszName);
}

CParticleLayer* CreateTrackedDirParticle(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_TrackedDirParticle(pEffect, pszName);
}

CParticleLayer* CreateExplosion(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_Explosion(pEffect, pszName);
}

CParticleLayer* CreateObjLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ObjLayer(pEffect, pszName);
}

CParticleLayer* CreateULObjLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ULObjLayer(pEffect, pszName);
}

CParticleLayer* CreatePathLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_PathLayer(pEffect, pszName);
}

CParticleLayer* CreateTrackedPathLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_TrackedPathLayer(pEffect, pszName);
}

CParticleLayer* CreateGroundLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_GroundLayer(pEffect, pszName);
}

CParticleLayer* CreateULGroundLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ULGroundLayer(pEffect, pszName);
}

CParticleLayer* CreateThunderLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_ThunderLayer(pEffect, pszName);
}

CParticleLayer* CreateTrackedThunderLayer(CParticleEffect* pEffect, const char* pszName) {
  return new CParticleLayer_TrackedThunderLayer(pEffect, pszName);
}

// DirParticle and TrackedDirParticle share one tag, and so do the two thunder kinds, so reordering
// rows changes what a tag finds. The row count must match kParticleLayerTypeCount: too many rows
// do not compile, and too few leave entries with a null name, which strcmp cannot take.
const SParticleLayerType kLayerTypes[kParticleLayerTypeCount] = {
    {0x5052544Cu, "DirParticle", CreateDirParticle},
    {0x4558504Cu, "Explosion", CreateExplosion},
    {0x554C4450u, "ULDirParticle", CreateULDirParticle},
    {0x50525544u, "ULDirParticle2", CreateULDirParticle2},
    {0x534C4450u, "SphereLayer", CreateSphereLayer},
    {0x5052544Cu, "TrackedDirParticle", CreateTrackedDirParticle},
    {kObjLayerTag, "ObjLayer", CreateObjLayer},
    {kULObjLayerTag, "ULObjLayer", CreateULObjLayer},
    {kPathLayerTag, "PathLayer", CreatePathLayer},
    {kTrackedPathLayerTag, "TrackedPathLayer", CreateTrackedPathLayer},
    {kGroundLayerTag, "GroundLayer", CreateGroundLayer},
    {kULGroundLayerTag, "ULGroundLayer", CreateULGroundLayer},
    {kThunderLayerTag, "ThunderLayer", CreateThunderLayer},
    {kThunderLayerTag, "TrackedThunderLayer", CreateTrackedThunderLayer},
};

}  // namespace

int FindLayerTypeByName(const char* pszName) {
  if (pszName == nullptr) return -1;
  for (int i = 0; i < kParticleLayerTypeCount; ++i) {
    // Exact comparison, case included.
    if (std::strcmp(kLayerTypes[i].pszName, pszName) == 0) return i;
  }
  return -1;
}

int FindLayerTypeByTag(DWORD dwTag) {
  for (int i = 0; i < kParticleLayerTypeCount; ++i) {
    // For a shared tag the earlier row is the answer: 0x5052544C gives index 0, DirParticle, and
    // never index 5, TrackedDirParticle. The tracked kinds that share a tag are reached by name
    // only.
    if (kLayerTypes[i].dwTag == dwTag) return i;
  }
  return -1;
}

const SParticleLayerType* GetLayerType(int index) {
  // The -1 of a failed lookup may be passed straight in and gives null. Otherwise the pointer
  // leads into the static table, stays valid while the program runs and must not be freed.
  return index >= 0 && index < kParticleLayerTypeCount ? &kLayerTypes[index] : nullptr;
}
