// An alert on the X display: its icon drawn by code, its text in lines, its buttons laid out from
// the right with the default one last, each button an input window named by its label.
#include "DisplayAlert.h"

#include "Surface.h"
#include "XSupport.h"

#include <Alert.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <StopRequest.h>

#include <algorithm>
#include <math.h>
#include <poll.h>
#include <stdio.h>

namespace
{

// Asks one alert in a window of its own and blocks until it is answered or a stop is asked for.
// lay_out measures the labels and wraps the text in the font opened on the same connection; its
// one result sizes the window, guides the painting and places the input windows, so that clicks
// land on the painted buttons. draw_alert paints once into a pixmap, which the event loop copies
// to the window at exposures. An index means the same button in the labels, the layout and the
// input windows, and the last is the default.
const float kWidth = 311;     // the frame of an alert, 310 wide
const float kMargin = 10;     // around the text and the buttons
const float kTextLeft = 55;   // right of the icon
const float kStripWidth = 30; // the darker strip behind the icon
const float kButtonHeight = 24;
const float kButtonGap = 7;
const float kUsualButton = 75; // the narrowest button
const float kButtonPadding = 20;
const rgb_color kStrip = {184, 184, 184, 255};
const rgb_color kButtonFace = {232, 232, 232, 255};
const rgb_color kButtonEdge = {96, 96, 96, 255};

// Coordinates are pixels from the window's top left corner. Each button's BRect includes its last
// pixel, so its size in pixels is Width() + 1.
struct Layout {
	float width = kWidth;
	float height = 0;
	float textLeft = kTextLeft;
	std::vector<std::string> lines;
	std::vector<BRect> buttons;
};

// A negative by grows the frame instead, as the default button's ring needs: -3 turns a span of
// 226 to 300 into 223 to 303.
BRect inset(BRect r, float by)
{
	return BRect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

// Breaks text at its newlines, and at blanks where a line would pass width.
std::vector<std::string> wrap(be_standin::Surface &surface, const std::string &text, float width)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (;;) {
		const size_t end = text.find('\n', start);
		const std::string paragraph =
		    text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string line;
		size_t at = 0;
		// The test is <= so that an empty paragraph still goes round once and leaves an empty
		// line, which keeps blank lines between paragraphs.
		while (at <= paragraph.size()) {
			size_t blank = paragraph.find(' ', at);
			if (blank == std::string::npos)
				blank = paragraph.size();
			const std::string word = paragraph.substr(at, blank - at);
			const std::string longer = line.empty() ? word : line + " " + word;
			// A line is broken only when it already holds something, so a single word wider than
			// width stays whole on a line of its own.
			if (!line.empty() && surface.textWidth(longer.c_str()) > width) {
				lines.push_back(line);
				line = word;
			} else {
				line = longer;
			}
			at = blank + 1;
		}
		lines.push_back(line);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	// Empty lines at the end, as from a closing newline, would only make the alert taller. Empty
	// text ends with no lines at all.
	while (!lines.empty() && lines.back().empty())
		lines.pop_back();
	return lines;
}

// Works from the buttons outwards: their widths may widen the window, the window's width decides
// where the text wraps, and the number of lines decides the height. Changing that order would wrap
// the text to a wrong width.
Layout lay_out(be_standin::Surface &surface, const be_standin::AlertLook &alert)
{
	Layout layout;
	if (alert.type == B_EMPTY_ALERT)
		layout.textLeft = kMargin;
	std::vector<float> widths;
	float widest = 0;
	for (const std::string &label : alert.buttons) {
		const float label_width = surface.textWidth(label.c_str()) + kButtonPadding;
		widths.push_back(label_width);
		widest = std::max(widest, label_width);
	}
	float total = 0;
	// Padded labels of 50 and 90 become 90 and 90 from the widest, stay 50 and 90 from the label,
	// and become 75 and 90 otherwise.
	for (float &width : widths) {
		if (alert.width == B_WIDTH_FROM_WIDEST)
			width = std::max(widest, kUsualButton);
		else if (alert.width != B_WIDTH_FROM_LABEL)
			width = std::max(width, kUsualButton);
		total += width;
	}
	total += kButtonGap * (widths.size() > 1 ? widths.size() - 1 : 0);
	// The window grows rather than squeeze its buttons. Three of 100 with two gaps make 314, and
	// with the icon's column and the margin 379; two of 75 fit in the usual 311.
	layout.width = std::max(kWidth, layout.textLeft + total + kMargin);
	layout.lines = wrap(surface, alert.text, layout.width - layout.textLeft - kMargin);
	const float lineHeight = surface.lineHeight();
	const float textBottom = kMargin + lineHeight * std::max<size_t>(1, layout.lines.size());
	const float buttonTop = std::max(textBottom + kMargin, 44.0f);
	layout.height = buttonTop + kButtonHeight + kMargin;
	float right = layout.width - kMargin;
	layout.buttons.resize(widths.size());
	// right is one past the button's last pixel. In a window 311 wide, a last button of 75 spans
	// 226 to 300, and the one before it, also 75, spans 144 to 218.
	for (size_t i = widths.size(); i-- > 0;) {
		layout.buttons[i] =
		    BRect(right - widths[i], buttonTop, right - 1, buttonTop + kButtonHeight - 1);
		right -= widths[i] + kButtonGap;
	}
	return layout;
}

// Alerts of the other types get no icon, though all but the empty one keep the strip.
void draw_icon(Display *display, Drawable target, int32 type)
{
	if (type != B_INFO_ALERT && type != B_STOP_ALERT)
		return;
	GC gc = XCreateGC(display, target, 0, NULL);
	const int screen = DefaultScreen(display);
	// X takes 16 bits for each colour part, and 257 stretches 8 bits over that whole range: 255
	// becomes 65535.
	auto pixel = [&](unsigned short r, unsigned short g, unsigned short b) {
		XColor colour = {};
		colour.red = static_cast<unsigned short>(r * 257);
		colour.green = static_cast<unsigned short>(g * 257);
		colour.blue = static_cast<unsigned short>(b * 257);
		XAllocColor(display, DefaultColormap(display, screen), &colour);
		return colour.pixel;
	};
	const int x = 18;
	const int y = 8;
	if (type == B_INFO_ALERT) {
		XSetForeground(display, gc, pixel(40, 100, 200));
		// Xlib counts angles in 64ths of a degree, so 360 * 64 is the full circle.
		XFillArc(display, target, gc, x, y, 32, 32, 0, 360 * 64);
		XSetForeground(display, gc, pixel(255, 255, 255));
		XFillArc(display, target, gc, x + 13, y + 5, 6, 6, 0, 360 * 64);
		XFillRectangle(display, target, gc, x + 13, y + 13, 6, 14);
	} else {
		// An octagon, red, with a white bar and dot.
		XPoint points[8];
		const double step = M_PI / 4;
		for (int i = 0; i < 8; i++) {
			// Starting half a step round gives the octagon flat sides at the top and bottom
			// instead of corners. The first corner, at 22.5 degrees, falls on 48, 30.
			const double angle = step / 2 + step * i;
			points[i].x = static_cast<short>(x + 16 + 16 * cos(angle));
			points[i].y = static_cast<short>(y + 16 + 16 * sin(angle));
		}
		XSetForeground(display, gc, pixel(200, 30, 30));
		XFillPolygon(display, target, gc, points, 8, Convex, CoordModeOrigin);
		XSetForeground(display, gc, pixel(255, 255, 255));
		XFillRectangle(display, target, gc, x + 13, y + 6, 6, 14);
		XFillRectangle(display, target, gc, x + 13, y + 23, 6, 5);
	}
	XFreeGC(display, gc);
}

// Paints from back to front. The icon comes last because it lies across both the strip and the
// panel, and either fill would cover it.
void draw_alert(be_standin::XSurface &surface, Display *display, Drawable target,
                const be_standin::AlertLook &alert, const Layout &layout)
{
	surface.fillRect(BRect(0, 0, layout.width - 1, layout.height - 1), be_standin::kPanelGrey);
	if (alert.type != B_EMPTY_ALERT)
		surface.fillRect(BRect(0, 0, kStripWidth - 1, layout.height - 1), kStrip);
	const float lineHeight = surface.lineHeight();
	for (size_t i = 0; i < layout.lines.size(); i++) {
		const float top = kMargin + lineHeight * i;
		surface.drawText(BRect(layout.textLeft, top, layout.width - kMargin, top + lineHeight - 1),
		                 layout.lines[i].c_str(), be_standin::kTextBlack, false);
	}
	for (size_t i = 0; i < layout.buttons.size(); i++) {
		BRect r = layout.buttons[i];
		// The default button, the last, has a ring of its own around it.
		if (i + 1 == layout.buttons.size()) {
			// The larger fill is covered by one a pixel smaller, which leaves a ring one pixel
			// wide, two pixels clear of the button. It reaches 3 pixels out, within the gap of 7.
			surface.fillRect(inset(r, -3), kButtonEdge);
			surface.fillRect(inset(r, -2), be_standin::kPanelGrey);
		}
		surface.fillRect(r, kButtonEdge);
		surface.fillRect(inset(r, 1), kButtonFace);
		const float width = surface.textWidth(alert.buttons[i].c_str());
		// A label 41 wide in a button of 75 that starts at 226 has 17 pixels on either side and
		// starts at 243.
		const float left = r.left + (r.Width() + 1 - width) / 2;
		surface.drawText(
		    be_standin::centred_line(BRect(left, r.top, r.right - 1, r.bottom), lineHeight),
		    alert.buttons[i].c_str(), be_standin::kTextBlack, false);
	}
	draw_icon(display, target, alert.type);
}

} // namespace

// When it returns false, answer is left as the caller set it.
bool be_standin::ask_on_display(const AlertLook &alert, int32 &answer)
{
	Connection connection = connect_to_display();
	if (!connection) {
		fprintf(stderr, "cannot reach the X display for the alert \"%s\"\n", alert.title.c_str());
		return false;
	}
	Display *display = connection.get();
	const int screen = DefaultScreen(display);
	XftFont *font = open_view_font(display);
	Layout layout;
	{
		// Only measures: the alert's window cannot be made before its size is known, so the root
		// window stands in as the target.
		XSurface measure(display, RootWindow(display, screen), font);
		layout = lay_out(measure, alert);
	}
	const int width = static_cast<int>(layout.width);
	const int height = static_cast<int>(layout.height);
	// Centred across, in the upper third, as the platform puts its alerts.
	const int x = std::max(0, (DisplayWidth(display, screen) - width) / 2);
	const int y = std::max(0, (DisplayHeight(display, screen) - height) / 3);
	XSetWindowAttributes attributes = {};
	// Without a background the server does not clear the window before an exposure, so it does not
	// flash before the buffer is copied.
	attributes.background_pixmap = None;
	attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
	::Window window =
	    XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
	                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
	                  CWBackPixmap | CWEventMask, &attributes);
	name_window(display, window, alert.title, true);
	const BRect frame(x, y, x + width - 1, y + height - 1);
	// Equal least and greatest sizes ask the window manager to keep the size fixed. They are given
	// as a frame's width and height, one less than the pixels: 310 for 311.
	hint_size(display, window, frame, width - 1, width - 1, height - 1, height - 1);
	hint_functions(display, window, false, false, false);
	XWMHints *wmHints = XAllocWMHints();
	if (wmHints != NULL) {
		wmHints->flags = InputHint;
		wmHints->input = True;
		XSetWMHints(display, window, wmHints);
		XFree(wmHints);
	}
	std::vector<::Window> buttons;
	for (size_t i = 0; i < layout.buttons.size(); i++) {
		const BRect &r = layout.buttons[i];
		XSetWindowAttributes input = {};
		// An InputOnly window shows nothing itself, so the button painted in the parent stays
		// visible. X requires its depth and border to be 0.
		input.event_mask = ButtonPressMask | ButtonReleaseMask;
		::Window button = XCreateWindow(
		    display, window, static_cast<int>(r.left), static_cast<int>(r.top),
		    static_cast<unsigned>(r.Width() + 1), static_cast<unsigned>(r.Height() + 1), 0, 0,
		    InputOnly, CopyFromParent, CWEventMask, &input);
		XStoreName(display, button, alert.buttons[i].c_str());
		buttons.push_back(button);
	}
	// The buttons are mapped before their parent, so that they are there as soon as it appears.
	XMapSubwindows(display, window);
	XMapRaised(display, window);
	XFlush(display);

