// The GUI's texts and files: translations, whole files read through the
// provider, and the clipboard.
#include <cstring>
#include <string>

#include "core/errors/XxxException.h"
#include "files/TextTable.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/LocalisedNames.h"
#include "gui/Gui.h"
#include "gui/GuiDiskSource.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Unicode.h"

namespace {

// A folder of the data: its loose files first, then what the data
// folder's archives hold under the same path.
class CGuiDataFolderSource : public CResourceSource {
 public:
  CGuiDataFolderSource(const std::string& dataFolder, const char* folder, LANGID language)
      : m_Disk((dataFolder + folder).c_str()), m_Archives(&m_Root, folder) {
    m_Root.SetLanguage(language);
    m_Root.SetRoot(dataFolder.c_str());
  }
  bool Exists(const char* name) override { return m_Disk.Exists(name) || m_Archives.Exists(name); }
  SResourceData* Open(const char* name) override {
    if (m_Disk.Exists(name)) return m_Disk.Open(name);
    return m_Archives.Open(name);
  }

 private:
  CGuiDiskSource m_Disk;
  CResourceRoot m_Root;
  CResourceSource m_Archives;
};

}  // namespace

void GuiTranslateText(CXxxString& out, const char* key, const char* context) {
  if (key == nullptr) key = "";
  if (g_pGui == nullptr || g_pGui->m_pLocalization == nullptr) {
    out = key;
    return;
  }
  out = g_pGui->m_pLocalization->Lookup(key, context != nullptr ? context : key);
}

bool GuiLoadLocalization(const char* dataFolder, INT language) {
  if (g_pGui == nullptr || g_pGui->m_pLocalization == nullptr) return false;
  std::string folder = dataFolder != nullptr ? dataFolder : "";
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  try {
    CGuiDataFolderSource source(folder, "Localization\\Gui\\", static_cast<LANGID>(language));
    CResourceTextSource texts(&source);
    g_pGui->m_pLocalization->Load(texts, static_cast<LANGID>(language), true);
  } catch (...) {
    return false;
  }
  return true;
}

void GuiReadFile(const char* name, CXxxString& out) {
  out.MakeEmpty();
  if (name == nullptr) return;
  static CGuiDiskSource s_Disk;
  CResourceSource* source = &s_Disk;
  if (g_pGui != nullptr) {
    source = g_pGui->m_pProvider != nullptr ? g_pGui->m_pProvider : g_pGui->m_pDiskSource.get();
  }
  if (source == nullptr) return;
  SResourceData* record = source->Open(name);
  if (record == nullptr) return;
  if (record->data != nullptr && record->size > 0) out.Assign(reinterpret_cast<const char*>(record->data), record->size);
  record->Release();
}

CXxxString GuiGetClipboardText() {
  CXxxString text;
  Gui* gui = g_pGui;
  if (!OpenClipboard(gui != nullptr ? gui->m_hWindow : nullptr)) return text;
  const bool unicode = gui != nullptr && gui->m_bUnicode;
  HANDLE block = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT);
  if (block != nullptr) {
    if (const void* data = GlobalLock(block)) {
      if (unicode) {
        const std::string utf8 = XxxUtf16ToUtf8Replacing(static_cast<const char16_t*>(data));
        text.Assign(utf8.data(), static_cast<int>(utf8.size()));
      } else {
        text = static_cast<const char*>(data);
      }
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}

void GuiSetClipboardText(const char* text) {
  if (text == nullptr || *text == '\0') return;
  Gui* gui = g_pGui;
  if (!OpenClipboard(gui != nullptr ? gui->m_hWindow : nullptr)) return;
  EmptyClipboard();
  const bool unicode = gui != nullptr && gui->m_bUnicode;
  HGLOBAL block = nullptr;
  if (unicode) {
    const std::u16string wide = XxxUtf8ToUtf16Replacing(text);
    block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
    if (block != nullptr) {
      std::memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
      GlobalUnlock(block);
    }
  } else {
    const std::size_t length = std::strlen(text);
    block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (block != nullptr) {
      std::memcpy(GlobalLock(block), text, length + 1);
      GlobalUnlock(block);
    }
  }
  if (block != nullptr && SetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT, block) == nullptr) GlobalFree(block);
  CloseClipboard();
}

void GuiCopyText(const char* text) {
  if (g_pGui != nullptr) g_pGui->m_ClipboardText = text != nullptr ? text : "";
  GuiSetClipboardText(text);
}

CXxxString GuiPasteText() {
  CXxxString text = GuiGetClipboardText();
  if (g_pGui != nullptr) g_pGui->m_ClipboardText = text;
  return text;
}
