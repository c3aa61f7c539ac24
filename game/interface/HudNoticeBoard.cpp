/*
 * Keeps the text of each notice slot with the times Show was given, and works out how opaque it is
 * at a moment the caller passes in. Nothing here reads a clock: Show stamps the start, GetOpacity
 * measures from it, and Think clears the slots whose opacity has reached 0. A second list collects
 * the shown texts until TakeShown empties it.
 */
#include "game/interface/HudNoticeBoard.h"

#include <memory>

namespace {

std::unique_ptr<HudNoticeBoard> g_pBoard;
// At most this many shown texts wait for TakeShown; older ones go first.
constexpr std::size_t kMaxWaitingLines = 1024;

bool IsNoticeSlot(int slot) { return slot >= 0 && slot < HudNoticeBoard::kSlotCount; }

}  // namespace

HudNoticeBoard& HudNoticeBoard::Get() {
  if (!g_pBoard) g_pBoard = std::make_unique<HudNoticeBoard>();
  return *g_pBoard;
}

void HudNoticeBoard::Release() { g_pBoard.reset(); }

void HudNoticeBoard::Show(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs, DWORD nowMs) {
  if (!IsNoticeSlot(slot)) return;
  Slot& s = m_aSlots[slot];
  s.text = text;
  s.startMs = nowMs;
  s.durationMs = durationMs;
  s.fadeMs = fadeMs;
  s.shown = true;
  if (m_Shown.size() >= kMaxWaitingLines) m_Shown.erase(m_Shown.begin());
  m_Shown.emplace_back(slot, text);
}

void HudNoticeBoard::Clear(int slot) {
  if (IsNoticeSlot(slot)) m_aSlots[slot] = Slot{};
}

float HudNoticeBoard::GetOpacity(int slot, DWORD nowMs) const {
  if (!IsNoticeSlot(slot) || !m_aSlots[slot].shown) return 0.0f;
  const Slot& s = m_aSlots[slot];
  // A time before the start counts as none elapsed; the unsigned difference would wrap to a huge
  // value.
  const unsigned long long elapsed = nowMs >= s.startMs ? nowMs - s.startMs : 0;
  if (elapsed < s.durationMs) return 1.0f;
  const unsigned long long fading = elapsed - s.durationMs;
  // Also catches a fade time of 0 before the division below. With duration 3000 and fade 1000,
  // 3250 ms after the start gives 1 - 250/1000 = 0.75.
  if (fading >= s.fadeMs) return 0.0f;
  return 1.0f - static_cast<float>(fading) / static_cast<float>(s.fadeMs);
}

void HudNoticeBoard::Think(DWORD nowMs) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (m_aSlots[slot].shown && GetOpacity(slot, nowMs) <= 0.0f) Clear(slot);
  }
}

const HudNoticeBoard::Slot& HudNoticeBoard::GetSlot(int slot) const {
  static const Slot kNone;
  return IsNoticeSlot(slot) ? m_aSlots[slot] : kNone;
}

std::vector<std::pair<int, std::string>> HudNoticeBoard::TakeShown() {
  std::vector<std::pair<int, std::string>> shown;
  shown.swap(m_Shown);
  return shown;
}
