#ifndef TEX_OBJ_H
#define TEX_OBJ_H
// A texture known to the texture manager: its source, its GL texture, sizes
// and load state. Loads may run on the thread pool, so the state is atomic.
#include "UTL_threadpool.h"
#include <atomic>
#include <string>

// What a load that finds no usable file does: nothing, counts it for the
// scene, aircraft or install screen, or raises a fatal alert.
enum tex_fail_mode { tex_fail_silent = 0, tex_fail_scene = 1, tex_fail_plane = 2, tex_fail_instl = 3, tex_fail_alert = 4 };
// When a texture is loaded (tman's order of loading).
enum tex_load_time { tex_load_0 = 0, tex_load_1 = 1, tex_load_2 = 2 };

// Load flags of a texture: a colour code in the low three bits, then switches.
enum {
	tex_rgb = 1,
	tex_rgba = 2,
	tex_alpha = 3,
	tex_rgb_to_rgba = 4,		// RGB, promoted to RGBA when the PNG file has alpha
	tex_rgba_to_rgb = 5,		// RGBA, reduced to RGB when the PNG file has none
	tex_depth = 6,
	tex_bgra = 7,
	tex_colour_code = 0x7,
	tex_mipmaps = 0x8,
	tex_nearest = 0x10,		// nearest filtering, no mipmaps used
	tex_carried = 0x80,		// carried in the flag words as written, read by nothing
	tex_clamp = 0x100,		// clamp in S and T
	tex_clamp_s = 0x200,		// clamp in S only
	tex_half_float = 0x400,		// 16-bit floating-point internal format
	tex_sized_8bit = 0x800,		// RGB8, RGBA8; no hardware mipmaps
	tex_keep_size = 0x1000,		// no power-of-two rounding or check
	tex_no_pow2_warning = 0x2000,
	tex_double_res = 0x4000,	// double the resolution scale (at most 1)
	tex_halve_res = 0x8000,
	tex_full_res = 0x10000,		// ignore the user's resolution setting
	tex_via_scratch = 0x20000,	// decoded into the scratch image and uploaded from it
	tex_flags_all = 0x3FFFF		// a flag word with any other bit is refused
};

class TEX_obj;

// Picks the file and the largest scale a texture is loaded at, just before each
// load (on the loading thread); the texture owns and deletes it.
class TEX_evaluator {
public:
	TEX_obj* owner = nullptr;	// set by replace_evaluator
	virtual ~TEX_evaluator() {}
	// May change the path and lower the scale (starts at 1).
	virtual void adjust_request(std::string& path, float& scale) = 0;
};

// One texture; the texture manager owns it, loads may run on the pool.
class TEX_obj : public UTL_pool_task {
public:
	std::string                 path;	// the file, or "scratch_array..." for the scratch image; any extension of .dds, .png, .bmp is tried
	unsigned                    gl_name;	// the GL texture; 0: made at the first load. Written by a loader thread too
	int                         vis_dx = 0, vis_dy = 0;	// pixels of the picture as scaled; 2 x 2 after a failed load
	int                         tot_dx = 0, tot_dy = 0;	// pixels of the GL texture (the power of two holding vis_*)
	int                         vram = 0;	// bytes on the card; 0: no picture (the blank texture is bound instead)
	int                         gl_format;	// the pixel format uploaded (TEX_RGBA and so on)
	int                         flags;	// the load flags above; bits beyond tex_flags_all are a fatal alert at load
	tex_fail_mode               fail_mode;	// what a failed load does
	std::atomic<int>            loaded{0};	// 1 after the first load ended, whether or not it found a picture
	std::atomic<int>            queued{0};	// 1 while a load waits on or runs in the pool
	std::atomic<int>            refs{1};	// owners; a queued load holds one of its own
	std::atomic<TEX_evaluator*> evaluator{nullptr};	// owned; null: the path at full scale

	// Loads nothing yet; gl_name 0 asks the first load to make a name.
	TEX_obj(int gl_name, const std::string& path, int flags, tex_fail_mode fail_mode);
	virtual ~TEX_obj();	// deletes the GL texture (never the blank one) and the evaluator; on the context's thread
	bool        do_it() override;	// the pool's load: drops the load's reference, never asks to run again
	const char* get_debug_name() override { return path.c_str(); }	// the path, valid while the object lives

	// Decodes and uploads: 1 done, 0 no usable file (then the fail mode acts
	// and the blank texture stands in). Main thread or a loader thread with a
	// context; on a loader thread the picture goes into a new GL name.
	int  load();
	// Binds it on the unit (mode as TEX_bind_ref), or the blank texture until it has a picture.
	void bind(int unit, int mode);
	void retain();	// one more owner; a count that was not positive is a fatal alert
	int  release();	// the owners left; the caller deletes at 0. Below 0 is a fatal alert
	bool has_refs();	// false once every owner let go
	// The next load reads p; the picture loaded stays until then. Not while a load runs.
	void change_path(const std::string& p, tex_fail_mode m);
	void replace_evaluator(TEX_evaluator* e);	// takes e (null: none) and deletes the one before
	// Queues one load on the pool unless one is queued already; the load holds a reference.
	void queue_load(UTL_threadpool* pool);
	void nuke_all_refs() {}	// nothing: kept for callers of the old interface
	static int total_texes();	// live objects
	static int loaded_texes();	// objects with a picture on the card
};

extern int maxtexdim;	// the driver's largest side, as of the last load

// The scale (at most max_scale; 1 for mode 1, the scratch image) a dx x dy
// picture loads at under the user's setting, the flags and the driver's limit,
// and the scaled (vis) and power-of-two (tot) sizes. A size outside 1..2048 is a fatal alert.
float TEX_get_scale(const std::string& path, int flags, int dx, float max_scale, int dy, int* vis_dx, int* vis_dy,
                    int* tot_dx, int* tot_dy, int mode);
void  check_dxy(int value, std::string path);	// a side outside 1..2048 is a fatal alert naming path

// Binding through a per-unit cache of GL name and environment mode; main thread.
// Units 0-7 (others ignored); mode 0 is modulate, 26 keeps the unit's mode,
// others name the program's combine modes or a GL one.
void TEX_bind_ref(int gl_name, int unit, int mode);
// Forgets the cache: after any bind that did not go through it.
void TEX_reset_bind();
// The unit's environment colour, grey at `level` or the tint; a unit the driver lacks is ignored.
void TEX_set_blend_level(int unit, float level);
void TEX_set_tint(int unit, float r, float g, float b, float a);

// Capabilities the texture code asks of the GL layer: the capability record
// once filled, else the current context itself (units 1..8; size 2048 when it says nothing).
int  TEX_cap_max_texture_size();
int  TEX_cap_texture_units();
bool TEX_cap_combine();
bool TEX_cap_auto_mipmap();
bool TEX_cap_clamp_to_edge();
bool TEX_cap_anisotropy();

#endif
