/*
 * Turns the state of three dialog pages into the option word that the mirroring commands read. Run
 * builds a fresh sheet from the stored words, shows it and hands back the chosen page and word. On
 * OK the sheet first records which page is active; that page's OnApply then rebuilds its word from
 * the controls, and the first two pages may refuse it. The other pages let the OK pass with their
 * words unchanged.
 */
#include "editor/tools/MirrorSheet.h"

#include "editor/shell/EditorWindows.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Dialogs.h"

namespace {

// Walks a single bit upward until it passes mask; for 0xF it visits 1, 2, 4 and 8. The top bit of
// mask must be clear, because the loop ends only when bit grows beyond mask.
int Bits(std::uint32_t word, std::uint32_t mask) {
  int count = 0;
  for (std::uint32_t bit = 1; bit <= mask; bit <<= 1)
    if ((word & mask & bit) != 0) ++count;
  return count;
}

bool IsChecked(const CWnd& page, int id) { return IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED; }

// OK reaches the pages that have been opened, not just the visible one. OnApply asks this first so
// that an unfinished choice on a hidden page cannot block the OK.
bool ActiveOn(const CPropertyPage& page) {
  return page.GetSheet() != nullptr && page.GetSheet()->GetActivePage() == &page;
}

// Two quarters that are each other's image under the type.
constexpr std::uint32_t kIllegalPairs[6] = {0x15, 0x1A, 0x23, 0x2C, 0x49, 0x46};

class CEditorMirrorSheet final : public IMirrorSheet {
 public:
  // Both outputs are written only after OK, so a cancelled sheet leaves the caller's values alone;
  // either pointer may be null.
  bool Run(bool squareMap, std::uint32_t normal, std::uint32_t triangle, std::uint32_t rectangle, EMirrorPage* page,
           std::uint32_t* word) override {
    CMirrorPropertySheet sheet(squareMap, normal, triangle, rectangle, CWnd::FromHandle(EditorMainWindow()));
    if (sheet.DoModal() != IDOK) return false;
    if (page != nullptr) *page = sheet.ChosenPage();
    if (word != nullptr) *word = sheet.ChosenWord();
    return true;
  }
};

}  // namespace

const char* CheckNormalMirrorWord(std::uint32_t word) {
  const int quarters = Bits(word, 0xF);
  if (quarters < 1 || quarters > 2) return kMirrorPositionsText;
  // The type bit and both quarters must match: 0x15 is upper left and lower left with the
  // horizontal type, which sends one onto the other.
  for (std::uint32_t pair : kIllegalPairs)
    if ((word & pair) == pair) return kMirrorCombinationText;
  // A half turned by 90 or 270 degrees (0x80 or 0x200) would not fit the half it is pasted over;
  // 180 degrees keeps the shape and passes. Diagonal pairs are held to the same rule.
  if (quarters == 2 && (word & 0x280) != 0) return kMirrorRotationText;
  return nullptr;
}

const char* CheckTriangleMirrorWord(std::uint32_t word) {
  const int triangles = Bits(word, 0xF);
  return triangles < 1 || triangles > 2 ? kMirrorPositionsText : nullptr;
}

// --- "Mirror" ---

CNormalMirrorPage::CNormalMirrorPage(std::uint32_t word) : CPropertyPage(kMirrorPageTemplate), m_dwWord(word) {
  for (int i = 0; i < 4; ++i) m_aQuarters[i] = (word >> i) & 1u;
  m_aFlips[0] = (word & kMirrorFlipHorizontal) != 0 ? 1 : 0;
  m_aFlips[1] = (word & kMirrorFlipVertical) != 0 ? 1 : 0;
}

void CNormalMirrorPage::DoDataExchange(CDataExchange* dx) {
  for (int i = 0; i < 4; ++i) DDX_Check(dx, kMirrorQuarterBoxes[i], m_aQuarters[i]);
  for (int i = 0; i < 2; ++i) DDX_Check(dx, kMirrorFlipBoxes[i], m_aFlips[i]);
}

BOOL CNormalMirrorPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The radios are set by hand because DoDataExchange covers just the check boxes. Central is the
  // fallback; the default word 17 (0x11) shows upper left, horizontal and no turn.
  const int type = (m_dwWord & kMirrorHorizontal) != 0 ? 0 : (m_dwWord & kMirrorVertical) != 0 ? 1 : 2;
  CheckRadioButton(m_hWnd, kMirrorTypeRadios[0], kMirrorTypeRadios[2], kMirrorTypeRadios[type]);
  const int turn = (m_dwWord & kMirrorTurn90) != 0    ? 1
                   : (m_dwWord & kMirrorTurn180) != 0 ? 2
                   : (m_dwWord & kMirrorTurn270) != 0 ? 3
                                                      : 0;
  CheckRadioButton(m_hWnd, kMirrorTurnRadios[0], kMirrorTurnRadios[3], kMirrorTurnRadios[turn]);
  return TRUE;
}

