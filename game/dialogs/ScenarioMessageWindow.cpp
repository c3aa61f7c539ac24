/*
 * Shows one trigger message at a time with up to three answer buttons and turns the pressed one
 * into a number for the trigger. OpenScenarioMessage builds and lays out the window, connects the
 * shared sink and requests the game pause; OnAnswer stores the answer, retires the window and
 * releases that pause. The variable's slot travels from the opener to the answer in the window's
 * user value. g_ScenarioAnswer holds the open window, and its pointer is cleared when the window
 * is answered, replaced or destroyed.
 */
#include "game/dialogs/ScenarioMessageWindow.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "game/interface/UiMessages.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/GuiTextureCache.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerVariables.h"

namespace {

constexpr DWORD kFrameWhite = 0xFFFFFFFFu;

void StoreInTriggerVariable(LONG slot, float answer) {
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->GetVariables() != nullptr)
    g_pScenarioTriggers->GetVariables()->SetValue(slot, answer);
}

PFN_SCENARIOANSWER g_pfnAnswerStore = &StoreInTriggerVariable;

// The slot of a trigger variable (kNoTriggerVariable: none).
LONG VariableSlot(const char* name) {
  const TriggerVariableTable* variables =
      g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
  return variables != nullptr ? variables->FindVariable(name) : kNoTriggerVariable;
}

bool HasCaption(const char* caption) { return caption != nullptr && *caption != 0; }

// The one window the opener shows and the sink that hears its answer.
class CScenarioMessageAnswer {
 public:
  CScenarioMessageAnswer() : m_Sink(this, &CScenarioMessageAnswer::OnAnswer) {}
  INT OnAnswer(CGuiMessageBox* box, INT code);
  CGuiMessageBoxEventSink m_Sink;
  CScenarioMessageWindow* m_pWindow = nullptr;
};

CScenarioMessageAnswer g_ScenarioAnswer;

// Codes 1 to 3 are stored as 0 to 2, so the second button's code 2 stores 1.0; another code closes
// the window without storing. A box that is not the open one is ignored, so the pause is released
// once per window.
INT CScenarioMessageAnswer::OnAnswer(CGuiMessageBox* box, INT code) {
  if (box == nullptr || box != m_pWindow) return 0;
  const LONG slot = static_cast<LONG>(box->GetUserValue());
  if (code >= 1 && code <= 3) g_pfnAnswerStore(slot, static_cast<float>(code - 1));
  box->m_OnClosed.Remove(&m_Sink);
  m_pWindow = nullptr;
  // The box is still inside its own click: it goes at the next frame.
  GuiRetireObject(box);
  ui::ReleaseGamePause(SCENARIOMESSAGE_PAUSE_REASON);
  return 1;
}

}  // namespace

CScenarioMessageWindow::CScenarioMessageWindow() {
  // A frame that cannot be loaded stays null, and Draw then shows the children without it.
  if (g_pGui != nullptr && XxxFailed(GuiLoadTexture(&m_pFrame, SCENARIOMESSAGE_FRAME, 0, 6))) m_pFrame = nullptr;
  m_pTextFont = GuiGetFont(SCENARIOMESSAGE_TEXT_FONT);
  m_pButtonFont = GuiGetFont(SCENARIOMESSAGE_BUTTON_FONT);
  SetTextureFrame(m_pFrame);
}

CScenarioMessageWindow::~CScenarioMessageWindow() {
  // Covers a window deleted by another path than the retired list: neither that list nor the
  // shared sink may keep its address.
  GuiForgetRetiredObject(this);
  if (g_ScenarioAnswer.m_pWindow == this) g_ScenarioAnswer.m_pWindow = nullptr;
}

void CScenarioMessageWindow::Show(const char* text, const char* title, const char* caption1, const char* caption2,
                                  const char* caption3, int, const char*, int) {
  const char* captions[3] = {caption1, caption2, caption3};
  // Answer codes 1 to 3 stand for the buttons 0 to 2.
  Setup(text, title, HasCaption(caption1) ? GUI_MB_OK : GUI_MB_NONE, HasCaption(caption2) ? GUI_MB_CANCEL : GUI_MB_NONE,
        HasCaption(caption3) ? GUI_MB_YES : GUI_MB_NONE, nullptr, true);
  // Fonts and texts are set before LayoutBox runs, because it measures the buttons and the label
  // with them.
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = GetButton(i);
    button.SetFont(m_pButtonFont);
    button.SetPropertyByName("FrameSize", static_cast<BYTE>(0));
    button.SetBackground(nullptr);
    button.SetPropertyByName("FontColor", SCENARIOMESSAGE_FONT_COLOUR);
    if (HasCaption(captions[i])) {
      button.SetPropertyByName("Text", captions[i]);
      button.LayoutText(GUI_ALIGN_MIDDLE);
    }
  }
  SetCaption(title);
  CGuiLabel& label = GetTextLabel();
  label.SetFont(m_pTextFont);
  label.SetPropertyByName("FontColor", SCENARIOMESSAGE_FONT_COLOUR);
  label.SetPropertyByName("Text", text != nullptr ? text : "");
  label.LayoutText(GUI_ALIGN_MIDDLE);
  m_PickupRect = GetClientRect();
  SetMoveable(false);
  LayoutBox();
}

