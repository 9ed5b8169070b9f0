// What a window tells a screen reader of its views: each view's role, its words and its value.
#ifndef _ACCESSIBLE_H
#define _ACCESSIBLE_H

#include <Rect.h>

#include <string>
#include <vector>

namespace be_standin
{

// One view as a reader sees it, in the order of the window's tree.
struct AccessibleView {
	enum Role {
		kPanel, // a view that only holds others
		kLabel, // a line of text: text
		kField, // read-only text under a label: label, text
		kBar,   // a progress bar: label, text beside it, value of max, valueText at its end
	};
	Role role = kPanel;
	// 0 for a view of the window itself, one more for each parent view.
	int32 depth = 0;
	// In the window's coordinates.
	BRect frame;
	std::string label;
	std::string text;
	float value = 0;
	float max = 0;
	std::string valueText;

	bool operator==(const AccessibleView &other) const
	{
		return role == other.role && depth == other.depth && frame == other.frame &&
		       label == other.label && text == other.text && value == other.value &&
		       max == other.max && valueText == other.valueText;
	}
	bool operator!=(const AccessibleView &other) const { return !(*this == other); }
};

typedef std::vector<AccessibleView> AccessibleViews;

} // namespace be_standin

#endif
