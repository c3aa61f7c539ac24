// modeltool: the GOBJ file of a model text, checked byte by byte where the
// layout fixes the bytes and read back through the engine's reader; the
// program's exits for good and bad sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "files/tests/FilesTestSupport.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

const char kModeltoolTriangle[] =
    "model 1\n"
    "material stone\n"
    "texture Rocks\\grey.gtex\n"
    "mesh slab\n"
    "position 0.5 0 0\n"
    "position 0 1 0\n"
    "position -2 0 0\n"
    "normal 0 0 -1\n"
    "uv 0 0\n"
    "vertex 0 0 0\n"
    "vertex 1 0 0\n"
    "vertex 2 0 0\n"
    "draw stone\n"
    "triangle 0 1 2\n"
    "node rflag\n";

// Tells only that the run occurs somewhere, not where or how often. An empty run counts as found
// in any file that has bytes.
bool ModeltoolContains(const std::vector<BYTE>& bytes, const std::vector<BYTE>& run) {
  return std::search(bytes.begin(), bytes.end(), run.begin(), run.end()) != bytes.end();
}

TEST(Modeltool, TheGobjOfAModelTextHasTheFixedBytesAndReadsBackWithItsCounts) {
  CW3ModelData model;
  SModelTextError error;
  ASSERT_EQ(ModelTextParse(kModeltoolTriangle, std::strlen(kModeltoolTriangle), &model, &error), XXX_OK)
      << error.strMessage;
  std::vector<BYTE> file;
  ASSERT_EQ(W3WriteGobj(model, CW3AnimSet(), &file), XXX_OK);

  // The archive header, the magic, the version leaf, the body block and its
  // mesh list block (sizes skipped) with the mesh count leaf.
  const std::vector<BYTE> head = {
      0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00,  // archive header, version 1
      'G', 'O', 'B', 'J',                              // magic
      0x00, 0x10, 0x04, 0x00, 0x01, 0x00, 0x00,        // leaf 0x0010: version 256
      0x35, 0x10, 0x10,                                // block 0x1010: the body
  };
  // The fixed part is 22 bytes of head, a 4-byte size, 3 bytes of block start, another 4-byte size
  // and the 8-byte count, 41 in all. A shorter file must stop the test here, because the
  // comparisons below would read past its end.
  ASSERT_GT(file.size(), head.size() + 4 + 3 + 4 + 8);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  const std::vector<BYTE> meshList = {0x35, 0x10, 0x10};
  // The four skipped bytes are the body's size, which changes with the content; the mesh list
  // block therefore starts at offset 26.
  EXPECT_TRUE(std::equal(meshList.begin(), meshList.end(), file.begin() + static_cast<long>(head.size()) + 4));
  const std::vector<BYTE> meshCount = {0x04, 0x10, 0x10, 0x04, 0x01, 0x00, 0x00, 0x00};
  // Skips the mesh list's own size as well, so the count leaf is compared at offset 33. Its last
  // four bytes are the value 1, low byte first.
  EXPECT_TRUE(std::equal(meshCount.begin(), meshCount.end(), file.begin() + static_cast<long>(head.size()) + 4 + 3 + 4));
  // The positions as one run of little-endian floats, the texture's name
  // with its zero byte, the node's name, and the closing end byte.
  const std::vector<BYTE> positions = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // 0.5, 1 and -2 are exact as floats (0x3F000000, 0x3F800000, 0xC0000000), so the 36 bytes can be
  // compared without a tolerance. The match also shows that no axis is swapped or negated on the
  // way.
  EXPECT_TRUE(ModeltoolContains(file, positions));
  const char texture[] = "Rocks\\grey.gtex";
  // sizeof counts the closing zero, so the name must be stored with its terminator.
  EXPECT_TRUE(ModeltoolContains(file, std::vector<BYTE>(texture, texture + sizeof(texture))));
  const char node[] = "rflag";
  EXPECT_TRUE(ModeltoolContains(file, std::vector<BYTE>(node, node + sizeof(node))));
  EXPECT_EQ(file.back(), 0x02);

  CW3ModelData back;
  CW3AnimSet anims;
  ASSERT_EQ(W3ReadGobj(file.data(), static_cast<UINT>(file.size()), &back, &anims), XXX_OK);
  // An assertion rather than an expectation, since the lines below index the first mesh.
  ASSERT_EQ(back.m_Meshes.size(), 1u);
  EXPECT_EQ(back.m_Meshes[0].m_Positions.size(), 3u);
  // One normal and one uv serve all three corners. Counts of 3, 1, 1 and 3 show that shared values
  // are not copied out for each corner.
  EXPECT_EQ(back.m_Meshes[0].m_Normals.size(), 1u);
  EXPECT_EQ(back.m_Meshes[0].m_TexCoords.size(), 1u);
  EXPECT_EQ(back.m_Meshes[0].m_Corners.size(), 3u);
  EXPECT_EQ(back.m_Meshes[0].m_Triangles.size(), 1u);
  ASSERT_EQ(back.m_Meshes[0].m_DrawRanges.size(), 1u);
  EXPECT_EQ(back.m_Meshes[0].m_DrawRanges[0].iMaterial, 0);
  EXPECT_EQ(back.m_Meshes[0].m_DrawRanges[0].iVertexCount, 3);
  ASSERT_EQ(back.m_Materials.size(), 1u);
  EXPECT_STREQ(back.m_Materials[0].m_Layers[0].strTexture.GetText(), "Rocks\\grey.gtex");
  ASSERT_EQ(back.m_NamedNodes.size(), 1u);
  EXPECT_STREQ(back.m_NamedNodes[0].strName.GetText(), "rflag");
  // The file was written with an empty animation set, so nothing may come back.
  EXPECT_TRUE(anims.m_Animations.empty());
}

