#pragma once
// The pointer's cursor: the arrow, or one a view asks for over a cursor rectangle, or one pushed
// on top of everything for the length of an interaction (a drag).

#include <string>

namespace platform {

enum class Cursor { arrow, pointingHand, openHand, closedHand, iBeam, resizeLeftRight, crosshair };

/// Cursor names, for diagnostics and tests.
const char* cursorName(Cursor c);

/// Pushes a cursor on top of the cursor stack; it shows until it is popped.
void pushCursor(Cursor c);
/// Pops the cursor pushed last; popping an empty stack does nothing.
void popCursor();
/// The cursor shown now: the one pushed last, else the cursor rectangle under the pointer, else
/// the arrow.
Cursor currentCursor();
/// How many cursors are pushed.
int cursorStackDepth();

}  // namespace platform
