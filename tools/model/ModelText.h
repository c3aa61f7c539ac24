// The readable sources of the sample models: the model text (meshes with
// positions, normals, texture coordinates and triangles, materials naming
// their textures, named nodes, the model's own light, cameras and animations
// keying the nodes and the cameras over frames) and the picture text (a
// small texture drawn as rows of colour keys or filled rectangles). docs/formats.md describes
// both. modeltool turns a model text into a GOBJ file and a picture text
// into a GTEX or TGA file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CW3AnimSet;
class CW3Device;
class CW3ModelData;

// What a source may hold.
inline constexpr std::size_t kModelTextMaxBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kModelTextMaxLine = 1024;      // characters of one line
inline constexpr std::size_t kModelTextMaxName = 63;        // mesh, material and node names
inline constexpr std::size_t kModelTextMaxFileName = 259;   // texture file names
inline constexpr std::size_t kModelTextMaxMeshes = 64;
inline constexpr std::size_t kModelTextMaxMaterials = 64;
inline constexpr std::size_t kModelTextMaxNodes = 64;
inline constexpr std::size_t kModelTextMaxCameras = 16;
inline constexpr std::size_t kModelTextMaxAnimations = 16;
inline constexpr long kModelTextMaxFrames = 1000;           // frames of one animation
// Per mesh; the index buffer holds 16-bit vertex indices.
inline constexpr std::size_t kModelTextMaxVertices = 65536;  // also positions, normals and uvs each
inline constexpr std::size_t kModelTextMaxTriangles = 65536;
inline constexpr float kModelTextMaxCoordinate = 1.0e6f;     // |value| of positions, normals and uvs
inline constexpr int kModelPictureMaxSide = 2048;            // a power of two from 1 (a bitmap's: any)
inline constexpr std::size_t kModelPictureMaxColours = 64;

// Where and why a source was refused: the line (1 for the first; 0 when the
// whole text is at fault) and the reason.
struct SModelTextError {
  int iLine = 0;
  std::string strMessage;
};

// The model of a model text and its animations. 0x00048000, or 0x80048811
// with the error filled (the model and the animations are then cleared).
DWORD ModelTextParse(const char* pText, std::size_t size, CW3ModelData* pModel, CW3AnimSet* pAnimSet,
                     SModelTextError* pError);
// The same for the model alone: the animations are read and checked, then
// dropped.
DWORD ModelTextParse(const char* pText, std::size_t size, CW3ModelData* pModel, SModelTextError* pError);

// A picture: width x height texels as A8R8G8B8 words, row by row from the
// top. A bitmap (first statement "bitmap") may have sides of any size and
// is written only as a BMP file.
struct SModelPicture {
  int iWidth = 0;
  int iHeight = 0;
  std::vector<DWORD> Texels;
  bool bBitmap = false;
};

// The picture of a picture text; 0x00048000, or 0x80048811 with the error
// filled (the picture is then empty).
DWORD ModelPictureParse(const char* pText, std::size_t size, SModelPicture* pPicture, SModelTextError* pError);

// The mip chain of a picture down to 1 x 1, each level the 2 x 2 box average
// of the one above (rounded to nearest); level 0 is the picture itself.
std::vector<SModelPicture> ModelPictureLevels(const SModelPicture& picture);

// The TGA image of the picture: uncompressed true colour of 32 bits a texel
// (blue, green, red, alpha), rows from the top (descriptor 0x28: top-left
// origin, 8 alpha bits), without identification field or colour map.
// 0x00048000, or 0x80048811 for an empty picture or a bitmap.
DWORD ModelPictureToTga(const SModelPicture& picture, std::vector<BYTE>* pOut);

// The BMP image of the picture (a "bitmap" or a "picture"): the 14-byte
// file header and the 40-byte information header, then 24 bits a texel
// (blue, green, red; alpha is dropped), rows from the bottom, each padded
// to a multiple of 4 bytes. 0x00048000, or 0x80048811 for an empty picture.
DWORD ModelPictureToBmp(const SModelPicture& picture, std::vector<BYTE>* pOut);

// The PNG image of the picture (a "bitmap" or a "picture"): the signature,
// an "IHDR" chunk (8 bits a channel, red, green, blue and alpha, no
// interlace), one "IDAT" chunk holding the rows from the top, each a filter
// byte of 0 followed by its texels, packed with zlib, and "IEND"; each
// chunk with its CRC-32. The form of the programs' cursor resources.
// 0x00048000, or 0x80048811 for an empty picture.
DWORD ModelPictureToPng(const SModelPicture& picture, std::vector<BYTE>* pOut);

// The GTEX image of the picture with its whole mip chain, in A8R8G8B8,
// written through a texture of the device. 0x00048000, 0x80048811 for an
// empty picture or a bitmap, or the device's failure.
DWORD ModelPictureToGtex(CW3Device* pDevice, const SModelPicture& picture, std::vector<BYTE>* pOut);

// "file:line: message" (or "file: message" without a line).
std::string ModelTextErrorText(const char* pszFile, const SModelTextError& error);
