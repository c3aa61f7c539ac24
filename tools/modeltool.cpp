// modeltool: builds the sample models from their readable sources
// (docs/formats.md, "Model and picture texts").
//   modeltool model <model.txt> <out.gobj>     a model text as a GOBJ file
//   modeltool picture <picture.txt> <out.gtex> a picture text as a GTEX file
//   modeltool picture <picture.txt> <out.tga>  a picture text as a TGA file
//   modeltool picture <picture.txt> <out.bmp>  a picture text (or a bitmap text) as a BMP file
//   modeltool picture <picture.txt> <out.png>  a picture text (or a bitmap text) as a PNG file
//   modeltool check <file.gobj>                reads a GOBJ file back and
//                                              prints what it holds
// Failures print the file, the line and the reason, or the text of their
// code, and exit 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "files/AtomicFile.h"
#include "files/FileUtils.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Windows.h"
#include "tools/model/ModelText.h"

namespace {

int ModeltoolUsage() {
  std::fprintf(stderr,
               "usage: modeltool model <model.txt> <out.gobj>\n"
               "       modeltool picture <picture.txt> <out.gtex|out.tga|out.bmp|out.png>\n"
               "       modeltool check <file.gobj>\n");
  return 2;
}

int ModeltoolFailed(const char* pszWhat, const char* pszPath, DWORD code) {
  std::fprintf(stderr, "modeltool: %s %s [%#010x: %s]\n", pszWhat, pszPath, static_cast<unsigned>(code),
               XxxGetErrorText(code));
  return 1;
}

// The whole source; false (with the message printed) when it cannot be
// read or is larger than a source may be.
bool ModeltoolRead(const char* pszPath, std::vector<char>* pBytes) {
  std::ifstream in(pszPath, std::ios::binary);
  std::streamoff size = -1;
  if (in) {
    in.seekg(0, std::ios::end);
    size = in.tellg();
    in.seekg(0, std::ios::beg);
  }
  if (size < 0) {
    ModeltoolFailed("cannot read", pszPath, XXX_E_OPENFAILED);
    return false;
  }
  if (static_cast<unsigned long long>(size) > kModelTextMaxBytes) {
    std::fprintf(stderr, "modeltool: %s: the text is larger than %zu bytes\n", pszPath, kModelTextMaxBytes);
    return false;
  }
  pBytes->resize(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(pBytes->data(), size)) {
    ModeltoolFailed("cannot read", pszPath, XXX_E_READPASTEND);
    return false;
  }
  return true;
}

int ModeltoolModel(const char* pszSource, const char* pszTarget) {
  std::vector<char> text;
  if (!ModeltoolRead(pszSource, &text)) return 1;
  CW3ModelData model;
  CW3AnimSet animations;
  SModelTextError error;
  if (ModelTextParse(text.data(), text.size(), &model, &animations, &error) != XXX_OK) {
    std::fprintf(stderr, "modeltool: %s\n", ModelTextErrorText(pszSource, error).c_str());
    return 1;
  }
  CreateFoldersForPath(pszTarget);
  const DWORD result = W3WriteGobjFile(pszTarget, model, animations);
  if (result != XXX_OK) return ModeltoolFailed("cannot write", pszTarget, result);
  return 0;
}

LRESULT ModeltoolIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A device of the recording backend, which keeps textures in memory and
// needs no display.
class CModeltoolDevice {
 public:
  ~CModeltoolDevice() {
    if (m_pDevice != nullptr) {
      m_pDevice->Shutdown();
      delete m_pDevice;
    }
    m_Display.Release();
    if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
  }
  DWORD Open() {
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    m_hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, ModeltoolIgnoreMessages);
    if (m_hWindow == nullptr) return XXX_E_OUTOFMEMORY;
    SW3DisplaySettings settings{};
    DWORD result = m_Display.Init(TRUE);
    if (result == XXX_OK) result = m_Display.FillPresentParams(64, 64, 32, TRUE, m_hWindow, &settings);
    if (result == XXX_OK) result = m_Display.CreateDevice(&settings, &m_pDevice);
    return result;
  }
  CW3Device* Get() const { return m_pDevice; }

 private:
  HWND m_hWindow = nullptr;
  CW3Display m_Display;
  CW3Device* m_pDevice = nullptr;
};

