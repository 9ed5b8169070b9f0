// The module's ATK types: one for the application, one for each kind of view, with the ATK
// interfaces that a GTK widget of the same kind offers.
#include "Nodes.h"

#include <string.h>

// Answers a screen reader's questions from a Node record kept inside each GObject. make_node picks
// the type for a kind, and the interface functions of that type read the same record that
// set_state, set_text, set_value and set_frame write. These setters do nothing when the new value
// equals the old, and hold back their own signals until the object has a parent, the defunct state
// excepted. So an object is filled in first and then given to add_child. A parent's children
// vector owns one reference per entry and sets the child indexes; remove_child takes a subtree out
// and ends it from the leaves up.
struct BeNode {
	AtkObject parent;
	be_atk::Node *node;
};

struct BeNodeClass {
	AtkObjectClass parent;
};

namespace
{

// An unchecked cast: object must be of be_node_get_type() or a type derived from it. Interface
// pointers such as AtkText work too, because GObject passes the instance itself for them and every
// instance struct here begins with its parent's. The reference holds until be_node_finalize
// deletes the Node.
be_atk::Node &node_in(gpointer object)
{
	return *reinterpret_cast<BeNode *>(object)->node;
}

// The window that object lies in, itself for a window; NULL for the application.
AtkObject *window_of(AtkObject *object)
{
	// node_of does not check types, so each ancestor up to the window or the application must be
	// one of this module's objects.
	while (object != NULL) {
		const be_atk::Kind kind = be_atk::node_of(object).kind;
		if (kind == be_atk::kFrame || kind == be_atk::kAlert)
			return object;
		if (kind == be_atk::kApplication)
			return NULL;
		object = atk_object_get_parent(object);
	}
	// The chain of parents ended before a window, as for a view that has not been added yet.
	return NULL;
}

// Without a default case a compiler can warn of a kind left out; the last return answers for a
// value outside the enum.
AtkRole role_of(be_atk::Kind kind)
{
	switch (kind) {
	case be_atk::kApplication:
		return ATK_ROLE_APPLICATION;
	case be_atk::kPanel:
		return ATK_ROLE_PANEL;
	case be_atk::kLabel:
		return ATK_ROLE_LABEL;
	case be_atk::kText:
		return ATK_ROLE_TEXT;
	case be_atk::kBar:
		return ATK_ROLE_PROGRESS_BAR;
	case be_atk::kButton:
		return ATK_ROLE_PUSH_BUTTON;
	case be_atk::kFrame:
		return ATK_ROLE_FRAME;
	case be_atk::kAlert:
		return ATK_ROLE_ALERT;
	}
	return ATK_ROLE_UNKNOWN;
}

} // namespace

// The application and every object's tree.
G_DEFINE_TYPE(BeNode, be_node, ATK_TYPE_OBJECT)

static void be_node_init(BeNode *self)
{
	// GObject hands out zeroed memory and runs no C++ constructors, so the strings, the vector and
	// the function live in a Node made with new. be_node_finalize deletes it.
	self->node = new be_atk::Node;
}

// Gives back the references that add_child took for children still listed. After end_tree the
// vector is empty and the loop does nothing.
static void be_node_finalize(GObject *object)
{
	BeNode *self = reinterpret_cast<BeNode *>(object);
	for (AtkObject *child : self->node->children)
		g_object_unref(child);
	delete self->node;
	G_OBJECT_CLASS(be_node_parent_class)->finalize(object);
}

static gint be_node_get_n_children(AtkObject *object)
{
	return static_cast<gint>(node_in(object).children.size());
}

// The caller owns the returned reference and must release it; the one that the vector holds stays.
static AtkObject *be_node_ref_child(AtkObject *object, gint index)
{
	const std::vector<AtkObject *> &children = node_in(object).children;
	if (index < 0 || static_cast<size_t>(index) >= children.size())
		return NULL;
	return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]));
}

