#ifndef UTL_CMDLINE_H
#define UTL_CMDLINE_H
// The parsed command line: every argument split at its first '='.
#include <map>
#include <string>

// Filled once at start-up on the main thread, read-only after: any thread may ask.
class UTL_cmdline {
public:
	std::map<std::string, std::string> opts;	// key (with its dashes) to the text after '=', "" without one

	// argv[1..] into `cmdline`, each logged; then init_common (which may exit).
	static void init_unix(int argc, const char* const* argv);
	static void init_win(const char* line);	// one command line split at blanks (null: empty), then init_common
	// Acts on --cmnds, --version, -h and --help by printing and exiting
	// (status 1 when stdout could not be written); else returns 0.
	static int  init_common();
	static bool has_option(const char* key);	// given at all, with or without a value
	static std::string get_option(const char* key);	// its value; "" when absent or given bare
	// Sets one option (a later one replaces it, with a warning in the log).
	static void add_one(const std::string& key, const std::string& value);
};

extern UTL_cmdline cmdline;	// the one parsed command line
extern const char* UTL_usage_text;	// printed by -h and --help

#endif
