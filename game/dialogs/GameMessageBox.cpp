/*
 * Builds a label and three buttons in code, lets the layout adjust them, and then fits them and
 * the box to each message. SetMessage first measures all texts, then places buttons, bottom line,
 * box and label, and last shortens a message that is still too wide. Each shown button carries the
 * index of its caption as user value, and the click handler passes that index to the listeners.
 */
#include "game/dialogs/GameMessageBox.h"

#include <algorithm>
#include <cstring>

#include "engine/texture/W3Texture.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"

namespace {

// Where the code-made controls sit when the layout does not place them.
constexpr SRect kBoxRect{0, 0, 420, 130};
constexpr SRect kMessageRect{16, 16, 404, 56};
// Three buttons 120 wide and 14 apart span 3 * 120 + 2 * 14 = 388, the width of the message label
// above them.
constexpr SRect kButtonRects[CGameMessageBox::kButtonCount] = {
    {16, 80, 136, 108}, {150, 80, 270, 108}, {284, 80, 404, 108}};

// Setting the property is followed by a new text layout with the alignment the control already
// has. Buttons pass through here too.
void SetLabelText(CGuiLabel& label, const char* text) {
  label.SetPropertyByName("Text", text);
  label.LayoutText(label.GetAlign());
}

SPoint MeasureIn(CGuiLabel& label, const char* text) {
  return GuiMeasureText(label.GetFont(), text, -1, label.GetTabSize(), 0);
}

}  // namespace

CGameMessageBox::CGameMessageBox(const char* name)
    : CGameDialog(CXxxString(name != nullptr ? name : ""), CXxxString(GAMEMESSAGEBOX_LAYOUT), GAMEMESSAGEBOX_FLAGS),
      m_ClickSink0(this, &CGameMessageBox::OnButtonClicked),
      m_ClickSink1(this, &CGameMessageBox::OnButtonClicked),
      m_ClickSink2(this, &CGameMessageBox::OnButtonClicked) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  CGuiWindow::SetObjectRect(kBoxRect.left, kBoxRect.top, kBoxRect.right, kBoxRect.bottom);
  // Without a title bar the children start just inside the frame.
  const INT inset = GetFrameSize() + 1;
  SetClientRect(SRect{inset, inset, kBoxRect.Width() - inset, kBoxRect.Height() - inset});
  m_pMessage = new CGuiLabel("Message", kMessageRect);
  SetLabelText(*m_pMessage, "");
  AddChild(m_pMessage);
  CGuiButtonEventSink* sinks[kButtonCount] = {&m_ClickSink0, &m_ClickSink1, &m_ClickSink2};
  static const char* const names[kButtonCount] = {"Button0", "Button1", "Button2"};
  for (INT i = 0; i < kButtonCount; ++i) {
    m_pButton[i] = new CGuiButton(names[i], kButtonRects[i]);
    m_pButton[i]->SetUserValue(i);
    m_pButton[i]->m_Clicked.Add(sinks[i]);
    AddChild(m_pButton[i]);
  }
  // The layout is read after the named children exist, so that it can place them. The base height
  // is taken after that, because the layout may resize the box.
  EnsureLayoutLoaded();
  m_nBaseHeight = m_ObjectRect.Height();
}

// The buttons and the label are children: the GUI deletes them with the box.
CGameMessageBox::~CGameMessageBox() = default;

void CGameMessageBox::SetMessage(const char* message, const char* caption0, const char* caption1,
                                 const char* caption2) {
  auto text = [](const char* t) { return CXxxString(t != nullptr ? t : ""); };
  // A null caption turns into an empty one, measures zero and so gets no button.
  SetMessage(text(message), text(caption0), text(caption1), text(caption2));
}

