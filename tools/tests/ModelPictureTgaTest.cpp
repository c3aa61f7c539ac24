// The picture text's see-through keys and filled rectangles, its TGA image
// (pinned by a file made by hand from the byte layout) and the GUI's
// sample pictures made from picture texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/d3d9/D3DXImageFiles.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

struct SPictureTgaOutcome {
  DWORD result;
  SModelPicture picture;
  SModelTextError error;
};

SPictureTgaOutcome PictureOf(const std::string& text) {
  SPictureTgaOutcome outcome;
  outcome.result = ModelPictureParse(text.data(), text.size(), &outcome.picture, &outcome.error);
  return outcome;
}

DWORD TexelAt(const SModelPicture& picture, int x, int y) {
  return picture.Texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.iWidth) +
                        static_cast<std::size_t>(x)];
}

TEST(ModelPictureTga, FillAlphaAndRectanglesMakeTheTexels) {
  const SPictureTgaOutcome o = PictureOf(
      "picture 4 2\ncolour . 000000\nalpha . 00\ncolour r FF0000\ncolour h 00FF00\nalpha h 80\n"
      "fill .\nrect r 1 0 3 2\nrect h 3 1 1 1\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  EXPECT_EQ(o.picture.Texels, (std::vector<DWORD>{0x00000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,  //
                                                  0x00000000u, 0xFFFF0000u, 0xFFFF0000u, 0x8000FF00u}));
  // Rows may be painted over too.
  const SPictureTgaOutcome rows = PictureOf("picture 2 1\ncolour a 111111\ncolour b 222222\nrow aa\nrect b 1 0 1 1\n");
  ASSERT_EQ(rows.result, XXX_OK) << rows.error.strMessage;
  EXPECT_EQ(rows.picture.Texels, (std::vector<DWORD>{0xFF111111u, 0xFF222222u}));
}

