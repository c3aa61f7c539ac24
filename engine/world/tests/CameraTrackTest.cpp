#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Camera.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/CameraTrack.h"
#include "platform/d3d9/D3DXMath.h"

namespace {

CW3NamedTrack CameraNamedTrack(const char* name, LONG camera) {
  CW3NamedTrack track;
  track.strName = name;
  track.iCameraTrack = camera;
  return track;
}

// A camera track whose frame f holds eye (f, 10 + f, 20 + f), direction
// (1, 0, 0) turned by f, up (0, 1, 0), a field of view of f + 1 tenths of
// a radian, near 2 + f and far 500 + f; the second track is all zero.
std::vector<SW3CameraRecord> CameraFrames(int frames) {
  std::vector<SW3CameraRecord> records(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    float* a = records[static_cast<std::size_t>(f)].af;
    const float v = static_cast<float>(f);
    const float values[13] = {v, 10 + v, 20 + v, 1, v, 0, 0, 1, 0, 0, 0.1f * (v + 1), 2 + v, 500 + v};
    for (int i = 0; i < 13; ++i) a[i] = values[i];
  }
  return records;
}

class CameraTrackTest : public W3ObjectFixture {
 protected:
  // With first, the first track's frame 0 is that record.
  std::unique_ptr<CW3Object> Cinematic(const std::vector<CW3NamedTrack>& tracks, int frames,
                                       const SW3CameraRecord* first = nullptr) {
    CW3ModelData model;
    model.m_NamedTracks = tracks;
    CW3AnimSet anims;
    SW3Animation animation;
    animation.iFrameCount = frames;
    animation.CameraTracks = {CameraFrames(frames), std::vector<SW3CameraRecord>(static_cast<std::size_t>(frames))};
    if (first != nullptr) animation.CameraTracks[0][0] = *first;
    anims.m_Animations = {animation};
    return LoadedObject("cinematic.gobj", model, anims);
  }
};

}  // namespace

TEST_F(CameraTrackTest, AnObjectWithOneTrackPlaysItWhateverNameIsAsked) {
  auto one = Cinematic({CameraNamedTrack("intro", 0)}, 5);
  CCameraTrack track;
  EXPECT_EQ(track.Start(one.get(), "cameraShape1"), XXX_OK);
  ASSERT_NE(track.GetTrack(), nullptr);
  EXPECT_STREQ(track.GetTrack()->strName.GetText(), "intro");
  EXPECT_TRUE(track.IsRunning());
  EXPECT_EQ(track.GetElapsed(), 0);
  auto two = Cinematic({CameraNamedTrack("intro", 1), CameraNamedTrack("cameraShape1", 0)}, 5);
  EXPECT_EQ(track.Start(two.get(), "cameraShape1"), XXX_OK);
  ASSERT_NE(track.GetTrack(), nullptr);
  EXPECT_STREQ(track.GetTrack()->strName.GetText(), "cameraShape1");
  EXPECT_EQ(track.Start(two.get(), "missing"), XXX_OK);
  EXPECT_EQ(track.GetTrack(), nullptr);
  CW3Camera camera;
  EXPECT_EQ(track.UpdateCamera(&camera), nullptr);
  track.Stop();
  EXPECT_FALSE(track.IsRunning());
}

TEST_F(CameraTrackTest, DurationIsFramesTimesAThousandByThirty) {
  struct SCase {
    int frames;
    LONG duration;
  };
  for (const SCase& c : {SCase{1, 33}, SCase{4, 133}, SCase{30, 1000}, SCase{31, 1033}}) {
    auto object = Cinematic({CameraNamedTrack("cam", 0)}, c.frames);
    CCameraTrack track;
    track.Start(object.get(), "cam");
    EXPECT_EQ(track.Duration(), c.duration) << c.frames;
  }
  CCameraTrack idle;
  EXPECT_EQ(idle.Duration(), 0);
}

// The frame count a file gives may be anything: below one there is no
// time to play, and a count whose time a LONG cannot hold gets the longest.
TEST_F(CameraTrackTest, AFrameCountFromTheFileOutsideTheTimeRangeIsBounded) {
  struct SCase {
    LONG frames;
    LONG duration;
  };
  const LONG longest = std::numeric_limits<LONG>::max();
  // 64,424,509 frames are 2,147,483,633 ms, the next 33 ms more would pass.
  for (const SCase& c : {SCase{-1, 0}, SCase{std::numeric_limits<LONG>::min(), 0}, SCase{64424509, 2147483633},
                         SCase{64424510, longest}, SCase{longest, longest}}) {
    CW3ModelData model;
    model.m_NamedTracks = {CameraNamedTrack("cam", 0)};
    CW3AnimSet anims;
    SW3Animation animation;
    animation.iFrameCount = c.frames;
    animation.CameraTracks = {CameraFrames(2), std::vector<SW3CameraRecord>(2)};
    anims.m_Animations = {animation};
    auto object = LoadedObject("long.gobj", model, anims);
    ASSERT_NE(object, nullptr) << c.frames;
    ASSERT_EQ(object->GetAnimFrameCount(0), c.frames);
    CCameraTrack track;
    track.Start(object.get(), "cam");
    EXPECT_EQ(track.Duration(), c.duration) << c.frames;
  }
}

