// The X module's connections to the server: opening one in time, closing one that may not answer,
// and what the error handlers learnt of each.
#ifndef _X_CONNECTION_H
#define _X_CONNECTION_H

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

namespace be_standin
{

// Closes the connection under the lock of Xft's shared state.
void close_display(Display *display);

struct DisplayCloser {
	void operator()(Display *display) const { close_display(display); }
};
// One connection to the server, used on one thread only (or under one lock).
typedef std::unique_ptr<Display, DisplayCloser> Connection;

// Opens a connection to the server that DISPLAY names, after making Xlib safe for threads and
// keeping its error handlers from ending the program. Null when no server answers: within a
// second and a half when the server's process is stopped (it then counts as none), within half a
// minute when it runs (a loaded machine answers late), or once a stop is asked for.
Connection connect_to_display();

// The connection broke (the server ended, or someone killed the connection): nothing is asked of
// it again, and only closing it is left.
bool connection_broken(Display *display);
// The server refused a request on resource (someone else destroyed the window).
bool resource_refused(Display *display, XID resource);

// libXau, which every connection reads the authorisation file through, keeps the file's name in
// one buffer for the whole process: the module and the accessibility bridge open their
// connections one at a time, each in a turn of this lock.
class ConnectingTurn
{
public:
	ConnectingTurn();
	~ConnectingTurn();
	ConnectingTurn(const ConnectingTurn &) = delete;
	ConnectingTurn &operator=(const ConnectingTurn &) = delete;
};

// Xft keeps what it knows of every connection in one list for the whole process, which it
// reorders at each look-up (drawing a rectangle looks up too) and changes when a connection
// closes, and it shares each font file's FreeType face among all connections; none of that has a
// lock of its own. Every call into Xft, and every close of a connection, takes this one.
std::mutex &xft_lock();

} // namespace be_standin

#endif