// Searches the parent's vector for the object itself, so the index drops when an earlier sibling
// goes. remove_child erases the entry before it clears the parent, so a handler of its
// "children-changed" signal gets -1 for the child.
static gint be_node_get_index_in_parent(AtkObject *object)
{
	AtkObject *parent = atk_object_get_parent(object);
	// The type check is what allows node_in on the parent below.
	if (parent == NULL || !G_TYPE_CHECK_INSTANCE_TYPE(parent, be_node_get_type()))
		return -1;
	const std::vector<AtkObject *> &siblings = node_in(parent).children;
	for (size_t i = 0; i < siblings.size(); i++)
		if (siblings[i] == object)
			return static_cast<gint>(i);
	return -1;
}

static AtkStateSet *be_node_ref_state_set(AtkObject *object)
{
	AtkStateSet *set = ATK_OBJECT_CLASS(be_node_parent_class)->ref_state_set(object);
	const guint64 states = node_in(object).states;
	// Stays below 64 whatever ATK defines, since shifting a 64-bit number by 64 or more is
	// undefined.
	for (int state = ATK_STATE_INVALID; state < ATK_STATE_LAST_DEFINED && state < 64; state++)
		if (states & (G_GUINT64_CONSTANT(1) << state))
			atk_state_set_add_state(set, static_cast<AtkStateType>(state));
	return set;
}

// Derived types inherit these entries, because GObject copies the parent's class struct into
// theirs; their own class inits can stay empty.
static void be_node_class_init(BeNodeClass *klass)
{
	G_OBJECT_CLASS(klass)->finalize = be_node_finalize;
	AtkObjectClass *atk = ATK_OBJECT_CLASS(klass);
	atk->get_n_children = be_node_get_n_children;
	atk->ref_child = be_node_ref_child;
	atk->get_index_in_parent = be_node_get_index_in_parent;
	atk->ref_state_set = be_node_ref_state_set;
}

// Where a view lies: on the screen, in its window, or in its parent.
static void be_widget_get_extents(AtkComponent *component, gint *x, gint *y, gint *width,
                                  gint *height, AtkCoordType coordinates)
{
	AtkObject *object = ATK_OBJECT(component);
	// A copy, so that the offsets below leave the Node's frame as it is.
	BRect frame = node_in(object).frame;
	AtkObject *window = window_of(object);
	const BRect windowFrame = window != NULL ? node_in(window).frame : BRect(0, 0, 0, 0);
	// A view's frame is in window coordinates and becomes a screen frame here; a window's already
	// is one. With the window at (100, 50) and a view at (10, 20), the screen answer is (110, 70),
	// and ATK_XY_WINDOW takes the corner off again for (10, 20). A window asked for ATK_XY_WINDOW
	// gives (0, 0).
	if (window != object)
		frame.OffsetBy(windowFrame.left, windowFrame.top);
	if (coordinates == ATK_XY_WINDOW) {
		frame.OffsetBy(-windowFrame.left, -windowFrame.top);
	} else if (coordinates == ATK_XY_PARENT) {
		AtkObject *parent = atk_object_get_parent(object);
		// The application has no AtkComponent, so a window directly under it keeps its screen
		// coordinates here.
		if (parent != NULL && ATK_IS_COMPONENT(parent)) {
			gint px = 0;
			gint py = 0;
			// Asking in screen coordinates keeps the parent from asking its own parent in turn. A
			// view at screen (110, 70) in a parent at (105, 60) ends at (5, 10).
			atk_component_get_extents(ATK_COMPONENT(parent), &px, &py, NULL, NULL, ATK_XY_SCREEN);
			frame.OffsetBy(static_cast<float>(-px), static_cast<float>(-py));
		}
	}
	if (x != NULL)
		*x = static_cast<gint>(frame.left);
	if (y != NULL)
		*y = static_cast<gint>(frame.top);
	// Both edges belong to the frame: left 0 and right 99 make 100 pixels. A default BRect, from 0
	// to -1, gives 0.
	if (width != NULL)
		*width = static_cast<gint>(frame.right - frame.left + 1);
	if (height != NULL)
		*height = static_cast<gint>(frame.bottom - frame.top + 1);
}

static AtkLayer be_widget_get_layer(AtkComponent *component)
{
	const be_atk::Kind kind = node_in(component).kind;
	return kind == be_atk::kFrame || kind == be_atk::kAlert ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

static void be_widget_component_init(AtkComponentIface *iface)
{
	iface->get_extents = be_widget_get_extents;
	iface->get_layer = be_widget_get_layer;
}

// Adds no fields, as the Node in BeNode serves derived types too. parent must stay first, so that
// a pointer to this is also a pointer to a BeNode.
struct BeWidget {
	BeNode parent;
};
struct BeWidgetClass {
	BeNodeClass parent;
};

// A view on the screen: it has extents.
G_DEFINE_TYPE_WITH_CODE(BeWidget, be_widget, be_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, be_widget_component_init))

