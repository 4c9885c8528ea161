// The web-demo flow: welcome, licence, server check, destination, install, finish.
#include "main_demo.h"
#include "main_web_steps.h"
#include "main_run_report.h"
#include "main_globals.h"
#include "main_net.h"
#include "main_prompts.h"
#include "main_registration.h"
#include "utils_site.h"
#include "main_status.h"
#include "main_wizard.h"
#include "utils.h"
#include "butn.h"
#include "OGL_fonts.h"
#include "io_utils.h"
#include "opensave.h"
#include "path_utils.h"
#include "utils_records.h"
#include "UTL_alert.h"
#include "UTL_clock.h"
#include "UTL_log.h"
#include "UTL_translate.h"

// The License step is shared. see_eula takes its Back and Next from these, and each flow that
// shows it sets them along with eula_text; demo_start sets them to the demo's screens on entering.
wizard_func eula_back = demo_start, eula_next = demo_get_updates;

// The names and funcs arrays are paired by index, so reordering one without the other puts a label
// on the wrong screen.
static void demo_steps()
{
	static const char* const names[6] = {"Welcome", "License", "Check Servers", "Pick Destination", "Install", "Finish"};
	static const wizard_func funcs[6] = {demo_start, see_eula, demo_get_updates, demo_pick_dest, demo_run_patch,
	                                     demo_done};
	wizard_set_steps(names, funcs, 6);
}

// Entering clears the licence tick so it must be given again, points the License step at the
// demo's licence and screens, relists the registered copies, and stops any transfers. Each frame,
// an unfinished demo install takes the place of the warning about an installed copy, so at most
// one of the two paragraphs shows.
int demo_start(int entering, wizard_screen& s)
{
	if (entering) {
		accept_eula = 0;
		eula_back = demo_start;
		eula_next = demo_get_updates;
		eula_text = demo_licence_text;
		locate_all_vantors();
		// the marks are read once, not at every frame
		g_flow.demo_unfinished = registration_first_unfinished("demo");
		demo_steps();
		grab_files_stop();
	}
	s.title = T("Welcome");
	s.text = T("I will guide you through the process of installing the web demo of Vantor 9.");
	const std::string& unfinished = g_flow.demo_unfinished;
	if (!unfinished.empty())
		s.text += UTL_string_sub(T("\n\nThe installation of the Vantor 9 demo in %1:install folder% did not finish.  "
		                           "Its folder is chosen already, so that you can finish it."),
		                         unfinished);
	else if (!all_rootdecks.empty())
		s.text += T("\n\nWarning: you already have Vantor 9 installed on this computer.  Are you sure you want to "
		            "install a new demo copy of Vantor 9?");
	s.prefs_enabled = 1;
	s.next = see_eula;
	// BTN_bool edits a local copy, and UTIL_set_beta is called with it every frame, whether or not
	// it changed.
	int beta = stg.get_beta;
	BTN_bool(250, 270, &beta,
	         T("|Get the new beta as a demo if available. Leave this off unless you want to participate in the "
	           "Vantor beta program!"), 0);
	UTIL_set_beta(beta);
	return 0;
}

// Next is offered only while accept_eula is set, so unticking the box takes it away again. Back
// and Next go wherever the current flow pointed eula_back and eula_next, and the text is rebuilt
// from eula_text every frame.
int see_eula(int entering, wizard_screen& s)
{
	s.title = T("License");
	s.text = eula_text();
	if (entering) {
		// which licence, for the log's reader: its heading in English
		std::string english = eula_text == product_licence_text ? "Vantor 9 License" : "Vantor 9 Demo License";
		xer << "License shown: " << english << "\n";
	}
	s.back = eula_back;
	s.next = accept_eula ? eula_next : nullptr;
	BTN_bool(250, 300, &accept_eula, T("|-I agree!"), 0);
	return 0;
}

