#ifndef TMAN_H
#define TMAN_H
// The texture manager: every texture the program draws, by integer reference.
// 1..1154 are manual references fixed by the code; 1155 and up are dynamic.
#include "TEX_obj.h"
#include <atomic>
#include <pthread.h>
#include <string>
#include <unordered_map>
#include <vector>

enum { tman_first_dynamic = 1155, tman_blank_ref = 950 };

// The manual references the program loads or draws.
enum {
	tman_ref_interface = 410,	// the interface art: widgets, cursors, frames
	tman_ref_elements = 413,	// the language's interface elements: the wizard's buttons and step bands
	tman_ref_map = 414,		// the world map
	tman_ref_background = 415,	// the window's background
	tman_ref_file_icon = 427,	// the file dialog's icon of the picked file
	tman_ref_movie = 429,		// the movie recorder's frame grab
	tman_ref_env17 = 438,		// bound with environment mode 17; nothing loads it
	tman_ref_back_first = 447,	// the background picture's tiles, 447..462
	tman_ref_back_last = 462
};

// The flag words of the program's own art: full resolution, nearest filtering.
enum {
	tman_art_rgba = tex_full_res | tex_no_pow2_warning | tex_carried | tex_nearest | tex_rgba,
	tman_art_rgb = tex_full_res | tex_no_pow2_warning | tex_carried | tex_nearest | tex_rgb,
	// the interface art goes through the scratch image: start-up reads colours from its pixels
	tman_art_interface = tex_via_scratch | tex_full_res | tex_carried | tex_nearest | tex_rgba,
	tman_scratch_rgb = tex_carried | tex_rgb,	// an image already in the scratch buffer
	tman_font_atlas = tex_full_res | tex_carried | tex_alpha
};

// refs and paths change under `lock`; a texture's own load runs outside it,
// so a reference must not be unloaded or reloaded while another thread loads it.
class tman_class {
public:
	std::vector<TEX_obj*>                refs;	// by reference; null: free. Owns the objects
	std::unordered_map<std::string, int> paths;	// a loaded path to its reference (the first to claim it)
	TEX_obj*                             blank = nullptr;	// the blank texture at tman_blank_ref, set by TEX_init; null after unload_all
	std::atomic<int>                     scene_fail{0};	// failed loads of each kind, not yet reported
	int                                  scene_muted = 0;	// 1: never reported again; main thread
	std::atomic<int>                     plane_fail{0};
	int                                  plane_muted = 0;
	std::atomic<int>                     instl_fail{0};
	int                                  instl_muted = 0;
	pthread_mutex_t                      lock;	// recursive; guards refs and paths

	tman_class();	// no textures
	~tman_class();	// frees the objects without GL calls: the textures went with the context (unload_all)

	// Loads `path` (a file, "RESOURCE:" art, or "scratch_array..." from the
	// scratch buffer) at manual_ref, or with 0 at a dynamic reference (one
	// already loaded from the path is shared and counted). The reference; 0
	// when a manual load failed (fail_mode says who is told). Any thread.
	int      load_texture(tex_fail_mode fail_mode, int manual_ref, int flags, tex_load_time load_time,
	                      const std::string& path);
	// The same at a dynamic reference, as its object; null when it failed.
	TEX_obj* load_texture_obj(tex_fail_mode fail_mode, int flags, tex_load_time load_time, const std::string& path);
	// Binds the texture to the unit; an unknown reference is a fatal alert.
	void     bind_ref(int ref, int unit, int mode);
	// Gives up one use of a dynamic texture (freed by purge_unused_texes once unused); the uses left.
	int      release_texture(int ref);
	// Frees a manual texture at once; a dynamic one is a fatal alert.
	void     unload_texture(int ref);
	void     purge_unused_texes();	// frees the dynamic textures nobody uses
	// Frees every texture, manual and dynamic, while the context that holds
	// them is still current: the shell's last step before it drops the context.
	void     unload_all();
	float    scale_rat();	// the user's texture resolution as a scale: 1/32 to 1
	int      tot_vram();	// bytes of every texture plus the window's own buffer

	// A reference's texture, or null; what the queries below read (0 or empty when there is none).
	TEX_obj*    fetch_ref(int ref);
	TEX_obj*    get_known_obj(int ref) { return fetch_ref(ref); }	// fetch_ref under its old name
	float       tex_dx_vis(int ref);	// the picture's own width and height
	float       tex_dy_vis(int ref);
	float       tex_dx_tot(int ref);	// the texture's, padded
	float       tex_dy_tot(int ref);
	int         tex_vram(int ref);	// bytes it holds on the card
	int         tex_mode(int ref);	// its pixel format (TEX_RGBA, ...)
	int         has_alpha(int ref);	// 1 for a format with alpha
	int         tex_err(int ref);	// 1 when its load ended without a picture
	int         tex_loaded(int ref);	// 1 once its load ended, well or not
	int         tex_exists(int ref);	// 1 when the reference holds a texture
	std::string get_path(int ref);	// what it was loaded from
	int         ugly_reverse(TEX_obj* obj);	// the reference its path is loaded at, or -1

	// Loads that failed, counted per kind for the frame loop to report once;
	// muted kinds are not reported.
	void got_scene_load_fail() { scene_fail.fetch_add(1); }
	void got_plane_load_fail() { plane_fail.fetch_add(1); }
	void got_instl_load_fail() { instl_fail.fetch_add(1); }
	int  has_scene_load_fail() { return !scene_muted && scene_fail.fetch_add(0) > 0; }
	int  has_plane_load_fail() { return !plane_muted && plane_fail.fetch_add(0) > 0; }
	int  has_instl_load_fail() { return !instl_muted && instl_fail.fetch_add(0) > 0; }
	void reset_scene_load_fail() { scene_fail.fetch_sub(scene_fail.load()); }
	void reset_plane_load_fail() { plane_fail.fetch_sub(plane_fail.load()); }
	void reset_instl_load_fail() { instl_fail.fetch_sub(instl_fail.load()); }
	void mute_scene_load_fail() { scene_muted = 1; }
	void mute_plane_load_fail() { plane_muted = 1; }
	void mute_instl_load_fail() { instl_muted = 1; }
};

extern tman_class tman;	// the one texture manager

// The shell fills this in at start-up: a slow load on the main thread shows a
// line of progress through it; left empty, loads show nothing.
struct tman_hooks_t {
	void (*show_progress)(const std::string& message, float* progress);
};
extern tman_hooks_t tman_hooks;

void TEX_init();	// loads the blank texture every missing one draws as (start-up)

#endif
