/*
 * Bridges the media library's clip opener to the game's resource source: OpenClip hands out the
 * resource's own bytes without copying them, and ReleaseClip gives the resource back.
 */
#include "sound/video/VideoClipSource.h"

#include <atomic>

#include "gamedata/resources/ResourceSource.h"
#include "platform/divx/DivxMediaLib.h"

namespace se {

namespace {

std::atomic<CResourceSource*> g_pVideoClipSource{nullptr};

void ReleaseClip(void* pContext) { static_cast<SResourceData*>(pContext)->Release(); }

BOOL OpenClip(const char* pszName, SDivxClipBytes* pBytes) {
  // Read once, so the null test and the call use the same pointer even if the source is swapped
  // meanwhile.
  CResourceSource* source = g_pVideoClipSource.load();
  if (source == nullptr || pszName == nullptr) return FALSE;
  SResourceData* data = source->Open(pszName);
  if (data == nullptr) return FALSE;
  if (data->data == nullptr || data->size <= 0) {
    data->Release();
    return FALSE;
  }
  pBytes->pData = data->data;
  pBytes->nSize = static_cast<std::size_t>(data->size);
  pBytes->pfnRelease = &ReleaseClip;
  // The resource travels as the context so that ReleaseClip can drop it; pData points to its bytes
  // and must not outlive it.
  pBytes->pContext = data;
  return TRUE;
}

}  // namespace

void VideoSetClipSource(CResourceSource* pSource) {
  g_pVideoClipSource.store(pSource);
  DivxSetClipOpener(pSource != nullptr ? &OpenClip : nullptr);
}

CResourceSource* VideoGetClipSource() { return g_pVideoClipSource.load(); }

}  // namespace se
