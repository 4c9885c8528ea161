#include "main_run_report.h"
#include "main_globals.h"
#include "main_status.h"
#include "main_net.h"
#include "main_wizard.h"
#include "io_utils.h"
#include "utils.h"
#include "utils_records.h"
#include "UTL_translate.h"
#include <algorithm>
#include <cmath>

// Whole seconds, rounded up: a pause of 0.4 s is "1 second", never "0 seconds";
// after "in".
static std::string seconds_text(float seconds) { return time_str(ceilf(seconds > 0 ? seconds : 0), UTL_case_accusative); }

std::string run_waiting_text()
{
	bool for_network = false;
	float left = grab_pause_left(&for_network);
	std::string file;
	// a sign-in page is told by the failure's own words, which say what to do
	if (left < 0 || !for_network || grab_last_attempt(file).fault == grab_fault_page) return "";
	return UTL_string_sub(T("I can not reach the servers right now. Your internet connection may not be working, or the "
	                        "servers could be undergoing maintenance.\n\nI am waiting for the network and will try again "
	                        "in %1:time%."),
	                      seconds_text(left));
}

std::string run_quiet_line(const std::string& file)
{
	std::string server;
	float quiet = grab_shown_quiet(server);
	if (quiet < run_quiet_seconds)
		return grab_shown_slow(server)
		           ? UTL_string_sub(T("%1:server% is sending %2:file% very slowly."), server,
		                            wizard_shown_name(file, wizard_progress_text_width))
		           : "";
	return UTL_string_sub(T("Waiting for the server %1:server% to send %2:file%: nothing has come for %3:time%."), server,
	                      wizard_shown_name(file, wizard_progress_text_width), time_str(quiet, UTL_case_accusative));
}

// What a failed attempt came to, in the user's words.
static std::string attempt_text(const grab_attempt& a)
{
	const std::string server = a.server >= 0 && a.server < server_slots ? server_name[a.server] : std::string();
	if (a.page && a.fault != grab_fault_page)	// asking showed the server sends it
		return UTL_string_sub(T("%1:server% sent a web page in place of the file."), server);
	if (a.fault == grab_fault_page)
		return UTL_string_sub(T("%1:server% answered with something that is not the file: perhaps this network asks you "
		                        "to sign in first (open any web page in your browser)."),
		                      server);
	switch (a.why) {
	case failed_copy:
	case failed_extract: return error_str(a.code) + ".";
	case failed_signature: return UTL_string_sub(T("The copy %1:server% sent differs from the release."), server);
	case failed_missing: return UTL_string_sub(T("%1:server% does not have this file."), server);
	default: return net_cause_text(a.transfer);
	}
}

std::string run_failed_text()
{
	std::string file;
	bool for_network = false;	// every server it may ask was asked, and none answered
	const grab_attempt& a = grab_last_attempt(file, &for_network);
	return UTL_string_sub(T("I could not download %1:file% just now: %2:cause%"),
	                      wizard_shown_name(file, wizard_text_width), attempt_text(a)) + "\n\n" +
	       (for_network ? T("I am waiting for the network, and asking again.")
	                    : T("I am trying again, from another server where there is one."));
}

// A file the run did not install, as the user knows it: its path in the copy.
static std::string copy_path(const std::string& path)
{
	if (!dest_dir_path.empty() && path.compare(0, dest_dir_path.size(), dest_dir_path) == 0) return path.substr(dest_dir_path.size());
	return path;
}

// ... on a line of its own
static std::string shown_name(const std::string& path) { return wizard_shown_name(copy_path(path), wizard_text_width); }

enum { run_names_shown = 5 };

std::string run_local_error_text(int err, const std::string& folder, float more_kb)
{
	std::string out = UTL_string_sub(T("I could not save the files on this computer: %1:cause%.\nFolder: %2:folder%"),
	                                 error_str(err), wizard_shown_name(folder, wizard_text_width));
	if (more_kb > 0) out += "\n" + UTL_string_sub(T("About %1:size% more free space is needed there."), size_string(more_kb, 1));
	return out + "\n\n";
}

std::string run_named_files(const std::string& heading, const std::vector<std::string>& paths)
{
	std::string out = heading;
	for (size_t k = 0; k < paths.size() && k < run_names_shown; ++k) out += "\n   " + shown_name(paths[k]);
	if (paths.size() > run_names_shown)
		out += "\n   " + UTL_string_sub(UTL_translate_plural((int)(paths.size() - run_names_shown),
		                                                     "and %1:number% more file", "and %1:number% more files"),
		                                int_str((int)(paths.size() - run_names_shown)));
	return out + "\n\n";
}

std::string run_not_deleted_text(const std::vector<UTIL_not_deleted_file>& files)
{
	// the files under each cause, in the order the causes come
	std::vector<int> errors;
	for (const UTIL_not_deleted_file& f : files)
		if (std::find(errors.begin(), errors.end(), f.err) == errors.end()) errors.push_back(f.err);
	std::string out;
	for (int err : errors) {
		std::vector<std::string> paths;
		for (const UTIL_not_deleted_file& f : files)
			if (f.err == err) paths.push_back(f.local);
		const bool several = paths.size() > 1;
		// no failed deletion known: something put the file back since
		const std::string heading =
			!err ? (several ? T("I could not delete these files:") : T("I could not delete this file:"))
			     : UTL_string_sub(several ? T("I could not delete these files: %1:cause%.") : T("I could not delete this file: %1:cause%."),
			                      error_str(err));
		out += run_named_files(heading, paths);
	}
	return out;
}

