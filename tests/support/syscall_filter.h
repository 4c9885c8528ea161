#ifndef SYSCALL_FILTER_H
#define SYSCALL_FILTER_H
// A system call that fails as a machine's would (a drive that cannot read, a
// kernel without a call), for any user: a seccomp filter needs no privilege,
// and stays with a process for good, so a test sets it in a child of its own
// (TS_in_child). Header-only; x86-64 only, where the call numbers are known.
#include <cstdint>
#include <cstddef>
#include <string>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Why a test skips where TS_fail_syscall is refused.
inline const std::string TS_no_filter = "this machine gives the test no system call filter";

// From now on this process's (and its new threads') system call `nr` fails
// with errno `err`; with `arg` 0 to 5 only where that argument's low 32 bits
// are `value`. False where the machine refuses the filter.
inline bool TS_fail_syscall(int nr, int err, int arg = -1, uint32_t value = 0)
{
	const struct sock_filter load_nr = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
	const struct sock_filter fail = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ((uint32_t)err & SECCOMP_RET_DATA));
	const struct sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
	// the call, then (with an argument) its argument: each a match or on to allow
	struct sock_filter any[] = {load_nr, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)nr, 0, 1), fail, allow};
	struct sock_filter with_arg[] = {
		load_nr,
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)nr, 0, 3),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (uint32_t)(offsetof(struct seccomp_data, args) + 8 * (arg < 0 ? 0 : arg))),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1),
		fail,
		allow};
	struct sock_fprog prog = arg < 0 ? sock_fprog{(unsigned short)(sizeof any / sizeof any[0]), any}
	                                 : sock_fprog{(unsigned short)(sizeof with_arg / sizeof with_arg[0]), with_arg};
	return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Runs fn(said) in a child process, bounded by `seconds`: what fn puts in
// `said` comes back in `out`, and fn's return is the child's exit status,
// which this returns (128 + the signal that ended it, when one did).
template <class F> int TS_in_child(F fn, std::string& out, int seconds = 120)
{
	out.clear();
	int p[2];
	if (pipe(p) != 0) return -1;
	const pid_t pid = fork();
	if (pid == 0) {
		close(p[0]);
		alarm(seconds);	// a hang must not hold the test
		std::string said;
		const int r = fn(said);
		for (size_t at = 0; at < said.size();) {
			const ssize_t n = write(p[1], said.data() + at, said.size() - at);
			if (n <= 0) _exit(125);
			at += (size_t)n;
		}
		_exit(r);
	}
	close(p[1]);
	char buf[4096];
	for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
	close(p[0]);
	int st = 0;
	if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
	return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

#endif
