#ifndef MAIN_GLOBALS_H
#define MAIN_GLOBALS_H
// The installer's own state, shared by its screens; the install state itself
// is the engine's (utils_records.h).
#include "utils_records.h"
#include <string>
#include <vector>

extern std::string dest_dir_path;	// install folder being worked on, ends in "/"
extern std::string cmd_line_path;	// folder given with "-path"
extern std::vector<std::string> all_rootdecks;
extern int accept_eula;
extern int demo_install_is_running;
extern int dvd_install_is_running, repair_is_running, scenery_install_is_running;
extern int num_install_errors, want_file_disk, current_disk;
// Set by every finish screen: 1 when the run it ends reported a failure; the
// program then ends with finish_failed_status, so a script can tell.
extern int finish_failed;
// The run (run_*) under way from the moment it begins to change the copy
// until a finish screen says how it ended, or the user undid or stopped it:
// a program ended meanwhile, by a signal, Quit or the close box, ends with
// interrupted_status, and its log says how that run is finished.
extern int run_under_way;
enum { run_none = 0, run_new_copy, run_repair, run_scenery, run_update };
enum { finish_failed_status = 3, interrupted_status = 4 };

// The copy to update named on the command line: "-path" and a folder as
// the first two arguments, spelled exactly so.
std::string main_cmd_line_path(int argc, const char* const* argv);
// The log's line for a program ended while the run run_under_way was under
// way: by signal `signal` (0: Quit or the close box), in the copy at
// dest_dir_path; it says what finishes the run: the next start, which offers
// to finish a new copy its unfinished mark names, or the same run again.
void main_log_interrupted(int signal);
// A visible text of the screens in the interface language (the main dictionary).
std::string T(const char* text);
// The artwork of the interface language; English for an unknown index.
std::string main_elements_image(int language);

#endif
