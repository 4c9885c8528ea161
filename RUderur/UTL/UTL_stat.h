#ifndef UTL_STAT_H
#define UTL_STAT_H
// Named statistics, remote debugging commands and the profiler entry points.
// Both registries take entries from static initialisers of any unit.
#include <map>
#include <set>

// What a statistic counts, and so when reset_stats zeroes it.
enum UTL_stat_type {
	stat_memory = 0,
	stat_per_frame = 2,
	stat_debug_flag = 4
};

// Made by static initialisers and never unregistered: a statistic must live
// for the whole run. Not guarded: main thread, or a value only one thread writes.
class UTL_stat {
public:
	float         value;	// the statistic itself, unless value_ptr points elsewhere
	UTL_stat_type type;
	UTL_stat*     next;		// link of the waiting list
	float*        value_ptr;	// &value, or an outside float
	const char*   name;		// not copied

	UTL_stat(const char* name, UTL_stat_type type, float initial);	// name must be a literal: not copied
	UTL_stat(float* var, const char* name, UTL_stat_type type);	// shows *var, which must outlive it
	~UTL_stat();	// unregisters nothing

	static void init_stats();	// moves the waiting list into UTL_stat_all; later ones go there directly
	void publish();	// into UTL_stat_all now, before init_stats too
	static void reset_stats(UTL_stat_type type);	// zeroes `value` (not an outside float) of that type
};

// The published statistics by type; filled by init_stats and publish.
std::map<UTL_stat_type, std::set<UTL_stat*>>& UTL_stat_all();
UTL_stat* UTL_stat_waiting();		// head of the list built before init_stats, newest first

// A debugging command by number; made by static initialisers, never unlinked.
class UTL_remote_cmd {
public:
	UTL_remote_cmd* next;	// the list's next (older) command
	void          (*fn)();	// run on the invoking thread
	const char*     title;	// not copied
	int             id;	// 1, 2, ... in order of construction

	UTL_remote_cmd(const char* title, void (*fn)());	// linked at the list's head
	~UTL_remote_cmd();	// unlinks nothing: static lifetime only

	static void invoke(void* ref, int id);	// runs the command of that id; an unknown id does nothing; ref unused
	static void init_remote_cmds();	// marks the registry ready; nothing else
	void publish();	// nothing: kept for callers
};
void invoke_wrap(void* ref, int id);	// UTL_remote_cmd::invoke as a plain function
UTL_remote_cmd* UTL_remote_cmd_list();	// head of the command list, newest first

// The profiler's entry points: they do nothing in this build.
void UTL_profiler_init();
void UTL_profiler_start(const char* label);
void UTL_profiler_stop();

#endif
