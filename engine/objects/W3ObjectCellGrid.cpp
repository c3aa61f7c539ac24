// The terrain cell grid of an object: the footprint of its grid meshes cut
// into cells of one map unit, matched to map cells for the quadrant of the
// object's heading, and one shader constant per cell with the visibility
// and the height offset of the map cell under it.
#include <algorithm>
#include <cmath>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"

namespace {

// A coordinate snapped to a tenth and then to a whole unit.
float CellGridSnapUnit(float value) {
  return static_cast<float>(XxxFloatToInt(static_cast<float>(XxxFloatToInt(10.0f * value)) * 0.1f));
}

// A coordinate snapped to a tenth.
float CellGridSnapTenth(float value) { return static_cast<float>(XxxFloatToInt(10.0f * value)) * 0.1f; }

// Expects a limit that is not negative, as std::clamp needs its lower bound not above its upper
// one; CellGridCount keeps to that. With a limit of 4, the value 6 becomes 4 and -2 becomes 0.
BYTE CellGridByte(LONG value, LONG limit) { return static_cast<BYTE>(std::clamp<LONG>(value, 0, std::min<LONG>(limit, 255))); }

// The absolute value of the smallest integer not below the extent, at most
// 255.
LONG CellGridCount(float extent) {
  const float cells = std::fabs(std::ceil(extent));
  // An extent of 2.3 counts as 3 cells. The comparison comes before the cast, so a huge extent, or
  // one that is not a number, ends as 255 instead of overflowing the conversion.
  return cells < 255.0f ? static_cast<LONG>(cells) : 255;
}

}  // namespace

// Takes the bounds and the sums in one pass over the vertices, then gives each vertex its cell
// pair in a second pass, which needs the finished bounds. Size and centre are also kept on the
// object, so after several meshes the object describes the last one that had positions.
void CW3Object::ComputeCellGrid(CW3Mesh& mesh) {
  if (mesh.m_Positions.empty()) return;
  float minX = 9999.0f, minZ = 9999.0f, maxX = -9999.0f, maxZ = -9999.0f;
  float sumX = 0.0f, sumZ = 0.0f;
  for (const SW3Float3& p : mesh.m_Positions) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    sumX += p.x;
    sumZ += p.z;
  }
  minX = CellGridSnapUnit(minX);
  maxX = CellGridSnapUnit(maxX);
  minZ = CellGridSnapUnit(minZ);
  maxZ = CellGridSnapUnit(maxZ);
  // A cell pair holds bytes: a footprint is at most 255 cells across.
  const LONG width = CellGridCount(maxX - minX);
  const LONG height = CellGridCount(maxZ - minZ);
  mesh.m_CellPairs.resize(mesh.m_Positions.size());
  for (std::size_t i = 0; i < mesh.m_Positions.size(); ++i) {
    const SW3Float3& p = mesh.m_Positions[i];
    const LONG x = XxxFloatToInt(CellGridSnapTenth(p.x) - minX);
    // Rows count against the z axis: with a height of 4 and minZ at 0, a vertex at z = 0 lands in
    // row 4 and one at z = 4 in row 0.
    const LONG z = XxxFloatToInt(static_cast<float>(height) - (CellGridSnapTenth(p.z) - minZ));
    // The limit itself is a valid value, so a width of 4 gives columns 0 to 4, five in all.
    // UploadCellConstants walks the same inclusive range.
    mesh.m_CellPairs[i].x = CellGridByte(x, width);
    mesh.m_CellPairs[i].z = CellGridByte(z, height);
  }
  mesh.m_iCellWidth = width;
  mesh.m_iCellHeight = height;
  const float count = static_cast<float>(mesh.m_Positions.size());
  m_iCellGridWidth = width;
  m_iCellGridHeight = height;
  // The centre is the mean of the unsnapped vertices, not the middle of the bounds, so densely
  // modelled parts pull it towards them.
  m_fCellGridCentreX = sumX / count;
  m_fCellGridCentreZ = sumZ / count;
}

void CW3Object::SetVisibilityGrid(const BYTE* pGrid, LONG nWidth, LONG nHeight, LONG iOriginX, LONG iOriginY,
                                  LONG iStrideMinusOne, float fHeading) {
  if (m_pEffectLink != nullptr) return;
  // Just the pointer is kept; the caller's bytes must stay valid for as long as
  // UploadCellConstants may read them.
  m_pVisibilityGrid = pGrid;
  m_nVisibilityWidth = nWidth;
  m_nVisibilityHeight = nHeight;
  m_iVisibilityOriginX = iOriginX;
  m_iVisibilityOriginY = iOriginY;
  m_iVisibilityStrideMinusOne = iStrideMinusOne;
  m_fHeading = fHeading;
}

