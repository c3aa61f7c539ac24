// Objects that must go while the GUI is walking its children (a window
// whose time ran out inside its own Draw): they are hidden at once and
// deleted at the start of the next frame, before anything is drawn, by a
// reaper that sits in the frame animator list while it has work.
#pragma once

class CGuiObject;

// Hides the object and queues it for deletion; nothing for null or an
// object already queued.
void GuiRetireObject(CGuiObject* object);
// Takes the object out of the queue (its owner deleted it first); the
// destructors of the classes that retire themselves call it.
void GuiForgetRetiredObject(const CGuiObject* object);
bool GuiIsObjectRetired(const CGuiObject* object);
// Deletes every queued object now (the reaper does it each frame).
void GuiDeleteRetiredObjects();
int GuiGetRetiredObjectCount();
