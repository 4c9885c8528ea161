#ifndef PATH_UTILS_H
#define PATH_UTILS_H
// Paths in one convention: "/" only, folders end in "/", UTF-8 bytes.
#include <cstdint>
#include <string>
#include "PLAT_files.h"

extern int g_case_sensitive;	// 1 when the volume of the application tells case apart

// Asked by the case repair before it takes a name of another case found on
// disk: `candidate` is the path up to and including that name. 1 when the name
// belongs to something else (a listed file of a copy), so the path is left as
// spelled. Empty: any name may be taken. Set and read from any thread.
typedef int (*path_case_taken_fn)(const std::string& candidate);
void path_set_case_taken(path_case_taken_fn fn);

// The folders get_OS_abs_path names.
enum os_dir_type {
	os_dir_app_folder = 0,
	os_dir_app_bundle = 1,
	os_dir_desktop    = 2,
	os_dir_desktop_b  = 3,
	os_dir_temp       = 4,
	os_dir_prefs      = 5
};

// A file reference: on Linux simply the path of an existing item.
struct FSRef { std::string path; };

// The two volume codes the file code gives or takes itself (error_str has
// the rest of their family).
enum { err_file_not_found = -43, err_duplicate_name = -48 };

// The path with "/" put at its end where it lacks one; empty stays empty.
std::string path_with_slash(std::string path);

// Repairs the case of path in place where the volume tells case apart (see
// findPath); a path of 500 bytes or more is left as it is.
void set_path_to_full(std::string& path);
// The same, as a new string.
std::string path_full(const std::string& path);
// The same; *absent is set true when the repair found nothing at the path it
// gives (no name as spelled, none of another case in its folder), false when
// something is there or the repair did not look.
std::string path_full(const std::string& path, bool* absent);
// Repairs the case of the components of a path that does not exist as spelled;
// a component that exists as spelled is kept.
void findPath(char* path);
// Tells the case repair that this program has just given `path` (a full path)
// its name, so that the listing it keeps of the folder stays current.
void path_case_placed(const std::string& path);
// A path that is not UTF-8 is read as Mac Roman; backslashes and ':' become '/'.
void set_path_to_right_dirchars(std::string& path);
// The folder, ending in "/"; out is left untouched when the system has none.
void get_OS_abs_path(os_dir_type which, std::string& out);
// The last component ("b/" of "a/b/" keeps its slash); the whole path when it has no "/".
void get_file_with_path(std::string& out, const std::string& path);
void get_path_with_path(std::string& out, const std::string& path);	// what is before get_file_with_path's part
// With name: ref is the parent folder and name the leaf, the folder must exist
// (-43, or -120 when not a folder). Without: the path itself must exist. 0 when so.
int  FilePathToFSRefAndName(const char* path, FSRef* ref, std::string* name);
int  FSRefToFilePath(FSRef* ref, std::string& out);	// the resolved absolute path: 0, or -1 (out untouched)
void ConvertPathToCFM(std::string& path);	// "/a/b/" as "a:b:", "/a/b" as "a:b"

short*  EndianFlipShort(short* p);	// swaps the two bytes in place; returns p
int32_t EndianFlipLong(int32_t* p);	// reverses the four bytes in place; returns the new value

// Loads a shared library by name; the handle goes to *out (dlclose'd when out is null).
// 0, or -50 (no name) or -37 (not loaded); with alert, a failure is a fatal alert.
int load_bundle_by_filename(const char* name, int alert, void** out);

#endif
