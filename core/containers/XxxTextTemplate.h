// Message texts with numbered placeholders "{0}" ... "{9}", so that a
// translated message can place its arguments in any order. "{{" writes one
// '{'; a '}' needs no escape.
#pragma once

#include "core/containers/XxxString.h"

class CXxxTextTemplate {
 public:
  static constexpr int kMaxSegments = 16;

  struct SSegment {
    int nPlaceholder = -1;  // -1: no placeholder
    CXxxString argument;
    const char* pText = "";
    int nLength = 0;
  };

  explicit CXxxTextTemplate(const CXxxString& text);
  CXxxTextTemplate(const CXxxTextTemplate&) = delete;
  CXxxTextTemplate& operator=(const CXxxTextTemplate&) = delete;

  // Splits the template text into segments. Once all segments are in use,
  // the rest of the text, braces included, is literal text of the last one.
  void Parse();
  // Fills every placeholder of the next argument number with text (shared).
  void SetArg(const CXxxString& text);
  // The same with a private copy of the text.
  void SetArgCopy(const CXxxString& text);
  CXxxString Build() const;
  void BuildTo(CXxxString& out) const;

  int GetSegmentCount() const { return m_nSegments; }
  const SSegment& GetSegment(int i) const { return m_Segments[i]; }

 private:
  SSegment m_Segments[kMaxSegments];
  int m_nSegments = 1;
  CXxxString m_Text;
  int m_nNextArg = 0;
};
