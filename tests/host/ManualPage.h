// Reading the manual page tracker-host(1) as its reader sees it, for the cases that check what it
// tells against what the program does.
#ifndef TESTS_MANUAL_PAGE_H
#define TESTS_MANUAL_PAGE_H

#include <sstream>
#include <string>
#include <vector>

namespace manual
{

// The names a section of the manual page gives in bold, each of its tagged paragraphs.
inline std::vector<std::string> namesInSection(const std::string &page, const std::string &section)
{
	std::vector<std::string> names;
	const size_t start = page.find(".SH " + section + "\n");
	if (start == std::string::npos)
		return names;
	const size_t end = page.find("\n.SH ", start + 1);
	std::vector<std::string> text;
	std::istringstream in(page.substr(start, end - start));
	for (std::string line; std::getline(in, line);)
		text.push_back(line);
	for (size_t i = 0; i + 1 < text.size(); i++) {
		if (text[i] != ".TP")
			continue;
		std::string name = text[i + 1];
		for (const std::string escape : {"\\fB", "\\fR", "\\&"})
			for (size_t at; (at = name.find(escape)) != std::string::npos;)
				name.erase(at, escape.size());
		for (size_t at; (at = name.find("\\-")) != std::string::npos;)
			name.erase(at, 1);
		std::istringstream parts(name);
		for (std::string part; std::getline(parts, part, ',');)
			names.push_back(part.substr(part.find_first_not_of(' ')));
	}
	return names;
}

} // namespace manual

#endif
