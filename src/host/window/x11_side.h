// What the window host learns from X11 beside SDL: a lost connection and refused requests,
// told by Xlib's process-wide callbacks, and the events Xlib has read already; and the atoms
// SDL's connection knows from its start.
#pragma once

#include <string>

struct _XDisplay;

namespace host::window {

// Xlib's callbacks set for the display SDL opened: they only note what happened (Xlib would
// exit the process on a lost connection), and the host ends the run as it ends any other.
void catch_x_errors(_XDisplay* display);
// The display is gone: its connection hung up, or the Wayland compositor went away.
void note_display_lost();
// Why the display can be used no more, read after each call into SDL: "the display went away",
// or the request it refused; empty while it can. `display` names X's errors (may be null).
std::string display_trouble(_XDisplay* display);
// A window of more pixels than any screen has, whose monitor alone is given pixels.
bool larger_than_any_screen(int w, int h);
// The atoms SDL and this host ask for as the window opens, learned by `display` in one round
// trip: Xlib keeps them for the connection, and the requests that follow for them go nowhere.
// Done for the first connection the process opens (SDL's), by the XOpenDisplay below.
void learn_window_atoms(_XDisplay* display);
// Events Xlib has read from the connection already, which would not make it readable.
bool x_events_waiting(_XDisplay* display);

}  // namespace host::window
