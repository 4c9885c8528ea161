#ifndef OWN_NAMESPACES_H
#define OWN_NAMESPACES_H
// Mounts and a network of a test process's own, for any user: a small disk
// that fills, a resolv.conf of the test's, a name server on port 53. Root has
// them at once; an ordinary user gets them inside a user namespace where it is
// root (as `unshare -r` makes), which the kernel grants only to a process of
// one thread: a test enters before it starts any (before THREAD_init, before
// its first name lookup). What the process starts from then on is inside too.
// Header-only.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool TS_write_proc(const std::string& path, const std::string& text)
{
	int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd < 0) return false;
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
	close(fd);
	return ok;
}

// How what TS_own_namespaces says begins when this machine gives the process
// no namespaces (a user where user namespaces are off, a container): a test
// skips then, with the reason, and fails on any other.
inline const std::string TS_no_namespaces = "this machine gives the test no namespaces of its own";
inline bool TS_namespaces_refused(const std::string& why) { return why.rfind(TS_no_namespaces, 0) == 0; }

// In a gtest test or SetUp, of a call that says "" or what failed: skips the
// test when the machine gives no namespaces (the reason with it), fails it on
// any other failure.
#define TS_ASSERT_NAMESPACES(call)                                      \
	do {                                                                \
		const std::string ts_why = (call);                              \
		if (TS_namespaces_refused(ts_why)) GTEST_SKIP() << ts_why;      \
		ASSERT_EQ(ts_why, "");                                          \
	} while (0)

// Why unshare failed: refused by the machine, or a fault of the test.
inline std::string TS_unshare_error(const char* what)
{
	const int e = errno;
	if (e == EPERM || e == EACCES || e == ENOSPC || e == EUSERS)
		return TS_no_namespaces + " (" + what + ": " + strerror(e) + ")";
	return std::string(what) + ": " + strerror(e) + (e == EINVAL ? " (the process has threads already)" : "");
}

// Enters a mount namespace of this process's own and, when `network`, a
// network namespace with its loopback up (every 127.0.0.0/8 address and every
// port to itself). Again: only what is still missing, or what failed the
// first time. "" or what failed.
inline std::string TS_own_namespaces(bool network)
{
	static bool user = false, mounts = false, net = false;
	static std::string failed;
	if (!failed.empty()) return failed;
	if (!user && geteuid() != 0) {
		const uid_t uid = getuid();
		const gid_t gid = getgid();
		if (unshare(CLONE_NEWUSER) != 0) return failed = TS_unshare_error("a user namespace");
		if (!TS_write_proc("/proc/self/setgroups", "deny") ||
		    !TS_write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
		    !TS_write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
			return failed = std::string("user namespace map: ") + strerror(errno);
		user = true;
	}
	if (!mounts) {
		if (unshare(CLONE_NEWNS) != 0) return failed = TS_unshare_error("a mount namespace");
		if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
			return failed = std::string("private mounts: ") + strerror(errno);
		mounts = true;
	}
	if (network && !net) {
		if (unshare(CLONE_NEWNET) != 0) return failed = TS_unshare_error("a network namespace");
		int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		ifreq ifr;
		memset(&ifr, 0, sizeof(ifr));
		strcpy(ifr.ifr_name, "lo");
		bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
		ifr.ifr_flags |= IFF_UP;
		up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
		const int e = errno;
		if (fd >= 0) close(fd);
		if (!up) return failed = std::string("loopback up: ") + strerror(e);
		net = true;
	}
	return "";
}

// A tmpfs of `size` ("1m", "100k") at `folder`, made when missing, in the
// mounts of TS_own_namespaces: a disk that fills. "" or what failed.
inline std::string TS_small_disk(const std::string& folder, const std::string& size)
{
	std::string why = TS_own_namespaces(false);
	if (!why.empty()) return why;
	mkdir(folder.c_str(), 0755);
	if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
		return "mount a tmpfs at " + folder + ": " + strerror(errno);
	return "";
}

#endif
