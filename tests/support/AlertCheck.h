// The check of one alert as the journal tells it: title, text, buttons, width and type.
#ifndef TESTS_ALERT_CHECK_H
#define TESTS_ALERT_CHECK_H

#include "Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The journal's numbers for the alerts the system and the host show.
const int kWidthAsUsual = 0;
const int kWidthFixed = 1;
const int kInfoAlert = 1;
const int kWarningAlert = 3;
const int kStopAlert = 4;

inline void expectAlert(const json::Value &alert, const std::string &title, const std::string &text,
                        const std::vector<std::string> &buttons, int width, int type)
{
	EXPECT_EQ(alert["title"].str(), title);
	EXPECT_EQ(alert["text"].str(), text);
	std::vector<std::string> shown;
	for (const json::Value &button : alert["buttons"].array)
		shown.push_back(button.str());
	EXPECT_EQ(shown, buttons);
	EXPECT_EQ(alert["width"].num(), width);
	EXPECT_EQ(alert["type"].num(), type);
}

#endif
