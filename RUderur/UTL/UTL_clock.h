#ifndef UTL_CLOCK_H
#define UTL_CLOCK_H
// The frame timer xtim: elapsed seconds, frame period, tick flags, mouse gestures.
#include <string>

// Written by xtim_update once a frame on the main thread; read there.
class xtim_class {
public:
	int   first_frame;	// 1 until the shell's first frame ends
	float sim_speed;	// prd_sim is the main window's period times this
	float prd_frame;	// the frame period estimate, seconds (0.001 to 0.053)
	float prd_frame_2;	// always set with prd_frame, to its value
	float prd_sim;	// simulated seconds a frame
	float time_ratio;	// the last correction of the estimate, 0.5 to 1.5
	int   frame_count;	// frames drawn, counted by the shell
	float elapsed;	// seconds since the first update
	float sim_time;	// the simulated clock; nothing here advances it
	float day_of_year;	// 0 is 1 January, no leap years; starts at 90
	// Set for the one update when its period has passed since it last fired:
	// tick01 every 10 s, 02 5 s, 05 2 s, 1 1 s, ... 40 every 1/40 s; sim_ on sim_time, act_ on elapsed.
	int   sim_tick01, sim_tick02, sim_tick05, sim_tick1, sim_tick2, sim_tick5, sim_tick10, sim_tick20, sim_tick40;
	int   act_tick01, act_tick02, act_tick05, act_tick1, act_tick2, act_tick5, act_tick10, act_tick20, act_tick40;

	xtim_class();	// a 50 Hz estimate, nothing elapsed
	// The clocks, the period estimates, the ticks, and the mouse gestures of mnw; once a frame.
	void xtim_update();
	// Microseconds since the first call, from xtim_clock_source; any thread.
	static unsigned long long microsecs();
	// Microseconds since the time in *slot, which it then sets to now; a null
	// slot uses one shared with profile_chart.
	static int del_time(unsigned long long* slot);
	// With profiling on, logs label and the time since the last chart or del_time call; finish_line ends the log line.
	static void profile_chart(std::string label, int finish_line);
	void current_month_day(int* month, int* day);	// month 0..11, day 1..31, from day_of_year
	// Whole hours, the minutes and the seconds left over (all truncated).
	static void xtim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs);
};

extern xtim_class xtim;	// the one frame clock

// The monotonic microsecond source behind microsecs(), the one clock a test
// replaces: a clock of its own put here before the first clock call, or
// followed by xtim_reset_statics (microsecs counts from that moment).
extern unsigned long long (*xtim_clock_source)();

// Puts the update's statics (estimates, counters, last firing times, mouse
// position, origin) back to their start-up values; for tests.
void xtim_reset_statics();

#endif
