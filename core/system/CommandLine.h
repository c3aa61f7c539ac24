// The program's command line split into words and options. The text is not
// copied and words are not terminated in place: each word is its start in the
// text and its length.
#pragma once

// The most words a command line gives.
inline constexpr int XXX_COMMANDLINE_MAX_WORDS = 128;

class XxxCommandLine {
 public:
  // Splits text at blanks outside double quotes. A double quote that starts a
  // word is not part of it, and one that ends a word is left out of its
  // length; blanks inside quotes belong to the word. Null counts as "".
  explicit XxxCommandLine(const char* text);

  int GetWordCount() const { return m_nWords; }
  // The start of word n; null past the last word.
  const char* GetWord(int n) const;
  // The length of word n; 0 past the last word.
  int GetWordLength(int n) const;
  // Whether word n ended with a double quote.
  bool GetWordQuoted(int n) const;

  // The first word from firstWord on that is '-' or '/' followed by name
  // (case-sensitive, the whole name inside the word). Returns the text behind
  // the name inside that word, with its length in length and the word's index
  // in index (either may be null); null when no word matches.
  const char* FindOption(const char* name, int* length, int firstWord, int* index) const;

 private:
  struct SWord {
    const char* pStart;
    int nLength;
    bool bQuoted;
  };

  const char* m_pszText;
  int m_nWords = 0;
  SWord m_Words[XXX_COMMANDLINE_MAX_WORDS] = {};
};
