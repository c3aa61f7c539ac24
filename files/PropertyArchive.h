// One save-and-load routine, two forms: numbered blocks and numbered typed
// values written to a binary chunk archive or to an XML archive. Every call
// passes the identifier (which the reader goes by) and a key name (which
// only the XML form stores).
#pragma once

#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "files/XmlArchive.h"

class CStream;
class CStringBuffer;

class IPropertyArchive {
 public:
  virtual void Close() = 0;
  virtual const char* GetTypeName() = 0;
  virtual void BeginWrite() = 0;
  virtual void BeginBlock(DWORD dwId, const char* pszKey) = 0;
  virtual void EndBlock() = 0;
  virtual void WriteData(DWORD dwId, const char* pszKey, const void* pData, DWORD dwLength) = 0;
  virtual void WriteBool(DWORD dwId, const char* pszKey, bool value) = 0;
  virtual void WriteUInt8(DWORD dwId, const char* pszKey, BYTE value) = 0;
  virtual void WriteInt8(DWORD dwId, const char* pszKey, signed char value) = 0;
  virtual void WriteUInt16(DWORD dwId, const char* pszKey, WORD value) = 0;
  virtual void WriteInt16(DWORD dwId, const char* pszKey, SHORT value) = 0;
  virtual void WriteUInt32(DWORD dwId, const char* pszKey, DWORD value) = 0;
  virtual void WriteInt32(DWORD dwId, const char* pszKey, LONG value) = 0;
  virtual void WriteFloat(DWORD dwId, const char* pszKey, float value) = 0;
  virtual void WriteString(DWORD dwId, const char* pszKey, const CXxxString& text) = 0;
  virtual void WriteString(DWORD dwId, const char* pszKey, const char* pszText) = 0;
  // True when the stream is not an archive of this form (binary form).
  virtual bool BeginRead() = 0;
  virtual DWORD ReadNextId() = 0;
  virtual DWORD GetDataSize() = 0;
  virtual void Skip() = 0;
  void SkipRest();
  // Reads raw data into the buffer, at most dwBufferSize bytes; returns the count.
  virtual DWORD ReadData(void* pBuffer, DWORD dwBufferSize) = 0;
  virtual bool ReadBool() = 0;
  virtual BYTE ReadUInt8() = 0;
  virtual signed char ReadInt8() = 0;
  virtual WORD ReadUInt16() = 0;
  virtual SHORT ReadInt16() = 0;
  virtual DWORD ReadUInt32() = 0;
  virtual LONG ReadInt32() = 0;
  virtual float ReadFloat() = 0;
  virtual void ReadString(CXxxString& text) = 0;
  virtual void ReadStringBuffer(CStringBuffer& buffer) = 0;
  // A new block (XxxFileFree) with the value's bytes; returns their number.
  virtual DWORD ReadAllocated(void** ppData) = 0;
  // The text and its zero, cut to fit iBufferSize.
  virtual void ReadText(char* pBuffer, int iBufferSize) = 0;

 protected:
  ~IPropertyArchive() = default;
};

// The binary form over a chunk archive. Typed reads of a chunk whose size
// is not the type's width throw CVrnException 0x80048811.
class CBinPropertyArchive : public IPropertyArchive {
 public:
  explicit CBinPropertyArchive(CStream* pStream) : m_Archive(pStream) {}

  void Close() override { m_Archive.Close(); }
  const char* GetTypeName() override { return "bin"; }
  void BeginWrite() override { m_Archive.WriteHeader(); }
  void BeginBlock(DWORD dwId, const char* pszKey) override { m_Archive.BeginBlock(dwId); }
  void EndBlock() override { m_Archive.EndBlock(); }
  void WriteData(DWORD dwId, const char* pszKey, const void* pData, DWORD dwLength) override {
    m_Archive.WriteChunk(dwId, pData, dwLength);
  }
  void WriteBool(DWORD dwId, const char* pszKey, bool value) override { WriteNumber(dwId, value ? 1 : 0, 1); }
  void WriteUInt8(DWORD dwId, const char* pszKey, BYTE value) override { WriteNumber(dwId, value, 1); }
  void WriteInt8(DWORD dwId, const char* pszKey, signed char value) override {
    WriteNumber(dwId, static_cast<BYTE>(value), 1);
  }
  void WriteUInt16(DWORD dwId, const char* pszKey, WORD value) override { WriteNumber(dwId, value, 2); }
  void WriteInt16(DWORD dwId, const char* pszKey, SHORT value) override {
    WriteNumber(dwId, static_cast<WORD>(value), 2);
  }
  void WriteUInt32(DWORD dwId, const char* pszKey, DWORD value) override { WriteNumber(dwId, value, 4); }
  void WriteInt32(DWORD dwId, const char* pszKey, LONG value) override {
    WriteNumber(dwId, static_cast<DWORD>(value), 4);
  }
  void WriteFloat(DWORD dwId, const char* pszKey, float value) override;
  void WriteString(DWORD dwId, const char* pszKey, const CXxxString& text) override {
    m_Archive.WriteChunk(dwId, text.GetText(), static_cast<DWORD>(text.GetLength()) + 1);
  }
  void WriteString(DWORD dwId, const char* pszKey, const char* pszText) override;
  bool BeginRead() override { return ReadHeader(); }
  DWORD ReadNextId() override { return m_Archive.ReadChunkHeader(nullptr); }
  DWORD GetDataSize() override { return m_Archive.GetPendingSize(); }
  void Skip() override { m_Archive.SkipChunk(); }
  DWORD ReadData(void* pBuffer, DWORD dwBufferSize) override { return m_Archive.ReadDataTo(pBuffer, dwBufferSize); }
  bool ReadBool() override { return ReadNumber(1) != 0; }
  BYTE ReadUInt8() override { return static_cast<BYTE>(ReadNumber(1)); }
  signed char ReadInt8() override { return static_cast<signed char>(ReadNumber(1)); }
  WORD ReadUInt16() override { return static_cast<WORD>(ReadNumber(2)); }
  SHORT ReadInt16() override { return static_cast<SHORT>(ReadNumber(2)); }
  DWORD ReadUInt32() override { return ReadNumber(4); }
  LONG ReadInt32() override { return static_cast<LONG>(ReadNumber(4)); }
  float ReadFloat() override;
  void ReadString(CXxxString& text) override { m_Archive.ReadString(text); }
  void ReadStringBuffer(CStringBuffer& buffer) override { m_Archive.ReadStringBuffer(buffer); }
  DWORD ReadAllocated(void** ppData) override { return m_Archive.ReadAllocatedData(ppData); }
  void ReadText(char* pBuffer, int iBufferSize) override;
  // True when the stream is not a chunk archive.
  bool ReadHeader() { return m_Archive.ReadHeader(); }

