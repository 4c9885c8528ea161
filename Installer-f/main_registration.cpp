#include "main_registration.h"
#include "main_globals.h"
#include "io_utils.h"
#include "opensave.h"
#include "path_utils.h"
#include "small_file.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "utils.h"
#include "utils_records.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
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

std::string registration_spelling(const std::string& line)
{
	std::string out;
	size_t i = 0;
	while (i < line.size()) {
		size_t slash = line.find('/', i);
		if (slash == std::string::npos) slash = line.size();
		const std::string part = line.substr(i, slash - i);
		// a doubled "/" (an empty part) and a "." part name the same folder
		if (part == "." || (part.empty() && i > 0)) {
			i = slash + 1;
			continue;
		}
		out += part;
		if (slash < line.size()) out += '/';
		i = slash + 1;
	}
	if (out.empty() && !line.empty() && line[0] == '/') out = "/";
	if (!out.empty() && out.back() != '/') out += '/';
	return out;
}

// A spelling with a ".." part names the folder it leads to on disk, found so;
// else it is kept.
static std::string without_climbs(const std::string& spelled)
{
	const std::string s = "/" + spelled;
	if (s.find("/../") == std::string::npos) return spelled;
	const std::string real = registration_real_folder(spelled);
	return real.empty() ? spelled : real;
}

std::string registration_real_folder(const std::string& path)
{
	if (path.empty()) return "";
	char* real = realpath(path.c_str(), nullptr);
	if (!real) return "";
	std::string r = real;
	free(real);
	struct stat st;
	if (stat(r.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
	if (r.back() != '/') r += '/';
	return r;
}

int registration_same_copy(const std::string& a, const std::string& b)
{
	if (a.empty() || b.empty()) return 0;
	if (registration_spelling(a) == registration_spelling(b)) return 1;
	// where both folders exist: the same folder, however it is reached
	struct stat sa, sb;
	if (a[0] != '/' || b[0] != '/' || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return 0;
	return S_ISDIR(sa.st_mode) && S_ISDIR(sb.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string registration_offered(const std::string& folder)
{
	for (const std::string& c : all_rootdecks)
		if (registration_same_copy(c, folder)) return c;
	return folder;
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
	for (const std::string& line : lines) {
		if (line.empty()) continue;
		if (line[0] == '/' && !dir_exists(line)) continue;	// a deleted copy keeps its line, unoffered
		// one spelling of each folder: its line as stored, without doubled "/" or "./" parts, ending in "/"
		const std::string l = without_climbs(registration_spelling(line));
		// Every flow writes into the folder it is offered: only a copy is
		// (a relative line names no folder of its own).
		if (l[0] != '/' || (!path_is_to_a_sim(l) && !registration_unfinished(l, nullptr))) {
			xer << "The registered folder " << UTL_log_safe(l) << " is not an installed copy of Vantor; it is not offered.\n";
			continue;
		}
		// One copy is offered once, however its lines spell it (a link to it is that copy).
		const std::string first = registration_offered(l);
		if (first != l || std::find(all_rootdecks.begin(), all_rootdecks.end(), l) != all_rootdecks.end()) {
			xer << "The registered folder " << UTL_log_safe(line) << " is the copy " << UTL_log_safe(first)
			    << " once more; it is offered once.\n";
			continue;
		}
		all_rootdecks.push_back(l);
	}
}

std::string register_new_vantor()
{
	std::string file = registration_file_path();
	if (file.empty()) {
		xer << "WARNING: registration of this rootdeck folder failed!\n";
		return T("there is no preferences folder to keep it in");
	}
	std::string text;
	const int r = small_file_read(file, registration_file_max, text);
	if (r > 0) {	// a file that may not be read is not written over either
		xer << "WARNING: could not append registration file: " << UTL_log_safe(file) << "\n";
		return r == small_file_is_link     ? T("it is a link")
		       : r == small_file_is_folder ? T("it is a folder")
		       : r == small_file_not_plain ? T("it is no plain file")
		       : r == small_file_too_big   ? T("it is too large")
		                                   : T("it cannot be read");
	}
	std::vector<std::string> lines;
	small_file_lines(text, lines);
	for (const std::string& l : lines)
		if (registration_same_copy(l, dest_dir_path)) return "";	// one copy, one line, however spelled
	// A file whose last line lost its line end must not glue two folders together.
	if (!text.empty() && text.back() != '\n') text += '\n';
	text += dest_dir_path + "\n";
	if (int err = small_file_write(file, text); err != 0) {
		xer << "WARNING: could not append registration file: " << UTL_log_safe(file) << ": " << error_str(err) << "\n";
		return error_str(err);
	}
	return "";
}

std::string registration_missing_text(const std::string& why)
{
	if (why.empty()) return "";
	const std::string file = registration_file_path();
	return UTL_string_sub(T("This copy is not in the list of installed copies (%1:list file%: %2:reason%), so the "
	                        "updater will not offer it: use its Find It button to pick the copy's folder, %3:copy folder%."),
	                      file.empty() ? std::string("vantor_install.txt") : file, why, dest_dir_path);
}

void registration_forget(const std::string& folder)
{
	std::string file = registration_file_path();
	if (file.empty() || folder.empty()) return;
	std::string text;
	if (small_file_read(file, registration_file_max, text) != 0) return;
	const std::string spelled = registration_spelling(folder);
	std::string kept;
	int removed = 0;
	for (size_t at = 0; at < text.size();) {
		size_t end = text.find('\n', at);
		end = end == std::string::npos ? text.size() : end + 1;
		const std::string raw = text.substr(at, end - at);
		at = end;
		std::vector<std::string> cut;
		small_file_lines(raw, cut);
		if (!cut.empty() && !cut[0].empty() && registration_spelling(cut[0]) == spelled) {
			++removed;
			continue;
		}
		kept += raw;	// every other line as it was stored
	}
	if (!removed) return;
	if (int err = small_file_write(file, kept); err != 0)
		xer << "WARNING: could not remove " << UTL_log_safe(folder) << " from the registration file "
		    << UTL_log_safe(file) << ": " << error_str(err) << "\n";
	else
		xer << "Removed " << UTL_log_safe(folder) << " from the registration file.\n";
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
	// the folder as the disk names it: its parents are then the folders above it
	// (a spelling with ".." climbs where the disk leads, not where the letters do)
	const std::string real = registration_real_folder(picked);
	std::string candidate = real.empty() ? registration_spelling(picked) : real;
	if (candidate.empty() || candidate.back() != '/') candidate += '/';
	for (;;) {
		if (path_is_to_a_sim(candidate)) return candidate;
		std::string up = registration_parent_folder(candidate);
		if (up == candidate || up.empty()) return "";
		candidate = up;
	}
}
