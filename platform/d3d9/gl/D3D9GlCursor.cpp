/*
 * Turns a locked surface's pixels into the SDL cursor; every failure returns before the cursor in
 * use is touched, so that one stays.
 */
#include "platform/d3d9/gl/D3D9GlCursor.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace {
// The cursor last set here, owned by this file; null until the first success.
SDL_Cursor* g_glCursor = nullptr;
}

bool XxxGlSetColorCursor(UINT hotX, UINT hotY, IDirect3DSurface9* surface) {
  if (surface == nullptr) return false;
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8 || desc.Width == 0 || desc.Height == 0) {
    return false;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
  std::vector<Uint32> pixels(static_cast<size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y) {
    // Row by row, since Pitch may exceed the packed row: 32 pixels take 128 bytes here whatever
    // the pitch.
    std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 4);
  }
  surface->UnlockRect();
  // The SDL surface borrows this memory, so pixels must outlive image.
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(desc.Width),
                                                          static_cast<int>(desc.Height), 32,
                                                          static_cast<int>(desc.Width * 4), SDL_PIXELFORMAT_ARGB8888);
  if (image == nullptr) return false;
  SDL_Cursor* cursor = SDL_CreateColorCursor(image, static_cast<int>(hotX), static_cast<int>(hotY));
  SDL_FreeSurface(image);
  if (cursor == nullptr) return false;
  SDL_SetCursor(cursor);
  // Freed only once replaced: SDL falls back to its default cursor when the active one is freed.
  if (g_glCursor != nullptr) SDL_FreeCursor(g_glCursor);
  g_glCursor = cursor;
  return true;
}

void XxxGlShowCursor(BOOL show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
