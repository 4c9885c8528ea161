#include "main_registration.h"
#include "main_globals.h"
#include "io_utils.h"
#include "opensave.h"
#include "path_utils.h"
#include "small_file.h"
#include "UTL_log.h"
#include "utils.h"
#include "utils_records.h"
#include <cerrno>
#include <cstdio>
#include <vector>

std::string registration_file_path()
{
	std::string prefs;
	get_OS_abs_path(os_dir_prefs, prefs);
	if (prefs.empty()) return "";
	return prefs + "vantor_install.txt";
}

// A registration file holds some thousands of folders; a mark a few lines.
static const size_t registration_file_max = 4 << 20;
static const size_t mark_file_max = 64 << 10;

// Every line of a small file, each cut at its first CR or NUL: 0 when read,
// -1 when there is none, else why it was not (logged, and taken as absent).
static int read_lines(const std::string& path, size_t max_bytes, std::vector<std::string>& lines)
{
	std::string text;
	int r = small_file_read(path, max_bytes, text);
	if (r == 0) small_file_lines(text, lines);
	return r;
}

void locate_all_vantors()
{
	all_rootdecks.clear();
	std::string file = registration_file_path();
	if (file.empty()) {
		xer << "WARNING: registration of this rootdeck folder failed!\n";
		return;
	}
	std::vector<std::string> lines;
	if (read_lines(file, registration_file_max, lines) != 0) return;
	for (std::string l : lines) {
		if (l.empty()) continue;
		if (l[0] == '/' && !dir_exists(l)) continue;	// a deleted copy keeps its line, unoffered
		// Every flow writes into the folder it is offered: only a copy is
		// (a relative line names no folder of its own).
		if (l.back() != '/') l += '/';
		if (l[0] != '/' || (!path_is_to_a_sim(l) && !registration_unfinished(l, nullptr))) {
			xer << "The registered folder " << UTL_log_safe(l) << " is not an installed copy of Vantor; it is not offered.\n";
			continue;
		}
		all_rootdecks.push_back(l);
	}
}

void register_new_vantor()
{
	std::string file = registration_file_path();
	if (file.empty()) {
		xer << "WARNING: registration of this rootdeck folder failed!\n";
		return;
	}
	std::string text;
	const int r = small_file_read(file, registration_file_max, text);
	if (r > 0) {	// a file that may not be read is not written over either
		xer << "WARNING: could not append registration file: " << UTL_log_safe(file) << "\n";
		return;
	}
	std::vector<std::string> lines;
	small_file_lines(text, lines);
	for (const std::string& l : lines)
		if (l == dest_dir_path) return;
	// A file whose last line lost its line end must not glue two folders together.
	if (!text.empty() && text.back() != '\n') text += '\n';
	text += dest_dir_path + "\n";
	if (int err = small_file_write(file, text); err != 0)
		xer << "WARNING: could not append registration file: " << UTL_log_safe(file) << ": " << error_str(err) << "\n";
}

int path_is_to_a_sim(const std::string& folder)
{
	std::vector<std::string> names;
	std::vector<int> kinds;
	if (folder.empty()) return 0;
	opensave_getitems(folder, kind_any, names, kinds);	// a folder it cannot list lists nothing: no copy
	int seen = 0;
	static const char* const needed[4] = {"Airfoils", "Instructions", "Output", "Resources"};
	for (size_t i = 0; i < names.size() && i < kinds.size(); ++i) {
		if (kinds[i] != kind_folder) continue;
		for (int k = 0; k < 4; ++k)
			if (names[i].find(needed[k]) != std::string::npos) seen |= 1 << k;
	}
	return seen == 15;
}

static const char kUnfinishedMark[] = ".vantor_install_unfinished";

void registration_mark_unfinished(const std::string& folder, const char* flow)
{
	std::string text = std::string("Vantor Installer: an install into this folder began and has not finished.\nFLOW ") +
	                   flow + "\n";
	for (int lon = 0; lon < 36; ++lon)
		for (int lat = 0; lat < 18; ++lat)
			if (stg.tile_wanted[lon][lat]) text += "TILE " + std::to_string(lon) + " " + std::to_string(lat) + "\n";
	if (int err = small_file_write(folder + kUnfinishedMark, text); err != 0)
		xer << "WARNING: could not mark the install in " << UTL_log_safe(folder) << " as unfinished: " << error_str(err)
		    << "\n";
}

void registration_mark_finished(const std::string& folder)
{
	if (int err = small_file_remove(folder + kUnfinishedMark); err != 0)
		xer << "WARNING: could not remove the unfinished mark of " << UTL_log_safe(folder) << ": " << error_str(err)
		    << "\n";
}

int registration_unfinished(const std::string& folder, const char* flow, int restore_tiles)
{
	if (folder.empty()) return 0;
	std::vector<std::string> lines;
	if (read_lines(folder + kUnfinishedMark, mark_file_max, lines) != 0) return 0;
	bool ours = !flow;
	for (const std::string& l : lines)
		if (l.compare(0, 5, "FLOW ") == 0 && flow && l.substr(5) == flow) ours = true;
	if (!ours) return 0;
	if (restore_tiles)
		for (const std::string& l : lines) {
			int lon = -1, lat = -1;
			if (sscanf(l.c_str(), "TILE %d %d", &lon, &lat) == 2) UTIL_want_tile(lon, lat, 1);
		}
	return 1;
}

std::string registration_first_unfinished(const char* flow)
{
	for (const std::string& c : all_rootdecks)
		if (registration_unfinished(c, flow)) return c;
	return "";
}

std::string registration_parent_folder(const std::string& folder)
{
	std::string p = folder;
	if (p.size() > 1 && p.back() == '/') p.pop_back();
	size_t slash = p.rfind('/');
	if (slash == std::string::npos) return folder;
	return p.substr(0, slash + 1);
}

std::string registration_find_copy(const std::string& picked)
{
	std::string candidate = picked;
	if (candidate.empty() || candidate.back() != '/') candidate += '/';
	for (;;) {
		if (path_is_to_a_sim(candidate)) return candidate;
		std::string up = registration_parent_folder(candidate);
		if (up == candidate || up.empty()) return "";
		candidate = up;
	}
}
