// A long multi-line text (a list of errors) in a resizable modal window
// with a read-only scrolling text field and one "Ok" button, made from a
// template built in memory with its two controls created at run time.
#pragma once

#include <string>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD kTextReportStyle = 0x80CC00C0u;
inline constexpr std::size_t kTextReportTemplateBytes = 1024;
inline constexpr DWORD kTextReportEditStyle = 0x50B008C4u;
inline constexpr DWORD kTextReportButtonStyle = 0x50010001u;
inline constexpr char kTextReportDefaultCaption[] = "Error";
inline constexpr int kTextReportButtonWidth = 70;
inline constexpr int kTextReportButtonHeight = 20;

class CTextReportDialog {
 public:
  // caption null: "Error". A position of -1 centres the window on the
  // screen.
  CTextReportDialog(const char* caption, HINSTANCE instance, HWND parent, int width, int height, int minimumWidth,
                    int minimumHeight);
  virtual ~CTextReportDialog();
  CTextReportDialog(const CTextReportDialog&) = delete;
  CTextReportDialog& operator=(const CTextReportDialog&) = delete;

  virtual void OnInitDialog();
  virtual void OnSize(int width, int height);
  virtual void OnCommand(int notification, int id, HWND control);

  // Replaces the text and the caption when given, then runs the window
  // modally until it is closed.
  void Show(const char* text, const char* caption);

  // The layout of a client area of width x height: the text field and the
  // button.
  static void ComputeLayout(int width, int height, RECT* field, RECT* button);
  // The dragged rectangle kept at least the minimum size, the edges
  // opposite the dragged ones staying.
  static void KeepMinimumSize(WPARAM edge, RECT* rectangle, int minimumWidth, int minimumHeight);
  // Line feeds as carriage return and line feed.
  static std::string ShownText(const std::string& text);

  HWND Window() const { return m_hDialog; }
  HWND Field() const { return m_hField; }
  HWND Button() const { return m_hButton; }
  int MinimumWidth() const { return m_iMinWidth; }
  int MinimumHeight() const { return m_iMinHeight; }

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Layout(int width, int height);

  HINSTANCE m_hInstance;
  HWND m_hParent;
  HWND m_hDialog = nullptr;
  HWND m_hField = nullptr;
  HWND m_hButton = nullptr;
  std::string m_strCaption;
  std::string m_strText;
  int m_iX = -1;
  int m_iY = -1;
  int m_iWidth;
  int m_iHeight;
  int m_iMinWidth;
  int m_iMinHeight;
  RECT m_rcField{};
  RECT m_rcButton{};
};
