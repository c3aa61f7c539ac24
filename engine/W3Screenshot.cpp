// Screenshots at the end of a frame, tiled screenshots and 16-bit dumps.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/W3TgaFiles.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3DXMath.h"

// A tiled shot while it runs.
struct SW3TiledShot : SW3Allocated {
  // The picture is nAcross x nDown frames, each saved from the same rect; nCounter is the number
  // of the next tile.
  INT nAcross = 0;
  INT nDown = 0;
  RECT rect{};
  // The projection as it was before the shot: the base for each tile and what EndTiledScreenshot
  // puts back.
  D3DMATRIX projection{};
  float fOffsetX = 0.0f;
  float fOffsetY = 0.0f;
  INT nCounter = 0;
  std::string folder;  // made for this shot only (mode 0700)

  std::string Prefix() const { return folder + "/screenshot"; }
  // Tile 3 is folder/screenshot_03.tga; W3MergeTgaTiles builds the same names from Prefix, so the
  // two have to change together.
  std::string TileName(int i) const {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "_%02d.tga", i);
    return Prefix() + suffix;
  }
};

void CW3Device::RequestScreenshot(const char* fileName) {
  if (fileName == nullptr) return;
  m_ScreenshotName = fileName;
  m_bScreenshotRequested = 1;
}

std::string CW3Device::GetTileFolder() const { return m_pTiledShot != nullptr ? m_pTiledShot->folder : std::string(); }

DWORD CW3Device::RequestTiledScreenshot(const char* fileName, const RECT* rect, INT across, INT down) {
  // The tiles are numbered with two digits.
  if (fileName == nullptr || across < 1 || down < 1 || across * down > 100 || m_pTiledShot != nullptr) {
    return W3_E_INVALIDARG;
  }
  // A folder of our own, so that nobody else can place files or links
  // where the tiles go.
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "vorna-shot-XXXXXX").string();
  if (error) pattern = "/tmp/vorna-shot-XXXXXX";
  // mkdtemp puts the real name into pattern and makes the folder. Up to here the device is
  // unchanged, so a failure needs no undoing.
  if (mkdtemp(pattern.data()) == nullptr) return W3_E_FILEWRITE;
  SW3TiledShot* shot = new SW3TiledShot();
  shot->nAcross = across;
  shot->nDown = down;
  shot->rect = rect != nullptr ? *rect
                               : RECT{0, 0, static_cast<LONG>(m_PresentParams.BackBufferWidth),
                                      static_cast<LONG>(m_PresentParams.BackBufferHeight)};
  GetTransformCached(D3DTS_PROJECTION, &shot->projection);
  // The offsets run from 1 - n to n - 1 in steps of 2: -2, 0, 2 for three across.
  shot->fOffsetX = 1.0f - static_cast<float>(across);
  shot->fOffsetY = 1.0f - static_cast<float>(down);
  shot->folder = pattern;
  m_pTiledShot = shot;
  m_ScreenshotName = fileName;
  m_bScreenshotRequested = 1;
  return XXX_OK;
}

// Puts a scale and a shift behind the saved projection, so that one tile fills the whole view.
// With two across and offset -1, x becomes 2x - 1: the right half, 0 to 1, spreads over -1 to 1.
// The first tile is thus the top right one. TakeScreenshot only moves the offsets, so this has to
// run before the next tile is drawn.
void CW3Device::ApplyTileProjection() {
  if (m_pTiledShot == nullptr) return;
  D3DMATRIX tile{};
  tile._11 = static_cast<float>(m_pTiledShot->nAcross);
  tile._22 = static_cast<float>(m_pTiledShot->nDown);
  tile._33 = tile._44 = 1.0f;
  tile._41 = m_pTiledShot->fOffsetX;
  tile._42 = m_pTiledShot->fOffsetY;
  D3DXMATRIX projection;
  D3DXMatrixMultiply(&projection, &m_pTiledShot->projection, &tile);
  SetTransformCached(D3DTS_PROJECTION, &projection);
}