// Does the work of SetVisibilityGrid from a world position, deriving the origin from the footprint
// that ComputeCellGrid measured, which therefore has to run first.
void CW3Object::PlaceVisibilityGrid(const BYTE* pGrid, LONG nWidth, LONG nHeight, float fX, float fZ,
                                    LONG iStrideMinusOne, float fHeading) {
  if (m_pEffectLink != nullptr) return;
  m_pVisibilityGrid = pGrid;
  m_nVisibilityWidth = nWidth;
  m_nVisibilityHeight = nHeight;
  // The pointer is stored before this exit, so passing null is enough to switch the visibility
  // lookup off.
  if (pGrid == nullptr || m_iCellGridWidth == 0) return;
  LONG quadrant = XxxFloatToInt(fHeading);
  // A heading of -90 becomes 270 and takes the last case below.
  if (quadrant < 0) quadrant += 360;
  // Half the number of columns, one more than the width: a width of 4 gives 2.5.
  const float a = static_cast<float>(m_iCellGridWidth + 1) * 0.5f;
  const float b = static_cast<float>(m_iCellGridHeight + 1) * 0.5f;
  const float cx = m_fCellGridCentreX;
  const float cz = m_fCellGridCentreZ;
  float x = 0.0f;
  float z = 0.0f;
  // In the quarter-turned cases the footprint's width runs along the other map axis, so a and b,
  // and cx and cz, trade places. Unturned, with fX = 100.5, cx = 0 and a = 2.5, the origin column
  // is 98.
  if (quadrant < 90) {
    x = fX + cx - a;
    z = fZ - (cz + b);
  } else if (quadrant < 180) {
    x = fX + cz - b;
    z = fZ - (cx + a);
  } else if (quadrant < 270) {
    x = fX - (cx + a);
    z = fZ + cz - b;
  } else {
    x = fX - (cz + b);
    z = fZ + cx - a;
  }
  m_iVisibilityOriginX = XxxFloatToIntDown(x);
  m_iVisibilityOriginY = XxxFloatToIntDown(z);
  m_iVisibilityStrideMinusOne = iStrideMinusOne;
  m_fHeading = fHeading;
}

void CW3Object::SetHeightGrid(const float* pGrid, LONG nWidth, LONG nHeight, LONG iOriginX, LONG iOriginY,
                              LONG iStride, float fHeading) {
  if (m_pEffectLink != nullptr) return;
  m_pHeightGrid = pGrid;
  // A null grid ends the height lookup and leaves the heading alone, which the visibility setters
  // share; otherwise the last setter called decides it.
  if (pGrid == nullptr) return;
  m_nHeightWidth = nWidth;
  m_nHeightHeight = nHeight;
  m_iHeightOriginX = iOriginX;
  m_iHeightOriginY = iOriginY;
  m_iHeightStride = iStride;
  m_fHeading = fHeading;
}

DWORD CW3Object::UploadCellConstants(const CW3Mesh& mesh, UINT uFirstRegister) {
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  LONG quadrant = XxxFloatToInt(m_fHeading) % 360;
  // The remainder keeps the sign of the heading, so -90 stays -90 until a full turn makes it 270.
  if (quadrant < 0) quadrant += 360;
  const LONG width = mesh.m_iCellWidth;
  const LONG height = mesh.m_iCellHeight;
  // These defaults stand for whichever grid is absent: full visibility and no height offset. The
  // last two components stay the same for every cell.
  float constant[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  for (LONG z = 0; z <= height; ++z) {
    for (LONG x = 0; x <= width; ++x) {
      // Cells past the table's registers are not written (their vertices
      // use the last register).
      const long long index = static_cast<long long>(width + 1) * z + x;
      if (index >= W3_CELL_TABLE_REGISTERS) break;
      LONG column = x;
      LONG row = z;
      if (quadrant < 90) {
        column = x;
        row = z;
      } else if (quadrant < 180) {
        // A quarter turn swaps the ranges, so columns run to the height and rows to the width.
        // With a width of 4 and a height of 2, the cell x = 1, z = 0 reads column 2, row 1.
        column = height - z;
        row = x;
      } else if (quadrant < 270) {
        column = width - x;
        row = height - z;
      } else {
        column = z;
        row = width - x;
      }
      if (m_pVisibilityGrid != nullptr) {
        const long long gx = static_cast<long long>(m_iVisibilityOriginX) + column;
        const long long gy = static_cast<long long>(m_iVisibilityOriginY) + row;
        // The array is reused from cell to cell, so the value is reset first; a cell off the map
        // would otherwise inherit its neighbour's.
        constant[0] = 1.0f;
        if (gx >= 0 && gx < m_nVisibilityWidth && gy >= 0 && gy < m_nVisibilityHeight) {
          // The visibility stride is stored one short: a stored 63 means 64 bytes per row, so row
          // 2, column 5 is byte 133. The height grid below stores its full stride.
          const long long at = gy * (static_cast<long long>(m_iVisibilityStrideMinusOne) + 1) + gx;
          // The byte is inverted: 0 gives 1.0, 51 gives 0.8 and 255 gives 0.
          constant[0] = 1.0f - static_cast<float>(m_pVisibilityGrid[at]) / 255.0f;
        }
      }
      if (m_pHeightGrid != nullptr) {
        const long long gx = static_cast<long long>(m_iHeightOriginX) + column;
        const long long gy = static_cast<long long>(m_iHeightOriginY) + row;
        constant[1] = 0.0f;
        if (gx >= 0 && gx < m_nHeightWidth && gy >= 0 && gy < m_nHeightHeight) {
          constant[1] = m_pHeightGrid[gy * static_cast<long long>(m_iHeightStride) + gx];
        }
      }
      const HRESULT hr = d3d->SetVertexShaderConstantF(uFirstRegister + static_cast<UINT>(index), constant, 1);
      if (FAILED(hr)) return W3MapD3DError(hr);
    }
    // The break above leaves just the current row; this one ends the walk once the next row would
    // start past the table.
    if (static_cast<long long>(width + 1) * (z + 1) >= W3_CELL_TABLE_REGISTERS) break;
  }
  return XXX_OK;
}