	// Drawn once off screen; each exposure shows it again.
	Pixmap buffer =
	    XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
	                  static_cast<unsigned>(DefaultDepth(display, screen)));
	{
		// Exposures that arrive during this drawing wait in the queue until the loop below, when
		// the buffer is complete.
		XSurface surface(display, buffer, font);
		draw_alert(surface, display, buffer, alert, layout);
	}
	bool answered = false;
	bool stopped = false;
	::Window pressed = 0;
	while (!answered) {
		// Xlib may already hold events that it read, and for those the descriptor would not become
		// readable. So poll is reached only with an empty queue; XPending also sends the requests
		// still buffered.
		if (XPending(display) == 0) {
			// A stop asked while the person thinks takes the alert away unanswered.
			struct pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0},
			                          {be_standin::stop_descriptor(), POLLIN, 0}};
			poll(ready, 2, -1);
			if ((ready[1].revents & POLLIN) != 0) {
				stopped = true;
				break;
			}
			continue;
		}
		XEvent event;
		XNextEvent(display, &event);
		switch (event.type) {
		case MapNotify:
			// X refuses the focus to a window that is not viewable, so this waits for the window
			// to be mapped.
			XSetInputFocus(display, window, RevertToParent, CurrentTime);
			break;
		case Expose:
			// One uncovering can bring several exposures. The count tells how many follow, and the
			// whole buffer is copied once, at the last.
			if (event.xexpose.count == 0)
				show_buffer(display, buffer, window, width, height);
			break;
		case ButtonPress:
			pressed = event.xbutton.window;
			break;
		case ButtonRelease:
			for (size_t i = 0; i < buttons.size(); i++) {
				// The press and the release must both name the same button's window; pressed is
				// cleared after each release, so an old press cannot pair with a later one.
				if (buttons[i] == event.xbutton.window && buttons[i] == pressed) {
					answer = static_cast<int32>(i);
					answered = true;
				}
			}
			pressed = 0;
			break;
		case KeyPress: {
			// Index 0 is the key's symbol without Shift, so the modifiers held make no difference.
			const KeySym key = XLookupKeysym(&event.xkey, 0);
			if ((key == XK_Return || key == XK_KP_Enter) && !buttons.empty()) {
				answer = static_cast<int32>(buttons.size() - 1);
				answered = true;
			}
			break;
		}
		default:
			break;
		}
		// Without buttons there is nothing to click and Return is passed over above, so any key
		// ends the alert with 0.
		if (buttons.empty() && event.type == KeyPress) {
			answer = 0;
			answered = true;
		}
	}
	// Both surfaces have ended with their blocks by now, so the pixmap and the font they used can
	// go. Destroying the window takes its button windows with it.
	XFreePixmap(display, buffer);
	XDestroyWindow(display, window);
	be_standin::close_view_font(display, font);
	XFlush(display);
	return !stopped;
}
