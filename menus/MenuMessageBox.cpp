/*
 * Shows a captioned text with up to three buttons and reports the pressed one by its result id.
 * Show fills the controls and stores each id as its button's user value; Run then replaces the
 * result handlers and makes the box modal. A click, a key or the headless answer ends in Close,
 * which hides the box before it broadcasts the id. Create runs on the first Show and records the
 * places that later calls put the controls back to.
 */
#include "menus/MenuMessageBox.h"

#include <algorithm>
#include <string>

#include "core/errors/XxxLog.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"
#include "menus/MenuFrame.h"
#include "menus/MenuScreen.h"
#include "menus/MenuText.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// Where the code-made controls sit when the layout does not place them.
constexpr SRect kBoxRect{0, 0, 460, 190};
constexpr SRect kCaptionRect{20, 12, 440, 36};
constexpr SRect kTextRect{20, 44, 440, 124};
// Three buttons 130 wide with gaps of 15 and side margins of 20 fill the box width of 460.
constexpr SRect kButtonRects[CMenuMessageBox::kButtonCount] = {
    {20, 140, 150, 172}, {165, 140, 295, 172}, {310, 140, 440, 172}};
constexpr const char* kButtonNames[CMenuMessageBox::kButtonCount] = {"Button1", "Button2", "Button3"};
// Indexed by result id; entry 0 stands for no button.
constexpr const char* kButtonTexts[8] = {"", "Ok", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"};

// Which button places the shown ids take: one in the middle, two at the
// ends, three in order.
constexpr INT kPlaces[4][CMenuMessageBox::kButtonCount] = {{-1, -1, -1}, {-1, 0, -1}, {0, -1, 1}, {0, 1, 2}};

// The platform's box types and their buttons in the platform's ids, and
// the result id of each platform id.
struct SBoxType {
  UINT type;
  // Unused places are 0, which is no result id, so the nonzero entries give the number of buttons.
  INT ids[3];
};
constexpr SBoxType kBoxTypes[] = {
    {MB_OK, {MENUMB_OK, 0, 0}},
    {MB_OKCANCEL, {MENUMB_OK, MENUMB_CANCEL, 0}},
    {MB_ABORTRETRYIGNORE, {MENUMB_ABORT, MENUMB_RETRY, MENUMB_IGNORE}},
    {MB_YESNOCANCEL, {MENUMB_YES, MENUMB_NO, MENUMB_CANCEL}},
    {MB_YESNO, {MENUMB_YES, MENUMB_NO, 0}},
    {MB_RETRYCANCEL, {MENUMB_RETRY, MENUMB_CANCEL, 0}},
};

// The two numberings agree only for Ok and Cancel: the platform's IDYES is 6, for example, while
// MENUMB_YES is 3. An unknown id, or the 0 of a failed call, gives 0.
INT ResultOfPlatformId(int id) {
  switch (id) {
    case IDOK: return MENUMB_OK;
    case IDCANCEL: return MENUMB_CANCEL;
    case IDABORT: return MENUMB_ABORT;
    case IDRETRY: return MENUMB_RETRY;
    case IDIGNORE: return MENUMB_IGNORE;
    case IDYES: return MENUMB_YES;
    case IDNO: return MENUMB_NO;
    default: return 0;
  }
}

bool HasId(const INT (&ids)[3], INT id) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); }

}  // namespace

const char* MenuMessageBoxButtonText(INT id) { return id >= 1 && id <= 7 ? kButtonTexts[id] : ""; }

