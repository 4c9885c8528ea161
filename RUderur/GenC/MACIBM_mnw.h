#ifndef MACIBM_MNW_H
#define MACIBM_MNW_H
// The window-manager record: one global, zero-filled at start.
// Platform handles are opaque here; the platform layer knows their types.
#include <string>

// Main thread only: the shell writes it, every screen reads it.
struct mnw_struct {
	int   aa_request;	// antialiasing samples the preferences ask for (0: none)
	int   aa_level;	// the samples the context got
	int   unused_int;	// never read
	void* pixel_format;	// the platform's, opaque; the first window's handle here
	void* window[2];	// the platform's window handles; null when not open
	void* context[2];	// the GL contexts of those windows; null when none
	int   second_view;	// never set: always 0
	int   second_window;	// a second window spans the screen to the right (mouse x shifted by a screen)
	int   start_window;	// the window id MACIBM_startwind last opened
	int   current_window;	// -1 before the first frame
	int   mouse_window;	// the window the mouse is over: start_window, or 0 on the second window
	int   dialog;	// 1 while the current window is a fixed-size dialog
	float origin_x, origin_y;	// the window's lower-left corner on the screen, in window units
	float wind_w, wind_h;	// the window's size in window units
	int   cursor_kind;	// the cursor asked for this frame: 0 the arrow, 3..24 the shell's shapes
	int   open_menu;	// -1: no menu pulled down
	int   screen_w, screen_h, screen_depth;	// the drawable in pixels, and bits a pixel
	int   switch_depth;	// may the display's mode be changed; never set here
	int   tex_res;	// the texture resolution setting, 0 (1/32) to 5 (full)
	int   req_w, req_h, req_depth;	// the size and depth the preferences ask for
	float half_screen_w, content_base_h;	// screen_w / 2, and 384: the content's half height
	float content_x, content_y;	// the 1024 x 768 content's offset in a larger screen, pixels
	int   windowed, vsync, vsync_double;	// a window smaller than the display; the swap interval settings
	float viewport[4];	// x, y, w, h in pixels, as OGL_viewport last set it
	int   pix_scale_set;	// 1 once OGL_pix_specs ran
	float pix_scale;	// pixels per window unit; always 1 here
	float mouse_x, mouse_y;	// in window units from the window's origin, y up
	int   click_down, click_up;	// a press or release arrived this frame
	int   mouse_held;	// a button is down
	int   wheel;	// wheel steps this frame, up positive; a list that scrolls zeroes it
	int   right_button;	// the last press was the right button
	int   key_event;	// a key went down this frame
	float last_move_time;	// xtim.elapsed when the mouse last moved or was pressed
	float menu_click_time;	// event_time of the click that opened the menu
	float event_time;	// the press or release being handled, in seconds of the event clock
	int   key_held;	// a key is down
	int   language;	// the interface's, 0 English to 5; -1 at start-up: not chosen yet
	int   language_preset;	// preset to 1
	// kept by the frame timer
	int   held_quarter, held_second, double_click, quick_click;
	float last_press_time;	// xtim.elapsed at the last press
	int   sec_mon_inuse;	// a second monitor: the frame timer treats every window as the main one
	int   profiling;	// xtim.profile_chart logs only when set; nothing here sets it
	int   change_screen_mode;	// the preferences' "set the resolution" switch, kept only
	int   key_list;	// the preferences' key list switch, kept only
	int   prefs_found;	// 1 once a preference file was read
};

extern mnw_struct mnw;	// zero-filled, then set by MACIBM_init

// The window strings: the current window's title, drawn by the window's
// painter, and the hint of the widget under the mouse, drawn by the hint box.
struct stls_class {
	std::string window_title;	// translated; set by MACIBM_startwind
	std::string mouse_help;	// empty: no hint
};
extern stls_class stls;	// main thread only

// Window ids: the application window and the fixed-size dialogs drawn
// centred over it (their sizes and titles are the shell's window table).
enum {
	WIND_main = 0,
	WIND_eula = 1,
	WIND_prefs = 2,			// the installer's preferences
	WIND_livery = 992,
	WIND_version = 993,		// the about box
	WIND_advise = 994,		// the alert
	WIND_intentions_small = 995,	// the save-changes question
	WIND_select_alert = 996,	// the engine's question about a changed file
	WIND_abort_alert = 997,		// the question before a run is cancelled
	WIND_open = 998,		// the file dialog's Open window
	WIND_save = 999			// and its Save window
};

#endif