TEST(ModelPictureTga, EachKindOfBadNewStatementIsRefusedWithItsLineAndReason) {
  const std::string head = "picture 4 2\ncolour a 000000\n";  // lines 1-2
  struct SCase {
    const char* pszName;
    std::string text;
    int iLine;
    const char* pszMessage;
  };
  const SCase cases[] = {
      {"alpha of no key", head + "alpha b 00\n", 3, "no colour for the key \"b\""},
      {"alpha long key", head + "alpha ab 00\n", 3, "the key \"ab\" is not one character"},
      {"alpha twice", head + "alpha a 00\nalpha a 10\n", 4, "the key \"a\" has an alpha already"},
      {"alpha after use", head + "row aaaa\nalpha a 00\n", 4, "the key \"a\" is used before its alpha"},
      {"alpha one digit", head + "alpha a 0\n", 3, "\"0\" is not an alpha AA"},
      {"alpha three digits", head + "alpha a 100\n", 3, "\"100\" is not an alpha AA"},
      {"alpha not hex", head + "alpha a 0g\n", 3, "\"0g\" is not an alpha AA"},
      {"alpha signed", head + "alpha a -1\n", 3, "\"-1\" is not an alpha AA"},
      {"alpha missing", head + "alpha a\n", 3, "\"alpha\" takes 2 values, not 1"},
      {"fill of no key", head + "fill b\n", 3, "no colour for the key \"b\""},
      {"fill twice", head + "fill a\nfill a\n", 4, "the picture is filled already"},
      {"fill after a row", head + "row aaaa\nfill a\n", 4, "\"fill\" must come before the rows"},
      {"row after fill", head + "fill a\nrow aaaa\n", 4, "a filled picture takes no rows"},
      {"rect before the rows", head + "row aaaa\nrect a 0 0 1 1\n", 4, "\"rect\" must come after all rows"},
      {"rect of no key", head + "fill a\nrect b 0 0 1 1\n", 4, "no colour for the key \"b\""},
      {"rect short", head + "fill a\nrect a 0 0 1\n", 4, "\"rect\" takes 5 values, not 4"},
      {"rect negative", head + "fill a\nrect a -1 0 1 1\n", 4, "\"-1\" is not a whole number from 0 to 2048"},
      {"rect huge", head + "fill a\nrect a 0 0 4294967297 1\n", 4, "\"4294967297\" is not a whole number"},
      {"rect not a number", head + "fill a\nrect a 0 0 1 x\n", 4, "\"x\" is not a whole number"},
      {"rect empty", head + "fill a\nrect a 0 0 0 1\n", 4, "the rectangle 0 0 0 1 is empty or not inside"},
      {"rect past the right", head + "fill a\nrect a 1 0 4 1\n", 4, "the rectangle 1 0 4 1 is empty or not inside"},
      {"rect past the bottom", head + "fill a\nrect a 0 2 1 1\n", 4, "the rectangle 0 2 1 1 is empty or not inside"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SPictureTgaOutcome o = PictureOf(c.text);
    EXPECT_EQ(o.result, XXX_E_BADFORMAT);
    EXPECT_EQ(o.error.iLine, c.iLine);
    EXPECT_NE(o.error.strMessage.find(c.pszMessage), std::string::npos) << o.error.strMessage;
    EXPECT_TRUE(o.picture.Texels.empty());
  }
  // A rectangle up to the edges is in; one texel more is out.
  EXPECT_EQ(PictureOf(head + "fill a\nrect a 0 0 4 2\n").result, XXX_OK);
  EXPECT_EQ(PictureOf(head + "fill a\nrect a 0 0 5 2\n").result, XXX_E_BADFORMAT);
  EXPECT_EQ(PictureOf(head + "fill a\nrect a 0 0 4 3\n").result, XXX_E_BADFORMAT);
}

// The file of a 2 x 2 picture, written down byte by byte: the 18-byte
// header (true colour, 2 x 2, 32 bits, rows from the top with 8 alpha
// bits) and the texels as blue, green, red, alpha from the top-left.
TEST(ModelPictureTga, TheTwoByTwoPictureMakesTheHandMadeFile) {
  const SPictureTgaOutcome o =
      PictureOf("picture 2 2\ncolour a 102030\ncolour b 405060\nalpha b 7F\ncolour c 708090\nalpha c 00\n"
                "colour d A0B0C0\nrow ab\nrow cd\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.strMessage;
  std::vector<BYTE> tga;
  ASSERT_EQ(ModelPictureToTga(o.picture, &tga), XXX_OK);
  const std::vector<BYTE> expected = {
      0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // no id, no map, type 2, origin 0,0
      0x02, 0x00, 0x02, 0x00, 0x20, 0x28,                                      // 2 x 2, 32 bits, top-down, alpha 8
      0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x7F,                          // a b
      0x90, 0x80, 0x70, 0x00, 0xC0, 0xB0, 0xA0, 0xFF,                          // c d
  };
  EXPECT_EQ(tga, expected);

  // The engine's image reader takes it back texel for texel.
  SXxxImageFile image;
  ASSERT_EQ(XxxD3DXReadImageFile(tga.data(), tga.size(), 1, false, &image), D3D_OK);
  EXPECT_EQ(image.info.ImageFileFormat, D3DXIFF_TGA);
  EXPECT_EQ(image.info.Format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(image.levels.size(), 1u);
  ASSERT_EQ(image.levels[0].width, 2u);
  ASSERT_EQ(image.levels[0].height, 2u);
  ASSERT_EQ(image.levels[0].bits.size(), 16u);
  EXPECT_EQ(std::vector<BYTE>(image.levels[0].bits.begin(), image.levels[0].bits.end()),
            std::vector<BYTE>(expected.begin() + 18, expected.end()));

  // An empty or broken picture makes no file.
  EXPECT_EQ(ModelPictureToTga(SModelPicture(), &tga), XXX_E_BADFORMAT);
  EXPECT_TRUE(tga.empty());
  SModelPicture broken = o.picture;
  broken.Texels.pop_back();
  EXPECT_EQ(ModelPictureToTga(broken, &tga), XXX_E_BADFORMAT);
}

// The pieces of the GUI's built-in texture as the GUI cuts them: x, y,
// width, height of pieces 1 to 49.
struct SGuiPiece {
  int x, y, width, height;
};
constexpr SGuiPiece kGuiPieces[49] = {
    {68, 170, 32, 32}, {34, 102, 32, 32}, {68, 102, 32, 32}, {102, 102, 32, 32}, {136, 102, 32, 32},
    {0, 136, 32, 32},  {34, 136, 32, 32}, {68, 136, 32, 32}, {102, 136, 32, 32}, {136, 136, 32, 32},
    {0, 170, 32, 32},  {34, 170, 32, 32}, {0, 102, 32, 32},  {0, 0, 16, 16},     {0, 17, 16, 16},
    {0, 34, 16, 16},   {0, 51, 16, 16},   {120, 86, 2, 2},   {128, 86, 2, 2},    {17, 0, 16, 16},
    {17, 17, 16, 16},  {17, 34, 16, 16},  {34, 0, 16, 16},   {34, 17, 16, 16},   {34, 34, 16, 16},
    {34, 68, 11, 21},  {68, 68, 11, 21},  {102, 68, 11, 21}, {0, 68, 16, 16},    {0, 85, 16, 16},
    {153, 85, 16, 16}, {136, 68, 16, 16}, {153, 68, 16, 16}, {85, 85, 16, 14},   {103, 86, 2, 2},
    {51, 0, 64, 64},   {119, 0, 64, 64},  {103, 94, 2, 2},   {110, 85, 2, 2},    {118, 94, 2, 2},
    {17, 51, 16, 16},  {17, 68, 16, 16},  {17, 85, 16, 16},  {17, 85, 16, 16},   {17, 85, 16, 16},
    {17, 85, 16, 16},  {17, 85, 16, 16},  {17, 85, 16, 16},  {17, 85, 16, 16},
};

bool Inside(const SGuiPiece& piece, int x, int y) {
  return x >= piece.x && x < piece.x + piece.width && y >= piece.y && y < piece.y + piece.height;
}

// The pieces of 2 x 2 texels, drawn stretched: 18, 19, 35, 38, 39, 40.
constexpr int kStretchedPieces[] = {18, 19, 35, 38, 39, 40};

// Inside the rim of one texel around a stretched piece.
bool InsideRim(int n, int x, int y) {
  const SGuiPiece& p = kGuiPieces[n - 1];
  return Inside(SGuiPiece{p.x - 1, p.y - 1, p.width + 2, p.height + 2}, x, y);
}

// Each piece is one flat opaque colour of its own (pieces 44 to 49 share
// piece 43's rectangle, and pieces 35 and 39 lie on piece 28), pieces 18
// and 39 are white (the plain piece and the windows' and buttons' plain
// background), each stretched piece has a rim of its own colour, so that
// stretching it over a window shows no neighbour's colour at its edges,
// and everything else is clear.
TEST(ModelPictureTga, TheGuiTextureShowsEachPieceInItsOwnColour) {
  const SPictureTgaOutcome o = PictureOf(ToolsReadText(ToolsSourcePath("data/gui/Gui.picture.txt")));
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.picture.iWidth, 256);
  ASSERT_EQ(o.picture.iHeight, 256);
  std::vector<DWORD> colours;
  for (int n = 1; n <= 49; ++n) {
    const SGuiPiece& piece = kGuiPieces[n - 1];
    // Piece 28's bottom-left corner lies in piece 35's rim: its colour is
    // taken at its top.
    const DWORD colour = TexelAt(o.picture, piece.x, n == 28 ? piece.y : piece.y + piece.height - 1);
    SCOPED_TRACE("piece " + std::to_string(n));
    EXPECT_EQ(colour >> 24, 0xFFu);
    for (int y = piece.y; y < piece.y + piece.height; ++y) {
      for (int x = piece.x; x < piece.x + piece.width; ++x) {
        if (n == 28 && (InsideRim(35, x, y) || InsideRim(39, x, y))) continue;
        ASSERT_EQ(TexelAt(o.picture, x, y), colour) << x << ", " << y;
      }
    }
    if (n <= 43 && n != 39) {
      for (std::size_t other = 0; other < colours.size(); ++other) {
        EXPECT_NE(colours[other], colour) << "the same as piece " << other + 1;
      }
    } else if (n > 43) {
      EXPECT_EQ(colour, colours[42]);
    }
    colours.push_back(colour);
  }
  EXPECT_EQ(colours[17], 0xFFFFFFFFu);
  EXPECT_EQ(colours[38], 0xFFFFFFFFu);
  for (const int n : kStretchedPieces) {
    SCOPED_TRACE("the rim of piece " + std::to_string(n));
    const SGuiPiece& piece = kGuiPieces[n - 1];
    for (int y = piece.y - 1; y <= piece.y + piece.height; ++y) {
      for (int x = piece.x - 1; x <= piece.x + piece.width; ++x) {
        ASSERT_EQ(TexelAt(o.picture, x, y), colours[static_cast<std::size_t>(n - 1)]) << x << ", " << y;
      }
    }
  }
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      bool covered = false;
      for (const SGuiPiece& piece : kGuiPieces) covered = covered || Inside(piece, x, y);
      for (const int n : kStretchedPieces) covered = covered || InsideRim(n, x, y);
      if (!covered) { ASSERT_EQ(TexelAt(o.picture, x, y) >> 24, 0u) << x << ", " << y; }
    }
  }
}