CMenuMessageBox::CMenuMessageBox()
    : CGuiWindow("MenuMessageBox", -1, kBoxRect),
      m_ClickSink0(this, &CMenuMessageBox::OnButtonClicked),
      m_ClickSink1(this, &CMenuMessageBox::OnButtonClicked),
      m_ClickSink2(this, &CMenuMessageBox::OnButtonClicked),
      m_HeadlessSink(this, &CMenuMessageBox::OnHeadlessFrame) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  SetSizeable(false);
  SetMoveable(false);
  SetAlwaysOnTop(true);
  // The layout's colours tint the plain piece of the built-in texture.
  CW3Texture* plain = g_pGui != nullptr ? g_pGui->m_apPieces[GUI_PIECE_LIGHT] : nullptr;
  SetBackground(plain);
  SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
  // Without a title bar the controls start just inside the frame.
  const INT inset = GetFrameSize() + 1;
  SetClientRect(SRect{inset, inset, kBoxRect.Width() - inset, kBoxRect.Height() - inset});
  m_pCaption = new CGuiLabel("CaptionLbl", kCaptionRect);
  m_pText = new CGuiLabel("TextLbl", kTextRect);
  SetMenuLabelText(m_pCaption, "");
  SetMenuLabelText(m_pText, "");
  AddChild(m_pCaption);
  AddChild(m_pText);
  for (INT i = 0; i < kButtonCount; ++i) {
    m_apButtons[i] = new CGuiButton(kButtonNames[i], kButtonRects[i]);
    m_apButtons[i]->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
    m_apButtons[i]->SetBackground(plain);
    m_apButtons[i]->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
    m_apButtons[i]->SetVisible(false);
    AddChild(m_apButtons[i]);
  }
  CGuiWindow::SetVisible(false);
}

CMenuMessageBox::~CMenuMessageBox() {
  // The box can be destroyed while it is still modal or retired, so both records of it are dropped
  // before the pointer goes stale.
  GuiEndModal(this);
  GuiForgetRetiredObject(this);
}

bool CMenuMessageBox::Create() {
  if (m_bCreated) return true;
  // Set before the load, so a layout that fails is not tried again and the click sinks are added
  // only once.
  m_bCreated = true;
  const bool loaded = LoadLayout(MENUMESSAGEBOX_LAYOUT);
  if (!loaded) MenuLogWarning("message box layout %s could not be loaded", MENUMESSAGEBOX_LAYOUT);
  // The layout may have dropped a control of another class: the box keeps
  // the one made here.
  CGuiButtonEventSink* sinks[kButtonCount] = {&m_ClickSink0, &m_ClickSink1, &m_ClickSink2};
  for (INT i = 0; i < kButtonCount; ++i) {
    m_apButtons[i]->m_Clicked.Add(sinks[i]);
    // Taken after the layout has loaded, so these are the layout's places where it gives them and
    // the built-in ones otherwise.
    m_aButtonPlaces[i] = m_apButtons[i]->GetObjectRect();
  }
  m_TextPlace = m_pText->GetObjectRect();
  SetVisible(false);
  return loaded;
}

INT CMenuMessageBox::GetButtonId(INT index) const {
  // A hidden button may still be asked for, so visibility decides before the user value is read.
  if (index < 0 || index >= kButtonCount || !m_apButtons[index]->IsVisible()) return 0;
  return static_cast<INT>(m_apButtons[index]->GetUserValue());
}

bool CMenuMessageBox::HasButtons() const {
  for (INT i = 0; i < kButtonCount; ++i) {
    if (GetButtonId(i) != 0) return true;
  }
  return false;
}

CGuiButton* CMenuMessageBox::FindButtonOfId(INT id) const {
  for (INT i = 0; i < kButtonCount; ++i) {
    // Id 0 is excluded because hidden buttons report 0 and would otherwise match it.
    if (id != 0 && GetButtonId(i) == id) return m_apButtons[i];
  }
  return nullptr;
}