// The sentence that gives a file's cause (or, `several`, that of several
// sharing it) at the run's end.
static std::string cause_sentence(const grab_not_installed& f, bool several)
{
	const std::string cause = attempt_text(f.attempt);
	switch (f.why) {
	case failed_missing: return several ? T("None of the servers has these files.") : T("None of the servers has this file.");
	case failed_transfer:
		return UTL_string_sub(several ? T("The servers answered, but would not deliver these files: %1:cause%")
		                              : T("The servers answered, but would not deliver this file: %1:cause%"), cause);
	case failed_extract:
		return UTL_string_sub(several ? T("The servers sent archives of these files that would not open: %1:cause%")
		                              : T("The servers sent an archive of this file that would not open: %1:cause%"), cause);
	case failed_signature:
		return several ? T("Every copy the servers sent of these files differs from the release.")
		               : T("Every copy the servers sent of this file differs from the release.");
	case failed_copy:
		return UTL_string_sub(several ? T("These files came, but this copy could not take them: %1:cause%")
		                              : T("This file came, but this copy could not take it: %1:cause%"), cause);
	case failed_listing:
		return several ? T("The release lists these files at paths this installer cannot take.")
		               : T("The release lists this file at a path this installer cannot take.");
	default:
		return several ? T("These files are no longer as the installer left them.")
		               : T("This file is no longer as the installer left it.");
	}
}

// What the user can do about a cause: mend it here, wait and try again, or
// tell the site; none for a cause the finish states already.
enum { advice_none, advice_mend, advice_wait, advice_tell };
static int advice_for(const grab_not_installed& f)
{
	switch (f.why) {
	case failed_copy:
		// a link or a permission in the copy is the user's; an archive that
		// lacks the file as the release spells it is the site's
		return f.attempt.code == err_path_outside || (f.attempt.code > 0 && f.attempt.code < err_zip_open) ? advice_mend
		                                                                                                    : advice_tell;
	// a server that sends a web page of its own in place of the file does so until its site mends it
	case failed_transfer: return f.attempt.page ? advice_tell : advice_wait;
	case failed_missing:
	case failed_changed: return advice_wait;
	case failed_stopped: return advice_none;
	default: return advice_tell;
	}
}

std::string run_failure_details(bool rerun_resumes)
{
	grab_outcome o = grab_run_outcome();
	std::string out;
	if (o.local_error) out = run_local_error_text(o.local_error, o.local_folder, o.more_kb);
	bool advice[4] = {};
	if (!o.files.empty()) {
		out += UTL_string_sub(UTL_translate_plural(o.installed, "%1:number% file was installed. Not installed:",
		                                           "%1:number% files were installed. Not installed:"),
		                      int_str(o.installed));
		// the files by their cause, each cause once, in the order they come; a
		// run stopped here needs none: its cause is told above
		struct group {
			std::string              key;	// the cause for one file
			const grab_not_installed* first;
			std::vector<std::string> names;
		};
		std::vector<group> groups;
		for (const grab_not_installed& f : o.files) {
			advice[advice_for(f)] = true;
			const std::string key = f.why == failed_stopped ? std::string() : cause_sentence(f, false);
			auto g = std::find_if(groups.begin(), groups.end(), [&](const group& k) { return k.key == key; });
			if (g == groups.end()) {
				groups.push_back({key, &f, {}});
				g = groups.end() - 1;
			}
			g->names.push_back(f.local);
		}
		size_t shown = 0;
		for (const group& g : groups) {
			// a blank line before each cause: its files never read as the end of the one before
			if (!g.key.empty()) out += "\n\n" + cause_sentence(*g.first, g.names.size() > 1);
			size_t k = 0;
			for (; k < g.names.size() && (k == 0 || shown < run_names_shown); ++k, ++shown) out += "\n   " + shown_name(g.names[k]);
			if (k < g.names.size())
				out += "\n   " + UTL_string_sub(UTL_translate_plural((int)(g.names.size() - k), "and %1:number% more file",
				                                                       "and %1:number% more files"),
				                                int_str((int)(g.names.size() - k)));
		}
		out += "\n\n";
	}
	// a deletion that failed here (a permission, an immutable file) is the user's to mend
	if (!o.not_deleted.empty()) advice[advice_mend] = true;
	out += run_not_deleted_text(o.not_deleted);
	if (o.local_error) {
		out += rerun_resumes ? T("Nothing of yours was lost. Make room, then run this updater again: it fetches only what is "
		                         "still missing.")
		                     : T("Nothing of yours was lost. Make room, then try again.");
		return out;
	}
	// only what the user can do: another server was tried already
	std::vector<std::string> say;
	if (advice[advice_mend]) say.push_back(T("Once that is mended, try again: only what is still missing is fetched."));
	if (advice[advice_wait] && !advice[advice_mend])
		say.push_back(T("Wait a while, then try again: only what is still missing is fetched."));
	if (advice[advice_tell])
		say.push_back(T("Please tell the site that publishes these updates: trying again will not help until they mend it."));
	for (size_t k = 0; k < say.size(); ++k) out += (k ? " " : "") + say[k];
	return out;
}
