// A batch of screen-space textured quads: the device fills the four corner
// templates of each quad, the batch writes them into its range of the
// shared dynamic ring and draws each run of quads that share a texture with
// one call.
#pragma once

#include "engine/device/W3Allocated.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3DeviceResource.h"

class CW3Device;
class CW3Texture;
class CW3VertexRange;

class CW3QuadBatch final : public CW3DeviceResource, public SW3Allocated {
 public:
  static constexpr UINT kQuadBytes = 6 * sizeof(SW3TextVertex);
  static constexpr INT kFollowingLock = 32;  // quads asked for after a lock that got all it asked

  CW3QuadBatch() = default;
  ~CW3QuadBatch();

  // Registers with the device and takes a range for capacity quads.
  DWORD Attach(CW3Device* device, INT capacity);
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // The next quad sets up the drawing state; locks ask for at most the
  // capacity.
  void Begin(INT quads, bool depth);
  // Adds the quad in the corner templates. A failed lock is returned and
  // the quad dropped; the batch stays usable.
  DWORD AddQuad(CW3Texture* texture);
  // Draws what is pending.
  DWORD Flush();

  // Corners 0 to 3 (top left, top right, bottom right, bottom left); the
  // device fills position, colour and texture coordinates.
  SW3TextVertex m_Corners[4] = {};

  CW3VertexRange* GetRange() const { return m_pRange; }
  INT GetCapacity() const { return m_nCapacity; }

 private:
  void DrawPending();
  void BindTexture(CW3Texture* texture);

  CW3Device* m_pDevice = nullptr;
  CW3VertexRange* m_pRange = nullptr;
  INT m_nCapacity = 0;
  CW3Texture* m_pTexture = nullptr;
  INT m_nFree = 0;
  bool m_bBeginRequest = false;
  INT m_nAsk = 0;
  bool m_bLocked = false;
  INT m_nWritten = 0;
  UINT m_nFirstVertex = 0;
  bool m_bDepth = false;
  SW3TextVertex* m_pWrite = nullptr;
};