int demo_get_updates(int entering, wizard_screen& s)
{
	// Order matters: the scan stops before the directory is marked to be read again.
	if (entering) checksum_directory_kill();	// a scan left by Back must not read a directory read again
	if (entering) UTIL_directory_read_again();
	if (entering) net_directory_restart();	// a fetch that gave up is tried again
	s.title = T("Check Servers");
	s.back = see_eula;
	// While the fetch works, this returns 0 with Back to the licence. Once it succeeds, Back is
	// removed, Next leads to the destination, and the screen returns 1.
	if (!web_directory_step(s, demo_get_updates, T("to find a demo server."),
	                         T("I am processing information about the available demo."),
	                         T("I am downloading demo info from %1:server name%.")))
		return 0;
	s.back = nullptr;
	s.next = demo_pick_dest;
	return 1;
}

int demo_scan_dest(wizard_screen& s, demo_dest_scan& scan, int changed)
{
	// State 2, paused on an invalid folder, restarts just as a change does: the scan is killed and
	// the counter reset. With changed 0 and state 0, the scan finished earlier and 1 comes back at
	// once. With changed 1, ctr goes to 0, state to 1, and one scan step runs.
	if (changed || scan.state == 2) {
		checksum_directory_kill();
		scan.ctr = 0;
		scan.state = 1;
	}
	if (scan.state != 1) return 1;
	if (!wizard_scan_step(s, scan.ctr, 0)) return 0;
	// Once the scan is done, the selection is settled first (filter, no scenery, then any
	// unfinished install's scenery), and only then are the disk totals recomputed.
	scan.state = 0;
	set_install_filter(1, 1);
	scenery_take_none();
	registration_unfinished(dest_dir_path, nullptr, 1);	// an install to finish: the scenery it chose
	recalc_disk_sizes();
	return 1;
}

void demo_scan_dest_pause(demo_dest_scan& scan)
{
	// Only a running scan is paused. State 2 makes the next valid frame of demo_scan_dest start
	// over from counter 0.
	if (scan.state != 1) return;
	checksum_directory_kill();
	scan.state = 2;
}

// The parent, name and desktop path live in g_flow, so they survive leaving and re-entering the
// screen. Entering while a demo install runs means the user came back from the install: any answer
// but Cancel (1) sends Next back to the install and returns 1. Otherwise the screen returns 0, and
// Next is cleared when the folder, the scan or the free space fails.
static int pick_dest_screen(int entering, wizard_screen& s)
{
	std::string& desktop_f = g_flow.demo_dest.desktop_f;
	std::string& parent_dir = g_flow.demo_dest.parent_dir;
	std::string& install_folder = g_flow.demo_dest.install_folder;
	demo_dest_scan& scan = g_flow.demo_dest.scan;
	int changed = 0;

	if (entering && demo_install_is_running) {
		int r = run_cancel_ask(T("Are you sure you want to cancel the installation?  This will delete the partially "
		                         "installed copy of the Vantor 9 demo."),
		                       T("the demo installation and delete partial installation."),
		                       T("the demo installation process."));
		if (r != 1) {	// Continue, or the prompt closed: nothing is deleted
			s.next = demo_run_patch;
			return 1;
		}
		grab_files_stop();	// the cancelled run's transfers go
		(void)run_cancel_copy(dest_dir_path, parent_dir);	// what it did and did not is in the log
		demo_install_is_running = 0;
		run_under_way = run_none;	// the user ended it: its copy deleted, or kept as it was
	}
	if (entering) {
		grab_files_stop();
		get_OS_abs_path(os_dir_desktop, desktop_f);
		changed = 1;
	}
	// On the first visit, an unfinished demo install is taken as the destination. The substr keeps
	// what lies between the parent's length and the last character, so "/d/p/Demo X/" with parent
	// "/d/p/" gives "Demo X".
	if (parent_dir.empty()) {
		const std::string unfinished = registration_first_unfinished("demo");
		if (!unfinished.empty()) {	// chosen, to be finished
			parent_dir = registration_parent_folder(unfinished);
			install_folder = unfinished.substr(parent_dir.size(), unfinished.size() - parent_dir.size() - 1);
		} else {
			get_OS_abs_path(os_dir_desktop_b, parent_dir);
			install_folder = UTL_string_sub(T("%1:install name% Demo"), "Vantor 9");
		}
		changed = 1;
	}
	s.title = UTL_string_sub(T("Pick Install Destination for %1:install%."), install_name);
	s.back = see_eula;
	s.next = demo_run_patch;

	// An invalid folder pauses the scan, so it starts afresh on the next valid frame. A scan still
	// running keeps Next off.
	if (!demo_pick_folder(s, parent_dir, install_folder, desktop_f, T("Pick a folder to install the Vantor 9 demo into."),
	                      "demo", changed)) {
		demo_scan_dest_pause(scan);
		return 0;
	}
	if (!demo_scan_dest(s, scan, changed)) {
		s.next = nullptr;
		return 0;
	}
	// Too little space only turns Next off; the user stays on this screen to change the folder or
	// the scenery.
	if (!UTIL_disk_space(T("You have enough free disk space to install the Vantor 9 demo at this location."),
	                     T("You do not have enough free disk space to install the Vantor 9 demo at this location.  "
	                       "You can install to a different location, or save disk space by installing only some of "
	                       "the global scenery.")))
		s.next = nullptr;
	return 0;
}

