/*
 * Reads the ground under a placed model into a fixed square of height differences, then reorders
 * that square to suit the model's rotation. SampleGround picks the start corner by quarter turn
 * and keeps the angle in the sample; TurnGroundSample branches on that same angle, so both have to
 * split at 90, 180 and 270.
 */
#include "world/lights/StaticLightGround.h"

#include "core/system/FloatRounding.h"
#include "world/map/Map.h"

GroundSample SampleGround(const CMap& map, float translateX, float translateZ, float rotation, LONG width,
                          LONG depth, float offsetX, float offsetY) {
  GroundSample out;
  LONG q = XxxFloatToInt(rotation) % 360;
  // The remainder keeps the sign of the rotation: -90 stays -90 and becomes 270 here.
  if (q < 0) q += 360;
  out.iQuarterAngle = q;
  const float X = translateX + 1.0f, Y = 1.0f - translateZ;
  // Integer division rounds odd sizes up: widths 3 and 4 both give a half of 2.
  const float hw = static_cast<float>((width + 1) / 2), hd = static_cast<float>((depth + 1) / 2);
  const float ox = offsetX, oy = offsetY;
  float gx, gy;
  if (q < 90) {
    gx = X + ox - hw;
    gy = Y - (oy + hd);
  } else if (q < 180) {
    gx = X + oy - hd;
    gy = Y - (ox + hw);
  } else if (q < 270) {
    gx = X - (ox + hw);
    gy = Y + oy - hd;
  } else {
    gx = X - (oy + hd);
    gy = Y + ox - hw;
  }
  // Far outside any map: nothing is read (and the integers cannot overflow).
  if (!(gx > -1.0e6f && gx < 1.0e6f && gy > -1.0e6f && gy < 1.0e6f)) return out;
  // NaN fails the range test above as well, so it is not converted here.
  const LONG g = XxxFloatToIntDown(gx), h = XxxFloatToIntDown(gy);
  out.iOriginX = g;
  out.iOriginY = h;
  if (map.m_pVertices == nullptr || map.m_pVertexValues == nullptr) return out;
  const LONG vw = map.m_iWidth + 1;
  for (LONG r = 0; r < kGroundSampleSide; ++r)
    for (LONG c = 0; c < kGroundSampleSide; ++c) {
      const LONG x = g + c, y = h + r;
      // Points on the map only: a model near the left or top edge starts its
      // sample before the first column or row.
      if (x < 0 || y < 0 || x >= map.m_iWidth || y >= map.m_iHeight) continue;
      const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * vw;
      out.afS[r][c] = map.m_pVertices[index].fHeight - map.m_pVertexValues[index];
    }
  return out;
}

std::vector<float> TurnGroundSample(const GroundSample& sample, LONG wp, LONG dp) {
  std::vector<float> a;
  // A grid of n cells has n + 1 points a side, so 7 cells is the most that 8 samples can serve.
  if (wp <= 0 || dp < 0 || wp >= kGroundSampleSide || dp >= kGroundSampleSide) return a;
  const auto& S = sample.afS;
  const LONG q = sample.iQuarterAngle;
  a.reserve(static_cast<std::size_t>((wp + 1) * (dp + 1)));
  if (q < 90 || (q >= 180 && q < 270)) {
    for (LONG j = 0; j <= dp; ++j)
      for (LONG k = 0; k <= wp; ++k) a.push_back(q < 90 ? S[j][k] : S[dp - j][wp - k]);
  } else {
    for (LONG t = 0; t <= wp; ++t)
      for (LONG m = 0; m <= dp; ++m) a.push_back(q < 180 ? S[m][wp - t] : S[dp - m][t]);
  }
  return a;
}
