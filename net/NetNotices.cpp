/*
 * Keeps one program-wide list of subscriptions and calls the handlers whose kind matches a posted
 * notice. Handlers run inside the post, before it returns to the caller. The plain post passes a
 * default target on to the targeted one.
 */
#include "net/NetNotices.h"

#include <vector>

namespace {

struct SSubscriber {
  DWORD dwHandle;
  DWORD dwKind;
  PFN_NETNOTICE pfnHandler;
  void* pUserData;
};

std::vector<SSubscriber>& Subscribers() {
  static std::vector<SSubscriber> subscribers;
  return subscribers;
}

DWORD g_dwNextHandle = 1;

}  // namespace

DWORD NetSubscribeNotices(DWORD kind, PFN_NETNOTICE handler, void* userData) {
  if (handler == nullptr) return 0;
  const DWORD handle = g_dwNextHandle++;
  // After 0xFFFFFFFF the counter wraps to 0, which is the answer to a refused subscription, so it
  // goes on at 1.
  if (g_dwNextHandle == 0) g_dwNextHandle = 1;
  Subscribers().push_back({handle, kind, handler, userData});
  return handle;
}

void NetUnsubscribeNotices(DWORD handle) {
  std::vector<SSubscriber>& subscribers = Subscribers();
  for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
    if (it->dwHandle != handle) continue;
    subscribers.erase(it);
    return;
  }
}

bool NetPostNotice(DWORD kind, DWORD value0, DWORD value1, DWORD value2, const char* text) {
  return NetPostNoticeTarget(kind, value0, value1, value2, text, Complexid());
}

bool NetPostNoticeTarget(DWORD kind, DWORD value0, DWORD value1, DWORD value2, const char* text,
                         const Complexid& target) {
  // A copy: a handler may subscribe or unsubscribe.
  const std::vector<SSubscriber> subscribers = Subscribers();
  SNetNotice notice;
  notice.dwKind = kind;
  notice.adwValues[0] = value0;
  notice.adwValues[1] = value1;
  notice.adwValues[2] = value2;
  notice.target = target;
  bool posted = false;
  // An entry that a handler removes is still called in this round, so its user data must stay
  // valid until the post returns.
  for (const SSubscriber& subscriber : subscribers) {
    if (subscriber.dwKind != kind) continue;
    if (!posted) notice.strText = text != nullptr ? text : "";
    posted = true;
    subscriber.pfnHandler(notice, subscriber.pUserData);
  }
  return posted;
}
