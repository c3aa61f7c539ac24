// The readable model sources that modeltool reads: the model text
// (ModelTextParse) and the picture text (ModelPictureParse). The first
// byte chooses: bit 0 clear a model text, set a picture text; the text
// follows it. An accepted model must make a GOBJ file that the engine's
// reader takes back with the same counts; an accepted picture must hold
// its texels and make a GTEX image and a TGA image that the engine's image
// reader takes back texel for texel, and a BMP image of its size; an
// accepted bitmap makes a BMP image and neither of the others.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXImageFiles.h"
#include "tools/model/ModelText.h"

namespace {

bool ModelTextFuzzModel(const char* text, std::size_t size) {
  CW3ModelData model;
  CW3AnimSet animations;
  SModelTextError error;
  const DWORD result = ModelTextParse(text, size, &model, &animations, &error);
  if (result != XXX_OK) {
    // A refusal says where and why, and keeps nothing.
    if (result != XXX_E_BADFORMAT || error.strMessage.empty() || error.iLine < 0 || !model.m_Meshes.empty() ||
        !model.m_CollisionSets.empty() || !animations.m_Animations.empty()) {
      std::abort();
    }
    return false;
  }
  std::vector<BYTE> file;
  if (W3WriteGobj(model, animations, &file) != XXX_OK) std::abort();
  CW3ModelData back;
  CW3AnimSet anims;
  if (W3ReadGobj(file.data(), static_cast<UINT>(file.size()), &back, &anims) != XXX_OK) std::abort();
  if (back.m_Meshes.size() != model.m_Meshes.size() || back.m_Materials.size() != model.m_Materials.size() ||
      back.m_NamedNodes.size() != model.m_NamedNodes.size() || back.m_NamedTracks.size() != model.m_NamedTracks.size() ||
      anims.m_Animations.size() != animations.m_Animations.size()) {
    std::abort();
  }
  // The collision set comes back triangle for triangle, none of them
  // without a plane.
  if (back.m_CollisionSets.size() != model.m_CollisionSets.size()) std::abort();
  for (std::size_t i = 0; i < model.m_CollisionSets.size(); ++i) {
    if (back.m_CollisionSets[i].size() != model.m_CollisionSets[i].size()) std::abort();
    for (const SW3CollisionTriangle& triangle : model.m_CollisionSets[i]) {
      const float* f = triangle.af;
      if (!(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] > 0.0f)) std::abort();
    }
  }
  // Every camera has a record for every frame of every animation.
  for (const SW3Animation& animation : anims.m_Animations) {
    if (animation.CameraTracks.size() != back.m_NamedTracks.size()) std::abort();
    for (const std::vector<SW3CameraRecord>& track : animation.CameraTracks) {
      if (track.size() != static_cast<std::size_t>(animation.iFrameCount)) std::abort();
    }
  }
  for (std::size_t i = 0; i < model.m_Meshes.size(); ++i) {
    if (back.m_Meshes[i].m_Triangles.size() != model.m_Meshes[i].m_Triangles.size() ||
        back.m_Meshes[i].m_DrawRanges.size() != model.m_Meshes[i].m_DrawRanges.size()) {
      std::abort();
    }
  }
  return true;
}

// The recording device of the GTEX images, kept for the whole run.
CW3Device* ModelTextFuzzDevice() {
  static CW3Device* device = FuzzCreateRecordingDevice();
  return device;
}