static void be_widget_init(BeWidget *) {}
static void be_widget_class_init(BeWidgetClass *) {}

// A kind of view that adds one ATK interface to a widget's, and nothing to its instances.
#define BE_WIDGET_TYPE(Name, name, interface, init)                                                \
	struct Name {                                                                                  \
		BeWidget parent;                                                                           \
	};                                                                                             \
	struct Name##Class {                                                                           \
		BeWidgetClass parent;                                                                      \
	};                                                                                             \
	G_DEFINE_TYPE_WITH_CODE(Name, name, be_widget_get_type(),                                      \
	                        G_IMPLEMENT_INTERFACE(interface, init))                                \
	static void name##_init(Name *) {}                                                             \
	static void name##_class_init(Name##Class *) {}

// The text of a label or a field, in characters of UTF-8.
namespace
{

// Counts characters, not bytes: an "é" stored in two bytes counts as one. The text must be valid
// UTF-8, and counting stops at the first null byte.
glong length_of(const std::string &text)
{
	return g_utf8_strlen(text.c_str(), -1);
}

// The characters from start up to end (-1: the end), as a new string.
gchar *part_of(const std::string &text, gint start, gint end)
{
	// end is settled before start, which is then held to it. For "hello", 2 and -1 give "llo",
	// while 4 and 2 become 2 and 2, an empty string. The caller releases the result with g_free.
	const glong length = length_of(text);
	if (end < 0 || end > length)
		end = static_cast<gint>(length);
	if (start < 0)
		start = 0;
	if (start > end)
		start = end;
	return g_utf8_substring(text.c_str(), start, end);
}

// The unit of granularity around offset: [start, end) in characters.
void unit_at(const std::string &text, gint offset, AtkTextGranularity granularity, gint &start,
             gint &end)
{
	// Decoded into an array first, since UTF-8 characters differ in length and the search below
	// steps backwards by character index.
	std::vector<gunichar> characters;
	for (const gchar *p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p))
		characters.push_back(g_utf8_get_char(p));
	const gint length = static_cast<gint>(characters.size());
	// An offset equal to the length is allowed and means the end of the text; a single character
	// there is the empty range.
	if (offset < 0)
		offset = 0;
	if (offset > length)
		offset = length;
	start = offset;
	end = offset;
	if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
		end = offset < length ? offset + 1 : offset;
		return;
	}
	// A word runs to the next blank; a line, a sentence and a paragraph to the next new line.
	auto ends = [&](gunichar c) {
		return granularity == ATK_TEXT_GRANULARITY_WORD ? g_unichar_isspace(c) : c == '\n';
	};
	// In "one two" a word asked for at offset 1 goes back to 0 and on to the blank at 3; the last
	// loop then takes that blank in, for [0, 4). Offset 3, the blank itself, gives the same range.
	while (start > 0 && !ends(characters[static_cast<size_t>(start - 1)]))
		start--;
	while (end < length && !ends(characters[static_cast<size_t>(end)]))
		end++;
	// The blanks after a word, and the new line after a line, belong to it.
	while (end < length && ends(characters[static_cast<size_t>(end)])) {
		end++;
		// A word takes the whole run of blanks after it, but a line just one new line, so that an
		// empty line stays a unit of its own. With "a", two new lines and "b", offset 0 gives [0,
		// 2) and offset 2 gives [2, 3).
		if (granularity != ATK_TEXT_GRANULARITY_WORD)
			break;
	}
}

} // namespace

static gchar *be_text_get_text(AtkText *text, gint start, gint end)
{
	return part_of(node_in(text).text, start, end);
}

static gint be_text_get_character_count(AtkText *text)
{
	return static_cast<gint>(length_of(node_in(text).text));
}

