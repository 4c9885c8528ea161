/*
 * Guards and helpers shared by the new-install screens of the demo and disc flows. When make_dirs
 * creates a new copy's folder, run_copy_made_note records its path and its device and inode in
 * g_flow.made_copy. run_made_this_copy, run_cancel_ask and run_cancel_copy all check that record,
 * so Cancel deletes a folder only if this run made it, its name still leads to that same folder,
 * and it is not the root, home, Desktop, temporary or parent folder. install_name_refusal and
 * demo_pick_folder check the destination every frame and keep dest_dir_path in step with it.
 */
#include "main_demo.h"
#include "main_wizard.h"
#include "main_registration.h"
#include "main_status.h"
#include "main_prompts.h"
#include "butn.h"
#include "OGL_fonts.h"
#include "opensave.h"
#include "main_globals.h"
#include "utils_site.h"
#include "utils.h"
#include "io_utils.h"
#include "path_utils.h"
#include "utils_records.h"
#include "UTL_alert.h"
#include "UTL_clock.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

// The identity of the folder at path, links followed; unknown when none is there.
static file_identity folder_identity(const std::string& path)
{
	// stat follows links. An empty, missing or non-folder path gives a default file_identity,
	// which callers skip through its known flag.
	struct stat st;
	if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return file_identity();
	return file_identity_from(st);
}

// The cheap string checks come first: the folder must be absolute and spelled exactly as recorded.
// folder_is_known then compares identities. Last, each protected folder is looked up with links
// followed and compared by device and inode, so a link to home or another spelling of it still
// matches.
int demo_may_delete(const std::string& folder, const run_made_copy& made, const std::string& parent)
{
	if (folder.empty() || made.path.empty() || folder != made.path || folder[0] != '/') return 0;
	if (!folder_is_known(folder, made.id)) return 0;	// its name is no longer the folder made
	std::string desktop, home;
	get_OS_abs_path(os_dir_desktop, desktop);
	const char* h = getenv("HOME");
	if (h) home = h;
	// home stays empty when HOME is unset. Its identity is then unknown and it drops out of the
	// comparison.
	const std::string never[] = {"/", home, desktop, parent, temp_path};
	for (const std::string& n : never) {
		const file_identity id = folder_identity(n);
		if (id.known && id.device == made.id.device && id.inode == made.id.inode) return 0;
	}
	return 1;
}

// The record is cleared first. A folder that make_dirs did not newly make, such as an unfinished
// copy being finished, leaves no path, so Cancel never deletes it.
void run_copy_made_note(const std::string& folder)
{
	run_made_copy& made = g_flow.made_copy;
	made = run_made_copy();
	if (make_dirs_made_copy(folder, made.id)) made.path = folder;
}

// Both the exact spelling and the identity must match. A folder that was renamed or replaced since
// make_dirs fails the identity check.
int run_made_this_copy(const std::string& folder)
{
	const run_made_copy& made = g_flow.made_copy;
	return !made.path.empty() && made.path == folder && folder_is_known(folder, made.id);
}

void run_new_copy_folder_taken(const std::string& folder)
{
	xer << "Install stopped: " << UTL_log_safe(folder) << " appeared after it was picked; nothing was installed into it.\n";
	xer.flush();
	__MACIBM_alert(0, T("The folder I was to create for the new copy is already there:"), folder,
	               T("It appeared after you picked it, so I installed nothing into it and left it as it is."),
	               T("Please change the install name or destination, or move that folder away, then click Next again."),
	               t_alert, __FILE__, __LINE__);
}

// The trailing slash is dropped so that lstat examines the entry itself, not a link's target.
// must_make is 0 only for a real folder that this run made or that holds an unfinished install of
// flow. For example, a file, a link, or a folder with no unfinished mark gives must_make 1; since
// something is there, the user is told and 1 is returned. When nothing is there, must_make is 1
// and 0 is returned.
int run_new_copy_folder(const std::string& folder, const char* flow, int& must_make)
{
	std::string name = folder;
	if (!name.empty() && name.back() == '/') name.pop_back();
	struct stat st;
	const bool there = !name.empty() && lstat(name.c_str(), &st) == 0;
	// a copy being finished, or made by this run before it went back: its own
	must_make = !(there && S_ISDIR(st.st_mode) && (run_made_this_copy(folder) || registration_unfinished(folder, flow)));
	if (!must_make || !there) return 0;
	run_new_copy_folder_taken(folder);
	return 1;
}

// Either way, abort_alert's 1 means Cancel. When the folder was there before the run, fixed words
// replace `deleting` and its line, but the Continue line is still the caller's.
int run_cancel_ask(const std::string& deleting, const std::string& deleting_line, const std::string& continue_line)
{
	// only a folder this run made is deleted, and the question says which it is
	if (run_made_this_copy(dest_dir_path))
		return abort_alert(deleting, T("Cancel"), deleting_line, T("Continue"), continue_line);
	return abort_alert(T("Are you sure you want to cancel the installation?  Its folder was there before the "
	                     "installation began, so I will leave it as it is: you can finish the installation later."),
	                   T("Cancel"), T("the installation."), T("Continue"), continue_line);
}