TEST_F(CameraTrackTest, UpdateCameraReadsTheFrameOfTheElapsedTime) {
  auto object = Cinematic({CameraNamedTrack("cam", 0)}, 6);
  CCameraTrack track;
  track.Start(object.get(), "cam");
  struct SCase {
    LONG elapsed;
    int frame;
  };
  for (const SCase& c : {SCase{100, 3}, SCase{0, 0}, SCase{32, 0}, SCase{33, 1}, SCase{5000, 5}}) {
    SCOPED_TRACE(c.elapsed);
    CW3Camera camera;
    camera.m_bLocked = TRUE;
    track.SetElapsed(c.elapsed);
    ASSERT_EQ(track.UpdateCamera(&camera), &camera);
    const float f = static_cast<float>(c.frame);
    EXPECT_FALSE(camera.m_bLocked);
    EXPECT_EQ(camera.m_vTarget.x, f);
    EXPECT_EQ(camera.m_vTarget.y, 10 + f);
    // The track's third coordinate enters negated.
    EXPECT_EQ(camera.m_vTarget.z, -(20 + f));
    // Columns: up x direction (0, 0, -1), up (0, 1, 0), direction (1, f, 0).
    const float rows[4][4] = {{0, 0, 1, 0}, {0, 1, f, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(camera.m_mView.m[r][k], rows[r][k]) << r << k;
    }
    EXPECT_EQ(camera.m_fDistance, 0.0f);
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 0.1f * (f + 1) * 57.295776f);
    EXPECT_EQ(camera.m_fNearPlane, 2 + f);
    EXPECT_EQ(camera.m_fFarPlane, 500 + f);
  }
}

// A record's second triple is the viewing direction and its third the up
// vector: the camera looks along the direction with the up vector up,
// whichever way the record points.
TEST_F(CameraTrackTest, TheCameraLooksAlongTheRecordsDirection) {
  struct SCase {
    float dx, dy, dz;
  };
  for (const SCase& c : {SCase{12, -16, -14}, SCase{-3, -1, 4}, SCase{0, -2, 5}, SCase{-7, 0.5f, -1}}) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
    D3DXVECTOR3 d(c.dx, c.dy, c.dz);
    D3DXVec3Normalize(&d, &d);
    // World y less its part along the direction, made unit length.
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const D3DXVECTOR3 u(-d.x * d.y / flat, flat, -d.z * d.y / flat);
    SW3CameraRecord record = CameraFrames(1)[0];
    const float values[9] = {4, 16, 2, d.x, d.y, d.z, u.x, u.y, u.z};
    for (int i = 0; i < 9; ++i) record.af[i] = values[i];
    auto object = Cinematic({CameraNamedTrack("cam", 0)}, 1, &record);
    CCameraTrack track;
    track.Start(object.get(), "cam");
    track.SetElapsed(0);
    CW3Camera camera;
    ASSERT_EQ(track.UpdateCamera(&camera), &camera);
    EXPECT_NEAR(camera.m_vForward.x, d.x, 1e-4f);
    EXPECT_NEAR(camera.m_vForward.y, d.y, 1e-4f);
    EXPECT_NEAR(camera.m_vForward.z, d.z, 1e-4f);
    // In the camera's space the direction is its depth axis and up its y.
    D3DXVECTOR3 ahead, above;
    D3DXVec3TransformNormal(&ahead, &d, &camera.m_mView);
    D3DXVec3TransformNormal(&above, &u, &camera.m_mView);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-4f);
    EXPECT_NEAR(above.x, 0.0f, 1e-4f);
    EXPECT_NEAR(above.y, 1.0f, 1e-4f);
    EXPECT_NEAR(above.z, 0.0f, 1e-4f);
  }
}

TEST_F(CameraTrackTest, TheLastImageStaysAfterTheEnd) {
  auto object = Cinematic({CameraNamedTrack("cam", 0)}, 3);
  std::vector<CW3Texture*> images(3);
  for (CW3Texture*& image : images) ASSERT_EQ(m_pDevice->CreateTexture(&image, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
  object->GetImageSets().push_back({CXxxString("other"), {images[0]}});
  object->GetImageSets().push_back({CXxxString("cam"), images});
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  CCameraTrack track;
  EXPECT_FALSE(track.DrawImage(m_pDevice));
  track.Start(object.get(), "cam");
  struct SCase {
    LONG elapsed;
    int image;
  };
  for (const SCase& c : {SCase{0, 0}, SCase{40, 1}, SCase{66, 2}, SCase{99, 2}, SCase{100000, 2}}) {
    SCOPED_TRACE(c.elapsed);
    track.SetElapsed(c.elapsed);
    const std::size_t before = XxxD3DNullDraws().size();
    ASSERT_TRUE(track.DrawImage(m_pDevice));
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), before + 1);
    EXPECT_EQ(draws.back().textures[0], XxxD3DNullObjectId(images[static_cast<std::size_t>(c.image)]->PeekD3DTexture()));
  }
  // Without a set of the track's name the first set is shown.
  object->GetImageSets().erase(object->GetImageSets().begin() + 1);
  ASSERT_TRUE(track.DrawImage(m_pDevice));
  EXPECT_EQ(XxxD3DNullDraws().back().textures[0], XxxD3DNullObjectId(images[0]->PeekD3DTexture()));
  object->GetImageSets().clear();
  EXPECT_FALSE(track.DrawImage(m_pDevice));
  m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  for (CW3Texture* image : images) image->Release();
}
