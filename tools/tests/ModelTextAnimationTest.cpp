// The model text's cameras, animations and attached meshes: the records
// they make (pinned by hand-made bytes of the GOBJ layout), the values
// between keys, the sample totem, every refused line and the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// Parses short texts with cameras, animations, lights and attached meshes, and checks the model
// and animation set they give. AnimatedOf puts the result code, both outputs and the error into
// one such outcome, so a test can look at them together after a refusal as well as after success.
// Two of the tests go on through W3WriteGobj and W3ReadGobj to check the written file and the way
// back. Many texts grow from kAnimatedHead, whose 13 lines fix the line numbers that the refusals
// expect.
struct SAnimatedOutcome {
  DWORD result;
  CW3ModelData model;
  CW3AnimSet anims;
  SModelTextError error;
};

SAnimatedOutcome AnimatedOf(const std::string& text) {
  SAnimatedOutcome outcome;
  outcome.result = ModelTextParse(text.data(), text.size(), &outcome.model, &outcome.anims, &outcome.error);
  return outcome;
}

// A model of one triangle (lines 1-12) and the node "n" (line 13).
const char kAnimatedHead[] =
    "model 1\nmesh m\nposition 0 0 0\nposition 1 0 0\nposition 0 1 0\nnormal 0 0 -1\nuv 0 0\n"
    "vertex 0 0 0\nvertex 1 0 0\nvertex 2 0 0\ndraw\ntriangle 0 1 2\nnode n\n";

// The node "n" keyed at two frames and the camera "c" seen once, in an
// animation "a" of two frames.
const std::string kSmallAnimation = std::string(kAnimatedHead) +
                                    "camera c\n"
                                    "animation a 2\n"
                                    "key n 0 0 0 0 0 0 0\n"
                                    "key n 1 1 2 3 0 0 0\n"
                                    "view c 0 0 0 -2 0 0 0 90 1 10\n";

// Hand-made from the GOBJ layout: the body's named-track block 0x1070 (the
// camera "c": camera column 0, value column -1).
const std::vector<BYTE> kNamedTrackBlock = {
    0x35, 0x70, 0x10, 0x27, 0x00, 0x00, 0x00,                    // block 0x1070, 39 bytes
    0x04, 0x10, 0x10, 0x04, 0x01, 0x00, 0x00, 0x00,              //   count 1
    0x35, 0x10, 0x10, 0x17, 0x00, 0x00, 0x00,                    //   block 0x1010, 23 bytes
    0x04, 0x10, 0x80, 0x02, 'c', 0x00,                           //     0x8010 name
    0x04, 0x20, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00,              //     0x8020 camera column 0
    0x04, 0x30, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,              //     0x8030 value column -1
    0x02,                                                        //   end
    0x02,                                                        // end
};

// The named-node block 0x1080: "n" on track column 0.
const std::vector<BYTE> kNamedNodeBlock = {
    0x35, 0x80, 0x10, 0x1F, 0x00, 0x00, 0x00,  // block 0x1080, 31 bytes
    0x04, 0x10, 0x10, 0x04, 0x01, 0x00, 0x00, 0x00,
    0x35, 0x10, 0x10, 0x0F, 0x00, 0x00, 0x00,  //   block 0x1010, 15 bytes
    0x04, 0x10, 0x90, 0x02, 'n', 0x00,         //     0x9010 name
    0x04, 0x20, 0x90, 0x04, 0x00, 0x00, 0x00, 0x00,  // 0x9020 track column 0
    0x02, 0x02,
};

