#include "small_file.h"
#include "land_file.h"
#include "io_utils.h"
#include "UTL_log.h"
#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// What stands at a name, judged before it is opened: 0 for a regular file
// within max_bytes, else its kind with `what` in words.
static int kind_of(const struct stat& st, size_t max_bytes, std::string& what)
{
	if (S_ISLNK(st.st_mode)) return what = "is a link", small_file_is_link;
	if (S_ISDIR(st.st_mode)) return what = "is a folder", small_file_is_folder;
	if (!S_ISREG(st.st_mode)) {
		what = std::string("is no regular file (") +
		       (S_ISFIFO(st.st_mode) ? "a named pipe" : S_ISSOCK(st.st_mode) ? "a socket" : "a device") + ")";
		return small_file_not_plain;
	}
	if ((uint64_t)st.st_size <= max_bytes) return 0;
	what = "holds " + std::to_string((long long)st.st_size) + " bytes, more than " +
	       std::to_string((unsigned long long)max_bytes);
	return small_file_too_big;
}

// small_file_read's work, on the name as given: a link followed or not.
static int read_small(const std::string& path, size_t max_bytes, std::string& out, bool follow, std::string& what)
{
	out.clear();
	struct stat st;
	// looked at first: a device is never opened, a pipe never waited on
	if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
		const int e = errno;
		if (e == ENOENT || e == ENOTDIR) return what = "does not exist", -1;
		return what = "cannot be read (" + error_str(e) + ")", small_file_unreadable;
	}
	if (int kind = kind_of(st, max_bytes, what)) return kind;
	// and opened so that whatever took its place meanwhile is neither followed nor waited on
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
	if (fd < 0) {
		const int e = errno;
		if (e == ENOENT || e == ENOTDIR) return what = "does not exist", -1;
		if (e == ELOOP && !follow) return what = "is a link", small_file_is_link;
		return what = "cannot be read (" + error_str(e) + ")", small_file_unreadable;
	}
	int kind = 0;
	if (fstat(fd, &st) != 0) kind = small_file_unreadable, what = "cannot be read (" + error_str(errno) + ")";
	else kind = kind_of(st, max_bytes, what);
	if (!kind) {
		// read to its end, which may lie past the size it showed (it grows, or
		// is made as it is read), but never past its bound
		const size_t room = max_bytes < SIZE_MAX ? max_bytes + 1 : SIZE_MAX;
		out.resize((size_t)st.st_size);
		size_t got = 0;
		for (;;) {
			if (got == out.size()) {
				if (got >= room) {
					kind = small_file_too_big, what = "grew past " + std::to_string((unsigned long long)max_bytes) + " bytes";
					break;
				}
				out.resize(std::min(room, std::max(got * 2, (size_t)4096)));
			}
			ssize_t n = read(fd, &out[got], out.size() - got);
			if (n < 0 && errno == EINTR) continue;
			if (n < 0) {
				kind = small_file_unreadable, what = "cannot be read (" + error_str(errno) + ")";
				break;
			}
			if (n == 0) break;
			got += (size_t)n;
		}
		out.resize(got);
	}
	(void)close(fd);	// read only
	if (kind) out.clear();
	return kind;
}

int small_file_read(const std::string& path_in, size_t max_bytes, std::string& out)
{
	const std::string path = path_full(path_in);
	std::string what;
	const int kind = read_small(path, max_bytes, out, false, what);
	return kind > 0 ? refuse(path, kind, what) : kind;
}

int small_file_read_named(const std::string& path, size_t max_bytes, std::string& out, std::string& why)
{
	why.clear();
	return read_small(path, max_bytes, out, true, why);
}

FILE* small_file_open_log(const std::string& path, bool append)
{
	struct stat st;
	if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
		errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
		return nullptr;
	}
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0),
	              0644);
	if (fd < 0) return nullptr;
	int e = 0;
	FILE* f = nullptr;
	if (fstat(fd, &st) != 0) e = errno;
	else if (!S_ISREG(st.st_mode)) e = EINVAL;	// took the name's place since it was looked at
	else if (!append && ftruncate(fd, 0) != 0) e = errno;
	else if (!(f = fdopen(fd, append ? "a" : "w"))) e = errno;
	if (e) {
		(void)close(fd);	// nothing written
		errno = e;
	}
	return f;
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
