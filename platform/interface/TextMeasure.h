// Measuring text in the views' font: what a display says of its font before there is a window,
// and what a surface measures with while it draws.
#ifndef _TEXT_MEASURE_H
#define _TEXT_MEASURE_H

#include <SupportDefs.h>

#include <string.h>

namespace be_standin
{

class TextMeasure
{
public:
	virtual ~TextMeasure() {}

	// The width of the first length bytes of text (up to a NUL).
	virtual float textWidth(const char *text, int32 length) = 0;
	// Ascent, descent and leading: the height of one line of text.
	virtual float lineHeight() = 0;
	virtual float ascent() = 0;

	// The width of the whole of text.
	float stringWidth(const char *text)
	{
		return text != NULL ? textWidth(text, static_cast<int32>(strlen(text))) : 0;
	}
};

} // namespace be_standin

#endif
