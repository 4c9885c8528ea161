// The framework's Open (998) and Save (999) window, drawn with its own widgets, and
// the path pickers whose folder icon opens it. The window runs the frame loop
// itself while it is current.
#include "butn_files.h"
#include "colr.h"
#include "MACIBM_mnw.h"
#include "MACIBM_shell.h"
#include "OGL_fonts.h"
#include "OGL_setstate.h"
#include "UTL_alert.h"
#include "UTL_globals.h"
#include "keys.h"
#include "UTL_translate.h"
#include "oglp.h"
#include "opensave.h"
#include "path_utils.h"
#include "tman.h"
#include <algorithm>
#include <cstring>

// Read each frame by stand_io_dialog as the width of its bottom-left panel, so a change shows on
// the next frame.
float io_dx = 290;
float io_dy = 220;

// Raises a fatal alert (t_exit) when window_id is neither the Open nor the Save window, or when
// kind lies outside 0 to BTN_io_last_kind. Each caller passes its own two messages, so the alert
// names the entry point.
static void check_args(int window_id, int kind, const char* bad_window, const char* bad_kind)
{
	if (window_id != WIND_open && window_id != WIND_save)
		__MACIBM_alert(0, bad_window, "", "", "", t_exit, "butn", __LINE__);
	if (kind < 0 || kind > BTN_io_last_kind) __MACIBM_alert(0, bad_kind, "", "", "", t_exit, "butn", __LINE__);
}

// --- the preview panel of the Open window ---

static std::string old_path, comment;
// Records whether the icon of the previewed aircraft file loaded. It is set only when the path
// changes and is reused on later frames, like top_of_veh.
static int         has_tex = 0;
static char        top_of_veh[BTN_acf_header_bytes + 1];	// one more byte: the last text always ends

