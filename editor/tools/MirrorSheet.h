// The "More mirroring" sheet: one page per way of mirroring, "Mirror"
// (quarters and halves), "Triangle mirror" (only on a square map) and
// "Rectangle mirror". The page that is active when OK is pressed decides
// which mirroring runs, with that page's word; each page checks its own
// choice and keeps the sheet open with a message when it is not allowed.
#pragma once

#include <cstdint>

#include "editor/tools/Mirroring.h"
#include "platform/mfc/MfcPropertySheet.h"

inline constexpr UINT kMirrorPageTemplate = 18;
inline constexpr UINT kTriangleMirrorPageTemplate = 1277;
inline constexpr UINT kRectangleMirrorPageTemplate = 1278;
inline constexpr char kMirrorSheetCaption[] = "More mirroring";

// The pages' controls.
inline constexpr int kMirrorQuarterBoxes[4] = {1926, 1927, 1928, 1929};
inline constexpr int kMirrorTypeRadios[3] = {1930, 1931, 1932};
inline constexpr int kMirrorTurnRadios[4] = {2001, 2002, 2003, 2004};
inline constexpr int kMirrorFlipBoxes[2] = {1924, 1925};
inline constexpr int kTriangleBoxes[4] = {1932, 1933, 1934, 1935};
inline constexpr int kTriangleTurnRadios[2] = {1936, 1937};
inline constexpr int kTriangleMirrorBox = 1938;
inline constexpr int kRectangleRadios[4] = {1942, 1943, 1944, 1945};

inline constexpr char kMirrorPositionsText[] = "Please select one or two positions.";
inline constexpr char kMirrorCombinationText[] = "Illegal combination of positions.";
inline constexpr char kMirrorRotationText[] = "Illegal rotation.";

// The page checks on a word: null when it is accepted, else the message.
const char* CheckNormalMirrorWord(std::uint32_t word);
const char* CheckTriangleMirrorWord(std::uint32_t word);

class CNormalMirrorPage final : public CPropertyPage {
 public:
  explicit CNormalMirrorPage(std::uint32_t word);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnApply() override;
  std::uint32_t m_dwWord;

 private:
  int m_aQuarters[4] = {};
  int m_aFlips[2] = {};
};

class CTriangleMirrorPage final : public CPropertyPage {
 public:
  explicit CTriangleMirrorPage(std::uint32_t word);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnApply() override;
  std::uint32_t m_dwWord;

 private:
  int m_aTriangles[4] = {};
  int m_iMirror = 0;
};

class CRectangleMirrorPage final : public CPropertyPage {
 public:
  explicit CRectangleMirrorPage(std::uint32_t index);
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  std::uint32_t m_dwIndex;
};

class CMirrorPropertySheet final : public CPropertySheet {
 public:
  CMirrorPropertySheet(bool triangleShown, std::uint32_t normal, std::uint32_t triangle, std::uint32_t rectangle,
                       CWnd* parent);
  INT_PTR DoModal() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The page active when OK was pressed, and its word or index.
  EMirrorPage ChosenPage() const { return m_eChosen; }
  std::uint32_t ChosenWord() const;

  CNormalMirrorPage m_Normal;
  CTriangleMirrorPage m_Triangle;
  CRectangleMirrorPage m_Rectangle;

 private:
  bool m_bTriangleShown;
  EMirrorPage m_eChosen = EMirrorPage::Normal;
};

// The sheet the editor shows for "More mirroring...".
IMirrorSheet& EditorMirrorSheet();