TEST(ModelPictureTga, TheCursorIsAnArrowWithItsTipAtTheTopLeft) {
  const SPictureTgaOutcome o = PictureOf(ToolsReadText(ToolsSourcePath("data/gui/Cursor/Cursor0.picture.txt")));
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  ASSERT_EQ(o.picture.iWidth, 32);
  ASSERT_EQ(o.picture.iHeight, 32);
  EXPECT_EQ(TexelAt(o.picture, 0, 0), 0xFF000000u);   // the tip: outline
  EXPECT_EQ(TexelAt(o.picture, 2, 5), 0xFFFFFFFFu);   // inside: white
  EXPECT_EQ(TexelAt(o.picture, 1, 0) >> 24, 0u);      // beside the tip: clear
  EXPECT_EQ(TexelAt(o.picture, 31, 31) >> 24, 0u);
  EXPECT_EQ(TexelAt(o.picture, 31, 0) >> 24, 0u);
}

// modeltool writes the kind of file its target's name asks for; the data
// build has put the GUI's pictures below the data folder.
TEST(ModelPictureTga, TheProgramWritesTgaFilesAndTheDataBuildHasTheGuiPictures) {
  const std::string source = ToolsSourcePath("data/gui/Cursor/Cursor0.picture.txt");
  const SPictureTgaOutcome o = PictureOf(ToolsReadText(source));
  ASSERT_EQ(o.result, XXX_OK);
  std::vector<BYTE> expected;
  ASSERT_EQ(ModelPictureToTga(o.picture, &expected), XXX_OK);

  ScratchFolder folder;
  int status = -1;
  const std::string tga = folder / "Gui/Cursor/CURSOR0.TGA";
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " picture '" + source + "' '" + tga + "'", &status);
  ASSERT_EQ(status, 0) << output;
  const std::vector<unsigned char> written = ReadBytes(tga);
  EXPECT_EQ(written, std::vector<unsigned char>(expected.begin(), expected.end()));

  const std::string other = folder / "cursor.gif";
  output = ToolsRunCommand(ToolsProgram("modeltool") + " picture '" + source + "' '" + other + "'", &status);
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("a picture is written as a \".gtex\", \".tga\", \".bmp\" or \".png\" file"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(other));

  const std::vector<unsigned char> built = ReadBytes(std::string(VORNA_BUILD_DIR) + "/data/Gui/Cursor/Cursor0.tga");
  EXPECT_EQ(built, std::vector<unsigned char>(expected.begin(), expected.end()));
  const std::vector<unsigned char> gui = ReadBytes(std::string(VORNA_BUILD_DIR) + "/data/Gui/Gui.tga");
  EXPECT_EQ(gui.size(), 18u + 256u * 256u * 4u);
}

}  // namespace
