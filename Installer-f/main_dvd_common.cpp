// The disc routines of the disc flows; none draws.
#include "main_dvd.h"
#include "main_disc.h"
#include "main_globals.h"
#include "main_status.h"
#include "main_wizard.h"
#include "utils.h"
#include "io_utils.h"
#include "xmap.h"
#include "UTL_alert.h"
#include "UTL_log.h"
#include "UTL_globals.h"
#include "UTL_translate.h"
#include <cerrno>
#include <sys/stat.h>

// The disc whose version file and directory UTIL_scan_dvd last read. A call with the same dvd_path
// returns at once. It is cleared when no disc is found, or by dvd_scan_reset, so that the same
// disc put back in is read again.
static std::string scanned_disc;	// the disc whose files were read last

void dvd_scan_reset() { scanned_disc.clear(); }

static const char kVersionFile[] = "dvd_version.txt";
// 64 KiB, the most disc_read_file may read for the version file.
enum { version_file_max = 64 << 10 };	// a few lines: far more is no version file

// The set's folder name from the version file of the disc at `disc`; empty
// when unreadable (the log says why when it is there and cannot be read).
static std::string read_version_file(const std::string& disc)
{
	std::string text;
	// A missing version file is not logged. Later discs of a set have none, and UTIL_scan_dvd
	// drops such a disc, so only a file that is there but unreadable is worth a line.
	if (int err = disc_read_file(disc, kVersionFile, version_file_max, text)) {
		if (err != ENOENT) xer << "The disc at " << UTL_log_safe(disc) << ": " << kVersionFile << ": " << error_str(err) << "\n";
		return "";
	}
	xmap_class x;
	x.take_text(text);
	if (!x.begin) return "";
	static const int versions[] = {900, 0};
	if (x.check_file(file_type_txt, versions, "DVD", nullptr) == 0) return "";
	if (!x.TXT_str_scan_match("VERSION", 0)) return "";
	std::string name;
	x.TXT_str_scan_eoln(&name);
	while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
	// the name is a folder below the disc: no way out of it
	if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return "";
	// The name becomes install_name, a folder right below the disc. For the name "set1", the
	// directory is read from "set1/directory.txt.zip".
	return name;
}

// The steps run in order: check that the known disc is still a first disc, find one if none is
// known, then read it unless it was read last time.
void UTIL_scan_dvd()
{
	// a later disc of the set has no version file: ask for the first one again
	if (!dvd_path.empty() && !dvd_holds(dvd_path, kVersionFile)) dvd_path.clear();
	if (dvd_path.empty()) {
		// The default `holding` is the version file, so only a first disc of some set can be found
		// here.
		dvd_path = dvd_find_disc(dvd_mount_table());
		// only the first disc holds the version file: that disc is in now,
		// whichever one a flow asked for before
		if (!dvd_path.empty()) current_disk = 0;
	}
	// Clearing scanned_disc here means a disc put back after this is read in full again.
	if (dvd_path.empty()) {
		scanned_disc.clear();
		return;
	}
	// The disc was read already: install_name, stg.stage and sim_info stay as they were.
	if (dvd_path == scanned_disc) return;
	scanned_disc = dvd_path;
	// This is set again because dvd_path may have been kept from an earlier call, when
	// current_disk could have moved on.
	current_disk = 0;
	std::string name = read_version_file(dvd_path);
	// An unreadable version file sets the release to no_install_name. start_screen reads that as a
	// DVD that is not a product DVD.
	if (name.empty()) {
		xer << "The disc at " << dvd_path << " has no readable dvd_version.txt.\n";
		UTIL_set_release(no_install_name);
		UTIL_directory_refetch();
		return;
	}
	UTIL_set_release(name);
	const std::string zip = install_name + "/directory.txt.zip";
	int err = UTIL_unpack_disc_directory(dvd_path, zip);
	// The directory could not be unpacked. UTIL_directory_give_up marks the scan as failed (stage
	// 2), and the start screen then says this is no product DVD.
	if (err) {
		xer << "I could not extract " << UTL_log_safe(dvd_path + zip) << " to " << UTIL_run_folder() << ": " << error_str(err)
		    << "\n";
		UTIL_directory_give_up();
		return;
	}
	UTIL_directory_read(UTIL_run_directory_file(),
	                    UTL_translate_string("Scanning directory text file to see if you already have Vantor "
	                                         "installed...", 0));
	xer << "Read the disc " << dvd_path << " (" << install_name << "): " << sim_info.size() << " files, stage "
	    << stg.stage << ".\n";
}

