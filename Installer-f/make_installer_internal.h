#ifndef MAKE_INSTALLER_INTERNAL_H
#define MAKE_INSTALLER_INTERNAL_H
// The builder's state between its units: its options as it reads them, the
// content-folder paths, what the scan found and the disc being written.
#include "make_installer.h"
#include <set>
#include <string>
#include <vector>

// The options of the runs to come (make_installer_set_options), and the names
// the builder reads them by.
extern make_installer_options g_build_options;
extern const int&         build_type;
extern const std::string& old_dir_path;
extern const std::string& src_fold;
extern const std::string& dst_fold_base;
extern const int&         release_number;
extern const float&       dvd_limit_kb;
extern const int&         make_installer_workers;

extern int reg;	// the set number the progress strip shows
extern std::string dst_folder;	// the output folder of the disc being written (set_dest_dvd)
extern std::string sim_name;	// the set's name: its folder in the output
extern std::string build_name[3];	// the disc sets' names
extern std::string ALL_str, APL_str, WIN_str, LIN_str;	// the platform folders below the master root
// The content folders below the master root, built from src_fold.
extern std::string str_all_fold, str_apl_fold, str_win_fold, str_LIN_fold, str_ins_fold, str_wpn_fold,
	str_afl_fold, str_acf_fold, str_pfc_fold, str_res_fold, str_out_fold, str_cus_fold, str_glo_fold,
	str_plug, str_redt, str_orbt, str_erth1, str_erth2, str_mars, str_moon;

// Set once the scan met the content folder of the same name.
extern int found_all_fold, found_apl_fold, found_win_fold, found_LIN_fold, found_ins_fold, found_wpn_fold,
	found_afl_fold, found_acf_fold, found_res_fold, found_out_fold, found_cus_fold, found_glo_fold,
	found_plug, found_redt, found_orbt;

extern std::vector<std::string> comp_files;	// the scan's files to archive, in scan order
extern std::set<std::string>    comp_paths;	// the output folders they need
extern int num_files_rec, num_files_use, num_files_com;	// files met, kept, archived

// One reason the scan found why an entry of the master cannot go into a set:
// the entry's path, the reason and what the entry showed (a link's text, a
// system error), empty when the reason says it all.
struct master_refusal {
	std::string path, reason, detail;
};
// Every refusal of the last scan, in scan order; the run stops on them once,
// after the whole tree was scanned and before anything is written.
extern std::vector<master_refusal> master_refusals;
// Empty files the last scan met (paths below the master root): they never
// enter a set, and a release that drops one says so.
extern std::set<std::string> master_empty_files;
// Entries of the last scan whose names begin with "." (paths below the master
// root, a folder's with its "/"): they never enter a set, and the run names them.
extern std::vector<std::string> master_left_out;

// A disc set prepares the folders of discs 0 to this one: at most six discs.
enum { dvd_last_disc = 5 };
extern int   dvd_now;		// the disc being filled
extern float zip_size_dvd;	// kB of archives on it so far

// Set by an interrupt: the run stops as "q" does.
extern volatile int make_installer_interrupted;

#endif
