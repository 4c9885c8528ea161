// Where a set may be written: into folders of its own, apart from the master,
// reached without passing a link, so that nothing lands outside the output
// or in the master (where the next build would take it for the product).
#include "make_installer_internal.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

typedef std::pair<dev_t, ino_t> folder_id;

static std::string without_slash(std::string path)
{
	while (path.size() > 1 && path.back() == '/') path.pop_back();
	return path;
}

// The folders from `path` up to the root, by identity, links followed: the
// first is the nearest that exists at or above `path` (where a missing output
// would be made). Empty when not even the folder it runs in can be found.
static std::vector<folder_id> folders_up_from(const std::string& path)
{
	std::string p = without_slash(path);
	char* real;
	while (!(real = realpath(p.c_str(), nullptr))) {
		if (p == "." || p == "/") return {};
		const size_t slash = p.rfind('/');
		p = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
	}
	std::string r = real;
	free(real);
	std::vector<folder_id> up;
	for (struct stat st; stat(r.c_str(), &st) == 0;) {
		up.emplace_back(st.st_dev, st.st_ino);
		if (r == "/") break;
		const size_t slash = r.rfind('/');
		r = slash == 0 ? "/" : r.substr(0, slash);	// a real path: its text's parent is the folder's
	}
	return up;
}

static bool among(const std::vector<folder_id>& ids, const folder_id& id)
{
	for (auto& i : ids)
		if (i == id) return true;
	return false;
}

static std::string link_text(const std::string& path)
{
	char buf[4096];
	const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
	return n < 0 ? std::string(strerror(errno)) : std::string(buf, (size_t)n);
}

static std::string link_fault(const std::string& path)
{
	return "a link stands in the output at " + path + " (to " + link_text(path) +
	       "): a set is written only into folders of its own, never through a link";
}

// The first link in the folder `folder` or anywhere below it, as a reason; a
// folder that cannot be read could hide one and is a reason too.
static std::string link_below(const std::string& folder)
{
	std::vector<std::string> todo{folder};
	while (!todo.empty()) {
		const std::string f = todo.back();
		todo.pop_back();
		DIR* d = opendir(f.c_str());
		if (!d) return "the folder " + f + " of the output cannot be read: " + strerror(errno);
		std::string found;
		while (struct dirent* e = readdir(d)) {
			const std::string name = e->d_name;
			if (name == "." || name == "..") continue;
			unsigned char type = e->d_type;
			struct stat st;
			if (type == DT_UNKNOWN && lstat((f + name).c_str(), &st) == 0)
				type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
			if (type == DT_LNK) {
				found = link_fault(f + name);
				break;
			}
			if (type == DT_DIR) todo.push_back(f + name + "/");
		}
		(void)closedir(d);	// read only
		if (!found.empty()) return found;
	}
	return "";
}

std::string make_installer_output_fault(const make_installer_options& o, const std::string& runs_in)
{
	const std::string out = without_slash(o.dst_fold_base);
	struct stat st;
	const bool there = lstat(out.c_str(), &st) == 0;
	if (there && S_ISLNK(st.st_mode) && stat(out.c_str(), &st) != 0)
		return "the output " + o.dst_fold_base + " is a link to nothing (to " + link_text(out) + ")";
	const std::vector<folder_id> master = folders_up_from(o.src_fold), at_out = folders_up_from(out);
	const std::string what = "the output " + o.dst_fold_base;
	if (master.empty() || at_out.empty()) return what + " or the master tree " + o.src_fold + " cannot be found";
	if (there && at_out.front() == master.front())
		return what + " is the master tree " + o.src_fold + " itself: the set would land in the master";
	if (among(at_out, master.front()))
		return what + " lies in the master tree " + o.src_fold + ": the set would land in the master";
	if (there && among(master, at_out.front()))
		return what + " holds the master tree " + o.src_fold + ": the set goes into a folder of its own";
	if (!runs_in.empty() && among(folders_up_from(runs_in), master.front()))
		return "it runs in " + runs_in + ", in the master tree " + o.src_fold +
		       ", and its log would land there: run it from a folder outside the master";
	if (o.build_type == 0 || !there) return "";	// an update set needs a new output, checked as the run starts

	const std::string name = make_installer_set_name(o.build_type);
	for (int disk = 0; disk <= dvd_last_disc; ++disk) {
		const std::string d = out + "/disk_" + std::to_string(disk) + "/";
		for (const std::string& f : {d, d + name + "/"}) {
			if (lstat(without_slash(f).c_str(), &st) != 0) continue;
			if (S_ISLNK(st.st_mode)) return link_fault(without_slash(f));
			if (!S_ISDIR(st.st_mode)) return without_slash(f) + " in the output is no folder: the set makes a folder there";
		}
		if (disk == 0)
			for (const std::string& f : {d + "dvd_version.txt", d + name + "/directory.txt", d + name + "/directory.txt.zip"})
				if (lstat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
					return f + " in the output is a folder: the set writes a file there";
		if (lstat(d.c_str(), &st) == 0) {
			const std::string why = link_below(d);
			if (!why.empty()) return why;
		}
	}
	return "";
}