void CGameMessageBox::SetMessage(const CXxxString& message, const CXxxString& caption0, const CXxxString& caption1,
                                 const CXxxString& caption2) {
  const CXxxString* captions[kButtonCount] = {&caption0, &caption1, &caption2};
  INT widths[kButtonCount] = {};
  for (INT i = 0; i < kButtonCount; ++i) widths[i] = MeasureIn(*m_pButton[i], captions[i]->GetText()).x;
  const SPoint messageSize = MeasureIn(*m_pMessage, message.GetText());

  // The caps of a three-part button picture widen every button.
  INT cap = 0;
  CW3Texture* background = m_pButton[0]->GetBackground();
  if (background != nullptr && background->GetFrameCount() == 2) {
    cap = GuiPieceWidth(GuiGetTexturePiece(background, 1)) + GuiPieceWidth(GuiGetTexturePiece(background, 2));
  }
  const SRect first = m_pButton[0]->GetObjectRect();
  INT textWidth = first.Width() - cap;
  INT count = 0;
  for (INT w : widths) {
    textWidth = std::max(textWidth, w);
    count += w != 0 ? 1 : 0;
  }
  const INT gap = m_pButton[1]->GetObjectRect().left - first.right;
  const INT buttonWidth = textWidth + cap + GAMEMESSAGEBOX_BUTTON_PADDING;
  // Room for three buttons is kept even when fewer are shown, so the width does not depend on
  // their number. With a widest caption of 140, no caps and a gap of 14, a button is 140 + 12 =
  // 152 wide and the content 3 * 152 + 2 * 14 = 484.
  const INT contentWidth = 3 * buttonWidth + 2 * gap;
  const INT margin = m_pMessage->GetObjectRect().left + m_ClientRect.left;

  SetLabelText(*m_pMessage, message.GetText());

  // One caption sits in the middle, two at the ends.
  static constexpr INT kPlaces[4][kButtonCount] = {{-1, -1, -1}, {-1, 0, -1}, {0, -1, 1}, {0, 1, 2}};
  const INT shown = std::min(count, kButtonCount);
  INT x = first.left;
  for (INT i = 0; i < kButtonCount; ++i) {
    CGuiButton& button = *m_pButton[i];
    const INT caption = kPlaces[shown][i];
    if (caption >= 0) {
      SetLabelText(button, captions[caption]->GetText());
      // The user value follows the caption, not the place: with two captions the right-hand button
      // reports 1, not 2.
      button.SetUserValue(caption);
    }
    button.SetVisible(caption >= 0);
    // Hidden buttons are moved as well, since the next call reads the gap from the first two
    // buttons, shown or not.
    button.SetObjectRect(x, first.top, x + buttonWidth, first.bottom);
    x += buttonWidth + gap;
  }

  const INT boxWidth = contentWidth + 2 * margin;
  // Starts from the height stored at construction, not the present one, so a box shortened for
  // lack of captions regains its full height with the next captions.
  INT height = m_nBaseHeight;
  if (CGuiObject* line = FindChild("BottomLine", true)) {
    const SRect rect = line->GetObjectRect();
    // The line's right end moves by the change in box width. This has to happen before the box is
    // resized below, while m_ObjectRect still holds the old width.
    line->SetObjectRect(rect.left, rect.top, rect.right + boxWidth - m_ObjectRect.Width(), rect.bottom);
    line->SetVisible(count > 0);
    // Without buttons the box ends in the middle of the hidden line: a line with top 70 and height
    // 4 gives a height of 72.
    if (count == 0) height = rect.top + rect.Height() / 2;
  }
  SetObjectRect(m_ObjectRect.left, m_ObjectRect.top, m_ObjectRect.left + boxWidth, m_ObjectRect.top + height);
  const SRect label = m_pMessage->GetObjectRect();
  m_pMessage->SetObjectRect(label.left, label.top, label.left + contentWidth, label.bottom);

  // The box never wraps: a text too wide is cut with an ellipsis, in two
  // parts around its first line break when it has more than one line.
  if (messageSize.x > contentWidth) {
    const char* text = message.GetText();
    const char* lineBreak = std::strchr(text, '\n');
    if (messageSize.y > GuiGetFontHeight(m_pMessage->GetFont()) && lineBreak != nullptr) {
      // Head and tail are cut separately, so a long first line does not cost the text behind the
      // break. The tail holds everything after the first break, further breaks included.
      CXxxString head(text, static_cast<int>(lineBreak - text));
      CXxxString tail(lineBreak + 1);
      GuiFitText(head, contentWidth, m_pMessage->GetFont());
      GuiFitText(tail, contentWidth, m_pMessage->GetFont());
      std::string joined = std::string(head.GetText()) + "\n" + tail.GetText();
      SetLabelText(*m_pMessage, joined.c_str());
    } else {
      CXxxString cut(message.GetText());
      GuiFitText(cut, contentWidth, m_pMessage->GetFont());
      SetLabelText(*m_pMessage, cut.GetText());
    }
  } else if (messageSize.y > GuiGetFontHeight(m_pMessage->GetFont())) {
    // The label was resized after its text was first set, so a text of several lines that fits is
    // laid out again in the new rectangle.
    SetLabelText(*m_pMessage, message.GetText());
  }
}

std::string CGameMessageBox::GetText() const {
  // This is the label's text, so a message that was too wide comes back in its shortened form.
  const char* text = m_pMessage->GetText().GetText();
  return text != nullptr ? text : "";
}

bool CGameMessageBox::HasButton(INT index) const {
  // The index is a button's place, not a caption's: with two captions, 0 and 2 are shown and 1 is
  // not.
  return index >= 0 && index < kButtonCount && m_pButton[index]->IsVisible();
}

INT CGameMessageBox::OnButtonClicked(CGuiButton* button) {
  // Handlers run while the button's click is still in progress, so one that ends the box must put
  // off the deletion, as RetireGameObject does. Their return values are not used.
  m_ResultEvent.Broadcast<CCollectAll<INT>>(this, static_cast<INT>(button->GetUserValue()));
  return 1;
}
