// What the layer reports back of its settings: a buffer's volume and pan,
// a 3-D buffer's position and the listener's position and distance factor;
// and the refused cooperative level on request.
#include <gtest/gtest.h>

#include "platform/tests/DSoundTestDevice.h"

namespace {

using DSoundReadBack = CDSoundTestDevice;

// Both getters work on a buffer made with the 2-D flags; the setters must change what they return
// only when they succeed.
TEST_F(DSoundReadBack, VolumeAndPanAsLastSet) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags2D, 22050, 1, 16, 4410);
  ASSERT_NE(buffer, nullptr);
  // Starting at 1 rather than 0 shows that the getters really write the defaults: a call that
  // returned DS_OK and stored nothing would fail the two zero checks.
  LONG volume = 1, pan = 1;
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  ASSERT_EQ(buffer->GetPan(&pan), DS_OK);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, 0);
  ASSERT_EQ(buffer->SetVolume(-1234), DS_OK);
  ASSERT_EQ(buffer->SetPan(DSBPAN_LEFT), DS_OK);
  // A refused value leaves the last one.
  EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  ASSERT_EQ(buffer->GetPan(&pan), DS_OK);
  EXPECT_EQ(volume, -1234);
  EXPECT_EQ(pan, DSBPAN_LEFT);
  EXPECT_EQ(buffer->GetVolume(nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->GetPan(nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DSoundReadBack, ControlsThatABufferLacks) {
  // With no flags the buffer has neither control, while the 3-D flags bring a volume but no pan,
  // so only GetPan is tried on that one.
  IDirectSoundBuffer* plain = Make(0, 22050, 1, 16, 4410);
  IDirectSoundBuffer* threeD = Make(kDSoundTestFlags3D, 22050, 1, 16, 4410);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(threeD, nullptr);
  // One marker serves all three refused calls; if it is still 7 at the end, none of them wrote
  // through its pointer.
  LONG value = 7;
  EXPECT_EQ(plain->GetVolume(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->GetPan(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(threeD->GetPan(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(value, 7);
}

TEST_F(DSoundReadBack, SourceAndListenerPositions) {
  IDirectSoundBuffer* buffer = Make(kDSoundTestFlags3D, 22050, 1, 16, 4410);
  ASSERT_NE(buffer, nullptr);
  void* object = nullptr;
  // QueryInterface adds a reference, which the Release of source further down gives back; the
  // buffer's own reference stays with the fixture.
  ASSERT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, &object), DS_OK);
  auto* source = static_cast<IDirectSound3DBuffer*>(object);
  float x = 1, y = 1, z = 1;
  ASSERT_EQ(source->GetPosition(&x, &y, &z), DS_OK);
  EXPECT_EQ(x, 0.0f);
  ASSERT_EQ(source->SetPosition(-2.0f, 3.5f, 9.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(source->GetPosition(&x, &y, &z), DS_OK);
  // Exact comparison is fine here because -2, 3.5, 9 and the later 0.25 have exact float
  // representations.
  EXPECT_EQ(x, -2.0f);
  EXPECT_EQ(y, 3.5f);
  EXPECT_EQ(z, 9.0f);
  // A single null pointer is enough for a refusal, even with the other two valid.
  EXPECT_EQ(source->GetPosition(nullptr, &y, &z), DSERR_INVALIDPARAM);
  source->Release();

  // The listener belongs to the primary buffer, which takes a size of 0 and no format. It is made
  // directly and not through Make, so the test releases it itself.
  DSBUFFERDESC desc = DSoundTestDesc(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr);
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &object), DS_OK);
  // The listener holds its own reference and stays usable after this.
  primary->Release();
  auto* listener = static_cast<IDirectSound3DListener*>(object);
  float factor = 0;
  ASSERT_EQ(listener->GetDistanceFactor(&factor), DS_OK);
  EXPECT_EQ(factor, DS3D_DEFAULTDISTANCEFACTOR);
  ASSERT_EQ(listener->SetDistanceFactor(0.25f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(listener->SetPosition(4.0f, 5.0f, 6.0f, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(listener->GetDistanceFactor(&factor), DS_OK);
  ASSERT_EQ(listener->GetPosition(&x, &y, &z), DS_OK);
  EXPECT_EQ(factor, 0.25f);
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(z, 6.0f);
  EXPECT_EQ(listener->GetDistanceFactor(nullptr), DSERR_INVALIDPARAM);
  listener->Release();
}

TEST_F(DSoundReadBack, CooperativeLevelFailsOnRequestOnce) {
  XxxDSoundNullFailCooperativeLevel(DSERR_ALLOCATED);
  EXPECT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_ALLOCATED);
  // The first call used up the requested failure, so the same arguments now succeed.
  EXPECT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  // An invalid level is refused before the request fires.
  XxxDSoundNullFailCooperativeLevel(DSERR_ALLOCATED);
  EXPECT_EQ(m_pDS->SetCooperativeLevel(nullptr, 9), DSERR_INVALIDPARAM);
  // The refused level left the request pending. Without this restore the next valid call would
  // return DSERR_ALLOCATED instead of DS_OK.
  XxxDSoundNullRestoreDefaults();
  EXPECT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
}

}  // namespace
