// The statistics web service's answers: an arbitrary body delivered to a
// web query as one answer (the first byte picks the HTTP status and whether
// the transfer failed). Every reply line raised is at most the longest line
// and holds no byte below 0x20 or 0x7F, no line is empty, the end comes
// once and last, and an answer for a destroyed query raises nothing.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/WebQuery.h"

namespace {

void WebReplyFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

struct SWebReplyFuzzTold {
  int iLines = 0;
  int iDone = 0;
  INT OnLine(DWORD, const char* line) {
    const std::string text = line;
    WebReplyFuzzCheck(iDone == 0 && !text.empty() && text.size() <= NGameNet::kWebReplyLineMax);
    for (char c : text) WebReplyFuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    ++iLines;
    return 0;
  }
  INT OnDone(DWORD, DWORD) {
    ++iDone;
    return 0;
  }
  CEventSink<INT, DWORD, const char*> line{this, &SWebReplyFuzzTold::OnLine};
  CEventSink<INT, DWORD, DWORD> done{this, &SWebReplyFuzzTold::OnDone};
};

bool WebReplyFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  static const long kStatuses[4] = {200, 204, 403, 500};
  const long status = kStatuses[data[0] & 3];
  const DWORD code = (data[0] & 4) != 0 ? NGameNet::kWebErrTransport : 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  DWORD id = 0;
  {
    NGameNet::CWebQuery query;
    id = query.GetId();
    SWebReplyFuzzTold told;
    query.m_OnReplyLine.Add(&told.line);
    query.m_OnDone.Add(&told.done);
    NGameNet::WebQueryDeliver(id, status, code, body);
    WebReplyFuzzCheck(told.iDone == 1);
    if (code != 0) WebReplyFuzzCheck(told.iLines == 0);
    size_t dropped = 0;
    if (code == 0) WebReplyFuzzCheck(NGameNet::SplitWebReply(body, &dropped).size() == static_cast<size_t>(told.iLines));
  }
  // The query is gone: its late answer is dropped.
  NGameNet::WebQueryDeliver(id, status, 0, body);
  return true;
}

FuzzBytes WebReplySeed(char head, const std::string& text) {
  FuzzBytes bytes{static_cast<std::uint8_t>(head)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(web_reply) {
  FuzzRunReader([&] { return WebReplyFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(web_reply) {
  return {WebReplySeed(0, "cusnum<1>\r\nend\r\n"),
          WebReplySeed(0, "clanrank<6>\r\nclanname<Red+Hand>\r\nclanmember<Alda<6<7>\r\nend\r\n"),
          WebReplySeed(2, "error<Session>\r\n"),
          WebReplySeed(4, "ignored"),
          WebReplySeed(1, std::string("a\x01\x7f\r\r\n\n", 7)),
          WebReplySeed(0, std::string(NGameNet::kWebReplyLineMax + 1, 'x') + "\nend")};
}