// The animation set block 0x1A20: one animation "a" of two frames, a node
// track "n" of two keys (translation, scale, rotation x y z w) and a camera
// track of two records (eye, direction, up, a tenth value 0, field of view
// pi/2 in radians, near 1, far 10).
const std::vector<BYTE> kAnimationSetBlock = {
    0x35, 0x20, 0x1A, 0x35, 0x01, 0x00, 0x00,  // block 0x1A20, 309 bytes
    0x04, 0x23, 0x1A, 0x04, 0x01, 0x00, 0x00, 0x00,  // 0x1A23 one animation
    0x35, 0x25, 0x1A, 0x25, 0x01, 0x00, 0x00,  // block 0x1A25, 293 bytes
    0x35, 0x10, 0x1A, 0x83, 0x00, 0x00, 0x00,  //   block 0x1A10 node tracks, 131 bytes
    0x04, 0x10, 0x1A, 0x04, 0x01, 0x00, 0x00, 0x00,
    0x35, 0x10, 0x1A, 0x73, 0x00, 0x00, 0x00,  //     block 0x1A10, 115 bytes
    0x04, 0x10, 0xA0, 0x02, 'n', 0x00,         //       0xA010 name
    0x04, 0x20, 0xA0, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,  //  0xA020 no parent
    0x04, 0x30, 0xA0, 0x04, 0x00, 0x00, 0x00, 0x00,  //  0xA030
    0x04, 0x60, 0xA0, 0x04, 0x02, 0x00, 0x00, 0x00,  //  0xA060 two keys
    0x04, 0x70, 0xA0, 0x50,                          //  0xA070, 80 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // at 0 0 0
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // scale 1 1 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // at 1 2 3
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x02, 0x02,
    0x35, 0x30, 0x1A, 0x85, 0x00, 0x00, 0x00,  //   block 0x1A30 camera tracks, 133 bytes
    0x04, 0x10, 0x1A, 0x04, 0x01, 0x00, 0x00, 0x00,
    0x35, 0x10, 0x1A, 0x75, 0x00, 0x00, 0x00,  //     block 0x1A10, 117 bytes
    0x04, 0x10, 0xC0, 0x04, 0x02, 0x00, 0x00, 0x00,  //  0xC010 two records
    0x04, 0x20, 0xC0, 0x68,                          //  0xC020, 104 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // eye 0 0 -2
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // direction 0 0 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  // up 0 1 0
    0x00, 0x00, 0x00, 0x00, 0xDB, 0x0F, 0xC9, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0x41,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xDB, 0x0F, 0xC9, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0x41,
    0x02, 0x02,
    0x04, 0x50, 0x1A, 0x04, 0x02, 0x00, 0x00, 0x00,  //   0x1A50 two frames
    0x04, 0x60, 0x1A, 0x02, 'a', 0x00,               //   0x1A60 name
    0x02,                                            // end of the animation
    0x02,                                            // end of the set
};

// Looks for the run at any offset, since the test fixes the bytes of a record and not its place in
// the file. A block's length field is part of the run, so a record with an extra or missing field
// does not match.
bool Contains(const std::vector<BYTE>& bytes, const std::vector<BYTE>& run) {
  return std::search(bytes.begin(), bytes.end(), run.begin(), run.end()) != bytes.end();
}

// Tracks are written frame by frame: the keys of "n" fill frames 0 and 1, and the camera's one
// view is held for frame 1, which is why the expected bytes carry the same 52-byte record twice. A
// block's length counts what follows its seven-byte head, end byte included: for 0x1070 that is 8
// + (7 + 23) + 1 = 39.
TEST(ModelTextAnimation, ASmallAnimationWritesTheHandMadeRecordsAndReadsBack) {
  const SAnimatedOutcome o = AnimatedOf(kSmallAnimation);
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  std::vector<BYTE> file;
  ASSERT_EQ(W3WriteGobj(o.model, o.anims, &file), XXX_OK);
  EXPECT_TRUE(Contains(file, kNamedTrackBlock));
  EXPECT_TRUE(Contains(file, kNamedNodeBlock));
  // The animation set closes the file, before its final end byte.
  ASSERT_GT(file.size(), kAnimationSetBlock.size() + 1);
  // The block is 7 + 309 = 316 bytes, so the comparison starts 317 bytes before the end and leaves
  // the last byte to the next check. The size check above has to come first, or the iterator could
  // move to before the file's start.
  EXPECT_TRUE(std::equal(kAnimationSetBlock.begin(), kAnimationSetBlock.end(),
                         file.end() - static_cast<long>(kAnimationSetBlock.size()) - 1));
  EXPECT_EQ(file.back(), 0x02);
  // The engine's reader takes the same records back.
  CW3ModelData model;
  CW3AnimSet anims;
  ASSERT_EQ(W3ReadGobj(file.data(), static_cast<UINT>(file.size()), &model, &anims), XXX_OK);
  ASSERT_EQ(model.m_NamedTracks.size(), 1u);
  EXPECT_STREQ(model.m_NamedTracks[0].strName.GetText(), "c");
  ASSERT_EQ(anims.m_Animations.size(), 1u);
  EXPECT_EQ(anims.m_Animations[0].iFrameCount, 2);
  EXPECT_STREQ(anims.m_Animations[0].strName.GetText(), "a");
  ASSERT_EQ(anims.m_Animations[0].CameraTracks.size(), 1u);
  EXPECT_EQ(anims.m_Animations[0].CameraTracks[0].size(), 2u);
}