// Rebuilds the word from zero, so bits of the previous choice cannot linger. Returning FALSE keeps
// the sheet open.
BOOL CNormalMirrorPage::OnApply() {
  if (!ActiveOn(*this)) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    if (m_aQuarters[i] != 0) word |= 1u << i;
  word |= IsChecked(*this, kMirrorTypeRadios[0])   ? kMirrorHorizontal
          : IsChecked(*this, kMirrorTypeRadios[1]) ? kMirrorVertical
                                                   : kMirrorCentral;
  if (IsChecked(*this, kMirrorTurnRadios[1])) word |= kMirrorTurn90;
  if (IsChecked(*this, kMirrorTurnRadios[2])) word |= kMirrorTurn180;
  if (IsChecked(*this, kMirrorTurnRadios[3])) word |= kMirrorTurn270;
  if (m_aFlips[0] != 0) word |= kMirrorFlipHorizontal;
  if (m_aFlips[1] != 0) word |= kMirrorFlipVertical;
  // Stored before the check, so a refused word stays in the page until the next OK replaces it;
  // after Cancel, Run does not read it.
  m_dwWord = word;
  if (const char* refusal = CheckNormalMirrorWord(word)) {
    AfxMessageBox(refusal, MB_OK);
    return FALSE;
  }
  return TRUE;
}

// --- "Triangle mirror" ---

CTriangleMirrorPage::CTriangleMirrorPage(std::uint32_t word)
    : CPropertyPage(kTriangleMirrorPageTemplate), m_dwWord(word) {
  for (int i = 0; i < 4; ++i) m_aTriangles[i] = (word >> i) & 1u;
  m_iMirror = (word & kTriangleMirror) != 0 ? 1 : 0;
}

void CTriangleMirrorPage::DoDataExchange(CDataExchange* dx) {
  for (int i = 0; i < 4; ++i) DDX_Check(dx, kTriangleBoxes[i], m_aTriangles[i]);
  DDX_Check(dx, kTriangleMirrorBox, m_iMirror);
}

BOOL CTriangleMirrorPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // A word without the rotate-left bit shows rotate right, as the default 33 (0x21) does.
  CheckRadioButton(m_hWnd, kTriangleTurnRadios[0], kTriangleTurnRadios[1],
                   (m_dwWord & kTriangleRotateLeft) != 0 ? kTriangleTurnRadios[0] : kTriangleTurnRadios[1]);
  return TRUE;
}

BOOL CTriangleMirrorPage::OnApply() {
  if (!ActiveOn(*this)) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    if (m_aTriangles[i] != 0) word |= 1u << i;
  word |= IsChecked(*this, kTriangleTurnRadios[0]) ? kTriangleRotateLeft : kTriangleRotateRight;
  if (m_iMirror != 0) word |= kTriangleMirror;
  m_dwWord = word;
  if (const char* refusal = CheckTriangleMirrorWord(word)) {
    AfxMessageBox(refusal, MB_OK);
    return FALSE;
  }
  return TRUE;
}

// --- "Rectangle mirror" ---

CRectangleMirrorPage::CRectangleMirrorPage(std::uint32_t index)
    : CPropertyPage(kRectangleMirrorPageTemplate), m_dwIndex(index) {}

BOOL CRectangleMirrorPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // An index beyond the four radios falls back to the first, which keeps the array access in
  // range.
  const int index = m_dwIndex <= 3 ? static_cast<int>(m_dwIndex) : 0;
  CheckRadioButton(m_hWnd, kRectangleRadios[0], kRectangleRadios[3], kRectangleRadios[index]);
  return TRUE;
}

BOOL CRectangleMirrorPage::OnApply() {
  if (!ActiveOn(*this)) return TRUE;
  m_dwIndex = 0;
  for (std::uint32_t i = 1; i < 4; ++i)
    if (IsChecked(*this, kRectangleRadios[i])) m_dwIndex = i;
  return TRUE;
}

// --- the sheet ---

CMirrorPropertySheet::CMirrorPropertySheet(bool triangleShown, std::uint32_t normal, std::uint32_t triangle,
                                           std::uint32_t rectangle, CWnd* parent)
    : CPropertySheet(kMirrorSheetCaption, parent),
      m_Normal(normal),
      m_Triangle(triangle),
      m_Rectangle(rectangle),
      m_bTriangleShown(triangleShown) {}

INT_PTR CMirrorPropertySheet::DoModal() {
  m_Normal.m_psp.dwFlags &= ~PSP_HASHELP;
  m_Triangle.m_psp.dwFlags &= ~PSP_HASHELP;
  m_Rectangle.m_psp.dwFlags &= ~PSP_HASHELP;
  // Added pages stay with the sheet, so a second DoModal must not add them again.
  if (GetPageCount() == 0) {
    AddPage(&m_Normal);
    if (m_bTriangleShown) AddPage(&m_Triangle);
    AddPage(&m_Rectangle);
  }
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  return CPropertySheet::DoModal();
}

BOOL CMirrorPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The method is the active page's at the moment OK is pressed.
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // Taken before the base class handles the message, as that may close the sheet. After a
    // refused OK the next press sets the value again.
    const CPropertyPage* active = GetActivePage();
    m_eChosen = active == &m_Normal     ? EMirrorPage::Normal
                : active == &m_Triangle ? EMirrorPage::Triangle
                                        : EMirrorPage::Rectangle;
  }
  return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

// Meaningful once DoModal has returned IDOK, when the active page's OnApply has stored its value.
std::uint32_t CMirrorPropertySheet::ChosenWord() const {
  switch (m_eChosen) {
    case EMirrorPage::Normal:
      return m_Normal.m_dwWord;
    case EMirrorPage::Triangle:
      return m_Triangle.m_dwWord;
    default:
      return m_Rectangle.m_dwIndex;
  }
}

IMirrorSheet& EditorMirrorSheet() {
  static CEditorMirrorSheet sheet;
  return sheet;
}