  CChunkArchive& GetArchive() { return m_Archive; }

 private:
  void WriteNumber(DWORD dwId, DWORD value, int iWidth);
  DWORD ReadNumber(int iWidth);

  CChunkArchive m_Archive;
};

// The XML form over an XML archive.
class CXmlPropertyArchive : public IPropertyArchive {
 public:
  explicit CXmlPropertyArchive(CStream* pStream) : m_Archive(pStream) {}

  void Close() override {
    if (!m_Archive.IsReading()) m_Archive.EndWrite();
  }
  const char* GetTypeName() override { return "xml"; }
  void BeginWrite() override { m_Archive.BeginWrite(); }
  void BeginBlock(DWORD dwId, const char* pszKey) override { m_Archive.BeginBlock(dwId, pszKey); }
  void EndBlock() override { m_Archive.EndBlock(); }
  void WriteData(DWORD dwId, const char* pszKey, const void* pData, DWORD dwLength) override {
    m_Archive.WriteBinary(dwId, pszKey, pData, dwLength);
  }
  void WriteBool(DWORD dwId, const char* pszKey, bool value) override { m_Archive.WriteUInt(dwId, pszKey, value ? 1 : 0); }
  void WriteUInt8(DWORD dwId, const char* pszKey, BYTE value) override { m_Archive.WriteUInt(dwId, pszKey, value); }
  void WriteInt8(DWORD dwId, const char* pszKey, signed char value) override { m_Archive.WriteInt(dwId, pszKey, value); }
  void WriteUInt16(DWORD dwId, const char* pszKey, WORD value) override { m_Archive.WriteUInt(dwId, pszKey, value); }
  void WriteInt16(DWORD dwId, const char* pszKey, SHORT value) override { m_Archive.WriteInt(dwId, pszKey, value); }
  void WriteUInt32(DWORD dwId, const char* pszKey, DWORD value) override { m_Archive.WriteUInt(dwId, pszKey, value); }
  void WriteInt32(DWORD dwId, const char* pszKey, LONG value) override { m_Archive.WriteInt(dwId, pszKey, value); }
  void WriteFloat(DWORD dwId, const char* pszKey, float value) override { m_Archive.WriteFloat(dwId, pszKey, value); }
  void WriteString(DWORD dwId, const char* pszKey, const CXxxString& text) override {
    m_Archive.WriteValue(dwId, pszKey, text);
  }
  void WriteString(DWORD dwId, const char* pszKey, const char* pszText) override {
    m_Archive.WriteValue(dwId, pszKey, pszText);
  }
  bool BeginRead() override {
    m_Archive.BeginRead();
    return false;
  }
  DWORD ReadNextId() override { return m_Archive.ReadNextId(); }
  DWORD GetDataSize() override { return m_Archive.ReadBinaryLength(); }
  void Skip() override { m_Archive.NextElement(); }
  DWORD ReadData(void* pBuffer, DWORD dwBufferSize) override { return m_Archive.ReadBinary(pBuffer, dwBufferSize); }
  bool ReadBool() override { return m_Archive.ReadUInt() != 0; }
  BYTE ReadUInt8() override { return static_cast<BYTE>(m_Archive.ReadUInt()); }
  signed char ReadInt8() override { return static_cast<signed char>(m_Archive.ReadInt()); }
  WORD ReadUInt16() override { return static_cast<WORD>(m_Archive.ReadUInt()); }
  SHORT ReadInt16() override { return static_cast<SHORT>(m_Archive.ReadInt()); }
  DWORD ReadUInt32() override { return m_Archive.ReadUInt(); }
  LONG ReadInt32() override { return m_Archive.ReadInt(); }
  float ReadFloat() override { return m_Archive.ReadFloat(); }
  void ReadString(CXxxString& text) override { m_Archive.ReadString(text); }
  void ReadStringBuffer(CStringBuffer& buffer) override { m_Archive.ReadStringBuffer(buffer); }
  DWORD ReadAllocated(void** ppData) override;
  void ReadText(char* pBuffer, int iBufferSize) override { m_Archive.ReadText(pBuffer, iBufferSize); }

  CXmlArchive& GetArchive() { return m_Archive; }

 private:
  CXmlArchive m_Archive;
};
