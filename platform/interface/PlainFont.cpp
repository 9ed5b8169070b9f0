// Character widths of the plain font, and the control heights, which a test can change.
#include "PlainFont.h"
#include "Utf8.h"

#include <StandInState.h>

#include <string.h>

namespace
{

// Widths of the printable ASCII characters from the blank to '~', in thousandths of the size.
const uint16 kAsciiWidths[95] = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // ' '..'/'
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // '0'..'?'
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // '@'..'O'
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // 'P'..'_'
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // '`'..'o'
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};     // 'p'..'~'
const uint32 kOtherWidth = 556;
const uint32 kDefaultSize = 12;

// The size that widths are measured at; a test may make the font smaller or larger.
uint32 font_size()
{
	const be_standin::TestHooks *hooks = be_standin::test_hooks();
	const uint32 size = hooks != NULL && hooks->fontSize != NULL ? hooks->fontSize() : 0;
	return size != 0 ? size : kDefaultSize;
}

} // namespace

float be_standin::plain_string_width(const char *string, int32 length)
{
	if (string == NULL || length <= 0)
		return 0;
	// Summed in whole units and scaled once, so the result is the same on every machine.
	uint64 units = 0;
	const size_t available = strnlen(string, static_cast<size_t>(length));
	for (size_t i = 0; i < available;) {
		const unsigned char c = static_cast<unsigned char>(string[i]);
		const size_t step = be_standin::utf8_sequence(string + i, available - i);
		if (c >= 0x20 && c < 0x7f)
			units += kAsciiWidths[c - 0x20];
		else if (c >= 0x80)
			units += kOtherWidth;
		i += step == 0 ? 1 : step;
	}
	return static_cast<float>(units * font_size()) / 1000.0f;
}

float be_standin::control_height(const char *className, float fallback)
{
	const TestHooks *hooks = test_hooks();
	if (hooks == NULL || hooks->controlHeight == NULL)
		return fallback;
	return hooks->controlHeight(className, fallback);
}
