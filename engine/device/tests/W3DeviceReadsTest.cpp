// The device's cached reads: sampler states, inverse transforms, lights and
// the stencil bits of the depth code.
#include <gtest/gtest.h>

#include "engine/device/tests/W3DeviceFixture.h"

namespace {

// A diagonal matrix, whose inverse is simply the reciprocal of each entry. A zero factor gives one
// that cannot be inverted, and three ones give the identity.
D3DMATRIX Scale(float x, float y, float z) {
  D3DMATRIX m = {};
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  m.m[3][3] = 1.0f;
  return m;
}

}  // namespace

TEST_F(W3DeviceFixture, SamplerStateReadsGiveTheStateFramesValue) {
  OpenAndCreate();
  ASSERT_EQ(m_pDevice->SetSamplerStateCached(1, D3DSAMP_MIPMAPLODBIAS, 77), XXX_OK);
  DWORD value = 0;
  EXPECT_EQ(m_pDevice->GetSamplerStateCached(1, D3DSAMP_MIPMAPLODBIAS, &value), XXX_OK);
  EXPECT_EQ(value, 77u);
  // Samplers 0 to 7 can be read, and 8 is the first one refused. The state number has the same
  // kind of limit, with XXX_D3DSAMP_COUNT the first value out of range.
  EXPECT_EQ(m_pDevice->GetSamplerStateCached(7, D3DSAMP_MIPMAPLODBIAS, &value), XXX_OK);
  EXPECT_EQ(m_pDevice->GetSamplerStateCached(8, D3DSAMP_MIPMAPLODBIAS, &value), W3_E_INVALIDARG);
  EXPECT_EQ(m_pDevice->GetSamplerStateCached(0, static_cast<D3DSAMPLERSTATETYPE>(XXX_D3DSAMP_COUNT), &value),
            W3_E_INVALIDARG);
  EXPECT_EQ(m_pDevice->GetSamplerStateCached(0, D3DSAMP_MIPFILTER, nullptr), W3_E_INVALIDARG);
}

TEST_F(W3DeviceFixture, InverseTransformFollowsTheCachedTransform) {
  OpenAndCreate();
  D3DMATRIX out = {};
  const D3DMATRIX doubled = Scale(2.0f, 4.0f, 8.0f);
  ASSERT_EQ(m_pDevice->SetTransformCached(D3DTS_WORLD, &doubled), XXX_OK);
  ASSERT_EQ(m_pDevice->GetInverseTransform(D3DTS_WORLD, &out), XXX_OK);
  // 2, 4 and 8 have reciprocals that a float holds exactly, so plain equality is enough here.
  EXPECT_EQ(out.m[0][0], 0.5f);
  EXPECT_EQ(out.m[1][1], 0.25f);
  EXPECT_EQ(out.m[2][2], 0.125f);
  // A new matrix gives a new inverse.
  const D3DMATRIX halved = Scale(0.5f, 0.5f, 0.5f);
  m_pDevice->SetTransformCached(D3DTS_WORLD, &halved);
  ASSERT_EQ(m_pDevice->GetInverseTransform(D3DTS_WORLD, &out), XXX_OK);
  EXPECT_EQ(out.m[0][0], 2.0f);
  // A matrix without an inverse gives the identity.
  const D3DMATRIX flat = Scale(1.0f, 0.0f, 1.0f);
  // With a y factor of 0 the determinant is 0. The call still succeeds, so a caller cannot tell
  // this case from the result code.
  m_pDevice->SetTransformCached(D3DTS_VIEW, &flat);
  ASSERT_EQ(m_pDevice->GetInverseTransform(D3DTS_VIEW, &out), XXX_OK);
  const D3DMATRIX identity = Scale(1.0f, 1.0f, 1.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], identity.m[r][c]) << r << c;
  }
  // The other slot kept its own.
  ASSERT_EQ(m_pDevice->GetInverseTransform(D3DTS_WORLD, &out), XXX_OK);
  EXPECT_EQ(out.m[0][0], 2.0f);
  // The value 1 is just below D3DTS_VIEW, which is 2, and names no transform.
  EXPECT_EQ(m_pDevice->GetInverseTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &out), W3_E_INVALIDARG);
  EXPECT_EQ(m_pDevice->GetInverseTransform(D3DTS_WORLD, nullptr), W3_E_INVALIDARG);
}

TEST_F(W3DeviceFixture, LightsPassThroughAndStencilBitsFollowTheDepthCode) {
  OpenAndCreate();
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  light.Direction = {0.0f, -1.0f, 0.0f};
  ASSERT_EQ(m_pDevice->SetLight(3, &light), XXX_OK);
  D3DLIGHT9 read = {};
  ASSERT_EQ(m_pDevice->GetLight(3, &read), XXX_OK);
  EXPECT_EQ(read.Diffuse.g, 0.25f);
  EXPECT_EQ(read.Direction.y, -1.0f);
  EXPECT_EQ(m_pDevice->GetLight(3, nullptr), W3_E_INVALIDARG);
  // A stencil buffer was asked for: D24S8.
  ASSERT_EQ(m_pDevice->GetDepthCode(), W3_DEPTH_D24S8);
  EXPECT_EQ(m_pDevice->GetStencilBits(), 8);
  // A device object on which nothing was created: it reports no stencil bits and refuses the light
  // read although the pointer passed is valid.
  CW3Device none;
  EXPECT_EQ(none.GetStencilBits(), 0);
  EXPECT_EQ(none.GetLight(0, &read), W3_E_INVALIDARG);
}
