#ifndef MAIN_DEMO_H
#define MAIN_DEMO_H
// The web-demo flow's own pieces: the guard on deleting a partial install,
// the destination's scan and picker, the licences.
#include <string>

#include "io_utils.h"

// The folder of a new copy that this run made, known by its identity (device
// and inode) from the moment it was made.
struct run_made_copy {
	std::string   path;	// as dest_dir_path spelled it, ending in "/"; empty when the run made none
	file_identity id;
};

// 1 when `folder` may be deleted as a partial install: it is the folder this
// run made (`made`), its name still that folder, and none of "/", the home
// folder, the Desktop, the temporary folder or `parent` by identity.
int demo_may_delete(const std::string& folder, const run_made_copy& made, const std::string& parent);

// After a new install's make_dirs: notes the copy's folder at `folder` when
// the run made it just now, else forgets any (an unfinished copy being
// finished was not made by this run).
void run_copy_made_note(const std::string& folder);
// 1 when this run made the copy's folder at `folder` and it is still that folder.
int run_made_this_copy(const std::string& folder);
// The first frame of a new install's run: `must_make` is set when the run is
// to make the copy's folder itself (make_dirs' new_copy), which it is unless
// it finishes an unfinished install of `flow` there or this run made that
// folder already. 1 when it must make it and something stands at its name
// already (it appeared after the user picked it): the user has been told that
// nothing was installed into it and what to do, and the run goes back to the
// destination; else 0.
int run_new_copy_folder(const std::string& folder, const char* flow, int& must_make);
// Tells the user that the new copy's folder at `folder` is there already and
// nothing was installed into it (after make_dirs found it so).
void run_new_copy_folder_taken(const std::string& folder);
// Asks whether to cancel a new install under way: in the words given
// (`deleting`, and the line beside Cancel) when this run made the copy's
// folder at dest_dir_path, which Cancel then deletes; else in words that say
// the folder is kept. abort_alert's answer: 1 for Cancel.
int run_cancel_ask(const std::string& deleting, const std::string& deleting_line, const std::string& continue_line);
// Cancel of a new install: the copy's folder at `folder` is deleted whole,
// without following a link, and its line taken out of the list of copies,
// only when this run made it and it is still that folder; else nothing is
// deleted. What was done goes into the log. 0, or why not all went.
int run_cancel_copy(const std::string& folder, const std::string& parent);

// Why `name` cannot be an install folder's name (a sentence for the screen);
// empty when it can. The name is that of one folder: no "/", not "." or "..",
// no control character, at most NAME_MAX (255) bytes. One rule for the demo
// and the disc installer.
std::string install_name_refusal(const std::string& name);

struct wizard_screen;
// The destination screens' checksum scan of dest_dir_path, a step per frame.
struct demo_dest_scan {
	int ctr = 0;
	int state = 0;	// 0 none running, 1 running, 2 to start again once the folder is valid
};
// One frame of it: `changed` starts it afresh. Once complete, decides what to
// install there (the whole release, no scenery, or the scenery an unfinished
// install there had chosen) and the disk totals follow;
// returns 1 then and on every later frame. While it runs: 0, with its progress.
int demo_scan_dest(wizard_screen& s, demo_dest_scan& scan, int changed);
// Stops it for a frame whose folder is not valid; it starts again on the next valid one.
void demo_scan_dest_pause(demo_dest_scan& scan);

typedef int (*wizard_func)(int entering, wizard_screen& screen);

// The licence texts of the License step: the web demo's, and the product's
// that the discs install.
std::string demo_licence_text();
std::string product_licence_text();
// The licence of what the flow that shows the License step installs.
extern std::string (*eula_text)();

// The destination picker of the new-install screens: Change Destination (its
// folder dialog asks `prompt`), the install name field and the body text;
// dest_dir_path follows them, `changed` is set by an edit. 0, with Next off,
// while the name is empty or the folder exists, unless it is a copy that an
// unfinished install of `flow` left, which the install then finishes.
int demo_pick_folder(wizard_screen& s, std::string& parent_dir, std::string& install_folder,
                     const std::string& desktop_f, const std::string& prompt, const char* flow, int& changed);

#endif