// Keys at frames 2 and 6 of nine and views at 4 and 8 leave frames before, between and after keys
// to look at. "idle" is never keyed, "second" hangs on "n", and "still" has a view but no key, so
// the track numbers are tested along with the values.
TEST(ModelTextAnimation, FramesBetweenKeysAreLinearAndOutsideThemTheNearestKey) {
  const SAnimatedOutcome o = AnimatedOf(std::string(kAnimatedHead) +
                                        "node idle\n"
                                        "camera c\n"
                                        "mesh second\nattach n\nposition 0 0 0\nnormal 0 1 0\nuv 0 0\n"
                                        "vertex 0 0 0\ndraw\ntriangle 0 0 0\n"
                                        "animation slow 9\n"
                                        "key n 2 0 0 0 0 0 0\n"
                                        "key n 6 8 -4 0 0 90 0\n"
                                        "view c 4 0 0 -10 0 0 0 40 1 100\n"
                                        "view c 8 0 0 -20 0 0 0 60 2 200\n"
                                        "animation still 1\n"
                                        "view c 0 5 0 0 0 0 0 90 1 10\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  // Only the keyed node has a track; the attached mesh follows it.
  ASSERT_EQ(o.model.m_NamedNodes.size(), 2u);
  // The number is a column in an animation's NodeTracks, and -1 means no track. The attached mesh
  // carries the number of its node, so both follow the same keys.
  EXPECT_EQ(o.model.m_NamedNodes[0].iTrack, 0);
  EXPECT_EQ(o.model.m_NamedNodes[1].iTrack, -1);
  EXPECT_EQ(o.model.m_Meshes[0].m_iTransformTrack, -1);
  EXPECT_EQ(o.model.m_Meshes[1].m_iTransformTrack, 0);
  ASSERT_EQ(o.anims.m_Animations.size(), 2u);
  const SW3Animation& slow = o.anims.m_Animations[0];
  ASSERT_EQ(slow.NodeTracks.size(), 1u);
  // Two key lines give nine keys, one per frame, so Keys can be indexed by the frame number as the
  // loop below does.
  ASSERT_EQ(slow.NodeTracks[0].Keys.size(), 9u);
  struct SCase {
    int frame;
    float x, y, degrees;
  };
  // Frame 3 is a quarter of the way from 2 to 6: x = 8 / 4 = 2, y = -4 / 4 = -1, and the turn is
  // 90 / 4 = 22.5 degrees. It tells an even turn from a plain blend of the two quaternions, which
  // would agree at frame 4 but give about 21.6 degrees here. Frames 0 and 8 lie outside the keys
  // and repeat frames 2 and 6.
  const SCase cases[] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {3, 2, -1, 22.5f}, {4, 4, -2, 45}, {6, 8, -4, 90}, {8, 8, -4, 90}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.frame);
    const SW3NodeKey& key = slow.NodeTracks[0].Keys[static_cast<std::size_t>(c.frame)];
    EXPECT_NEAR(key.vTranslation.x, c.x, 1e-5f);
    EXPECT_NEAR(key.vTranslation.y, c.y, 1e-5f);
    EXPECT_NEAR(key.vScale.x, 1.0f, 1e-5f);
    // A turn about y: the quaternion (0, sin(a / 2), 0, cos(a / 2)) up to sign.
    const float half = c.degrees * 3.14159265f / 360.0f;
    // A quaternion and its negative are the same turn, so the signs are dropped. At frame 4 the
    // half angle is 22.5 degrees, which expects y near 0.383 and w near 0.924.
    EXPECT_NEAR(std::fabs(key.qRotation.y), std::sin(half), 1e-4f);
    EXPECT_NEAR(std::fabs(key.qRotation.w), std::cos(half), 1e-4f);
  }
  ASSERT_EQ(slow.CameraTracks.size(), 1u);
  ASSERT_EQ(slow.CameraTracks[0].size(), 9u);
  // A record is 13 floats: 0 to 2 the eye, 3 to 5 the direction, 6 to 8 up, 10 the field of view
  // in radians, 11 and 12 the near and far planes. Frame 1 comes before the first view, at frame
  // 4, and takes its values: z = -10, and 40 degrees stored as about 0.698.
  const SW3CameraRecord& early = slow.CameraTracks[0][1];
  EXPECT_FLOAT_EQ(early.af[2], -10.0f);
  EXPECT_NEAR(early.af[10], 40.0f * 3.14159265f / 180.0f, 1e-5f);
  // Half way between the views at 4 and 8, so each value is the mean of its two ends: z of -10 and
  // -20, 40 and 60 degrees, near 1 and 2, far 100 and 200.
  const SW3CameraRecord& middle = slow.CameraTracks[0][6];
  EXPECT_FLOAT_EQ(middle.af[2], -15.0f);
  EXPECT_NEAR(middle.af[10], 50.0f * 3.14159265f / 180.0f, 1e-5f);
  EXPECT_FLOAT_EQ(middle.af[11], 1.5f);
  EXPECT_FLOAT_EQ(middle.af[12], 150.0f);
  // An animation without keys of the node holds its rest pose once.
  const SW3Animation& still = o.anims.m_Animations[1];
  // A node has one track number for the whole model, so an animation that does not key "n" still
  // needs a track in column 0, or the number would lead nowhere.
  ASSERT_EQ(still.NodeTracks.size(), 1u);
  ASSERT_EQ(still.NodeTracks[0].Keys.size(), 1u);
  EXPECT_EQ(still.NodeTracks[0].Keys[0].vTranslation.x, 0.0f);
  EXPECT_EQ(still.NodeTracks[0].Keys[0].qRotation.w, 1.0f);
  // The camera at (5, 0, 0) looks along -x with y up.
  const SW3CameraRecord& side = still.CameraTracks[0][0];
  EXPECT_FLOAT_EQ(side.af[3], -1.0f);
  EXPECT_FLOAT_EQ(side.af[7], 1.0f);
}