int demo_pick_dest(int entering, wizard_screen& s)
{
	const int r = pick_dest_screen(entering, s);
	// The note goes in front of whatever text the picker left, and is added again every frame.
	s.text = net_release_note() + s.text;	// the release the folder is made for
	return r;
}

int demo_run_patch(int, wizard_screen& s)
{
	// the first frame is that of a run not yet begun: Back and Continue carry on
	static const web_run_flow flow = {demo_pick_dest, demo_done, 1, &g_flow.demo_install_rat};
	// The run screen is told whether the install has not yet begun, along with the destination and
	// finish screens and g_flow.demo_install_rat.
	return web_run_screen(s, !demo_install_is_running, flow);
}

// finish_failed comes from the extraction error, and main turns it into the exit status. Clearing
// run_under_way keeps main from counting the exit as interrupted. Only a success offers the Fly
// choice; copies missing from the list are noted either way.
int demo_done(int, wizard_screen& s)
{
	s.next = wizard_quit;
	s.title = T("Finished Web Demo Install");
	finish_failed = stg.extract_error != 0;
	run_under_way = run_none;
	const std::string unlisted = registration_missing_text(g_flow.copy_unlisted);
	if (finish_failed) {
		s.text = T("There were problem installing the Vantor 9 web demo - it may not be usable.") + "\n\n" +
		         run_failure_details(false);
		if (!unlisted.empty()) s.text += "\n\n" + unlisted;
		return 0;
	}
	s.text = UTL_string_sub(T("I have finished installing the Vantor 9 web demo at: %1:file path%."), wizard_shown_name(dest_dir_path, wizard_text_width));
	if (!unlisted.empty()) s.text += "\n\n" + unlisted;
	s.choice_labels.push_back(T("Fly Vantor 9 Now"));
	s.choice_funcs.push_back(dvd_do_run_sim);
	return 0;
}

int dvd_do_run_sim(int entering, wizard_screen& s)
{
	if (entering) {
		// This relies on dest_dir_path ending in "/". The launch is tried only on entering; a
		// failure raises an alert with the error, and later frames show only the failure text,
		// with Next to quit.
		std::string app = dest_dir_path + "Vantor" + ".app";
		const int failed = launch_app(app, "", 1);	// returns only when the simulator could not be started
		__MACIBM_alert(0, T("I could not start Vantor 9:"), app,
		               UTL_string_sub(T("Error: %1:message%."), error_str(failed)), "", t_alert, __FILE__, __LINE__);
	}
	// Tried once; a failed start is not repeated every frame.
	s.text = T("Vantor 9 could not be started.");
	s.next = wizard_quit;
	return 0;
}
