// What the X module tells the window manager of a window: its name and kind, whose it is (the
// product word and the kit's icon), its size limits and functions, and when it comes to the front.
#ifndef _WINDOW_MANAGER_H
#define _WINDOW_MANAGER_H

#include <Rect.h>

#include <X11/Xlib.h>

#include <string>

namespace be_standin
{

// Names the window (UTF-8 too), says what kind of window it is, and asks the window manager for
// the close message instead of killing the program.
void name_window(Display *display, ::Window window, const std::string &title, bool dialog);
// Tells the window manager whose window it is: WM_CLASS (the program's name and the product
// word of the add-on that runs), the machine and _NET_WM_PID, and the kit's icon.
void name_owner(Display *display, ::Window window);
// The product word: the name of the add-on image that runs, else the program's own.
std::string product_word();
// What a title bar can show of title: no control characters, no blanks at the end.
std::string shown_title(const std::string &title);

// Size limits and the position as the window manager's hints; a value above 32767 is no limit.
void hint_size(Display *display, ::Window window, BRect frame, float minWidth, float maxWidth,
               float minHeight, float maxHeight);
// Tells the window manager which of moving, resizing, zooming and closing the window offers.
void hint_functions(Display *display, ::Window window, bool resizable, bool zoomable,
                    bool closable);
bool is_close_request(Display *display, const XEvent &event);
// Raises the window and asks the window manager to give it the focus.
void bring_to_front(Display *display, ::Window window);

} // namespace be_standin

#endif