// The line gives two colours and a direction; the parser supplies the rest of the 22 values. A
// light needs neither a camera nor an animation to be accepted.
TEST(ModelTextAnimation, ALightIsTheModelsLightSetForPortraits) {
  const SAnimatedOutcome o = AnimatedOf(std::string(kAnimatedHead) + "light 0.25 0.5 0.75 1 0.5 0 0.5 -1 2\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  EXPECT_EQ(o.model.m_dwFlags, 0x20u);
  ASSERT_EQ(o.model.m_LightSets.size(), 1u);
  // The first colour lands at 10 to 12, the second at 13 to 15 and the direction at 19 to 21, at
  // the length it was written with and not scaled to 1. These values are exact in binary, so the
  // loop can compare them without a tolerance.
  const float expected[22] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0, 0, 0, 0, 0.5f, -1, 2};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(o.model.m_LightSets[0].af[i], expected[i]) << i;
  // Without a light the model keeps no light set and no flags.
  const SAnimatedOutcome plain = AnimatedOf(kAnimatedHead);
  ASSERT_EQ(plain.result, XXX_OK);
  EXPECT_TRUE(plain.model.m_LightSets.empty());
  EXPECT_EQ(plain.model.m_dwFlags, 0u);
}

TEST(ModelTextAnimation, TheSampleTotemHasItsCamerasAndAnimations) {
  const std::string text = ToolsReadText(ToolsSourcePath("data/models/Totem.model.txt"));
  ASSERT_FALSE(text.empty());
  const SAnimatedOutcome o = AnimatedOf(text);
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.model.m_NamedTracks.size(), 2u);
  EXPECT_STREQ(o.model.m_NamedTracks[0].strName.GetText(), "cameraShape1");
  EXPECT_STREQ(o.model.m_NamedTracks[1].strName.GetText(), "Camera01");
  ASSERT_EQ(o.anims.m_Animations.size(), 2u);
  EXPECT_EQ(o.anims.m_Animations[0].iFrameCount, 31);
  EXPECT_EQ(o.anims.m_Animations[1].iFrameCount, 20);
  // The turn ends where it started, so the loop does not jump.
  const std::vector<SW3NodeKey>& turn = o.anims.m_Animations[0].NodeTracks.at(0).Keys;
  ASSERT_EQ(turn.size(), 31u);
  // |w| is the cosine of half the angle, so it is 1 both for no turn and for a full one, where w
  // itself is -1. Frame 30 is the last of 31. At frame 15 the half angle is 90 degrees, which puts
  // the whole length into y.
  EXPECT_NEAR(std::fabs(turn[30].qRotation.w), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(turn[15].qRotation.y), 1.0f, 1e-5f) << "half way: half a turn";
  std::vector<BYTE> file;
  ASSERT_EQ(W3WriteGobj(o.model, o.anims, &file), XXX_OK);
  CW3ModelData model;
  CW3AnimSet anims;
  EXPECT_EQ(W3ReadGobj(file.data(), static_cast<UINT>(file.size()), &model, &anims), XXX_OK);
}

