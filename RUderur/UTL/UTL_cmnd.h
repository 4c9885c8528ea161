#ifndef UTL_CMND_H
#define UTL_CMND_H
// The command registry: named commands that key bindings press and release.
#include <map>
#include <string>
#include <vector>

enum { cmnd_nothing = 0, cmnd_quit = 1 };

// The built-in commands; the key bindings take each one's default key and
// modifier mask from here (key 0: no default key).
struct cmnd_default_struct {
	const char* id;		// the enum's name, "cmnd_quit"
	const char* path;	// "sim/operation/quit": the name bindings and lookups use
	const char* desc;	// shown beside the path in listings
	int         type;	// 2 a plain command, 3 the do-nothing one
	int         key;
	int         modifiers;
};
extern const cmnd_default_struct default_commands[2];	// indexed by cmnd_nothing, cmnd_quit

// A command is its index in the parallel lists; main thread only.
class cmnd_class {
public:
	std::vector<std::string> cmnd_ids;	// "DYNAMIC" for one added at run time
	std::vector<std::string> cmnd_paths;
	std::vector<std::string> cmnd_descs;
	std::vector<int>         cmnd_types;
	std::vector<int>         press_counts;	// presses not yet released; above 0: held
	std::map<std::string, int> cmnd_aliases;	// other names for an index, looked up first

	cmnd_class();	// the built-in commands, at their enum indices
	int  add_cmd(const std::string& path, const std::string& desc);	// its new index; a path twice is two commands
	void alias_cmd(const std::string& name, int index);	// name finds index too; a later alias of a name replaces it
	int  get_cmnd_by_name(const std::string& name);	// cmnd_nothing when no path or alias matches
	// The distinct next components below prefix ("sim/" gives "operation/"), in order of first use.
	void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out);
	// The paths holding every blank-separated word of filter, case ignored.
	void get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out);
	// Extends text to the longest prefix common to the paths it begins; 0 (text unchanged) when none does.
	int  tab_complete_cmnd(std::string& text);
	// cmd must be a valid index: it is not checked. The quit command sets app_done.
	void press_one(int cmd);
	void release_one(int cmd);	// zeroes cmnd_duration; the count never goes below 0
	void press_always(int cmd);	// each frame a command is held: adds the frame period to cmnd_duration
	void single_press(int cmd);	// a press and its release
	int  get_plane_focus();	// a number only kept for callers; 0 at start
	void set_plane_focus(int focus);
};

extern cmnd_class cmnd;	// the one registry
extern float      cmnd_duration;	// seconds the current command has been held

#endif