// Ends a tiled shot, finished or given up. The files go before rmdir, which removes only an empty
// folder, and the shot is deleted last since its names are needed until then.
void CW3Device::EndTiledScreenshot() {
  if (m_pTiledShot == nullptr) return;
  SetTransformCached(D3DTS_PROJECTION, &m_pTiledShot->projection);
  // Every tile goes with the folder, taken or not.
  for (int i = 0; i < m_pTiledShot->nAcross * m_pTiledShot->nDown; ++i) {
    unlink(m_pTiledShot->TileName(i).c_str());
  }
  rmdir(m_pTiledShot->folder.c_str());
  delete m_pTiledShot;
  m_pTiledShot = nullptr;
  m_bScreenshotRequested = 0;
  m_ScreenshotName = "";
}

// Saves a plain shot in one call, a tiled one over nAcross x nDown calls, one tile each; the
// request stays set between them. A tile that cannot be taken ends the whole shot.
void CW3Device::TakeScreenshot() {
  IDirect3DSurface9* backBuffer = nullptr;
  const bool haveBackBuffer = GetBackBuffer(0, &backBuffer) == XXX_OK && backBuffer != nullptr;
  if (m_pTiledShot == nullptr) {
    if (haveBackBuffer) {
      W3SaveSurfaceTga(backBuffer, m_ScreenshotName.GetText(), nullptr);
      backBuffer->Release();
    }
    m_bScreenshotRequested = 0;
    m_ScreenshotName = "";
    return;
  }
  SW3TiledShot* shot = m_pTiledShot;
  if (!haveBackBuffer) {
    EndTiledScreenshot();
    return;
  }
  const DWORD saved =
      W3SaveSurfaceTga(backBuffer, shot->TileName(shot->nCounter).c_str(), &shot->rect, true);
  backBuffer->Release();
  if (saved != XXX_OK) {
    EndTiledScreenshot();
    return;
  }
  ++shot->nCounter;
  shot->fOffsetX += 2.0f;
  // Past nAcross - 1 the row is full, and the next one down starts at the right again.
  if (shot->fOffsetX <= static_cast<float>(shot->nAcross) - 1.0f) return;
  shot->fOffsetY += 2.0f;
  shot->fOffsetX = 1.0f - static_cast<float>(shot->nAcross);
  if (shot->fOffsetY <= static_cast<float>(shot->nDown) - 1.0f) return;
  // Merging comes first: the end deletes the tiles and clears the name.
  W3MergeTgaTiles(shot->Prefix().c_str(), m_ScreenshotName.GetText(), shot->nAcross, shot->nDown);
  EndTiledScreenshot();
}

DWORD CW3Device::SaveR5G6B5Tga(const WORD* pixels, UINT width, UINT height, const char* fileName) {
  if (pixels == nullptr || fileName == nullptr || width == 0 || height == 0) return XXX_E_FAIL;
  IDirect3DSurface9* surface = nullptr;
  if (CreateOffscreenPlainSurface(width, height, D3DFMT_R8G8B8, D3DPOOL_SCRATCH, &surface) != XXX_OK ||
      surface == nullptr) {
    return XXX_E_FAIL;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
    surface->Release();
    return XXX_E_FAIL;
  }
  for (UINT y = 0; y < height; ++y) {
    BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.Pitch);
    for (UINT x = 0; x < width; ++x) {
      const unsigned p = pixels[static_cast<std::size_t>(y) * width + x];
      // Red goes first because ConvertRow swaps bytes 0 and 2 of this format, which puts blue
      // first in the file. The low bits stay 0: 0xFFFF becomes 248, 252, 248.
      row[3 * x] = static_cast<BYTE>((p >> 8) & 0xF8);
      row[3 * x + 1] = static_cast<BYTE>(((p >> 5) & 0x3F) << 2);
      row[3 * x + 2] = static_cast<BYTE>((p & 0x1F) << 3);
    }
  }
  // W3SaveSurfaceTga locks the surface itself.
  surface->UnlockRect();
  const DWORD result = W3SaveSurfaceTga(surface, fileName, nullptr);
  surface->Release();
  return result == XXX_OK ? XXX_OK : XXX_E_FAIL;
}
