#ifndef MACIBM_SHELL_H
#define MACIBM_SHELL_H
// The application shell: start-up, the window and its context, the frame loop.
#include <string>

struct PLAT_event;

// Start-up and the context (hl_init); main thread only.
// Everything before the first frame: the log, the command line (which may
// exit), threads, preferences, the window and its context, the hooks.
void  MACIBM_init(int argc, const char* const* argv);
// The folder (ending in "/") MACIBM_init writes the log in; empty: the
// program's own folder.
extern std::string MACIBM_log_folder;
// Opens window index (0 or 1) at mnw's screen size with the richest visual
// allowed and makes its context current: 1, or 0 when no window or context
// could be had. No GL library to take entry points from is a fatal alert.
int   MACIBM_make_context(int index);
// Takes the requested size into screen_w/h (windowed: the display less a
// margin); never changes the display's mode.
void  MACIBM_setres(int flag);
void  MACIBM_nuke_context(int index);	// the context and its window; nothing for an index not 0 or 1
// A context sharing the main one's objects, for a loader thread; null (logged) when none.
void* MACIBM_make_context_loader();
int   MACIBM_set_context_loader(void* ctx);	// current on the calling thread: 1, or 0 on failure
// Draws the start-up panel with message and a bar at *progress (0..1; null:
// one step more per call), once plot_init_lights is set.
void  MACIBM_show_init(const std::string& message, float* progress);

extern int plot_init_lights;	// 1: MACIBM_show_init may draw; set by each window change
extern int g_mon_x_res_now, g_mon_y_res_now;	// the display's size in pixels, as MACIBM_setres found it
extern int is_demo;	// start-up found the demo's few earth textures: the about box says "Web Demo"

// The frame loop, windows and mouse (hl_mnw); main thread only.
// One frame: events, queued reports raised, the clock, the application's
// update (not under a dialog), the shell's parts, the swap.
void MACIBM_event_proc();
// The event step of a frame: waits at most one tick for the first event and
// hands every event on to its handler.
void MACIBM_take_events();
void APL_handlewin(PLAT_event* ev);	// a window, mouse or key event into mnw and the widgets
int  APL_HandlePlatformEvent(PLAT_event* ev);	// 0 handled, -9874 not taken
// Makes id (a WIND_ value) the current window: its size and title, focus,
// menus and mouse state reset; flag unused.
void MACIBM_startwind(int id, int flag);
// A press: a dialog's close box (or force_close) goes back to the main
// window, a menu title opens or closes its menu, an open menu's item is chosen.
void MACIBM_handleclick(int force_close);
// A release: chooses the open menu's item under the mouse, unless the press
// that opened it was less than a second before.
void MACIBM_handlerelease();
// While a menu is open, moving onto another title of the bar opens that one.
void MACIBM_menu_track();
void mouse_help_per_wind(int id);	// draws the hint balloon once the mouse rested 1 s; id unused
// Where the help balloon of a text of `length` bytes goes for the mouse of
// mnw: the lower-left corner of its text box and its height (the frame lies
// 10 units outside the box).
void MACIBM_help_box(size_t length, float* x, float* y, float* h);
// Moves the pointer to (x, y) in window units of the window's origin, and mnw's mouse with it.
void MACIBM_movemouse(int x, int y, int window_index);
// Sets mnw's mouse from pixel (h, v) of a window (v down from the top); returns start_window.
int  MACIBM_load_mxy(int window_index, int h, int v);
// The modifier keys held now, from the platform: 1 or 0. Control counts the command key too.
int  has_optionkey();
int  has_shiftkey();
int  has_controlkey();
int  has_capslock();

// A dialog id's fixed size and title; 0 for the full window.
struct MACIBM_wind_spec {
	int         id;	// a WIND_ value
	const char* title;	// English; translated when shown
	int         w, h;	// window units
};
const MACIBM_wind_spec* MACIBM_find_wind(int id);	// the table's entry; null for the full window
// Centring of a window of logical size w on a screen of screen_w pixels.
float MACIBM_centre(float screen, float wind, float pix_scale);

// The application fills these in before its first frame: the shell calls
// update once a frame to draw it and move it on, handlemenu when a menu item
// (by its id) is chosen. Left empty, frames draw only the shell's own parts.
struct MACIBM_app_hooks_t {
	void (*update)();	// one frame of the application; main thread
	void (*handlemenu)(int item);	// the menu item's id
};
extern MACIBM_app_hooks_t MACIBM_app_hooks;

#endif
