#ifndef USER_FILES_H
#define USER_FILES_H
// The user's own files beside an install's destination, a picture of a tree
// to tell whether anything of them changed, and the install names that name
// no folder of their own. Header-only: include "../support/user_files.h".
#include "x_window.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A notes file, a photos folder and dot-files (a file and a folder) in `folder` (ending in "/").
inline void user_files_make(const std::string& folder)
{
	const std::string f = "'" + folder + "'";
	(void)system(("mkdir -p " + f + "photos " + f + ".config/app && printf 'call the bank\\n' > " + f +
	              "my_notes.txt && head -c 70000 /dev/urandom > " + f + "photos/p1.jpg && printf 'alias ll=ls\\n' > " +
	              f + ".bashrc && printf 'x=1\\n' > " + f + ".config/app/settings")
	                 .c_str());
}

// Every entry find(1) walks with `find_args` (folders, and tests such as a
// -prune): its kind, path, mode, and its link text or the MD5 of its bytes;
// equal pictures mean nothing was added, taken or changed.
inline std::string user_files_picture(const std::string& find_args)
{
	const std::string& folders = find_args;
	std::string out;
	FILE* p = popen(("find " + folders + " -printf '%y %p %m %l\\n' 2>&1 | LC_ALL=C sort; find " + folders +
	                 " -type f -exec md5sum {} + 2>&1 | LC_ALL=C sort")
	                    .c_str(),
	                "r");
	if (!p) return "";
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
	pclose(p);
	return out;
}

// Install names that are not the name of one folder, as a user may type them
// (a C1 control character among them: a paste brings it into the field), and
// as the program's log writes them.
static const struct {
	const char* typed;
	const char* logged;
} kNotOneFolder[] = {{"x/..", "x/.."}, {"..", ".."}, {".", "."}, {"a/b", "a/b"}, {"../x", "../x"},
                     {"x/../../Documents", "x/../../Documents"}, {"ctl\xc2\x85x", "ctl\\xc2\\x85x"}};

// Types `name` into the install name field of a destination screen in the
// window (the field's end at (750, 204) of the 800 by 600 window, y up), after
// erasing what it held. A name with a control character is pasted: a paste is
// the only way one comes in (xclip serves it for twice a wait's bound at most,
// from a file in `scratch`).
inline void user_files_type_name(const std::string& window, const std::string& name, const std::string& scratch)
{
	auto sh = [](const std::string& cmd) { return system(cmd.c_str()); };
	sh(x_timeout + "xdotool windowraise " + window + " mousemove --window " + window + " 750 396 click 1");
	sh(x_timeout + "xdotool windowfocus --sync " + window + " key --repeat 40 --delay 10 BackSpace");
	if (name.find("\xc2\x85") == std::string::npos) {
		sh(x_timeout + "xdotool windowfocus --sync " + window + " type --delay 60 '" + name + "'");
		return;
	}
	const std::string clip = scratch + "clip.txt";
	if (FILE* f = fopen(clip.c_str(), "wb")) {
		fputs(name.c_str(), f);
		fclose(f);
	}
	x_clipboard_put(clip);
	sh(x_timeout + "xdotool windowfocus --sync " + window + " key ctrl+v");
}

#endif