// True when either spelling appears anywhere in s, which lets both the lower- and upper-case
// extension through; the match is not tied to the end of the path.
static int contains(const std::string& s, const char* a, const char* b)
{
	return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

// Redrawn every frame: the backdrop and one panel always, then the preview in the Open window
// only. File reads (header, icon, comment) happen only on frames where path differs from the path
// drawn last, so holding one selection causes no further disk access.
void stand_io_dialog(int window_id, int kind, std::string path)
{
	OGL_plot_back_col();
	BTN_fillwin(1, btn_style_none);
	BTN_frame2(btn_style_dialog_panel, 10, 300, io_dx, 120, "", 1);
	if (window_id != WIND_open) return;
	if (kind == kind_acf || kind == kind_fdr || kind == kind_cmnd_list) {
		BTN_frame2(btn_style_dialog_panel, 331, 70, 220, 220, "", 1);
		BTN_frame2(btn_style_dialog_panel, 331, 300, 220, 120, "", 1);
	}
	const int fresh = path != old_path;
	if (kind == kind_acf && contains(path, ".acf", ".ACF")) {
		if (fresh) {
			// The record and icon are re-read only for a new path; the texts below are rebuilt
			// from the cached record every frame.
			BTN_io_acf_header(path, top_of_veh, sizeof top_of_veh);
			const int icon_flags = tex_full_res | tex_clamp | tex_carried | tex_rgb;
			// The icon lies next to the aircraft file, with the last four characters replaced:
			// "planes/a.acf" gives "planes/a_icon.png". tex_fail_silent lets a missing icon simply
			// leave has_tex at 0.
			has_tex = tman.load_texture(tex_fail_silent, tman_ref_file_icon, icon_flags, tex_load_2,
			                            path.substr(0, path.size() - 4) + "_icon.png") != 0;
		}
		std::string texts[4];
		BTN_io_acf_texts(top_of_veh, sizeof top_of_veh, texts);
		float y = 405;
		// Stacks the four texts from y 405 downward, wrapped at 200 wide; each starts 10 below the
		// y that the previous call returns.
		for (const std::string& t : texts) y = OGL_string(colr_panel_text, 341, y, t, 200, 0, 0) - 10;
		if (has_tex) {
			const int   icon = tman_ref_file_icon;
			const float tw = tman.tex_dx_tot(icon), th = tman.tex_dy_tot(icon);
			// The texture coordinates cover only the visible part of the loaded image, so 200
			// visible of 256 total gives 0.78125. A zero total falls back to 1 instead of dividing
			// by zero.
			const float s = tw > 0 ? tman.tex_dx_vis(icon) / tw : 1, t = th > 0 ? tman.tex_dy_vis(icon) / th : 1;
			OGL_2dquad_d(tman_ref_file_icon, colr_plain, 1, 341, 80, 0, 0, 200, 200, s, t, al_blend);
		}
	}
	if (kind == kind_fdr && contains(path, ".fdr", ".FDR")) {
		// The comment is re-read only for a new path; otherwise the one read earlier is drawn
		// again.
		if (fresh) comment = BTN_io_fdr_comment(path);
		if (!comment.empty()) OGL_string(colr_panel_text, 341, 270, comment, 200, 0, 0);
	}
	// Only the Open window records the path, because the Save window returns earlier.
	old_path = path;
}

// --- the dialog ---

struct io_listing {
	// Parallel to kinds: entry k of each vector describes the same listed item, and
	// opensave_getitems refills both.
	std::vector<std::string> names;
	std::vector<int>         kinds;
};
// List callbacks that take the io_listing as ref. An index outside the list gives an empty name or
// kind 0 rather than reading past the vectors.
static std::string item_name(int k, void* ref)
{
	io_listing* l = (io_listing*)ref;
	return k >= 0 && k < (int)l->names.size() ? l->names[k] : std::string();
}
static int item_icon(int k, void* ref)
{
	io_listing* l = (io_listing*)ref;
	return k >= 0 && k < (int)l->kinds.size() ? l->kinds[k] : 0;
}

// Makes the dialog current, then draws one frame per iteration and calls MACIBM_event_proc itself.
// Each path that ends the dialog restores the window that was current before. The one exception is
// when another window takes over, which ends the dialog with 0.
int BTN_opensave(int window_id, int kind, std::string* path)
{
	check_args(window_id, kind, "Bad open_save arg to BTN_opensave!", "Bad file_type arg to BTN_opensave!");
	// before the first frame no window is current yet: that frame makes it the main one
	const int back = mnw.current_window < 0 ? WIND_main : mnw.current_window;
	const int save = window_id == WIND_save;
	std::string folder, name;
	BTN_io_split_path(path ? *path : std::string(), kind, &folder, &name);

	io_listing list;
	int count = opensave_getitems(folder, kind, list.names, list.kinds);
	// Both the scrolled centre and the selection start at the middle item, so 7 items select index
	// 3. An empty folder gives 0, with no valid selection.
	int centre = count / 2, selected = count / 2;
	MACIBM_startwind(window_id, 0);
	const std::string save_label = UTL_translate_string("Save", 0), open_label = UTL_translate_string("Open", 0),
	                  cancel_label = UTL_translate_string("Cancel", 0), file_label = UTL_translate_string("File:", 0);

	for (;;) {
		if (mnw.current_window != window_id) return 0;
		const int valid = selected >= 0 && selected < count;
		// Without a valid selection the preview gets "-", which matches no extension and so shows
		// no file data.
		stand_io_dialog(window_id, kind, valid ? folder + list.names[selected] : std::string("-"));
		// The folder is relisted every frame after drawing, so files that appear or vanish while
		// the dialog is open show on the next frame.
		count = opensave_getitems(folder, kind, list.names, list.kinds);

		// In the Save window the name field edits name; in the Open window there is no name field.
		// A nonzero result counts as pressing Open below.
		const int activated = BTN_list_and_search(1, 10, 180, 0, 0, &centre, &selected, 0, count - 1,
		                                          save ? &name : nullptr, file_label, item_name, &list, nullptr,
		                                          nullptr, item_icon, &list);

		std::vector<std::string> parts;
		BTN_io_components(folder, parts);
		// The path bar draws each folder component 10 right of and 10 below the one before,
		// stopping before BTN_io_popup_max components.
		for (int k = 1; k <= (int)parts.size() && k < BTN_io_popup_max; ++k)
			OGL_string(colr_panel_text, 20 + 10.0f * k, 415 - 10.0f * k, BTN_io_component_text(parts[k - 1]), 9999, 0, 0);
		// The pop-up starts at the current depth; choosing an entry truncates folder to that depth
		// below.
		int depth = BTN_io_popup_index(folder);
		const int popped = BTN_textlist(150, 434, &depth, "", BTN_io_popup_items(folder));

		const int save_hit = save && BTN_action(282, 18, 0, 0, 1, save_label, "-");
		const int open_hit = !save && BTN_action(280, 18, 0, 0, 1, open_label, "-");
		// The escape and return flags are cleared before leaving, so the key is not handled again
		// by the window returned to.
		if (BTN_action(33, 18, 0, 0, 1, cancel_label, "-") || escape_hit) {
			escape_hit = 0;
			MACIBM_startwind(back, 0);
			return 0;
		}

		int relist = 0;
		if (popped) {
			folder = BTN_io_folder_at(folder, depth);
			relist = 1;
		} else {
			const std::string saved = BTN_io_save_name(name, kind);
			// When BTN_io_save_name refuses the name (empty result), Save and Return do nothing.
			// Otherwise the name, with its extension fixed, is joined to the folder.
			if (save && (save_hit || return_hit) && !saved.empty()) {
				return_hit = 0;
				if (path) *path = folder + saved;
				MACIBM_startwind(back, 0);
				return 1;
			}
			// In Save mode, opening only enters folders; a selected file falls through without
			// closing. In Open mode it enters a folder or returns the selected file.
			if (activated || open_hit || (return_hit && !save)) {
				return_hit = 0;
				if (selected >= 0 && selected < count && list.kinds[selected] == kind_folder) {
					folder = BTN_io_folder_into(folder, list.names[selected]);
					relist = 1;
				} else if (!save && selected >= 0 && selected < count) {
					if (path) *path = folder + list.names[selected];
					MACIBM_startwind(back, 0);
					return 1;
				}
			}
		}
		// (a focused name field takes Delete and Backspace itself)
		if (delete_hit && !folder.empty()) {
			folder = BTN_io_folder_up(folder);
			relist = 1;
		}
		// A new folder resets the selection to its middle item, as at the start.
		if (relist) {
			count = opensave_getitems(folder, kind, list.names, list.kinds);
			centre = selected = count / 2;
		}
		MACIBM_event_proc();
	}
}

// --- the pickers ---

// The field shows what was typed even where the path alone would show something
// else (an emptied name shows the folder's last component otherwise).
static std::string picked_path, picked_text;

// Draws a label, a hint and a folder icon beside a text field. The field edits a derived text (the
// last component, or the whole path for the command kinds) and maps each edit back into *path.
// Clicking the icon runs the modal dialog on *path and returns 1 once it has run, whether or not
// *path changed.
int BTN_select_path_stl(float x, float y, int window_id, int kind, std::string* path, int max_len,
                        std::string label, float width, int flag)
{
	check_args(window_id, kind, "Bad open_save arg to BTN_select_file_stl!", "Bad file_type arg to BTN_select_file_stl!");
	std::string text, hint, help;
	BTN_expand_label(label, &text, &hint, &help);
	BTN_util_draw_label(x - 32, y, 0, text, 0);
	BTN_util_draw_label(x + width + 6, y, 2, hint, 0);
	OGL_2dquad_d(tman_ref_interface, colr_plain, 1, x - 30, y - 10, 0.40625f, 0.25976563f, 26, 26, 0.05078125f, 0.05078125f, al_blend);

	// While *path is still the path this picker last set, the field shows the text as typed
	// instead of rebuilding it from the path.
	stl_global = *path == picked_path ? picked_text : BTN_io_shown_text(*path, kind);
	if (BTN_enterstring(x, y, &stl_global, max_len, "", width, flag)) {
		*path = BTN_io_picker_edit(*path, stl_global, kind);
		picked_path = *path;
		picked_text = stl_global;
	}
	if (BTN_in_box(x - 28, x - 6, y - 8, y + 12)) {
		stls.mouse_help = help;
		// The icon answers only while no menu is open, so a click on a menu lying over it does not
		// open the dialog.
		if (mnw.click_down && mnw.open_menu == -1) {
			BTN_opensave(window_id, kind, path);
			return 1;
		}
	}
	return 0;
}

// Joins the name buffer to the folder of *dir_path to make one path for the picker. After a pick
// or an edit, *dir_path receives the whole new path and name receives its last component.
int BTN_select_file_chr(float x, float y, int window_id, int kind, char* name, std::string* dir_path, int max_len,
                        std::string label, float width)
{
	check_args(window_id, kind, "Bad open_save arg to BTN_select_file_chr!", "Bad file_type arg to BTN_select_file_chr!");
	std::string folder;
	get_path_with_path(folder, *dir_path);
	std::string full = folder + BTN_io_from_buffer(name, max_len);
	const std::string before = full;
	const int picked = BTN_select_path_stl(x, y, window_id, kind, &full, max_len, label, width, 1);
	if (picked || full != before) {	// an edit of the name is kept as well as a pick
		*dir_path = full;
		std::string last;
		get_file_with_path(last, full);
		BTN_io_to_buffer(name, last, max_len);
	}
	return picked;
}

int BTN_select_path_chr(float x, float y, int window_id, int kind, char* path, int path_len, std::string label,
                        float width, int flag)
{
	check_args(window_id, kind, "Bad open_save arg to BTN_select_file_chr!", "Bad file_type arg to BTN_select_file_chr!");
	std::string s = BTN_io_from_buffer(path, path_len);
	const std::string before = s;
	const int picked = BTN_select_path_stl(x, y, window_id, kind, &s, path_len, label, width, flag);
	// The buffer is written only when the text changed, so an untouched field leaves it exactly as
	// it was.
	if (s != before) BTN_io_to_buffer(path, s, path_len);
	return picked;
}

int BTN_enterstring(float x, float y, char* text, int max_len, std::string label, float width, int flag)
{
	// Reads up to max_len + 1 bytes from the buffer and writes back only on a change.
	std::string s = BTN_io_from_buffer(text, max_len + 1);
	const int changed = BTN_enterstring(x, y, &s, max_len, label, width, flag);
	if (changed) BTN_io_to_buffer(text, s, 0);
	return changed;
}

// Draws the longitude row first, then the latitude row, each 50 below the last. A change to either
// field of a row rejoins its degrees and minutes into the value.
int enter_lat_lon(float* x, float* y, float* lon, float* lat)
{
	int changed = 0;
	float* values[2] = {lon, lat};
	for (int row = 0; row < 2; ++row) {
		*y -= 50;
		float d, m;
		BTN_deg_min_split(*values[row], &d, &m);
		// Minutes may go down to -60 only while degrees are 0, where the degree field cannot carry
		// a sign; otherwise they stay within 0 to 60.
		const float lo = d == 0 ? -60.0f : 0.0f;
		int c = BTN_flt(*x + (row ? 10.0f : 0.0f), *y, &d, row ? 2 : 3, 0, 1, row ? "lat:" : "lon:");
		c |= BTN_flt_range(*x + 50, *y, &m, 5, 3, lo, 60, "");
		if (c) {
			*values[row] = BTN_deg_min_join(d, m);
			changed = 1;
		}
	}
	return changed;
}