// The disc number of the newest version of file f. An out-of-range f (such as -1) or a file with
// no versions gives 0.
static int disk_of(int f)
{
	if (f < 0 || f >= (int)sim_info.size() || sim_info[f].versions.empty()) return 0;
	return sim_info[f].versions.back().disk;
}

int UTIL_verify_disk()
{
	std::string rel = install_archive_on_disc(want_file_disk);
	// No archive is known for the wanted file, so no disc can hold it.
	if (rel.empty()) return 0;
	// The known disc is kept when it holds the archive, which spares a search of the mount table.
	// Otherwise the first mounted volume that holds it is used.
	std::string disc = !dvd_path.empty() && dvd_holds(dvd_path, rel) ? dvd_path : dvd_find_disc(dvd_mount_table(), rel);
	if (disc.empty()) return 0;
	dvd_path = disc;
	// The disc number comes from the file's record, not from the volume. For a file on disc index
	// 2, the log says "Disc 3".
	current_disk = disk_of(want_file_disk);
	xer << "Disc " << current_disk + 1 << " is at " << dvd_path << ".\n";
	return 1;
}

static int is_folder(const std::string& p)
{
	struct stat st;
	return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The disc of this set a mounted volume is; dvd_not_of_set or dvd_no_disc.
static int disc_of_volume(const std::string& volume)
{
	// Only a first disc has a version file. Its name must equal install_name, so the first disc of
	// another release gives dvd_not_of_set.
	if (dvd_holds(volume, kVersionFile))	// only the first disc holds one
		return read_version_file(volume) == install_name ? 0 : dvd_not_of_set;
	// Without a known release, or without the set's folder on the volume, the volume is not a
	// product disc at all.
	if (install_name == no_install_name || !is_folder(volume + install_name)) return dvd_no_disc;
	// A negative result means the archives on the volume matched no disc of this set.
	const int d = install_disc_at(volume);	// a later disc, by the archives it holds
	return d >= 0 ? d : dvd_not_of_set;
}

int UTIL_disc_in_drive()
{
	// Volumes are tried in mount-table order. The first one that is a product disc decides, even
	// if it is of another set.
	for (const std::string& v : dvd_mounted_volumes(dvd_mount_table())) {
		int d = disc_of_volume(v);
		if (d != dvd_no_disc) return d;
	}
	return dvd_no_disc;
}

int UTIL_switch_disk(int entering)
{
	// The disc is ejected only on the change screen's first frame; later frames only work out the
	// number.
	if (entering && !dvd_path.empty()) {
		// Ejecting unmounts the volume that holds the path: only ever a disc's.
		if (APL_is_dvd_disk(dvd_path)) {
			// APL_is_dvd_disk keeps folders that stand in for discs (listed through
			// VANTOR_MOUNT_TABLE) from being ejected.
			int err = eject_dvd(dvd_path);
			xer << "Ejecting " << dvd_path << ": " << (err ? error_str(err) : std::string("done")) << "\n";
		} else {
			xer << dvd_path << " is not on an optical drive; it is not ejected.\n";
		}
		// dvd_path is cleared either way, so the verify screen searches the mounted volumes again.
		dvd_path.clear();
	}
	return disk_of(want_file_disk);
}

// The words each flow opens its failures with.
static std::string problem_heading(int flow)
{
	// Any flow other than repair or scenery gets the new install's words.
	return flow == dvd_flow_repair ? T("There was a problem repairing Vantor 9:")
	       : flow == dvd_flow_scenery ? T("There was a problem installing scenery:")
	                                  : T("There was a problem installing Vantor 9:");
}

void UTIL_no_room_alert(int flow)
{
	install_failure stopped;
	std::string folder;
	float more_kb = 0;
	(void)install_files_get_error(stopped);	// the file it stopped at, for the log
	const int err = install_files_no_room(folder, more_kb);
	xer << "No room to go on: " << UTL_log_safe(stopped.detail) << "\n";
	APL_alert(problem_heading(flow), T("Error: ") + error_str(err), T("Folder: ") + UTL_log_safe(folder),
	          grab_full_disk_text(more_kb), t_alert);
}

// A cause as error_str tells it, ended as a sentence.
static std::string cause_of(const install_failure& f) { return error_str(f.code) + "."; }

std::string dvd_failure_cause(const install_failure& f, bool several)
{
	// Discs are numbered from 1 for the user, so f.disc 0 is shown as "DVD number 1".
	const std::string disc = int_str(f.disc + 1);
	switch (f.why) {
	case install_why_not_on_disc:
		return UTL_string_sub(several ? T("DVD number %1:disk number% does not hold the archives of these files: the DVD "
		                                  "is incomplete.")
		                              : T("DVD number %1:disk number% does not hold the archive of this file: the DVD is "
		                                  "incomplete."),
		                      disc);
	case install_why_link:
		return UTL_string_sub(several ? T("The archives of these files on DVD number %1:disk number% are links that lead "
		                                  "off the DVD, which I do not follow.")
		                              : T("The archive of this file on DVD number %1:disk number% is a link that leads off "
		                                  "the DVD, which I do not follow."),
		                      disc);
	case install_why_damaged:
		return UTL_string_sub(several ? T("The archives of these files on DVD number %1:disk number% are damaged: "
		                                  "%2:cause%")
		                              : T("The archive of this file on DVD number %1:disk number% is damaged: %2:cause%"),
		                      disc, cause_of(f));
	case install_why_local:
		return UTL_string_sub(several ? T("These files came, but this copy could not take them: %1:cause%")
		                              : T("This file came, but this copy could not take it: %1:cause%"),
		                      cause_of(f));
	// The busy cause has a single wording, whatever `several` is. Its folder is shortened to the
	// text width.
	case install_why_busy:
		return UTL_string_sub(T("Another installer is working on the copy at %1:folder%."),
		                      wizard_shown_name(UTL_log_safe(f.folder), wizard_text_width));
	// This covers install_why_unread and any other cause without a case of its own.
	default:
		return UTL_string_sub(several ? T("I could not read the archives of these files from DVD number %1:disk number%: "
		                                  "%2:cause%")
		                              : T("I could not read the archive of this file from DVD number %1:disk number%: "
		                                  "%2:cause%"),
		                      disc, cause_of(f));
	}
}

// install_why_unread is the only cause that may go away on a retry. A cause with no case of its
// own (local, busy) is taken as this computer's.
int dvd_failure_advice(const install_failure& f)
{
	switch (f.why) {
	case install_why_unread: return dvd_advice_clean;
	case install_why_not_on_disc:
	case install_why_damaged:
	case install_why_link: return dvd_advice_new_disc;
	default: return dvd_advice_repair;
	}
}

bool dvd_failure_on_disc(const install_failure& f) { return dvd_failure_advice(f) != dvd_advice_repair; }

std::string dvd_failure_message(int flow, const install_failure& f)
{
	// The message is the heading, a blank line, the cause, the file indented, then the disc-fault
	// line when it applies.
	std::string text = problem_heading(flow) + "\n\n" + dvd_failure_cause(f, false);
	if (!f.file.empty()) text += "\n   " + wizard_shown_name(UTL_log_safe(f.file), wizard_text_width);
	if (dvd_failure_on_disc(f)) text += "\n\n" + T("The fault is on the DVD, not in your copy.");
	return text;
}

int UTIL_cancel_install(int flow)
{
	install_failure f;
	// The error code is only logged. The question is built from the failure record.
	const int err = install_files_get_error(f);
	xer << (flow == dvd_flow_repair ? "Repair" : flow == dvd_flow_scenery ? "Scenery install" : "Install") << " error "
	    << err << ": " << UTL_log_safe(f.file) << ": " << UTL_log_safe(f.detail) << "\n";
	const std::string message = dvd_failure_message(flow, f);
	// The result of abort_alert is passed back unchanged. dvd_run_frame carries on running when it
	// is 0.
	if (flow == dvd_flow_repair)
		return abort_alert(message, T("Stop"), T("the repair operation."), T("Continue"), T("the repair operation."));
	if (flow == dvd_flow_scenery)
		return abort_alert(message, T("Stop"), T("the scenery install."), T("Continue"), T("the scenery install."));
	return abort_alert(message, T("Cancel"), T("the installation."), T("Continue"), T("the installation process."));
}