// On every path the made-copy record is cleared before returning, so a second Cancel deletes
// nothing. When demo_may_delete refuses, the log tells a folder that was made but has changed
// apart from one this run never made.
int run_cancel_copy(const std::string& folder, const std::string& parent)
{
	run_made_copy& made = g_flow.made_copy;
	const std::string shown = UTL_log_safe(folder);
	if (!demo_may_delete(folder, made, parent)) {
		xer << "Cancelled install: " << shown
		    << (made.path == folder && !made.path.empty() ? " is no longer the folder this run made"
		                                                   : " was not made by this run")
		    << "; nothing deleted.\n";
		made = run_made_copy();
		return 0;
	}
	UTIL_unlock_copy();	// the lock is the folder's, which goes: a copy made again there is locked anew
	// the mark goes last: a delete cut short leaves the copy marked unfinished, and listed
	int err = delete_known_folder(folder, made.id, ".vantor_install_unfinished");
	xer << "Cancelled install: deleting " << shown << ", with result=" << err << ".\n";
	// ENOENT counts as success: the folder is gone already, so its line in the list of copies goes
	// too.
	if (err == 0 || err == ENOENT) {
		registration_forget(folder);
		err = 0;
	} else {
		xer << "Cancelled install: " << shown << " could not be deleted whole (" << error_str(err)
		    << "); what is left stays listed.\n";
	}
	made = run_made_copy();
	return err;
}

// The bytes are checked one at a time, stopping at the first bad one. The next byte is read only
// to catch the two-byte UTF-8 form of C1. For example, "A\xC2\x85" is refused at i=1, while
// "\xC2\xA0" passes because A0 is above 9F. An empty name is not refused here; callers handle
// emptiness themselves.
std::string install_name_refusal(const std::string& name)
{
	// a folder's name is at most NAME_MAX bytes, on every volume the system mounts
	bool bad = name == "." || name == ".." || name.size() > NAME_MAX;
	for (size_t i = 0; i < name.size() && !bad; ++i) {
		const unsigned char c = (unsigned char)name[i];
		// Past the end n is 0, so a lone 0xC2 as the last byte is not refused.
		const unsigned char n = i + 1 < name.size() ? (unsigned char)name[i + 1] : 0;
		// "/", C0 controls, DEL, and the C1 controls U+0080 to U+009F as UTF-8
		bad = c == '/' || c < 0x20 || c == 0x7F || (c == 0xC2 && n >= 0x80 && n <= 0x9F);
	}
	if (!bad) return "";
	return T("An install name is the name of one folder: it may not contain a slash or a control character, it may "
	         "not be a dot or two dots, and it may be at most 255 bytes long (a letter with an accent, or of another "
	         "script, takes two or three).\n\nPlease change the install name.");
}

// A translated licence with the address of the commercial-use terms filled in.
static std::string with_terms_page(const std::string& licence)
{
	// The %1 slot of the translated licence takes the page address built from net_site_host.
	return UTL_string_sub(licence, std::string("http://") + net_site_host + "/commercial.html");
}

std::string demo_licence_text()
{
	// The substitution runs on the translated text, so each translation must keep the %1:web page%
	// slot.
	return with_terms_page(UTL_translate_string(
		"Vantor 9 Demo License\n\n"
		"This demo copy of Vantor 9 is licensed to you, not sold, for your own evaluation. You may install it on "
		"computers you own and fly it as often as you like. You may not sell it, rent it out, or hand it on as part "
		"of another product.\n\n"
		"The demo is provided as it is, without warranty of any kind. Tarrowfield is not liable for any loss or "
		"damage that comes from using it. Do not use the demo for real-world navigation or flight training.\n\n"
		"Commercial use needs a license of its own: see %1:web page% for the terms.", 0));
}

std::string product_licence_text()
{
	return with_terms_page(UTL_translate_string(
		"Vantor 9 License\n\n"
		"This copy of Vantor 9 is licensed to you, not sold. You may install it on the computers you own and use, "
		"and keep the discs as your backup. You may not rent it out, copy the discs for others, or hand it on as "
		"part of another product.\n\n"
		"Vantor 9 is provided as it is, without warranty of any kind. Tarrowfield is not liable for any loss or "
		"damage that comes from using it. Do not use Vantor 9 for real-world navigation or flight training.\n\n"
		"Commercial use needs a license of its own: see %1:web page% for the terms.", 0));
}

// The demo's licence is the default. A flow that shows the product's licence sets this before its
// License step, and demo_start sets it back.
std::string (*eula_text)() = demo_licence_text;