// Gives 0 outside the text, its end included, which also keeps the pointer arithmetic from
// stepping past the terminator.
static gunichar be_text_get_character_at_offset(AtkText *text, gint offset)
{
	const std::string &all = node_in(text).text;
	if (offset < 0 || offset >= length_of(all))
		return 0;
	return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

static gint be_text_get_caret_offset(AtkText *)
{
	return 0;
}

// start and end must point to integers, as both are written without a test. unit_at has already
// clamped the range, so part_of copies exactly what they report.
static gchar *be_text_get_string_at_offset(AtkText *text, gint offset,
                                           AtkTextGranularity granularity, gint *start, gint *end)
{
	gint from = 0;
	gint to = 0;
	unit_at(node_in(text).text, offset, granularity, from, to);
	*start = from;
	*end = to;
	return part_of(node_in(text).text, from, to);
}

static gchar *be_text_get_text_at_offset(AtkText *text, gint offset, AtkTextBoundary boundary,
                                         gint *start, gint *end)
{
	// Boundaries other than characters and words, sentences included, use the line unit, which
	// unit_at ends at a new line in either case.
	AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
	if (boundary == ATK_TEXT_BOUNDARY_CHAR)
		granularity = ATK_TEXT_GRANULARITY_CHAR;
	else if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
		granularity = ATK_TEXT_GRANULARITY_WORD;
	return be_text_get_string_at_offset(text, offset, granularity, start, end);
}

static void be_text_text_init(AtkTextIface *iface)
{
	iface->get_text = be_text_get_text;
	iface->get_character_count = be_text_get_character_count;
	iface->get_character_at_offset = be_text_get_character_at_offset;
	iface->get_caret_offset = be_text_get_caret_offset;
	iface->get_string_at_offset = be_text_get_string_at_offset;
	iface->get_text_at_offset = be_text_get_text_at_offset;
}

// A label or a field: text that a reader reads.
BE_WIDGET_TYPE(BeText, be_text, ATK_TYPE_TEXT, be_text_text_init)

static void be_bar_get_current_value(AtkValue *value, GValue *out)
{
	// g_value_init needs a zeroed or unset GValue, and the caller unsets it after use.
	g_value_init(out, G_TYPE_DOUBLE);
	g_value_set_double(out, node_in(value).value);
}

static void be_bar_get_maximum_value(AtkValue *value, GValue *out)
{
	g_value_init(out, G_TYPE_DOUBLE);
	g_value_set_double(out, node_in(value).max);
}

static void be_bar_get_minimum_value(AtkValue *, GValue *out)
{
	g_value_init(out, G_TYPE_DOUBLE);
	g_value_set_double(out, 0);
}

// Either pointer may be NULL. The text is a copy for the caller to free, and NULL when the bar has
// no text besides its number.
static void be_bar_get_value_and_text(AtkValue *value, gdouble *current, gchar **text)
{
	const be_atk::Node &node = node_in(value);
	if (current != NULL)
		*current = node.value;
	if (text != NULL)
		*text = node.valueText.empty() ? NULL : g_strdup(node.valueText.c_str());
}

static AtkRange *be_bar_get_range(AtkValue *value)
{
	// The caller frees the new range. Its lower end must agree with be_bar_get_minimum_value.
	return atk_range_new(0, node_in(value).max, NULL);
}

static gdouble be_bar_get_increment(AtkValue *)
{
	return 1;
}

// The entries that would set a value stay unset, which is what makes the bar read-only.
static void be_bar_value_init(AtkValueIface *iface)
{
	iface->get_current_value = be_bar_get_current_value;
	iface->get_maximum_value = be_bar_get_maximum_value;
	iface->get_minimum_value = be_bar_get_minimum_value;
	iface->get_value_and_text = be_bar_get_value_and_text;
	iface->get_range = be_bar_get_range;
	iface->get_increment = be_bar_get_increment;
}

// A progress bar: a value that a reader cannot change.
BE_WIDGET_TYPE(BeBar, be_bar, ATK_TYPE_VALUE, be_bar_value_init)

static gint be_button_get_n_actions(AtkAction *)
{
	return 1;
}

static const gchar *be_button_get_name(AtkAction *, gint index)
{
	return index == 0 ? "click" : NULL;
}

static const gchar *be_button_get_description(AtkAction *, gint index)
{
	return index == 0 ? "Clicks the button" : NULL;
}

static const gchar *be_button_get_keybinding(AtkAction *action, gint index)
{
	// Return takes the default button, which is the one focused.
	const be_atk::Node &node = node_in(action);
	return index == 0 && (node.states & (G_GUINT64_CONSTANT(1) << ATK_STATE_DEFAULT)) != 0
	           ? "Return"
	           : NULL;
}

// TRUE says that the callback was called, on the caller's thread and before the return. end_tree
// empties click, so a button that a reader still holds after its removal answers FALSE.
static gboolean be_button_do_action(AtkAction *action, gint index)
{
	be_atk::Node &node = node_in(action);
	if (index != 0 || !node.click)
		return FALSE;
	node.click();
	return TRUE;
}

static void be_button_action_init(AtkActionIface *iface)
{
	iface->get_n_actions = be_button_get_n_actions;
	iface->get_name = be_button_get_name;
	iface->get_localized_name = be_button_get_name;
	iface->get_description = be_button_get_description;
	iface->get_keybinding = be_button_get_keybinding;
	iface->do_action = be_button_do_action;
}

// A push button of an alert, clicked through its one action.
BE_WIDGET_TYPE(BeButton, be_button, ATK_TYPE_ACTION, be_button_action_init)

static void be_window_window_init(AtkWindowIface *) {}

// A frame or an alert: a window, which announces its creation, activation and end.
BE_WIDGET_TYPE(BeWindow, be_window, ATK_TYPE_WINDOW, be_window_window_init)

namespace
{

// A panel leaves the switch for the plain widget type, as does a value outside the enum. The
// application gets the bare node type, which has no extents.
GType type_of(be_atk::Kind kind)
{
	switch (kind) {
	case be_atk::kApplication:
		return be_node_get_type();
	case be_atk::kLabel:
	case be_atk::kText:
		return be_text_get_type();
	case be_atk::kBar:
		return be_bar_get_type();
	case be_atk::kButton:
		return be_button_get_type();
	case be_atk::kFrame:
	case be_atk::kAlert:
		return be_window_get_type();
	case be_atk::kPanel:
		break;
	}
	return be_widget_get_type();
}

// The constant has to be 64 bits wide: a plain int 1 could not be shifted to states from 32 up.
guint64 bit(AtkStateType state)
{
	return G_GUINT64_CONSTANT(1) << state;
}

// An object not yet in the tree changes without a word: a reader first hears of it whole, when
// it is added.
bool heard(AtkObject *object)
{
	return atk_object_get_parent(object) != NULL;
}

} // namespace

// g_object_new runs be_node_init, so the Node exists before its kind is written. States are
// written directly, not through set_state, as nobody can be listening yet. A text field ends up
// with six: the four common ones, read-only and single-line.
AtkObject *be_atk::make_node(Kind kind)
{
	AtkObject *object = ATK_OBJECT(g_object_new(type_of(kind), NULL));
	Node &node = node_in(object);
	node.kind = kind;
	atk_object_set_role(object, role_of(kind));
	if (kind != kApplication)
		node.states = bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE) | bit(ATK_STATE_VISIBLE) |
		              bit(ATK_STATE_SHOWING);
	if (kind == kText)
		node.states |= bit(ATK_STATE_READ_ONLY) | bit(ATK_STATE_SINGLE_LINE);
	if (kind == kLabel)
		node.states |= bit(ATK_STATE_MULTI_LINE);
	if (kind == kButton)
		node.states |= bit(ATK_STATE_FOCUSABLE);
	if (kind == kAlert)
		node.states |= bit(ATK_STATE_MODAL);
	return object;
}