// Works in two steps: the buttons and the label are measured to size and centre the box, then they
// are placed inside it. Spacing is counted from the second visible button on, so widths of 90 and
// 120 give a total of 90 + 40 + 120 = 250.
void CScenarioMessageWindow::LayoutBox() {
  INT total = 0, tallest = 0, visible = 0;
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = GetButton(i);
    if (GetButtonCode(i) == 0) {
      button.SetVisible(false);
      continue;
    }
    button.ApplyAlign();
    const SRect r = button.GetObjectRect();
    const INT width = std::max(r.Width(), kMinButtonWidth);
    const INT height = std::max(r.Height(), kMinButtonHeight);
    button.SetObjectRect(r.left, r.top, r.left + width, r.top + height);
    button.SetVisible(true);
    total += width + (visible > 0 ? kButtonSpacing : 0);
    tallest = std::max(tallest, height);
    ++visible;
  }
  CGuiLabel& label = GetTextLabel();
  label.ApplyAlign();
  const INT labelWidth = label.GetObjectRect().Width();
  const INT labelHeight = label.GetObjectRect().Height();
  const INT boxWidth = std::max(total, labelWidth) + 2 * kMargin;
  const INT boxHeight = labelHeight + tallest + 2 * kMargin + kExtraHeight;
  SRect desk{0, 0, GUI_INITIAL_WIDTH - 1, GUI_INITIAL_HEIGHT - 1};
  if (CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr) desk = desktop->GetClientRect();
  // The desktop's right and bottom edges are taken as inclusive, hence the + 1: a right edge of
  // 1279 and a box 530 wide give left = 375.
  const INT left = (desk.right - desk.left - boxWidth + 1) / 2;
  const INT top = (desk.bottom - desk.top - boxHeight + 1) / 2;
  SetObjectRect(left, top, left + boxWidth, top + boxHeight);

  // Read after SetObjectRect, so that the label and the buttons are centred in the resized box.
  const INT clientWidth = m_ClientRect.Width(), clientHeight = m_ClientRect.Height();
  const INT labelLeft = (clientWidth - labelWidth) / 2;
  const INT labelTop = (clientHeight - 2 * kMargin - labelHeight - tallest - kExtraHeight) / 2 + kMargin -
                       GuiGetFontHeight(label.GetFont()) / 2;
  label.SetObjectRect(labelLeft, labelTop, labelLeft + labelWidth, labelTop + labelHeight);
  label.LayoutText(GUI_ALIGN_MIDDLE);
  // The buttons as one row of the given spacing, centred.
  const INT buttonTop = m_ObjectRect.Height() - kMargin - tallest;
  INT x = (clientWidth - total) / 2;
  for (INT i = 0; i < 3; ++i) {
    if (GetButtonCode(i) == 0) continue;
    CGuiButton& button = GetButton(i);
    const INT width = button.GetObjectRect().Width(), height = button.GetObjectRect().Height();
    button.SetObjectRect(x, buttonTop, x + width, buttonTop + height);
    x += width + kButtonSpacing;
  }
}

INT CScenarioMessageWindow::Draw() {
  if (GuiPushClipRect(GetObjectRect(), true)) {
    const SRect& r = GetObjectRect();
    if (m_pFrame != nullptr) GuiDrawTexturedFrame(SRect{0, 0, r.Width(), r.Height()}, m_pFrame, kFrameWhite);
    DrawChildren();
  }
  GuiPopClipRect();
  return 1;
}

void OpenScenarioMessage(const char* variable, const char* text, const char* const* buttons, int count) {
  if (g_pGui == nullptr) return;
  // A second message while one is open waits for nothing: the first goes.
  if (CScenarioMessageWindow* open = g_ScenarioAnswer.m_pWindow) {
    // The sink is removed and the pointer cleared first, so the replaced message stores no answer.
    // Its pause is released here because OnAnswer will not run for it, which keeps requests and
    // releases paired.
    open->m_OnClosed.Remove(&g_ScenarioAnswer.m_Sink);
    g_ScenarioAnswer.m_pWindow = nullptr;
    GuiRetireObject(open);
    ui::ReleaseGamePause(SCENARIOMESSAGE_PAUSE_REASON);
  }
  const char* captions[3] = {};
  // Captions past count stay null and so get no button; those past the third are ignored.
  for (int i = 0; i < 3 && buttons != nullptr && i < count; ++i) captions[i] = buttons[i];
  auto* window = new CScenarioMessageWindow();
  window->SetUserValue(VariableSlot(variable));
  window->Show(text, "", captions[0], captions[1], captions[2], 0, "MessageBox", 1);
  // Set before the sink is connected, because OnAnswer accepts only this window. The call below is
  // qualified since the class's own Show hides the base's Show that takes a sink.
  g_ScenarioAnswer.m_pWindow = window;
  window->CGuiMessageBox::Show(&g_ScenarioAnswer.m_Sink);
  ui::RequestGamePause(SCENARIOMESSAGE_PAUSE_REASON);
}

// Uninstalling clears the hook only while it still points to this opener, so another one installed
// since then stays.
void InstallScenarioMessageOpener(bool on) {
  if (on) {
    g_pfnTriggerMessageBox = &OpenScenarioMessage;
  } else if (g_pfnTriggerMessageBox == &OpenScenarioMessage) {
    g_pfnTriggerMessageBox = nullptr;
  }
}

void SetScenarioAnswerStore(PFN_SCENARIOANSWER store) {
  g_pfnAnswerStore = store != nullptr ? store : &StoreInTriggerVariable;
}

CScenarioMessageWindow* GetOpenScenarioMessage() { return g_ScenarioAnswer.m_pWindow; }