bool ModelTextFuzzPicture(const char* text, std::size_t size) {
  SModelPicture picture;
  SModelTextError error;
  const DWORD result = ModelPictureParse(text, size, &picture, &error);
  if (result != XXX_OK) {
    if (result != XXX_E_BADFORMAT || error.strMessage.empty() || !picture.Texels.empty()) std::abort();
    return false;
  }
  if (picture.Texels.size() != static_cast<std::size_t>(picture.iWidth) * static_cast<std::size_t>(picture.iHeight)) {
    std::abort();
  }
  std::vector<BYTE> bmp;
  const std::size_t rowBytes = (static_cast<std::size_t>(picture.iWidth) * 3 + 3) & ~std::size_t{3};
  if (ModelPictureToBmp(picture, &bmp) != XXX_OK || bmp.size() != 54 + rowBytes * picture.iHeight) std::abort();
  std::vector<BYTE> gtex;
  if (picture.bBitmap) {
    std::vector<BYTE> tga;
    if (ModelPictureToGtex(ModelTextFuzzDevice(), picture, &gtex) != XXX_E_BADFORMAT ||
        ModelPictureToTga(picture, &tga) != XXX_E_BADFORMAT || !tga.empty()) {
      std::abort();
    }
    return true;
  }
  if (ModelPictureToGtex(ModelTextFuzzDevice(), picture, &gtex) != XXX_OK || gtex.size() < 6) std::abort();
  XxxD3DNullClearCalls();
  std::vector<BYTE> tga;
  if (ModelPictureToTga(picture, &tga) != XXX_OK || tga.size() != 18 + picture.Texels.size() * 4) std::abort();
  SXxxImageFile image;
  if (XxxD3DXReadImageFile(tga.data(), tga.size(), 1, false, &image) != D3D_OK || image.levels.size() != 1 ||
      image.levels[0].bits.size() != picture.Texels.size() * 4 ||
      std::memcmp(image.levels[0].bits.data(), tga.data() + 18, picture.Texels.size() * 4) != 0) {
    std::abort();
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(model_text) {
  if (size < 1) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;
  FuzzRunReader([&] {
    return (data[0] & 1) == 0 ? ModelTextFuzzModel(text, length) : ModelTextFuzzPicture(text, length);
  });
  return 0;
}

VORNA_FUZZ_SEEDS(model_text) {
  const FuzzBytes crate = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/models/Crate.model.txt");
  const FuzzBytes totem = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/models/Totem.model.txt");
  const FuzzBytes boards = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/models/Crate.picture.txt");
  const std::string twoMeshes =
      "model 1\nmaterial a\ntexture x_pc.gtex\ntwo-sided\nobject-shading\nmaterial b\n"
      "mesh one\nposition 0 0 0\nposition 1 0 0\nposition 0 1 0\nnormal 0 0 -1\nuv 0 0\nuv 1 1\n"
      "vertex 0 0 0\nvertex 1 0 1\nvertex 2 0 0\ndraw a\ntriangle 0 1 2\ndraw\ntriangle 2 1 0\n"
      "mesh two\nposition -1e6 1e6 0.5\nnormal 1 0 0\nuv 0.5 0.5\nvertex 0 0 0\ndraw b\ntriangle 0 0 0\n"
      "node pivot\nnode rflag\n";
  const std::string spaced =
      "# comment\r\nmodel 1\r\n\tmesh\t m\r\nposition 0 0 0\r\nnormal 0 1 0\r\nuv 0 0\r\n"
      "vertex 0 0 0\r\ndraw\r\ntriangle 0 0 0\r\n";
  const std::string colliding =
      "model 1\nmesh wall\ncollide\nposition 0 0 0\nposition 1 0 0\nposition 0 1 0\nnormal 0 0 -1\nuv 0 0\n"
      "vertex 0 0 0\nvertex 1 0 0\nvertex 2 0 0\ndraw\ntriangle 0 2 1\ntriangle 0 0 1\n";
  const FuzzBytes barracks = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/models/objects/Barracks.model.txt");
  const std::string picture = "picture 2 4\ncolour a 102030\ncolour # FFFFFF\nrow a#\nrow #a\nrow aa\nrow ##\n";
  const std::string painted =
      "picture 4 4\ncolour . 000000\nalpha . 00\ncolour r FF0000\nalpha r 80\nfill .\nrect r 1 1 2 3\n";
  const FuzzBytes gui = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/gui/Gui.picture.txt");
  const FuzzBytes cursor = FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/gui/Cursor/Cursor0.picture.txt");
  const std::string bitmap = "bitmap 3 2\ncolour a 102030\ncolour b 405060\nrow aba\nrow bab\nrect a 1 0 2 2\n";
  return {
      FuzzWithSelector(0, crate),
      FuzzWithSelector(0, totem),
      FuzzWithSelector(0, FuzzBytesOf(twoMeshes)),
      FuzzWithSelector(0, FuzzBytesOf(spaced)),
      FuzzWithSelector(0, FuzzBytesOf(colliding)),
      FuzzWithSelector(0, barracks),
      FuzzWithSelector(1, boards),
      FuzzWithSelector(1, FuzzBytesOf(picture)),
      FuzzWithSelector(1, FuzzBytesOf(painted)),
      FuzzWithSelector(1, gui),
      FuzzWithSelector(1, cursor),
      FuzzWithSelector(1, FuzzBytesOf(bitmap)),
  };
}
