// Mirroring for symmetric maps: one part of the map is copied with the
// layers of the "General selection" group, turned or flipped and pasted over
// the opposite part, as one whole-map undo step. "More mirroring..." opens
// the mirroring sheet with three pages: "Mirror" (quarters and halves),
// "Triangle mirror" (the four triangles between the diagonals, offered only
// on square maps) and "Rectangle mirror" (a diagonal half). The user's
// general selection itself is neither used nor changed.
#pragma once

#include <cstdint>

class CEditorView;

inline constexpr const char* kNormalMirroringName = "Normal mirroring";
inline constexpr const char* kTriangleMirroringName = "Triangle mirroring";
inline constexpr const char* kRectangleMirroringName = "Rectangle mirroring";

// The pages' last words, kept for the next opening.
extern std::uint32_t g_NormalMirrorOptions;
extern std::uint32_t g_TriangleMirrorOptions;
extern std::uint32_t g_RectangleMirrorOptions;
inline constexpr std::uint32_t kNormalMirrorDefault = 17;
inline constexpr std::uint32_t kTriangleMirrorDefault = 33;
inline constexpr std::uint32_t kRectangleMirrorDefault = 0;
void ResetMirrorOptions();

// "Mirror" page bits.
inline constexpr std::uint32_t kMirrorUpperLeft = 0x1;
inline constexpr std::uint32_t kMirrorUpperRight = 0x2;
inline constexpr std::uint32_t kMirrorLowerLeft = 0x4;
inline constexpr std::uint32_t kMirrorLowerRight = 0x8;
inline constexpr std::uint32_t kMirrorHorizontal = 0x10;
inline constexpr std::uint32_t kMirrorVertical = 0x20;
inline constexpr std::uint32_t kMirrorCentral = 0x40;
inline constexpr std::uint32_t kMirrorTurn90 = 0x80;
inline constexpr std::uint32_t kMirrorTurn180 = 0x100;
inline constexpr std::uint32_t kMirrorTurn270 = 0x200;
inline constexpr std::uint32_t kMirrorFlipHorizontal = 0x400;
inline constexpr std::uint32_t kMirrorFlipVertical = 0x800;
// "Triangle mirror" page bits.
inline constexpr std::uint32_t kTriangleUpper = 0x1;
inline constexpr std::uint32_t kTriangleRight = 0x2;
inline constexpr std::uint32_t kTriangleLower = 0x4;
inline constexpr std::uint32_t kTriangleLeft = 0x8;
inline constexpr std::uint32_t kTriangleRotateLeft = 0x10;
inline constexpr std::uint32_t kTriangleRotateRight = 0x20;
inline constexpr std::uint32_t kTriangleMirror = 0x40;

// The sheet's pages.
enum class EMirrorPage { Normal = 0, Triangle = 1, Rectangle = 2 };

// The mirroring sheet: shown modally with the square-map flag (without it
// there is no "Triangle mirror" page) and the three words; true for OK, with
// the active page and its word.
class IMirrorSheet {
 public:
  virtual ~IMirrorSheet() = default;
  virtual bool Run(bool squareMap, std::uint32_t normal, std::uint32_t triangle, std::uint32_t rectangle,
                   EMirrorPage* page, std::uint32_t* word) = 0;
};
// The sheet the editor shows (null: the "More mirroring" sheet).
void SetMirrorSheet(IMirrorSheet* sheet);

// "More mirroring...": the sheet, then the command of its active page.
void ShowMirrorSheet(CEditorView* view);
// The commands; true when the map changed and was recorded.
bool NormalMirroring(CEditorView* view, std::uint32_t options);
bool TriangleMirroring(CEditorView* view, std::uint32_t options);
bool RectangleMirroring(CEditorView* view, std::uint32_t value);
