// Font-definition files: "FontResources" with "Font", "FontAlias" and
// "FontChar" elements; and the atlas dumps they may ask for.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/errors/XxxLog.h"
#include "engine/texture/W3Texture.h"
#include "files/IConsole.h"
#include "files/XmlDocument.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"

namespace {

std::string g_FontDumpFolder;
PFNGUIDEVELOPERMODE g_pfnDeveloperMode = nullptr;

// An installed query decides alone, even when it answers no. The console is asked without one, and
// with neither the answer is no.
bool DeveloperMode() {
  if (g_pfnDeveloperMode != nullptr) return g_pfnDeveloperMode();
  IGameConsole* console = GetGameConsole();
  return console != nullptr && console->IsDeveloperMode();
}

bool NameIs(xmlNodePtr node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
         strcasecmp(CXmlDocument::LocalName(reinterpret_cast<const char*>(node->name)), name) == 0;
}

// atoi gives 0 for text that does not start with a number, and ApplyFontChar relies on that to
// tell that "Char" holds no code.
INT NumberProp(xmlNodePtr node, const char* name) {
  return static_cast<INT>(std::atoi(CXmlDocument::GetProp(node, name).GetText()));
}

void ApplyFont(CGuiFontManager* manager, xmlNodePtr node) {
  const CXxxString name = CXmlDocument::GetProp(node, "Name");
  const CXxxString file = CXmlDocument::GetProp(node, "File");
  const CXxxString pixeled = CXmlDocument::GetProp(node, "PixeledFile");
  const CXxxString shadowText = CXmlDocument::GetProp(node, "Shadow");
  const CXxxString save = CXmlDocument::GetProp(node, "Save");
  const INT size = NumberProp(node, "Size");
  // The shadow is on unless the attribute says "no" in upper or lower case, so "0" or "false"
  // leave it on.
  const bool shadow = strcasecmp(shadowText.GetText(), "no") != 0;
  // These defaults hold for fonts without a pixeled file. With one, the three values come from the
  // attributes, where unreadable text gives 0 and not the 1 set here.
  INT pixelSize = 0, padding = 1, leftTrim = 1;
  if (pixeled.GetLength() > 0) {
    pixelSize = NumberProp(node, "PixelSize");
    padding = NumberProp(node, "Tracking1");
    leftTrim = NumberProp(node, "Tracking2");
  }
  // A font that cannot be made leaves the element ignored.
  manager->CreateFont(name.GetText(), file.GetText(), size, shadow, pixelSize, padding, leftTrim, pixeled.GetText());
  // The dump comes after CreateFont because SaveFontAtlas looks the face up by name. A refused
  // path skips the dump and the font stays.
  if (save.GetLength() > 0) {
    const std::string path = GuiFontDumpPath(save.GetText());
    if (!path.empty()) SaveFontAtlas(name.GetText(), path.c_str());
  }
}

void ApplyFontChar(CGuiFontManager* manager, xmlNodePtr node) {
  CGuiFontFace* face = manager->FindFace(CXmlDocument::GetProp(node, "FontName").GetText());
  if (face == nullptr) return;
  DWORD code = static_cast<DWORD>(NumberProp(node, "Char"));
  // Without a "Char" code, "XChar" counts from the start of the Unicode private use area: XChar 5
  // becomes 0xE005, away from assigned characters.
  if (code == 0) code = static_cast<DWORD>(NumberProp(node, "XChar")) + 0xE000u;
  CW3Texture* image = nullptr;
  const CXxxString path = CXmlDocument::GetProp(node, "Image");
  if (XxxFailed(GuiLoadTexture(&image, path.GetText(), 0, 6)) || image == nullptr) return;
  face->AddImageGlyph(code, image);
}

}  // namespace

bool GuiApplyFontResources(const char* data, INT size) {
  CGuiFontManager* manager = GuiGetFontManager();
  if (manager == nullptr || data == nullptr || size <= 0) return false;
  try {
    CXmlDocument document;
    // The whole document is parsed before the first element is applied. Elements then take effect
    // in document order, so a "Font" must stand before the "FontChar" that adds to it.
    document.ParseMemory(data, size);
    xmlNodePtr root = document.GetRoot();
    // A well-formed document with another root changes nothing and still counts as success.
    if (!NameIs(root, "FontResources")) return true;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (NameIs(node, "Font")) {
        ApplyFont(manager, node);
      } else if (NameIs(node, "FontAlias")) {
        manager->AddAlias(CXmlDocument::GetProp(node, "FontName").GetText(),
                          CXmlDocument::GetProp(node, "AliasName").GetText());
      } else if (NameIs(node, "FontChar")) {
        ApplyFontChar(manager, node);
      }
    }
  } catch (const CXxxException&) {
    return false;
  }
  return true;
}

bool GuiLoadFontResources(const char* path) {
  CGuiFontManager* manager = GuiGetFontManager();
  CResourceSource* provider = manager != nullptr ? manager->GetProvider() : nullptr;
  if (provider == nullptr || path == nullptr) return false;
  SResourceData* record = provider->Open(path);
  if (record == nullptr) return false;
  const bool applied = record->data != nullptr && record->size > 0 &&
                       GuiApplyFontResources(reinterpret_cast<const char*>(record->data), record->size);
  // The parser reads the record's data, so the release waits until it is done. CXxxException is
  // caught inside GuiApplyFontResources and comes back as false, so it does not skip this line.
  record->Release();
  return applied;
}

void SaveFontAtlas(const char* name, const char* path) {
  CGuiFontManager* manager = GuiGetFontManager();
  if (manager == nullptr || path == nullptr || *path == '\0') return;
  CGuiFontFace* face = manager->FindFace(name);
  if (face == nullptr) return;
  SGuiGlyph last;
  // Requests the characters 32 to 255 before saving; the texture written is the one returned for
  // 255.
  for (DWORD code = 32; code <= 255; ++code) last = face->GetGlyph(code);
  if (last.pTexture != nullptr) GuiSaveTexture(last.pTexture, path);
}

void GuiSetFontDumpFolder(const char* saveFolder) { g_FontDumpFolder = saveFolder != nullptr ? saveFolder : ""; }

void GuiSetDeveloperModeQuery(PFNGUIDEVELOPERMODE query) { g_pfnDeveloperMode = query; }

std::string GuiFontDumpPath(const char* name) {
  if (name == nullptr) name = "";
  if (!DeveloperMode()) {
    XxxLog("Font atlas dump \"%s\" refused: only in developer mode", name);
    return std::string();
  }
  if (g_FontDumpFolder.empty()) {
    XxxLog("Font atlas dump \"%s\" refused: no save folder", name);
    return std::string();
  }
  // Separators and the colon would let a name lead out of the dump folder, as in "../x" or "C:x".
  const bool bare = *name != '\0' && std::strpbrk(name, "/\\:") == nullptr && std::strcmp(name, ".") != 0 &&
                    std::strcmp(name, "..") != 0;
  if (!bare) {
    XxxLog("Font atlas dump \"%s\" refused: not a bare file name", name);
    return std::string();
  }
  std::string path = g_FontDumpFolder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += "FontDumps";
  std::error_code error;
  // The error_code overload keeps a failure from throwing, and the path is returned either way.
  // Folder "save" and name "a.tga" give "save/FontDumps/a.tga".
  std::filesystem::create_directories(path, error);
  return path + "/" + name;
}
