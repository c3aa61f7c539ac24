// What the world's OpenGL scene tests build their scenes from: model and
// picture texts of fixtures/ turned into GOBJ and TGA bytes, small TGA
// pictures of one colour, checked textures and a camera looking from one
// point at another.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3DXMath.h"
#include "tools/model/ModelText.h"

namespace vorna_world_scene {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The TGA bytes of a picture text.
inline std::vector<BYTE> PictureBytes(const std::string& path) {
  const std::string text = ReadText(path);
  SModelPicture picture;
  SModelTextError error;
  EXPECT_EQ(ModelPictureParse(text.data(), text.size(), &picture, &error), XXX_OK) << path << ": " << error.strMessage;
  std::vector<BYTE> bytes;
  EXPECT_EQ(ModelPictureToTga(picture, &bytes), XXX_OK) << path;
  return bytes;
}

// The GOBJ bytes of a model text (read from path).
inline std::vector<BYTE> ModelTextBytes(const std::string& text, const std::string& path) {
  CW3ModelData model;
  CW3AnimSet animations;
  SModelTextError error;
  EXPECT_EQ(ModelTextParse(text.data(), text.size(), &model, &animations, &error), XXX_OK)
      << path << ":" << error.iLine << ": " << error.strMessage;
  std::vector<BYTE> bytes;
  EXPECT_EQ(W3WriteGobj(model, animations, &bytes), XXX_OK) << path;
  return bytes;
}

inline std::vector<BYTE> ModelBytes(const std::string& path) { return ModelTextBytes(ReadText(path), path); }

// An uncompressed 32-bit TGA of 2 x 2 texels of one colour (BGRA bytes).
inline std::vector<BYTE> SolidTga(DWORD argb) {
  std::vector<BYTE> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
  for (int i = 0; i < 4; ++i) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(argb >> shift));
  }
  return bytes;
}

// An 8 x 8 texture checked in two colours, squares of block texels.
inline CW3Texture* Checker(CW3Device* device, DWORD a, DWORD b, int block) {
  CW3Texture* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(&texture, 8, 8, D3DFMT_A8R8G8B8, 1), XXX_OK);
  SW3TextureLock lock;
  if (texture == nullptr || texture->LockLevel(0, false, &lock, nullptr) != XXX_OK) return texture;
  for (int y = 0; y < 8; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + y * lock.nPitch);
    for (int x = 0; x < 8; ++x) row[x] = ((x / block + y / block) % 2) == 0 ? a : b;
  }
  texture->UnlockRect(0);
  return texture;
}

// A left-handed view from eye towards at with y up.
inline D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
  D3DXVECTOR3 z(at.x - eye.x, at.y - eye.y, at.z - eye.z);
  D3DXVec3Normalize(&z, &z);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 x;
  D3DXVec3Cross(&x, &up, &z);
  D3DXVec3Normalize(&x, &x);
  D3DXVECTOR3 y;
  D3DXVec3Cross(&y, &z, &x);
  return D3DXMATRIX(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -D3DXVec3Dot(&x, &eye),
                    -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f);
}

}  // namespace vorna_world_scene
