#include "game/settings/ArchiveBytes.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/PropertyArchive.h"

void XxxReadArchiveBytes(IPropertyArchive& archive, std::vector<BYTE>& bytes, DWORD dwSizeLimit) {
  const DWORD length = archive.GetDataSize();
  if (length > dwSizeLimit) throw CVrnException(XXX_E_BADFORMAT);
  if (bytes.size() != length) bytes.resize(length);
  BYTE none = 0;
  const DWORD read = archive.ReadData(length != 0 ? bytes.data() : &none, length);
  // A value shorter than it said (the XML form checks its text) keeps what
  // it held.
  if (read < length) bytes.resize(read);
}
