// Message hubs. A CMessageControl is a hub and a listener at once: as a hub
// it keeps, for each of 255 message types, the chain of controls subscribed
// to that type; as a listener it keeps one receiver, with a queue, for each
// hub it listens to. A broadcast message is shared by every queue it went
// into and is deleted after its last reader has read it.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Types.h"

class CMessageControl;

// The head of every message that travels through a hub. The hub owns a
// message from the moment it is handed over.
class CMessage {
 public:
  explicit CMessage(BYTE messageType = 0) : type(messageType) {}
  CMessage(const CMessage&) = delete;
  CMessage& operator=(const CMessage&) = delete;
  virtual ~CMessage() = default;

  BYTE type;
  // The receivers that still hold the message.
  LONG holders = 0;
};

// One listening control's queue for one hub.
class CMessageReceiver : public CXxxLinkItem {
 public:
  static constexpr int kGrowStep = 50;

  CMessageReceiver(CMessageControl* listener, CMessageControl* fromHub) : owner(listener), hub(fromHub) {}
  // Releases every message it still holds.
  ~CMessageReceiver() override;

  // Queues message (unless suspended) and counts this receiver as a holder.
  void Push(CMessage* message);
  // The next message, or null when the queue is exhausted (which empties it).
  // The message returned stays valid until the next read.
  CMessage* GetNext();
  // Removes the unread messages of one type.
  void DropType(BYTE messageType);
  // Reads and releases every queued message.
  void Flush();

  CMessageControl* owner;
  CMessageControl* hub;
  CMessage** items = nullptr;
  int count = 0;
  int capacity = 0;
  int removeCursor = 0;
  BYTE suspended = 0;
  LONG subscriptions = 0;
  CMessage* pendingDelete = nullptr;
  int readIndex = 0;

 private:
  void Grow();
  void SetCapacity(int newCapacity);
  static void Release(CMessage* message);
};

class CMessageControl {
 public:
  static constexpr int kMessageTypes = 255;

  // Builds nothing but the empty tables: usable as a constant-initialised
  // global before the memory controls exist.
  constexpr explicit CMessageControl(const char* controlName = nullptr) : name(controlName) {}
  CMessageControl(const CMessageControl&) = delete;
  CMessageControl& operator=(const CMessageControl&) = delete;
  // Leaves every hub it listens to and drops every listener of its own.
  ~CMessageControl();

  // Type 255 and a null hub throw CXxxException 0x80048001.
  void Subscribe(CMessageControl* hub, BYTE type);
  bool IsSubscribed(CMessageControl* hub, BYTE type) const;
  void Unsubscribe(CMessageControl* hub, BYTE type);
  // Hands message to every subscriber of its type; a message that no queue
  // took is deleted. A null message does nothing; a message of type 255 is
  // deleted and CXxxException 0x80048001 thrown.
  void Broadcast(CMessage* message);
  // Puts message into this control's own queue for hub. When this control
  // does not listen to hub, a message nobody holds is deleted and
  // CXxxException 0x80048001 thrown.
  void Post(CMessage* message, CMessageControl* hub);
  CMessage* GetNextMessage(CMessageControl* hub);
  int QueueLength(CMessageControl* hub);
  // Null stands for every hub.
  void Flush(CMessageControl* hub);
  void Suspend(CMessageControl* hub);
  void Resume(CMessageControl* hub);
  void DropType(CMessageControl* hub, BYTE type);
  CMessageReceiver* FindReceiver(CMessageControl* hub);
  // Deletes every type chain with its subscriptions and every receiver.
  void Clear();

  const char* GetName() const { return name; }
  CXxxLinkChain* GetTypeChain(BYTE type) const { return type < kMessageTypes ? typeTable[type] : nullptr; }
  CXxxLinkChain& GetReceivers() { return receivers; }

 private:
  // Removes this control's subscriptions from hub's chain for type; answers
  // how many there were. An emptied chain is deleted.
  int RemoveSubscriptions(CMessageControl* hub, BYTE type);
  void DeleteReceiver(CMessageReceiver* receiver);

  CXxxLinkChain* typeTable[kMessageTypes] = {};
  CXxxLinkChain receivers;
  const char* name;
  CMessageReceiver* lastReceiver = nullptr;
};
