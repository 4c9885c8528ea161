#ifndef MAIN_DVD_H
#define MAIN_DVD_H
// What the disc flows share: reading the disc in the drive, checking that a
// changed disc holds the archive the engine asks for, ejecting it, and the
// question asked when a file fails.
#include "main_prompts.h"
#include "utils_records.h"
#include <string>

// Finds the product disc when none is known, and reads its version file and
// directory file once per disc: install_name is the set's folder on the disc
// ("Not Yet Scanned" when the version file is unreadable), stg.stage the
// directory's result (2 when it could not be read, 3 read).
void UTIL_scan_dvd();
// Forgets the disc that UTIL_scan_dvd read, so that it reads again.
void dvd_scan_reset();

// 1 when a mounted disc holds the archive of file want_file_disk: dvd_path
// becomes that disc and current_disk the file's disc number.
int UTIL_verify_disk();

// Which disc of the set is in the drive (its number from 0), as the first
// mounted volume that is a product disc shows: dvd_not_of_set for a disc of
// another release (or none of this set's archives), dvd_no_disc when no
// volume is a product disc.
enum { dvd_no_disc = -1, dvd_not_of_set = -2 };
int UTIL_disc_in_drive();

// The disc number (from 0) of file want_file_disk. With `entering` set the disc
// in the drive is ejected (only an optical drive's: a folder standing for a
// disc is left alone) and dvd_path cleared.
int UTIL_switch_disk(int entering);

// The flows that put an engine failure to the user, each in its own words.
enum { dvd_flow_install = 0, dvd_flow_repair = 1, dvd_flow_scenery = 2 };
// The engine's last failure, logged and put to the user in the words of
// `flow`: 0 when the user chose to continue, else 1 (or 3 when the window was
// closed).
int UTIL_cancel_install(int flow);
// The engine stopped for want of room: said once, in the words of `flow`,
// with the folder and about how much more room the rest needs.
void UTIL_no_room_alert(int flow);

// What a failed file (or the run) came to, in the user's words: the cause for
// one file, or with `several` for several that share it.
std::string dvd_failure_cause(const install_failure& f, bool several);
// What can help against a failed file's fault: a repair (the fault is this
// computer's), cleaning the disc and trying again before a new disc (the
// drive could not read it), or only a new disc (the disc lacks the archive,
// holds a damaged one, or a link off the disc in its place: a run from the
// same disc meets the fault again).
enum { dvd_advice_repair, dvd_advice_clean, dvd_advice_new_disc };
int dvd_failure_advice(const install_failure& f);
// Whether the fault is on the disc: any advice but a repair.
bool dvd_failure_on_disc(const install_failure& f);
// The question UTIL_cancel_install puts for failure f in the words of `flow`:
// what failed, the file by its place in the copy, and whose the fault is.
std::string dvd_failure_message(int flow, const install_failure& f);

#endif
