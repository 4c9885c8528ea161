#ifndef MAKE_INSTALLER_H
#define MAKE_INSTALLER_H
// The maker's release-set builder: scans a master tree, archives every file,
// cuts the set across discs and writes the directory and disc marker files.
#include <string>

// What one run of the builder makes and from what. The defaults are the
// build machine's; make_release fills them from its command line.
struct make_installer_options {
	int         build_type = 0;	// set kind: 0 update set for the web servers, 1 product disc set, 2 "Mars", 3 "Moon"
	std::string src_fold = "/VOLUMES/-VANTOR9-/-build-rsrc-/Rootdeck Reference/";	// the master root, ends in "/"
	std::string dst_fold_base = "/VOLUMES/-VANTOR9-/-upload-/";	// the output root, ends in "/"
	// the previous release's directory file, read by an update set alone
	std::string old_dir_path = "/VOLUMES/-VANTOR9-/-build-rsrc-/directory920rc4.txt";
	int         release_number = 92102;	// written on every new line (one build per number)
	float       dvd_limit_kb = 7670000.0f;	// a disc is cut after the file that takes it past this
	// Worker threads that archive the files of a set: -1 one per processor, 0
	// none (each file on the main thread, one after another). The directory
	// file and the archives are the same whichever it is.
	int         workers = -1;
};

// Takes the options for what follows and rebuilds the content-folder paths from them.
void make_installer_set_options(const make_installer_options& options);
// Makes the set the options ask for, then shows the maker's checklist; the
// count of files archived.
int  make_installer_run(const make_installer_options& options);

// Scans one folder of the master and everything below it.
void pref_level(const std::string& folder);
// 1 when the file belongs to the current set; need_readable (with a first
// argument of 0) also asks for a non-empty file that opens, never opening
// anything but a plain file.
int  is_good_file(std::string path, int, int need_readable);
// Points dst_folder at a disc's folder (disc sets only).
void set_dest_dvd(int disk);
// Records every folder the set needs that the scan did not meet as a refusal.
void check_required_folders();
// Stops the run when the scan refused anything: every refusal goes to the
// log, a count per reason and the first few to the terminal and the alert.
void stop_on_refusals();

// Reads the previous release's directory file at `path` as a file the user
// named is read (its kind looked at first, no pipe waited on, within the
// bound of a directory file) into `text`: empty when it may be used, else
// what follows its name in the reason ("is a folder", "cannot be used: ...").
std::string make_installer_read_previous(const std::string& path, std::string& text);

// Why a set of these options cannot be written where they say, told before
// anything is read or written; empty when it can. The output and the master
// are told apart by identity (device and inode), however they are spelled:
// the output may not be the master, lie in it or hold it, nor may the folder
// `runs_in` (where the logs go) lie in the master. In an existing output of a
// disc set, no link may stand in the discs' folders, a disc's folder and its
// set's folder must be folders, and the directory and marker files' names no
// folders: the set is written only into folders of its own.
std::string make_installer_output_fault(const make_installer_options& options, const std::string& runs_in);

// The name of the set a build type makes: its folder in the output.
std::string make_installer_set_name(int build_type);

// Makes the set of build_type, then shows the maker's checklist.
void build_install();
// Makes the whole set: checks the master, archives it, writes the directory.
void sub_install();
// Archives one source file on the calling thread and writes its lines.
void comp_file(std::string path);
// Stops the archive workers and drops what they hold; nothing when none run.
void make_installer_stop_workers();
// Turns a path below the master root into its history key, in place.
void chop_platform(std::string& path, int os);
// The platform code of a path below the master root; -1 when its first
// folder is none of the four platform folders.
int  platform_code_for(const std::string& rel);
// A Windows program of the master (a full path): an ".exe" below its Windows folder.
bool is_windows_exe(const std::string& path);

// Progress strip and the abort key: drawn in the window when one exists,
// else printed; "q" in the window or an interrupt stops the run.
void make_installer_progress(const std::string& line1, const std::string& line2);
// A report to the maker: on the terminal and in the log.
void make_installer_say(const std::string& text);

#endif
