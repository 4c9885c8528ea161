#include "small_file.h"
#include "land_file.h"
#include "io_utils.h"
#include "UTL_log.h"
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Logs why the file at path is not read, once for each path and kind: a
// screen may look at the same file at every frame.
static int refuse(const std::string& path, int kind, const std::string& what)
{
	static std::mutex lock;
	static std::set<std::pair<std::string, int>> told;
	{
		std::lock_guard<std::mutex> hold(lock);
		if (!told.insert(std::make_pair(path, kind)).second) return kind;
	}
	xer << UTL_log_safe(path) << " " << what << ": it is taken as absent.\n";
	return kind;
}

int small_file_read(const std::string& path_in, size_t max_bytes, std::string& out)
{
	out.clear();
	const std::string path = path_full(path_in);
	// no link followed, and a pipe opens without a writer instead of waiting for one
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0) {
		int e = errno;
		if (e == ENOENT || e == ENOTDIR) return -1;
		struct stat st;
		if (e == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
			return refuse(path, small_file_is_link, "is a link");
		return refuse(path, small_file_unreadable, "cannot be read (" + error_str(e) + ")");
	}
	struct stat st;
	int kind = 0;
	std::string what;
	if (fstat(fd, &st) != 0) kind = small_file_unreadable, what = "cannot be read (" + error_str(errno) + ")";
	else if (S_ISDIR(st.st_mode)) kind = small_file_is_folder, what = "is a folder";
	else if (!S_ISREG(st.st_mode)) kind = small_file_not_plain, what = "is no plain file";
	else if ((uint64_t)st.st_size > max_bytes)
		kind = small_file_too_big, what = "holds " + std::to_string((long long)st.st_size) + " bytes, more than " +
		                                  std::to_string((unsigned long long)max_bytes);
	if (!kind) {
		out.resize((size_t)st.st_size);
		size_t got = 0;
		// a file that grows while read stops at its bound all the same
		char extra;
		for (;;) {
			char* at = got < out.size() ? &out[got] : &extra;
			size_t want = got < out.size() ? out.size() - got : 1;
			ssize_t n = read(fd, at, want);
			if (n < 0 && errno == EINTR) continue;
			if (n < 0) {
				kind = small_file_unreadable, what = "cannot be read (" + error_str(errno) + ")";
				break;
			}
			if (n == 0) break;
			if (at == &extra) {
				kind = small_file_too_big, what = "grew past " + std::to_string((unsigned long long)max_bytes) + " bytes";
				break;
			}
			got += (size_t)n;
		}
		out.resize(got);
	}
	(void)close(fd);	// read only
	if (kind) {
		out.clear();
		return refuse(path, kind, what);
	}
	return 0;
}

int small_file_write(const std::string& path, const std::string& bytes)
{
	land_file f(path);
	int err = f.open();
	if (!err) err = f.write(bytes.data(), bytes.size());
	if (!err) {
		f.set_mode(0644);
		err = f.land();
	}
	return err;
}

int small_file_remove(const std::string& path_in)
{
	const std::string path = path_full(path_in);
	struct stat st;
	if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
	if (S_ISDIR(st.st_mode)) {
		xer << UTL_log_safe(path) << " is a folder: it is left as it is.\n";
		return EISDIR;
	}
	if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
		xer << UTL_log_safe(path) << " is no plain file: it is left as it is.\n";
		return EINVAL;
	}
	if (unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
	return 0;
}

void small_file_lines(const std::string& text, std::vector<std::string>& lines)
{
	std::string line;
	bool cut = false;	// past the first CR or NUL of this line
	for (char c : text) {
		if (c == '\n') {
			lines.push_back(line);
			line.clear();
			cut = false;
		} else if (c == '\r' || c == 0) {
			cut = true;
		} else if (!cut) {
			line += c;
		}
	}
	if (!line.empty()) lines.push_back(line);
}