// Whether the name ends in the extension (ignoring ASCII case).
bool ModeltoolEndsWith(const char* pszName, const char* pszExtension) {
  const std::size_t length = std::strlen(pszName);
  const std::size_t extension = std::strlen(pszExtension);
  if (length < extension) return false;
  for (std::size_t i = 0; i < extension; ++i) {
    const char c = pszName[length - extension + i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != pszExtension[i]) return false;
  }
  return true;
}

// The target's kind comes from its name: ".tga" a TGA file, ".gtex" a GTEX
// file, ".bmp" a BMP file and ".png" a PNG file (the two kinds a bitmap is
// written as).
int ModeltoolPicture(const char* pszSource, const char* pszTarget) {
  const bool tga = ModeltoolEndsWith(pszTarget, ".tga");
  const bool bmp = ModeltoolEndsWith(pszTarget, ".bmp");
  const bool png = ModeltoolEndsWith(pszTarget, ".png");
  if (!tga && !bmp && !png && !ModeltoolEndsWith(pszTarget, ".gtex")) {
    std::fprintf(stderr, "modeltool: %s: a picture is written as a \".gtex\", \".tga\", \".bmp\" or \".png\" file\n",
                 pszTarget);
    return 2;
  }
  std::vector<char> text;
  if (!ModeltoolRead(pszSource, &text)) return 1;
  SModelPicture picture;
  SModelTextError error;
  if (ModelPictureParse(text.data(), text.size(), &picture, &error) != XXX_OK) {
    std::fprintf(stderr, "modeltool: %s\n", ModelTextErrorText(pszSource, error).c_str());
    return 1;
  }
  if (picture.bBitmap && !bmp && !png) {
    std::fprintf(stderr, "modeltool: %s: a bitmap is written as a \".bmp\" or \".png\" file\n", pszSource);
    return 1;
  }
  std::vector<BYTE> bytes;
  DWORD result;
  if (bmp) {
    result = ModelPictureToBmp(picture, &bytes);
  } else if (png) {
    result = ModelPictureToPng(picture, &bytes);
  } else if (tga) {
    result = ModelPictureToTga(picture, &bytes);
  } else {
    CModeltoolDevice device;
    result = device.Open();
    if (result != XXX_OK) return ModeltoolFailed("cannot open the recording device for", pszSource, result);
    result = ModelPictureToGtex(device.Get(), picture, &bytes);
  }
  if (result != XXX_OK) return ModeltoolFailed("cannot make a texture of", pszSource, result);
  CreateFoldersForPath(pszTarget);
  XxxWriteFileAtomic(pszTarget, bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

int ModeltoolCheck(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  if (!in) return ModeltoolFailed("cannot read", pszPath, XXX_E_OPENFAILED);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CW3ModelData model;
  CW3AnimSet anims;
  const DWORD result = W3ReadGobj(bytes.data(), static_cast<UINT>(bytes.size()), &model, &anims);
  if (result != XXX_OK) return ModeltoolFailed("cannot read", pszPath, result);
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  std::size_t ranges = 0;
  for (const CW3Mesh& mesh : model.m_Meshes) {
    vertices += mesh.m_Corners.size();
    triangles += mesh.m_Triangles.size();
    ranges += mesh.m_DrawRanges.size();
  }
  std::printf("%s: %zu meshes, %zu vertices, %zu triangles, %zu draws, %zu materials, %zu nodes", pszPath,
              model.m_Meshes.size(), vertices, triangles, ranges, model.m_Materials.size(), model.m_NamedNodes.size());
  // Cameras by name, animations with their frame counts.
  for (const CW3NamedTrack& track : model.m_NamedTracks) {
    if (track.iCameraTrack >= 0) std::printf(", camera %s", track.strName.GetText());
  }
  for (const SW3Animation& animation : anims.m_Animations) {
    std::printf(", animation %s of %ld frames", animation.strName.GetText(), static_cast<long>(animation.iFrameCount));
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  int status = 2;
  try {
    if (argc == 4 && std::strcmp(argv[1], "model") == 0) status = ModeltoolModel(argv[2], argv[3]);
    else if (argc == 4 && std::strcmp(argv[1], "picture") == 0) status = ModeltoolPicture(argv[2], argv[3]);
    else if (argc == 3 && std::strcmp(argv[1], "check") == 0) status = ModeltoolCheck(argv[2]);
    else status = ModeltoolUsage();
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "modeltool: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  XxxReleaseErrorMessages();
  return status;
}