// Tells the log why the destination `key` is refused, once it has stood
// half a second: a name being typed is not told letter by letter.
static void dest_said(const std::string& key, const std::string& line)
{
	// A new key restarts the timer and clears the told flag. The same key is logged once, after
	// standing for 0.5 s: refused at elapsed 10.0, it is logged on the first frame at 10.5 or
	// later, then not again. demo_pick_folder clears dest_refused once a name is accepted, so a
	// later return to the refused key logs it again.
	if (g_flow.dest_refused != key) {
		g_flow.dest_refused = key;
		g_flow.dest_refused_at = xtim.elapsed;
		g_flow.dest_refused_told = 0;
	}
	if (g_flow.dest_refused_told || xtim.elapsed - g_flow.dest_refused_at < 0.5f) return;
	g_flow.dest_refused_told = 1;
	xer << line << "\n";
	xer.flush();
}

// Each frame, the button opens a folder dialog. The chosen path is resolved to the real folder
// before it replaces parent_dir, and a path that resolves to nothing keeps the old parent. The
// name field edits install_folder in place and sets changed.
int demo_pick_folder(wizard_screen& s, std::string& parent_dir, std::string& install_folder,
                     const std::string& desktop_f, const std::string& prompt, const char* flow, int& changed)
{
	std::string button = T("Change Destination");
	float button_w = str_dx(button) + 21;
	if (BTN_action(290, 203, button_w, 0, 1, button, "-")) {
		std::string chosen = parent_dir;
		if (GetFilePathFromUser(2, prompt, T("Select"), 1, parent_dir, chosen)) {
			// the folder as the disk names it: a spelling with ".." in it is where it leads
			const std::string real = registration_real_folder(chosen);
			if (real.empty()) {
				xer << "The chosen folder " << UTL_log_safe(chosen) << " is no folder; the destination stays "
				    << UTL_log_safe(parent_dir) << ".\n";
			} else {
				xer << "The chosen folder " << UTL_log_safe(chosen) << " is " << UTL_log_safe(real) << ".\n";
				parent_dir = real;
				changed = 1;
			}
			xer.flush();
		}
	}
	std::string name_label = T("Install Name:");
	float field_x = 310 + button_w / 2 + str_dx(name_label);
	if (BTN_enterstring(field_x, 200, &install_folder, 256, "-" + name_label, 760 - field_x, 1)) changed = 1;

	const std::string refusal = install_name_refusal(install_folder);
	// a refused name names no folder: nothing is scanned, made or deleted for it
	std::string dest = install_folder.empty() ? parent_dir : !refusal.empty() ? "" : parent_dir + install_folder + "/";
	if (dest != dest_dir_path) {
		checksum_directory_kill();	// the scan under way signs the old folder
		dest_dir_path = dest;
	}
	if (install_folder.empty()) {
		s.next = nullptr;
		s.text = T("Please pick a name for your Vantor 9 installation...");
		return 0;
	}
	if (!refusal.empty()) {
		s.next = nullptr;
		s.text = refusal;
		dest_said(parent_dir + install_folder, "Install name refused: " + UTL_log_safe(install_folder) +
		                                           " is not the name of one folder.");
		return 0;
	}
	struct stat st;
	// The trailing slash is cut off so that lstat sees a link at the name as a link, not as the
	// folder it leads to.
	const int there = lstat(dest_dir_path.substr(0, dest_dir_path.size() - 1).c_str(), &st) == 0;
	if (there && S_ISLNK(st.st_mode)) {
		s.next = nullptr;
		s.text = UTL_string_sub(T("The folder '%1:install name%' inside the folder '%2:parent folder%' is a link to "
		                          "another place.\n\nPlease change the install name or destination."),
		                        wizard_shown_name(install_folder, wizard_text_width),
		                        wizard_shown_name(parent_dir, wizard_text_width));
		dest_said(dest_dir_path, "Install name refused: " + UTL_log_safe(dest_dir_path) + " is a link.");
		return 0;
	}
	g_flow.dest_refused.clear();
	// This test comes before the exists test below, which would otherwise refuse an existing
	// folder. A folder holding an unfinished install of this flow is accepted with Next left on.
	if (dir_exists(dest_dir_path) && registration_unfinished(dest_dir_path, flow)) {
		s.text = UTL_string_sub(T("I will finish the installation in the folder '%1:install name%' inside the folder "
		                          "'%2:parent folder%'."),
		                        install_folder, parent_dir);
		return 1;
	}
	if (there || dir_exists(dest_dir_path)) {	// a folder, or a file or anything else by that name
		s.next = nullptr;
		s.text = UTL_string_sub(T("The folder '%1:install name%' already exists inside the folder '%2:parent folder%'."
		                          "\n\nPlease change the install name or destination."),
		                        wizard_shown_name(install_folder, wizard_text_width), wizard_shown_name(parent_dir, wizard_text_width));
		return 0;
	}
	s.text = UTL_string_sub(T("I will create the folder '%1:install name%' inside the folder '%2:parent folder%'."),
	                        wizard_shown_name(install_folder, wizard_text_width), wizard_shown_name(parent_dir, wizard_text_width));
	// The desktop note compares the two spellings exactly; another spelling of the Desktop gets no
	// note.
	if (parent_dir == desktop_f)
		s.text += UTL_string_sub(T("\n\n(The folder %1:install name% will appear on your desktop.)"), install_folder);
	return 1;
}
