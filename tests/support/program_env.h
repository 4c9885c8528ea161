#ifndef PROGRAM_ENV_H
#define PROGRAM_ENV_H
// Called in a test's child just before it starts one of the build's programs:
// in a sanitizer tree scripts/test.sh names the program's own sanitizer
// options (VANTOR_PROGRAM_ASAN_OPTIONS: leaks found at its exit end it with a
// failure), apart from the test program's.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline void TS_program_env()
{
	if (const char* o = getenv("VANTOR_PROGRAM_ASAN_OPTIONS")) setenv("ASAN_OPTIONS", o, 1);
}

// The failures the running test has had so far.
inline int TS_failures_so_far()
{
	const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
	int n = 0;
	for (int i = 0; t && i < t->result()->total_part_count(); ++i) n += t->result()->GetTestPartResult(i).failed();
	return n;
}

// What a program a test ran left in `folder` (its log, the stack crawl of a
// fatal alert) and wrote to `output` (its terminal, a sanitizer's report), for
// a reader of a failure: printed with the test's output, since the scratch
// folder may go with the test and a CI log shows only what was printed.
inline void TS_print_program_output(const std::string& folder, const std::string& output)
{
	auto read = [](const std::string& path) {
		std::ifstream f(path, std::ios::binary);
		std::stringstream s;
		s << f.rdbuf();
		return s.str();
	};
	const size_t most = 30000;	// of the log's end, which tells how the run ended
	std::string log = read(folder + "Vantor Installer Log.txt");
	if (log.size() > most) log = "...\n" + log.substr(log.size() - most);
	std::cout << "---- the program's terminal output (" << output << "):\n" << read(output) << "\n---- the end of its log ("
	          << folder << "):\n" << log << "\n";
	const std::string crawl = read(folder + "stack_crawl.txt");
	if (!crawl.empty()) std::cout << "---- its stack_crawl.txt:\n" << crawl << "\n";
	std::cout << "---- (end of the program's output)" << std::endl;
}

#endif
