/*
 * Defines the installer's shared state: the destination folder, each flow's running flag, error
 * counters and run_under_way, which main_log_interrupted reads to say how an unfinished run can be
 * finished. It also reads "-path" from the command line, names the artwork for a language index
 * and wraps translation as T.
 */
#include "main_globals.h"
#include "main_registration.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include <cstring>

std::string dest_dir_path;
std::string cmd_line_path;
std::vector<std::string> all_rootdecks;
int accept_eula = 0;
int demo_install_is_running = 0;
int dvd_install_is_running = 0, repair_is_running = 0, scenery_install_is_running = 0;
int num_install_errors = 0, want_file_disk = 0, current_disk = 0;
int finish_failed = 0;
int run_under_way = run_none;

std::string main_cmd_line_path(int argc, const char* const* argv)
{
	// Needs at least three arguments, argv[1] exactly "-path" and a non-empty argv[2], which also
	// keeps folder.back() valid; "prog -path /x" gives "/x/", "prog /x" gives "".
	if (!(argc > 2 && argv[1] && strcmp(argv[1], "-path") == 0 && argv[2] && argv[2][0])) return "";
	// a folder path ends in "/", as every path that is joined to it expects
	std::string folder = argv[2];
	if (folder.back() != '/') folder += '/';
	return folder;
}

std::string main_elements_image(int language)
{
	static const char* names[6] = {"English", "French", "German", "Russian", "Italian", "Spanish"};
	// The index matches the language number: 2 gives "RESOURCE:elements_German.png"; a negative
	// index or one of 6 or more gives English.
	const char* n = (language >= 0 && language < 6) ? names[language] : names[0];
	return std::string("RESOURCE:elements_") + n + ".png";
}

void main_log_interrupted(int signal)
{
	// only a new copy is marked, and only a marked one is offered at the next start
	const char* finished_by =
		registration_unfinished(dest_dir_path, nullptr) ? "the next start of this installer offers to finish it."
		: run_under_way == run_repair  ? "what was repaired stays, and repairing the copy again (Repair Vantor) repairs the rest."
		: run_under_way == run_scenery ? "what was added or removed stays, and choosing its scenery again (Add Or Remove "
		                                 "Scenery) installs or removes the rest."
		: run_under_way == run_update  ? "what was updated stays, and updating the copy again fetches the rest."
		                               : "it could not be marked so, and the next start does not offer to finish it.";
	// A signal of 0 is written as "Quit"; the flush puts the line in the log before the program
	// ends.
	xer << "Interrupted: " << (signal ? "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")" : std::string("Quit"))
	    << " ended the program while the run on " << UTL_log_safe(dest_dir_path) << " was under way. It is unfinished: "
	    << finished_by << "\n";
	xer.flush();
}

std::string T(const char* text) { return UTL_translate_string(text, 0); }