void CMenuMessageBox::Show(const char* text, const char* caption, INT id1, INT id2, INT id3, const char* style) {
  Create();
  SetName(style != nullptr && *style != '\0' ? style : MENUMESSAGEBOX_STYLE);
  SetMenuLabelText(m_pCaption, caption);
  CXxxString wrapped(text != nullptr ? text : "");
  // Wrapped to the recorded width, not the label's current one, so repeated calls break lines
  // against the same measure.
  GuiWrapText(wrapped, m_TextPlace.Width(), m_pText->GetFont());
  m_pText->SetObjectRect(m_TextPlace.left, m_TextPlace.top, m_TextPlace.right, m_TextPlace.bottom);
  SetMenuLabelText(m_pText, wrapped.GetText());

  INT ids[kButtonCount] = {};
  INT count = 0;
  for (const INT id : {id1, id2, id3}) {
    // Valid ids are packed to the front and others skipped. For ids 3, 0, 4 this gives {3, 4, 0}
    // and a count of 2; row 2 of kPlaces is {0, -1, 1}, so Button1 becomes Yes, Button2 is hidden
    // and Button3 becomes No.
    if (id >= 1 && id <= 7) ids[count++] = id;
  }
  for (INT i = 0; i < kButtonCount; ++i) {
    CGuiButton& button = *m_apButtons[i];
    const INT place = kPlaces[count][i];
    const SRect& r = m_aButtonPlaces[i];
    button.SetObjectRect(r.left, r.top, r.right, r.bottom);
    button.SetUserValue(place >= 0 ? ids[place] : 0);
    if (place >= 0) {
      CXxxString shown;
      // The key joins the prefix and the English caption, such as "MenuMessageBox.Yes"; the plain
      // caption is passed along as the default text.
      const std::string key = std::string("MenuMessageBox.") + kButtonTexts[ids[place]];
      GuiTranslateText(shown, key.c_str(), kButtonTexts[ids[place]]);
      SetMenuLabelText(&button, shown.GetText());
    }
    button.SetVisible(place >= 0);
  }
  Present(false);
}

// Shared by Show and Run. Without an active desktop the box is still made visible, but it is
// neither attached nor centred.
void CMenuMessageBox::Present(bool modal) {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop != nullptr) {
    if (GetParent() != desktop) desktop->AddChild(this);
    const SRect area = desktop->GetObjectRect();
    const INT w = m_ObjectRect.Width(), h = m_ObjectRect.Height();
    // A 460 x 190 box on a 1280 x 1024 desktop lands at left 410, top 417.
    const INT left = (area.Width() - w) / 2, top = (area.Height() - h) / 2;
    SetObjectRect(left, top, left + w, top + h);
    desktop->BringChildToTop(this);
  }
  SetVisible(true);
  if (modal) GuiSetModal(this);
  // The first visible button gets the focus, which is Button2 when only one is shown.
  for (CGuiButton* button : m_apButtons) {
    if (button->IsVisible()) {
      GuiSetFocus(button);
      break;
    }
  }
  // Nobody sees a box on the recording device: the platform's answerer
  // answers it at the next frame, once its user listens.
  if (XxxGetD3DBackend() == EXxxD3DBackend::Null && HasButtons()) {
    FrontEndFrameEvent().Add(&m_HeadlessSink);
  }
}

void CMenuMessageBox::Run(CMenuMessageBoxEventSink* binding) {
  // Handlers from an earlier use are dropped here, so further sinks must be added after Run, not
  // before.
  m_ResultEvent.Clear();
  if (binding != nullptr) m_ResultEvent.Add(binding);
  Present(true);
}

bool CMenuMessageBox::Close(INT result) {
  // This lets one showing give only one answer: a second click, or a Close called from a result
  // handler, finds the box hidden and does nothing.
  if (!IsVisible()) return false;
  FrontEndFrameEvent().Remove(&m_HeadlessSink);
  GuiEndModal(this);
  // Hidden and no longer modal before the handlers run, so a handler may open another box or show
  // this one again.
  SetVisible(false);
  m_ResultEvent.Broadcast<CCollectAll<INT>>(this, result);
  // Retired instead of deleted on the spot, because the call can come from the box's own button or
  // frame sink, whose code still has to return.
  if (m_bSelfOwned) GuiRetireObject(this);
  return true;
}