TEST(ModelTextAnimation, EachKindOfBadAnimationLineIsRefusedWithItsLineAndReason) {
  const std::string h = kAnimatedHead;  // lines 1-13
  const std::string a = h + "camera c\nanimation a 5\nview c 0 0 0 -1 0 0 0 45 1 10\n";  // lines 14-16
  struct SCase {
    const char* pszName;
    std::string text;
    int iLine;
    const char* pszMessage;
  };
  const SCase cases[] = {
      {"key outside an animation", h + "key n 0 0 0 0 0 0 0\n", 14, "\"key\" outside an animation"},
      {"view after a mesh", a + "mesh x\nview c 0 0 0 -1 0 0 0 45 1 10\n", 18, "\"view\" outside an animation"},
      {"attach outside a mesh", h + "attach n\n", 14, "\"attach\" outside a mesh"},
      {"attach to an unknown node", "model 1\nmesh m\nattach n\n", 3, "no node named \"n\""},
      {"attached twice", "model 1\nnode n\nmesh m\nattach n\nattach n\n", 5, "the mesh is attached already"},
      {"key of an unknown node", a + "key x 0 0 0 0 0 0 0\n", 17, "no node named \"x\""},
      {"view of an unknown camera", a + "view d 0 0 0 -1 0 0 0 45 1 10\n", 17, "no camera named \"d\""},
      {"key with too few values", a + "key n 0 0 0 0 0 0\n", 17, "\"key\" takes 8 values, not 7"},
      {"view with too many values", a + "view c 1 0 0 -1 0 0 0 45 1 10 1\n", 17, "\"view\" takes 11 values, not 12"},
      {"key past the last frame", a + "key n 5 0 0 0 0 0 0\n", 17, "frame 5 is past the animation's last frame 4"},
      {"negative frame", a + "key n -1 0 0 0 0 0 0\n", 17, "\"-1\" is not a frame"},
      {"key not a number", a + "key n 0 0 0 0 0 x 0\n", 17, "\"x\" is not a number"},
      {"keys out of order", a + "key n 3 0 0 0 0 0 0\nkey n 3 0 0 0 0 0 0\n", 18,
       "frame 3 of node \"n\" does not come after its frame 3"},
      {"views out of order", a + "view c 0 0 0 -1 0 0 0 45 1 10\n", 17,
       "frame 0 of camera \"c\" does not come after its frame 0"},
      {"field of view 0", a + "view c 1 0 0 -1 0 0 0 0 1 10\n", 17, "not between 0 and 180 degrees"},
      {"field of view 180", a + "view c 1 0 0 -1 0 0 0 180 1 10\n", 17, "not between 0 and 180 degrees"},
      {"near plane 0", a + "view c 1 0 0 -1 0 0 0 45 0 10\n", 17, "the near plane is not above 0"},
      {"far plane at the near", a + "view c 1 0 0 -1 0 0 0 45 2 2\n", 17, "below the far plane"},
      {"camera at its target", a + "view c 1 1 2 3 1 2 3 45 1 10\n", 17, "looks at its own place"},
      {"camera looking down", a + "view c 1 0 5 0 0 0 0 45 1 10\n", 17, "straight up or down"},
      {"looking down between two keys", a + "view c 2 0 0 1 0 0 0 45 1 10\n", 15,
       "camera \"c\" looks at its own place or straight up or down at frame 1"},
      {"animation without a view", h + "camera c\nanimation a 5\nanimation b 5\nview c 0 0 0 -1 0 0 0 45 1 10\n", 15,
       "animation \"a\" has no view of camera \"c\""},
      {"camera after the animation", a + "camera d\n", 15, "animation \"a\" has no view of camera \"d\""},
      {"camera without an animation", h + "camera c\n", 0, "no animation"},
      {"attached mesh without an animation",
       "model 1\nnode k\nmesh m\nattach k\nposition 0 0 0\nnormal 0 1 0\nuv 0 0\nvertex 0 0 0\ndraw\ntriangle 0 0 0\n", 0, "no animation"},
      {"frame count 0", h + "animation a 0\n", 14, "\"0\" is not a frame count from 1 to 1000"},
      {"frame count 1001", h + "animation a 1001\n", 14, "\"1001\" is not a frame count from 1 to 1000"},
      {"frame count not a number", h + "animation a ten\n", 14, "\"ten\" is not a frame count"},
      {"animation twice", a + "animation a 3\n", 17, "animation \"a\" is defined twice"},
      {"camera twice", h + "camera c\ncamera c\n", 15, "camera \"c\" is defined twice"},
      {"second light", h + "light 1 1 1 1 1 1 0 -1 0\nlight 1 1 1 1 1 1 0 -1 0\n", 15, "the model has a light already"},
      {"light without a direction", h + "light 1 1 1 1 1 1 0 0 -0\n", 14, "the light's direction has no length"},
      {"light of a negative colour", h + "light 1 1 1 1 -0.5 1 0 -1 0\n", 14, "a colour of the light is below 0"},
      {"light without its direction", h + "light 1 1 1 1 1 1\n", 14, "\"light\" takes 9 values, not 6"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SAnimatedOutcome o = AnimatedOf(c.text);
    EXPECT_EQ(o.result, XXX_E_BADFORMAT);
    EXPECT_EQ(o.error.iLine, c.iLine);
    EXPECT_NE(o.error.strMessage.find(c.pszMessage), std::string::npos) << o.error.strMessage;
    // Nothing of a refused text is kept.
    EXPECT_TRUE(o.model.m_Meshes.empty());
    EXPECT_TRUE(o.model.m_NamedTracks.empty());
    EXPECT_TRUE(o.anims.m_Animations.empty());
  }
}

TEST(ModelTextAnimation, CamerasAnimationsAndFramesAreAcceptedAtTheirLimitAndRefusedOnePast) {
  const std::string h = kAnimatedHead;
  const std::string view = " 0 0 0 -1 0 0 0 45 1 10\n";
  // Each camera needs a view in the animation, or even the text at the limit would be refused for
  // a missing one. The numbered names keep the cameras from being refused as duplicates.
  auto cameras = [&](std::size_t n) {
    std::string text = h;
    for (std::size_t i = 0; i < n; ++i) text += "camera c" + std::to_string(i) + "\n";
    text += "animation a 1\n";
    for (std::size_t i = 0; i < n; ++i) text += "view c" + std::to_string(i) + view;
    return text;
  };
  auto animations = [&](std::size_t n) {
    std::string text = h + "camera c\n";
    for (std::size_t i = 0; i < n; ++i) text += "animation a" + std::to_string(i) + " 1\nview c" + view;
    return text;
  };
  const SAnimatedOutcome cameraLimit = AnimatedOf(cameras(kModelTextMaxCameras));
  EXPECT_EQ(cameraLimit.result, XXX_OK) << cameraLimit.error.strMessage;
  EXPECT_EQ(cameraLimit.model.m_NamedTracks.size(), kModelTextMaxCameras);
  const SAnimatedOutcome cameraPast = AnimatedOf(cameras(kModelTextMaxCameras + 1));
  EXPECT_EQ(cameraPast.result, XXX_E_BADFORMAT);
  EXPECT_EQ(cameraPast.error.iLine, 14 + static_cast<int>(kModelTextMaxCameras));
  EXPECT_EQ(cameraPast.error.strMessage, "more than 16 cameras");
  const SAnimatedOutcome animationLimit = AnimatedOf(animations(kModelTextMaxAnimations));
  EXPECT_EQ(animationLimit.result, XXX_OK) << animationLimit.error.strMessage;
  EXPECT_EQ(animationLimit.anims.m_Animations.size(), kModelTextMaxAnimations);
  const SAnimatedOutcome animationPast = AnimatedOf(animations(kModelTextMaxAnimations + 1));
  EXPECT_EQ(animationPast.result, XXX_E_BADFORMAT);
  EXPECT_EQ(animationPast.error.iLine, 15 + 2 * static_cast<int>(kModelTextMaxAnimations));
  EXPECT_EQ(animationPast.error.strMessage, "more than 16 animations");
  // The longest animation, keyed at its last frame.
  const SAnimatedOutcome frames =
      AnimatedOf(h + "animation long 1000\nkey n 999 1 0 0 0 0 0\n");
  ASSERT_EQ(frames.result, XXX_OK) << frames.error.strMessage;
  // Frame 999 is the last of 1000 counted from 0, so one text reaches both the largest frame count
  // and the highest frame number. No camera is declared, so no view is needed.
  ASSERT_EQ(frames.anims.m_Animations[0].NodeTracks[0].Keys.size(), 1000u);
  EXPECT_EQ(frames.anims.m_Animations[0].NodeTracks[0].Keys[999].vTranslation.x, 1.0f);
}

}  // namespace
