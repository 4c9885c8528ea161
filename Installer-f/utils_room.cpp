// The room a run needs on a disk, counted as the disk will hold what it
// writes: the one rule of the disk check and of the full-disk texts.
#include "utils.h"
#include "utils_internal.h"
#include "io_utils.h"
#include <algorithm>
#include <map>
#include <sys/stat.h>

// The listing gives sizes in whole kB of 1000 bytes, rounded down.
static uint64_t listed_bytes_at_most(float kb) { return kb > 0 ? (uint64_t)kb * 1000 + 999 : 999; }

static uint64_t in_blocks(uint64_t bytes, uint64_t block) { return (bytes + block - 1) / block * block; }

// A folder's entry for a name: its header and the name, in 4-byte steps, as
// the common file systems keep them.
static uint64_t entry_bytes(size_t name_length) { return (8 + name_length + 3) / 4 * 4; }

std::string UTIL_existing_folder(const std::string& path)
{
	std::string p = path;
	while (!p.empty()) {
		struct stat st;
		if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return p.back() == '/' ? p : p + "/";
		if (p == "/") break;
		if (p.back() == '/') p.pop_back();
		size_t slash = p.rfind('/');
		if (slash == std::string::npos) return "";
		p.erase(slash + 1);
	}
	return "";
}

static bool device_of(const std::string& path, dev_t& dev)
{
	struct stat st;
	const std::string at = UTIL_existing_folder(path);
	if (at.empty() || stat(at.c_str(), &st) != 0) return false;
	dev = st.st_dev;
	return true;
}

uint64_t UTIL_room_bytes(const std::string& copy, const std::string& where, const std::vector<int>& files)
{
	dev_t here = 0, dev = 0;
	if (!device_of(where, here)) return 0;
	const bool copy_here = device_of(copy, dev) && dev == here;
	const bool temp_here = device_of(temp_path, dev) && dev == here;
	uint64_t total = 0, free_bytes = 0, block = 0;
	if (get_free_space(UTIL_existing_folder(where) + ".", &total, &free_bytes, &block) != 0 || block == 0) block = 4096;
	uint64_t room = 0, archive = 0;
	std::map<std::string, uint64_t> folders;	// below the copy: the bytes of the entries the run adds to each
	auto add_entry = [&](const std::string& path) {	// to its folder; true when that folder was not met before
		const size_t slash = path.rfind('/');
		const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
		const bool first = !folders.count(folder);
		folders[folder] += entry_bytes(path.size() - (slash == std::string::npos ? 0 : slash + 1));
		return first;
	};
	for (int f : files) {
		if (f < 0 || f >= (int)sim_info.size()) continue;
		const file_version_struct& v = sim_info[f].versions.back();
		archive = std::max(archive, listed_bytes_at_most(v.kb1));
		if (!copy_here) continue;
		room += in_blocks(listed_bytes_at_most(v.kb2), block);
		// a file that is there already keeps its entry: the new one is renamed over it
		if (v.sig_have != "NONE" && !v.sig_have.empty()) continue;
		std::string rel = v.path;
		trim_dest_folder(rel);
		// each folder met for the first time is an entry in the one above
		for (bool first = add_entry(rel); first && rel.find('/') != std::string::npos; first = add_entry(rel))
			rel.erase(rel.rfind('/'));
	}
	for (const auto& f : folders) {
		// a folder the run makes takes a block at least; one that is there, what it grows by
		struct stat st;
		const bool made = stat((copy + f.first).c_str(), &st) != 0;
		room += std::max(in_blocks(f.second, block), made ? block : 0);
	}
	// the largest archive lies in the run's folder while it is unpacked
	return room + (temp_here ? in_blocks(archive, block) : 0);
}

float UTIL_more_room_kb(const std::string& copy, const std::string& where, const std::vector<int>& files)
{
	const uint64_t need = UTIL_room_bytes(copy, where, files);
	uint64_t total = 0, free_bytes = 0;
	if (get_free_space(UTIL_existing_folder(where) + ".", &total, &free_bytes) != 0) free_bytes = 0;
	return need > free_bytes ? (float)((need - free_bytes) / 1000.0) : 0;
}

uint64_t UTIL_install_room_bytes(const std::string& copy)
{
	UTIL_room_record& r = g_engine.room;
	if (r.copy != copy || r.counted != r.chosen) {
		r.copy = copy;
		r.counted = r.chosen;
		r.bytes = UTIL_room_bytes(copy, copy, r.files);
	}
	return r.bytes;
}

float UTIL_download_kb() { return stg.total_kb_download + 0.5f * (float)stg.files_to_install; }
