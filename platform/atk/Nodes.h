// The objects that a screen reader sees, as ATK objects of the module's own types; each is made,
// changed and read on the bridge's thread only.
#ifndef _ATK_NODES_H
#define _ATK_NODES_H

#include <Rect.h>

#include <atk/atk.h>

#include <functional>
#include <string>
#include <vector>

namespace be_atk
{

enum Kind {
	kApplication,
	kPanel,
	kLabel,
	kText,
	kBar,
	kButton,
	kFrame,
	kAlert,
};

// What an object shows, kept inside it.
struct Node {
	Kind kind = kPanel;
	std::string text;
	double value = 0;
	double max = 0;
	std::string valueText;
	// A window's on the screen, a view's or a button's in its window's coordinates.
	BRect frame;
	// Each holds a reference.
	std::vector<AtkObject *> children;
	// Bits by AtkStateType.
	guint64 states = 0;
	// A button's: what its "click" does.
	std::function<void()> click;
};

// A new object of kind with its role, and one reference for the caller; its name and texts
// follow.
AtkObject *make_node(Kind kind);
Node &node_of(AtkObject *object);

// Each change below is announced as AT-SPI expects, from the object it changes.
void set_state(AtkObject *object, AtkStateType state, bool on);
// A label's text is its name too.
void set_text(AtkObject *object, const std::string &text);
void set_value(AtkObject *object, double value, double max, const std::string &text);
void set_frame(AtkObject *object, BRect frame);
void add_child(AtkObject *parent, AtkObject *child);
// Takes child out of parent, and out of the tree with all its own: each is defunct.
void remove_child(AtkObject *parent, AtkObject *child);

} // namespace be_atk

#endif
