// The memory cursor over an Ogg Vorbis image and the vorbisfile callbacks
// that read through it (the Ogg Vorbis sample and reader share them).
#pragma once

#include <vorbis/vorbisfile.h>

#include "platform/win32/Win32Types.h"

namespace se {

struct SOggCursor {
  const BYTE* pImage = nullptr;
  DWORD dwSize = 0;
  // May lie past the end after a seek there: reads then give nothing.
  long long llPosition = 0;
};

// read copies what is left up to the request, seek moves the position
// (SEEK_SET, SEEK_CUR, SEEK_END; a position before the start is refused
// with -1 and nothing moves), close does nothing (the image belongs to the
// sample), tell gives the position.
ov_callbacks OggCursorCallbacks();

}  // namespace se
