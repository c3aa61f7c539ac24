/*
 * Matches node names against the fixed attachment point names and records the node index of each,
 * and finds, copies and clears model contents. Node names are matched without regard to case by
 * small helpers on text and length, while track names go through an exact comparison.
 */
#include "engine/objects/W3ModelContents.h"

#include <cstring>

namespace {

// Only A to Z change; other bytes pass through, whatever the locale.
char ModelContentsLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether text begins with the lower-case word, compared without regard to case.
bool ModelContentsStartsWith(const char* text, int length, const char* word) {
  const int wordLength = static_cast<int>(std::strlen(word));
  // Checked first so that the loop never reads past the text.
  if (length < wordLength) return false;
  for (int i = 0; i < wordLength; ++i) {
    if (ModelContentsLower(text[i]) != word[i]) return false;
  }
  return true;
}

bool ModelContentsIs(const char* text, int length, const char* word) {
  return length == static_cast<int>(std::strlen(word)) && ModelContentsStartsWith(text, length, word);
}

// The entry that the character after a "slot" or "dslot" prefix names: 0 to
// 15 for '0' to '?', else -1.
int ModelContentsSlotNumber(char c) {
  // '7' gives 7 and '?' gives 15, while 'A' gives 17 and is refused.
  const int number = static_cast<unsigned char>(c) - '0';
  return number >= 0 && number < W3_NAMED_SLOTS ? number : -1;
}

}  // namespace

void SW3NamedNodeIndices::Reset() {
  for (LONG& entry : aiSlot) entry = -1;
  for (LONG& entry : aiDslot) entry = -1;
  iRflag = -1;
  iPivot = -1;
}

void W3ScanNamedNodes(const CW3ModelData& model, SW3NamedNodeIndices* pIndices) {
  const LONG count = static_cast<LONG>(model.m_NamedNodes.size());
  for (LONG i = 0; i < count; ++i) {
    const CW3NamedNode& node = model.m_NamedNodes[static_cast<size_t>(i)];
    const char* name = node.strName.GetText();
    const int length = node.strName.GetLength();
    if (ModelContentsIs(name, length, "rflag")) {
      pIndices->iRflag = i;
      continue;
    }
    // A pivot node without a track falls through and matches nothing below, so an earlier valid
    // pivot stays.
    if (ModelContentsIs(name, length, "pivot") && node.iTrack >= 0) {
      pIndices->iPivot = i;
      continue;
    }
    // The length test guarantees that the fifth character exists. Whatever follows it is ignored:
    // "Slot3_left" sets entry 3 and "slot12" sets entry 1.
    if (length >= 5 && ModelContentsStartsWith(name, length, "slot")) {
      const int number = ModelContentsSlotNumber(name[4]);
      if (number >= 0) pIndices->aiSlot[number] = i;
    }
    if (length >= 6 && ModelContentsStartsWith(name, length, "dslot")) {
      const int number = ModelContentsSlotNumber(name[5]);
      if (number >= 0) pIndices->aiDslot[number] = i;
    }
  }
}

const CW3NamedTrack* W3FindNamedTrack(const CW3ModelData& model, const char* pszName) {
  if (pszName == nullptr) return nullptr;
  for (const CW3NamedTrack& track : model.m_NamedTracks) {
    // The result points into the model's own list and is valid only until that list changes or the
    // model is cleared.
    if (std::strcmp(track.strName.GetText(), pszName) == 0) return &track;
  }
  return nullptr;
}

void W3CopyModel(const CW3ModelData& source, CW3ModelData* pTarget) {
  if (&source == pTarget) return;
  *pTarget = source;
}

void W3ClearModel(CW3ModelData* pModel) { *pModel = CW3ModelData(); }
