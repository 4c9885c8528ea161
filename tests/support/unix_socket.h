#ifndef TS_UNIX_SOCKET_H
#define TS_UNIX_SOCKET_H
// A socket file for tests that meet one where a file is expected.
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A bound socket `name` in `folder`, its descriptor (-1 on failure). Bound
// through the folder's own descriptor, so that a folder deep in a long build
// path needs no more than the few bytes a socket's address holds.
inline int TS_unix_socket(const std::string& folder, const std::string& name)
{
	const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (dir < 0) return -1;
	sockaddr_un a{};
	a.sun_family = AF_UNIX;
	const std::string at = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
	int s = at.size() < sizeof a.sun_path ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
	if (s >= 0) {
		at.copy(a.sun_path, at.size());
		if (bind(s, (sockaddr*)&a, sizeof a) != 0) {
			close(s);
			s = -1;
		}
	}
	close(dir);
	return s;
}

#endif
