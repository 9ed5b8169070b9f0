// How naming the archive grows with the names already taken, and what quoting a long name costs.
#include "Run.h"

#include <Path.h>

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace
{

// A folder holding notes and the first `taken` candidate names of its archive; empty when no
// folder can be made.
std::string folderWithTakenNames(int taken)
{
	char pattern[] = "/tmp/packlet-bench-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return std::string();
	std::string folder = pattern;
	for (int i = 0; i <= taken; i++) {
		std::string name = i == 0   ? "notes"
		                   : i == 1 ? "notes.zip"
		                            : "notes." + std::to_string(i - 1) + ".zip";
		FILE *file = fopen((folder + "/" + name).c_str(), "w");
		if (file != nullptr)
			fclose(file);
	}
	return folder;
}

void uniqueNameWithTakenNames(benchmark::State &bench)
{
	std::string folder = folderWithTakenNames((int)bench.range(0));
	if (folder.empty()) {
		bench.SkipWithError("cannot make a scratch folder");
		return;
	}
	BPath path((folder + "/notes").c_str());
	SState state = {};
	for (auto _ : bench) {
		char *name = uniqueName(state, path);
		benchmark::DoNotOptimize(name);
		delete[] name;
	}
	std::string clean = "rm -rf '" + folder + "'";
	if (system(clean.c_str()) != 0)
		bench.SkipWithError("cannot remove the scratch folder");
}
BENCHMARK(uniqueNameWithTakenNames)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

void quoteLongestName(benchmark::State &bench)
{
	std::string name(255, bench.range(0) ? '\'' : 'n');
	std::string word(shellWordLength(name.c_str(), true) + 1, '\0');
	for (auto _ : bench) {
		writeShellWord(&word[0], name.c_str(), true);
		benchmark::DoNotOptimize(word.data());
	}
}
BENCHMARK(quoteLongestName)->Arg(0)->Arg(1);

} // namespace