be_atk::Node &be_atk::node_of(AtkObject *object)
{
	return node_in(object);
}

void be_atk::set_state(AtkObject *object, AtkStateType state, bool on)
{
	Node &node = node_in(object);
	const bool was = (node.states & bit(state)) != 0;
	if (was == on)
		return;
	if (on)
		node.states |= bit(state);
	else
		node.states &= ~bit(state);
	// Defunct is told even without a parent, so that whoever still holds a reference learns that
	// the object has ended.
	if (heard(object) || state == ATK_STATE_DEFUNCT)
		atk_object_notify_state_change(object, state, on);
}

void be_atk::set_text(AtkObject *object, const std::string &text)
{
	Node &node = node_in(object);
	if (node.text == text)
		return;
	if (!heard(object)) {
		node.text = text;
		if (node.kind == kLabel)
			atk_object_set_name(object, text.c_str());
		return;
	}
	// Removed before the change and inserted after it, as a reader asks the text in between.
	if (!node.text.empty()) {
		// The signal carries the removed text and its length in characters, so the old text is
		// kept while the Node is already empty. The text is replaced as a whole: "ab" to "abc"
		// tells of 2 characters removed at 0, then 3 inserted at 0.
		const std::string old = node.text;
		node.text.clear();
		g_signal_emit_by_name(object, "text-remove", 0, static_cast<gint>(length_of(old)),
		                      old.c_str());
	}
	node.text = text;
	if (!text.empty())
		g_signal_emit_by_name(object, "text-insert", 0, static_cast<gint>(length_of(text)),
		                      text.c_str());
	if (node.kind == kLabel)
		atk_object_set_name(object, text.c_str());
}

