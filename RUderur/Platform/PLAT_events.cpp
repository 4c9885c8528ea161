// SDL events become the shell's event records.
#include "PLAT_events.h"
#include "PLAT_gl.h"
#include <SDL.h>
#include <cmath>
#include <csignal>

// Set by the first exposure so that later ones give no update; PLAT_events_reset clears it for a
// new window.
static int s_exposed = 0;
// Written only by the handler; volatile sig_atomic_t so the main thread reads what the handler
// stored.
static volatile sig_atomic_t s_quit_signal = 0;
// Becomes 1 once the quit event is in SDL's queue, so one signal queues only one quit.
static int s_quit_queued = 0;

// Only notes the signal: the quit is queued on the main thread, where SDL may be called.
static void on_quit_signal(int sig) { s_quit_signal = sig; }

void PLAT_catch_quit_signals()
{
	struct sigaction sa = {};
	sa.sa_handler = on_quit_signal;
	sigemptyset(&sa.sa_mask);
	// SA_RESETHAND puts the default action back after the first signal, so a second one ends the
	// program; SA_RESTART keeps interrupted calls going.
	sa.sa_flags = SA_RESTART | SA_RESETHAND;
	for (int sig : {SIGINT, SIGTERM}) (void)sigaction(sig, &sa, nullptr);	// valid signals and a valid record: it cannot fail
}

int PLAT_quit_signal() { return s_quit_signal; }

void PLAT_events_reset() { s_exposed = 0; }

static unsigned mods_from(Uint16 m)
{
	unsigned r = 0;
	if (m & KMOD_GUI) r |= PLAT_mod_cmd;
	if (m & KMOD_SHIFT) r |= PLAT_mod_shift;
	if (m & KMOD_CAPS) r |= PLAT_mod_caps;
	if (m & KMOD_ALT) r |= PLAT_mod_option;
	if (m & KMOD_CTRL) r |= PLAT_mod_control;
	return r;
}

unsigned PLAT_modifiers()
{
	// Before video is initialised there is no modifier state to ask, so 0.
	return SDL_WasInit(SDL_INIT_VIDEO) ? mods_from((Uint16)SDL_GetModState()) : 0;
}

static int window_index(Uint32 id)
{
	SDL_Window* w = SDL_GetWindowFromID(id);
	// 1 for the window that handle 1 names, 0 for any other window or an unknown id.
	return (w && w == (SDL_Window*)PLAT_window_handle(1)) ? 1 : 0;
}

int PLAT_convert_event(const SDL_Event& e, PLAT_event* out)
{
	*out = PLAT_event();
	// An event the switch does not pick keeps PLAT_ev_null from the reset record, and the peek
	// loop drops it.
	out->time_ms = e.common.timestamp;
	switch (e.type) {
	case SDL_QUIT:
		out->what = PLAT_ev_quit;
		break;
	case SDL_WINDOWEVENT:
		out->window = window_index(e.window.windowID);
		switch (e.window.event) {
		case SDL_WINDOWEVENT_CLOSE:
			out->what = PLAT_ev_quit;
			break;
		case SDL_WINDOWEVENT_EXPOSED:
			// Only the first: every later one would reset the window and its focus.
			if (!s_exposed) out->what = PLAT_ev_update;
			s_exposed = 1;
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			out->what = PLAT_ev_activate;
			out->modifiers = PLAT_mod_active;
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			out->what = PLAT_ev_activate;
			break;
		}
		break;
	case SDL_MOUSEMOTION:
		out->what = PLAT_ev_motion;
		out->h = e.motion.x;
		out->v = e.motion.y;
		out->window = window_index(e.motion.windowID);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		out->what = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_ev_mouse_down : PLAT_ev_mouse_up;
		out->h = e.button.x;
		out->v = e.button.y;
		// Any other button, side buttons included, counts as primary.
		out->button = e.button.button == SDL_BUTTON_RIGHT ? 2 : e.button.button == SDL_BUTTON_MIDDLE ? 3 : 1;
		out->window = window_index(e.button.windowID);
		out->modifiers = PLAT_modifiers();
		break;
	case SDL_MOUSEWHEEL: {
		out->window = window_index(e.wheel.windowID);
		// Vertical steps win over horizontal; a flipped device's sign is turned back so that steps
		// mean the same on every device.
		int steps = e.wheel.y ? e.wheel.y : e.wheel.x;
		if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
		if (steps) {
			out->what = PLAT_ev_wheel;
			out->message = (unsigned)steps;
		} else {
			// a fraction of a step from a smooth device
			float p = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.preciseX;
			// Counted in quarter steps: preciseY 0.3 gives 1, while 0.1 rounds to 0 and leaves the
			// event null.
			int q = (int)lroundf(p * 4.0f);
			if (q) {
				out->what = PLAT_ev_scroll;
				out->message = (unsigned)q;
			}
		}
		break;
	}
	case SDL_TEXTINPUT:
		out->what = PLAT_ev_text;
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP: {
		out->what = e.type == SDL_KEYUP ? PLAT_ev_key_up : e.key.repeat ? PLAT_ev_auto_key : PLAT_ev_key_down;
		int sym = e.key.keysym.sym;
		// Only symbols from 1 to 127 become the character. For 'a' (97) with scancode 4, message
		// is 97 | 4 << 8 = 1121.
		unsigned ch = (sym > 0 && sym < 128) ? (unsigned)sym : 0;
		out->message = ch | (((unsigned)e.key.keysym.scancode & 0xFF) << 8);
		out->modifiers = mods_from(e.key.keysym.mod);
		out->scancode = e.key.keysym.scancode;
		out->sym = sym;
		out->window = window_index(e.key.windowID);
		break;
	}
	}
	return out->what;
}

static SDL_Event s_peeked;

int PLAT_peek_event(PLAT_event* out, int timeout_ms)
{
	if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
	if (s_quit_signal && !s_quit_queued) {
		SDL_Event quit = {};
		quit.type = SDL_QUIT;
		s_quit_queued = SDL_PushEvent(&quit) == 1;	// a full queue: pushed again at the next look
	}
	// A false wait means the timeout passed with nothing queued; a negative timeout skips the
	// wait.
	if (timeout_ms >= 0 && !SDL_WaitEventTimeout(nullptr, timeout_ms)) return 0;
	while (SDL_PeepEvents(&s_peeked, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
		if (PLAT_convert_event(s_peeked, out) != PLAT_ev_null) {
			// raw points at s_peeked, the static copy, which the next peek overwrites.
			out->raw = &s_peeked;
			return 1;
		}
		PLAT_take_event();	// what the shell does not take
	}
	return 0;
}

void PLAT_take_event()
{
	SDL_Event gone;
	// Removes the head of the queue, the event the last peek left there.
	SDL_PeepEvents(&gone, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void PLAT_flush_events()
{
	if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
	// Pumping first moves pending display events into the queue, so they are dropped too.
	SDL_PumpEvents();
	SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