TEST(Modeltool, TheProgramBuildsAndChecksTheSampleCrate) {
  ScratchFolder folder;
  int status = -1;
  const std::string gobj = folder / "Models/Crate.gobj";
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " model '" +
                                           ToolsSourcePath("data/models/Crate.model.txt") + "' '" + gobj + "'",
                                       &status);
  ASSERT_EQ(status, 0) << output;
  output = ToolsRunCommand(ToolsProgram("modeltool") + " check '" + gobj + "'", &status);
  EXPECT_EQ(status, 0) << output;
  // The match starts at the colon, which leaves whatever is printed before it open.
  EXPECT_NE(output.find(": 1 meshes, 24 vertices, 12 triangles, 2 draws, 2 materials, 1 nodes"), std::string::npos)
      << output;
  const std::string gtex = folder / "Models/Crate.gtex";
  output = ToolsRunCommand(ToolsProgram("modeltool") + " picture '" +
                               ToolsSourcePath("data/models/Crate.picture.txt") + "' '" + gtex + "'",
                           &status);
  ASSERT_EQ(status, 0) << output;
  const std::vector<unsigned char> bytes = ReadBytes(gtex);
  // 16 x 16 down to 1 x 1: five levels.
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GTEX00");
  // Byte 10 is the low byte of the level count: 16, 8, 4, 2 and 1 make 5. The size assertion above
  // keeps this index within the file.
  EXPECT_EQ(bytes[10], 5);
}

TEST(Modeltool, TheCheckOfTheSampleTotemNamesItsCamerasAndAnimations) {
  ScratchFolder folder;
  int status = -1;
  const std::string gobj = folder / "Models/Totem.gobj";
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " model '" +
                                           ToolsSourcePath("data/models/Totem.model.txt") + "' '" + gobj + "'",
                                       &status);
  ASSERT_EQ(status, 0) << output;
  output = ToolsRunCommand(ToolsProgram("modeltool") + " check '" + gobj + "'", &status);
  EXPECT_EQ(status, 0) << output;
  // The closing newline is part of the match, so nothing may follow the last animation on that
  // line.
  EXPECT_NE(output.find(": 2 meshes, 48 vertices, 24 triangles, 2 draws, 1 materials, 1 nodes, camera cameraShape1, "
                        "camera Camera01, animation turn of 31 frames, animation bob of 20 frames\n"),
            std::string::npos)
      << output;
}

TEST(Modeltool, BadSourcesNameTheirLineAndWriteNothing) {
  ScratchFolder folder;
  // An older file of the target's name stays as it was.
  const std::vector<unsigned char> old = {'o', 'l', 'd'};
  WriteBytes(folder / "bad.gobj", old);
  const std::string source = folder / "bad.model.txt";
  std::string text = kModeltoolTriangle;
  // Cuts from the node to the end of the text and puts a triangle there that uses vertex 7, while
  // only 0 to 2 exist. The fourteen lines before it stay valid, so the failure comes after a mesh
  // has already been read.
  text.replace(text.find("node rflag"), std::string::npos, "triangle 0 1 7\n");
  WriteBytes(source, std::vector<unsigned char>(text.begin(), text.end()));
  const std::string missing = folder / "missing.txt";
  const std::string openFailed = ToolsErrorText(XXX_E_OPENFAILED);
  struct SCase {
    std::string arguments;
    // A file that must not exist after the run; empty where there is nothing of that kind to look
    // for.
    std::string target;
    int iStatus;
    std::string message;
  };
  // Failures on a source or file exit with 1, a command the program does not know with 2 and the
  // usage. The first case leaves its target empty because bad.gobj exists beforehand; its content
  // is compared after the loop instead.
  const SCase cases[] = {
      {"model '" + source + "' '" + (folder / "bad.gobj") + "'", "", 1,
       source + ":15: vertex 7 is not defined (3 so far)"},
      {"model '" + missing + "' '" + (folder / "none.gobj") + "'", folder / "none.gobj", 1, openFailed},
      {"check '" + source + "'", "", 1, ToolsErrorText(XXX_E_BADFORMAT)},
      {"build '" + source + "'", "", 2, "usage: modeltool"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " " + c.arguments, &status);
    EXPECT_EQ(status, c.iStatus) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    if (!c.target.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.target));
    }
  }
  EXPECT_EQ(ReadBytes(folder / "bad.gobj"), old);
}

}  // namespace
