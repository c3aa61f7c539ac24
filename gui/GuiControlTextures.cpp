// The control textures, the group release and object loads of the GUI.
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiTextureCache.h"

// Indexed by piece number, in step with m_apControlTextures and m_apPieces. A null row has no file
// of its own, and GuiGetControlTexture falls back to the piece for it.
const char* const g_GuiControlTextureFiles[GUI_PIECE_COUNT] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Gui\\Controls\\sliderUp.gtex",
    "Gui\\Controls\\sliderDown.gtex",
    "Gui\\Controls\\sliderLeft.gtex",
    "Gui\\Controls\\sliderRight.gtex",
    nullptr,
    nullptr,
    "Gui\\Controls\\check-left-off.gtex",
    "Gui\\Controls\\check-left-on.gtex",
    "Gui\\Controls\\check-left-onclick.gtex",
    "Gui\\Controls\\check-right-off.gtex",
    "Gui\\Controls\\check-right-on.gtex",
    "Gui\\Controls\\check-right-onclick.gtex",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Gui\\Controls\\quest1.gtex",
    "Gui\\Controls\\quest2.gtex",
    "Gui\\Controls\\quest3.gtex",
    "Gui\\Controls\\sliderH.gtex",
    "Gui\\Controls\\sliderV.gtex",
    "Gui\\Controls\\sliderBack.gtex",
    nullptr,
    nullptr,
    nullptr,
};

void GuiReleaseControlTextures() {
  Gui* gui = g_pGui;
  if (gui == nullptr) return;
  for (CW3Texture*& slot : gui->m_apControlTextures) {
    // Each filled slot holds a reference from GuiLoadTexture, given back here once; clearing the
    // slot prevents a second Release.
    if (slot != nullptr) slot->Release();
    slot = nullptr;
  }
  gui->m_bControlTexturesLoaded = false;
}

// Loads the whole set on the first request, not just the piece asked for. The result can still be
// null when the fallback is empty too.
CW3Texture* GuiGetControlTexture(INT n) {
  Gui* gui = g_pGui;
  if (gui == nullptr || n < 0 || n >= GUI_PIECE_COUNT) return nullptr;
  if (!gui->m_bControlTexturesLoaded) {
    // The flag may have been cleared by GuiReleaseTextureGroup while other slots are still filled;
    // releasing those first keeps the reload from overwriting their references.
    GuiReleaseControlTextures();
    for (INT i = 0; i < GUI_PIECE_COUNT; ++i) {
      if (g_GuiControlTextureFiles[i] == nullptr) continue;
      CW3Texture* texture = nullptr;
      if (!XxxFailed(GuiLoadTexture(&texture, g_GuiControlTextureFiles[i], 0, 6))) {
        gui->m_apControlTextures[i] = texture;
      }
    }
    // Set even when some loads failed, so a missing file is not tried again on every call; its
    // slot stays null and the fallback serves.
    gui->m_bControlTexturesLoaded = true;
  }
  if (gui->m_apControlTextures[n] != nullptr) return gui->m_apControlTextures[n];
  return n == 0 ? gui->m_pBuiltinTexture : gui->m_apPieces[n];
}

void GuiReleaseTextureGroup(INT group, PFNGUIPROGRESS progress, void* context) {
  Gui* gui = g_pGui;
  CGuiTextureCache* cache = GuiGetTextureCache();
  if (cache == nullptr) return;
  // The group's textures may include control textures and the cursor's:
  // their slots must not outlive them.
  if (gui != nullptr) {
    for (INT i = 0; i < GUI_PIECE_COUNT; ++i) {
      CW3Texture* slot = gui->m_apControlTextures[i];
      // Just rows with a file name ever fill a slot, so testing the slot first also keeps null
      // names away from GetGroup.
      if (slot != nullptr && cache->GetGroup(g_GuiControlTextureFiles[i]) == group) {
        // The slot is emptied without a Release, as ReleaseGroup below deals with the group's
        // textures. Clearing the flag makes the next GuiGetControlTexture load the set again.
        gui->m_apControlTextures[i] = nullptr;
        gui->m_bControlTexturesLoaded = false;
      }
    }
    if (gui->m_pDefaultCursorTexture != nullptr && cache->GetGroup(GUI_DEFAULT_CURSOR_TEXTURE) == group) {
      gui->m_pDefaultCursorTexture = nullptr;
    }
    // Done whichever group is released, so the cursor is always given the default texture again at
    // the end.
    if (gui->m_pCursor != nullptr) gui->m_pCursor->ForgetTexture();
  }
  cache->ReleaseGroup(group, progress, context);
  if (gui == nullptr) return;
  // Also true when an earlier load failed, so each group release tries the default cursor again.
  // If it fails once more, the cursor is handed null.
  if (gui->m_pDefaultCursorTexture == nullptr) {
    CW3Texture* cursor = nullptr;
    if (!XxxFailed(GuiLoadTexture(&cursor, GUI_DEFAULT_CURSOR_TEXTURE, 0, 6))) gui->m_pDefaultCursorTexture = cursor;
  }
  if (gui->m_pCursor != nullptr) gui->m_pCursor->SetTexture(gui->m_pDefaultCursorTexture, SPoint{0, 0});
}

DWORD GuiLoadObject(CW3Object** object, const char* name) {
  // Cleared before any check, so the early error returns leave the caller null instead of an old
  // pointer.
  if (object != nullptr) *object = nullptr;
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_pDevice == nullptr || gui->m_pProvider == nullptr || object == nullptr) {
    // DWORD is unsigned, so this is 0xFFFFFFFF and a test for a negative result would never
    // succeed. It takes precedence over the -2 for an empty name.
    return static_cast<DWORD>(-1);
  }
  if (name == nullptr || name[0] == '\0') return static_cast<DWORD>(-2);
  return gui->m_pDevice->LoadObject(object, gui->m_pProvider, name, true, 0, false, nullptr);
}
