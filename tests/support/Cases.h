// Parameterised cases that name themselves: a case type derives from cases::Named, its table
// gives each case a name first, and that name both names the test and is what a failure prints.
#ifndef TESTS_CASES_H
#define TESTS_CASES_H

#include <gtest/gtest.h>

#include <ctype.h>
#include <ostream>
#include <string>

namespace cases
{

struct Named {
	const char *name;
};

inline std::ostream &operator<<(std::ostream &out, const Named &c)
{
	return out << c.name;
}

// The generator of test names: the case's name, with what a test name cannot hold as '_'.
struct CaseName {
	template <typename Case>
	std::string operator()(const ::testing::TestParamInfo<Case> &info) const
	{
		std::string name = static_cast<const Named &>(info.param).name;
		for (char &c : name)
			if (!isalnum(static_cast<unsigned char>(c)))
				c = '_';
		return name;
	}
};

} // namespace cases

#endif
