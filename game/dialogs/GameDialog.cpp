#include "game/dialogs/GameDialog.h"

#include <set>
#include <string>

#include "files/Console.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/session/GameControl.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"

namespace {

// The console keeps a bind group's name by pointer and the group outlives
// the dialog: the names live as long as the program.
const char* LastingGroupName(const char* name) {
  static std::set<std::string> names;
  return names.insert(name != nullptr ? name : "").first->c_str();
}

}  // namespace

CGameDialog::CGameDialog(const CXxxString& name, const CXxxString& layoutFile, DWORD flags)
    : CGuiWindow(name.GetText(), -1, SRect{0, 0, 0, 0}),
      m_dwDialogFlags(flags),
      m_strLayoutFile(layoutFile) {
  m_CloseButton.SetVisible(false);
  CGuiWindow::SetVisible(false);
  SetAlwaysOnTop(true);
  if ((flags & GAMEDIALOG_DESKTOP_WHILE_SHOWN) == 0) {
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(this);
  }
  if ((flags & GAMEDIALOG_BIND_GROUP) != 0) {
    m_strBindGroupName = name;
    if (g_pConsole != nullptr) {
      m_hBindGroup = g_pConsole->CreateBindGroup(LastingGroupName(m_strBindGroupName.GetText()), nullptr);
    }
  }
}

CGameDialog::~CGameDialog() { ChangeVisibility(false); }

CBindGroup* CGameDialog::ConsoleBindGroup(bool make) {
  // The group belongs to the console, which may have been made again since
  // the dialog was: it is looked up by name in the console of the moment.
  m_hBindGroup = nullptr;
  if (g_pConsole == nullptr || m_strBindGroupName.IsEmpty()) return nullptr;
  const char* name = LastingGroupName(m_strBindGroupName.GetText());
  m_hBindGroup = g_pConsole->FindBindGroup(name);
  if (m_hBindGroup == nullptr && make) m_hBindGroup = g_pConsole->CreateBindGroup(name, nullptr);
  return m_hBindGroup;
}

INT CGameDialog::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0) return 0;
  const DWORD key = event.dwVirtualKey;
  if (key != GAMEDIALOG_KEY_ENTER && key != GAMEDIALOG_KEY_SPACE && key != GAMEDIALOG_KEY_ESCAPE) return 0;
  CGuiObject* focus = GuiGetFocus();
  if (focus == nullptr || focus->GetClassType() != GUI_CLASS_TEXTBOX) {
    if (key == GAMEDIALOG_KEY_ESCAPE) {
      OnCancel();
    } else {
      OnOk();
    }
  }
  return 1;
}

void CGameDialog::SetVisible(bool visible) { ChangeVisibility(visible); }

void CGameDialog::OnCancel() { SetVisible(false); }

void CGameDialog::OnOk() { SetVisible(false); }

void CGameDialog::EnsureLayoutLoaded() {
  if (m_bLayoutLoaded) return;
  CXxxString text;
  GuiReadFile(m_strLayoutFile.GetText(), text);
  const bool visible = IsVisible();
  // The layout's root element would rename the dialog: users find their
  // boxes by the names they gave.
  const CGuiString name = m_Name;
  LoadXmlText(text.GetText());
  m_Name = name;
  CGuiWindow::SetVisible(visible);
  m_bLayoutLoaded = true;
}

void CGameDialog::ChangeVisibility(bool visible) {
  if (IsVisible() == visible) return;
  if (visible && !m_bLayoutLoaded) EnsureLayoutLoaded();
  CGuiWindow::SetVisible(visible);
  const DWORD flags = m_dwDialogFlags;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (visible) {
    if ((flags & GAMEDIALOG_DESKTOP_WHILE_SHOWN) != 0 && desktop != nullptr && GetParent() != desktop) {
      desktop->AddChild(this);
    } else if (CGuiObject* parent = GetParent()) {
      parent->BringChildToTop(this);
    }
    if ((flags & GAMEDIALOG_MODAL) != 0) GuiSetModal(this);
    if ((flags & GAMEDIALOG_BIND_GROUP) != 0) {
      // The key that opened the dialog is finished under the old bindings.
      GuiProcessKeyQueue();
      if (CBindGroup* group = ConsoleBindGroup(true)) g_pConsole->PushBindGroup(group);
    }
    if ((flags & GAMEDIALOG_CENTRED) != 0) {
      if (CGuiObject* parent = GetParent()) {
        const SRect& outer = parent->GetObjectRect();
        SRect rect = m_ObjectRect;
        rect.AlignIn(SRect{0, 0, outer.Width(), outer.Height()}, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
        CGuiWindow::SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
      }
    }
  } else {
    if ((flags & GAMEDIALOG_DESKTOP_WHILE_SHOWN) != 0 && desktop != nullptr && GetParent() == desktop) {
      desktop->RemoveChild(this);
    }
    if ((flags & GAMEDIALOG_MODAL) != 0 && GuiGetModal() == this) GuiEndModal(this);
    if ((flags & GAMEDIALOG_BIND_GROUP) != 0) {
      if (CBindGroup* group = ConsoleBindGroup(false)) g_pConsole->PopBindGroup(group);
    }
  }
  if ((flags & GAMEDIALOG_HOLD_GAME) != 0) HoldGame(visible);
}

void CGameDialog::HoldGame(bool hold) {
  const DWORD state = g_GameControl.GetFlags();
  if ((state & GAMECONTROL_FLAG_RUNNING) == 0 || (state & GAMECONTROL_FLAG_LEAVING) != 0) return;
  if (!g_GameControl.IsMultiplayer()) {
    if (hold) {
      ui::RequestGamePause(GAMEDIALOG_PAUSE_REASON);
    } else {
      ui::ReleaseGamePause(GAMEDIALOG_PAUSE_REASON);
    }
    return;
  }
  // A window cannot pause a network game: the HUD is locked instead, and
  // stays locked while the game is paused.
  if (hold) {
    ui::LockHud(false);
  } else if ((state & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) == 0) {
    ui::UnlockHud();
  }
}