void be_atk::set_value(AtkObject *object, double value, double max, const std::string &text)
{
	Node &node = node_in(object);
	if (node.value == value && node.max == max && node.valueText == text)
		return;
	// All three are written before the one notification, so that a handler never reads a new value
	// with an old maximum or text.
	node.value = value;
	node.max = max;
	node.valueText = text;
	if (heard(object))
		g_object_notify(G_OBJECT(object), "accessible-value");
}

void be_atk::set_frame(AtkObject *object, BRect frame)
{
	Node &node = node_in(object);
	if (node.frame == frame)
		return;
	node.frame = frame;
	// "bounds-changed" belongs to AtkComponent, so an application object must not emit it.
	if (heard(object) && ATK_IS_COMPONENT(object)) {
		AtkRectangle bounds = {static_cast<gint>(frame.left), static_cast<gint>(frame.top),
		                       static_cast<gint>(frame.right - frame.left + 1),
		                       static_cast<gint>(frame.bottom - frame.top + 1)};
		g_signal_emit_by_name(object, "bounds-changed", &bounds);
	}
}

void be_atk::add_child(AtkObject *parent, AtkObject *child)
{
	Node &node = node_in(parent);
	// The vector takes a reference of its own, and the caller still has to release the one from
	// make_node. child should not be in a tree already, since nothing here takes it out of an
	// earlier parent.
	node.children.push_back(ATK_OBJECT(g_object_ref(child)));
	atk_object_set_parent(child, parent);
	// Sent last, so that a handler finds the child at the index given and the parent already set.
	g_signal_emit_by_name(parent, "children-changed::add",
	                      static_cast<guint>(node.children.size() - 1), child);
}

namespace
{

// Everything under object is defunct, and lets go of its parent.
void end_tree(AtkObject *object)
{
	// Each child is ended before its parent link is cut, because heard() needs that link for the
	// state changes to be announced. ATK's link holds a reference to the parent, so cutting it
	// also breaks the cycle between the two.
	be_atk::Node &node = node_in(object);
	for (AtkObject *child : node.children) {
		end_tree(child);
		atk_object_set_parent(child, NULL);
		g_object_unref(child);
	}
	node.children.clear();
	// Also frees whatever the callback had captured.
	node.click = nullptr;
	be_atk::set_state(object, ATK_STATE_SHOWING, false);
	be_atk::set_state(object, ATK_STATE_VISIBLE, false);
	// Defunct comes last, as a reader should expect nothing more from the object after it.
	be_atk::set_state(object, ATK_STATE_DEFUNCT, true);
}

} // namespace

// Does nothing when child is not directly under parent.
void be_atk::remove_child(AtkObject *parent, AtkObject *child)
{
	std::vector<AtkObject *> &children = node_in(parent).children;
	for (size_t i = 0; i < children.size(); i++) {
		if (children[i] != child)
			continue;
		// Erased before the signal, so that a handler counts the children left. Taking B out of A,
		// B, C announces index 1 with A and C remaining.
		children.erase(children.begin() + static_cast<long>(i));
		g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), child);
		end_tree(child);
		atk_object_set_parent(child, NULL);
		// The reference that add_child took is released only here; it keeps child alive through
		// the signal and end_tree, although the vector no longer lists it.
		g_object_unref(child);
		return;
	}
}
