// Character widths of the plain font, and the control heights that tests can queue.
#include "PlainFont.h"
#include "Utf8.h"

#include <PlatformTesting.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string.h>
#include <string>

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
std::atomic<uint32> gSize{kDefaultSize};

struct Heights {
	std::mutex lock;
	std::map<std::string, std::deque<float>> queued;
};

Heights &heights()
{
	static Heights *instance = new Heights;
	return *instance;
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
	return static_cast<float>(units * gSize.load()) / 1000.0f;
}

float be_standin::control_height(const char *className, float fallback)
{
	Heights &h = heights();
	std::lock_guard<std::mutex> guard(h.lock);
	auto found = h.queued.find(className);
	if (found == h.queued.end() || found->second.empty())
		return fallback;
	const float height = found->second.front();
	found->second.pop_front();
	return height;
}

void be_standin::reset_control_heights()
{
	Heights &h = heights();
	std::lock_guard<std::mutex> guard(h.lock);
	h.queued.clear();
	gSize.store(kDefaultSize);
}

void be_testing::queueControlHeight(const char *className, float height)
{
	if (className == NULL)
		return;
	Heights &h = heights();
	std::lock_guard<std::mutex> guard(h.lock);
	h.queued[className].push_back(height);
}

void be_testing::setFontSize(uint32 points)
{
	gSize.store(points);
}