INT CMenuMessageBox::OnButtonClicked(CGuiButton* button) {
  if (button->IsVisible()) Close(static_cast<INT>(button->GetUserValue()));
  return 0;
}

INT CMenuMessageBox::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // Escape prefers Cancel, then No, then a sole button. With Yes, No and Cancel it presses Cancel;
  // with Abort, Retry and Ignore it presses nothing and the key goes on to the window's handling.
  CGuiButton* escape = FindButtonOfId(MENUMB_CANCEL);
  if (escape == nullptr) escape = FindButtonOfId(MENUMB_NO);
  CGuiButton* first = nullptr;
  INT shown = 0;
  for (CGuiButton* button : m_apButtons) {
    if (!button->IsVisible()) continue;
    if (first == nullptr) first = button;
    ++shown;
  }
  if (escape == nullptr && shown == 1) escape = first;
  if (MenuPressKeyButton(event, down, first, escape)) return 1;
  return CGuiWindow::OnKeyEvent(event, down);
}

INT CMenuMessageBox::OnHeadlessFrame() {
  // Removed first, so the box is answered once per showing even if it was closed before this
  // frame.
  FrontEndFrameEvent().Remove(&m_HeadlessSink);
  if (!IsVisible()) return 0;
  INT shown[3] = {};
  INT count = 0;
  for (INT i = 0; i < kButtonCount; ++i) {
    if (GetButtonId(i) != 0) shown[count++] = GetButtonId(i);
  }
  const std::string text = m_pText->GetText().GetText();
  const std::string caption = m_pCaption->GetText().GetText();
  // The platform box with exactly these buttons, its default the first
  // button; without one the first button answers.
  for (const SBoxType& type : kBoxTypes) {
    INT buttons = 0;
    bool same = true;
    for (const INT id : type.ids) buttons += id != 0 ? 1 : 0;
    for (INT i = 0; i < count; ++i) same = same && HasId(type.ids, shown[i]);
    // Equal counts plus membership mean the same set in any order. Yes and No are both in
    // MB_YESNOCANCEL, but its three buttons rule it out, and MB_YESNO matches.
    if (!same || buttons != count) continue;
    UINT defaultButton = 0;
    for (UINT n = 0; n < 3; ++n) {
      // The platform's default-button flags are multiples of MB_DEFBUTTON2, so position n gives n
      // times that value. A box showing No before Yes finds No at position 1 of MB_YESNO and makes
      // the second button the default.
      if (type.ids[n] == shown[0]) defaultButton = n * MB_DEFBUTTON2;
    }
    const INT answer = ResultOfPlatformId(MessageBoxA(nullptr, text.c_str(), caption.c_str(), type.type | defaultButton));
    // A failed call or an id the box does not show falls back to its first button.
    Close(answer != 0 && FindButtonOfId(answer) != nullptr ? answer : shown[0]);
    return 0;
  }
  // Reached for combinations the platform has no box for, such as Ok with Yes.
  XxxLog("MENU: message box \"%s\": %s -> %d (its first button)", caption.c_str(), text.c_str(), shown[0]);
  Close(shown[0]);
  return 0;
}

// The caller adds its sink to the returned event; this is in time because the answer comes from
// later input or a later frame. The event is a member of the box, so the reference must not be
// kept after the answer. Without a desktop the shared empty event is returned, and nothing here
// broadcasts it.
CMenuMessageBoxEventList& CMenuMessageBox::ShowOnDesktop(const char* text, const char* caption, INT id1, INT id2,
                                                         INT id3) {
  static CMenuMessageBoxEventList s_NoBox;
  if (g_pGui == nullptr || GuiGetActiveDesktop() == nullptr) return s_NoBox;
  auto* box = new CMenuMessageBox();
  box->m_bSelfOwned = true;
  box->Show(text, caption, id1, id2, id3, MENUMESSAGEBOX_STYLE);
  box->Run(nullptr);
  return box->m_ResultEvent;
}
