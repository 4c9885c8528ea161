// A web update of a large copy, side by side with what a user could run
// instead. The copy: the demo master tree (336 files) and 100,000 text files
// of 1 to 8 kB in 400 folders, installed from a first release; the second
// release (both made by make_release) changes 1 % of the 100,000. The engine
// updates a fresh copy in each round as the web updater does: the server list
// and the directory archive from nginx on loopback, the checksum scan of every
// file, the decisions, the install. In the same rounds `rsync -a` and
// `rsync -a --checksum` update fresh copies from an rsync daemon on loopback.
// Printed per round and as medians: each time, each phase of the engine, and
// the peak resident memory of the engine (this process, its peak reset before
// the round) and of each rsync (its largest process).
// Usage: engine_update_bench [rounds] [--set=DIR] [--files=N]
//   --set=DIR  the copy and the releases made in DIR unless it holds them, and
//              kept (two builds compared in turns share one set)
//   --files=N  the text files besides the demo tree (100000), 250 a folder
#include "engine_bench_util.h"
#include "../tests/support/test_servers.h"
#include "http.h"
#include "main_net.h"
#include "main_update.h"
#include "UTL_clock.h"
#include "UTL_threads.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

static const char* kHost = "127.0.0.53";	// nginx: the site and the mirror
static const char* kRsyncHost = "127.0.0.54";
enum { per_folder = 250 };

static std::string source_dir() { return std::string(VANTOR_SOURCE_DIR_BENCH) + "/"; }

// Text of 1 to 8 kB that deflates about as prose does; `salt` makes another
// version of the same file.
static bool write_text(const std::string& path, unsigned long long seed, int salt)
{
	static const char* words[] = {"lift ", "drag ", "thrust ", "weight ", "flap ", "trim ", "rudder ", "aileron ",
	                              "pitch ", "yaw ", "roll ", "gear ", "stall ", "glide ", "climb ", "beacon\n"};
	unsigned long long x = seed * 2654435761ULL + 1 + (unsigned long long)salt * 977;
	auto next = [&] { x ^= x << 13, x ^= x >> 7, x ^= x << 17; return x; };
	size_t bytes = 1000 + next() % 7193;
	std::string text;
	while (text.size() < bytes) text += words[next() % 16];
	text.resize(bytes);
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0) return false;
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
	return close(fd) == 0 && ok;
}

static std::string bulk_path(const std::string& master, int k)
{
	char rel[96];
	snprintf(rel, sizeof rel, "All/Resources/bulk/f%03d/file_%06d.txt", k / per_folder, k);
	return master + "/" + rel;
}

// OUT/master (the second release's tree), OUT/copy (the first release
// installed), OUT/src (the second release installed: rsync's source),
// OUT/site (serverlist9.txt and the second release's set).
static bool make_set(const std::string& out, int files)
{
	if (system(("test -f '" + out + "/site/serverlist9.txt'").c_str()) == 0) {
		printf("using the set under %s\n", out.c_str());
		return true;
	}
	printf("making the copy and two releases of %d files under %s ...\n", files + 336, out.c_str());
	fflush(stdout);
	std::string builder = std::string(VANTOR_BINARY_DIR_BENCH) + "/make_release";
	std::string m = out + "/master";
	// a folder of something else is left alone
	if (system(("test ! -e '" + out + "/master'").c_str()) != 0) {
		fprintf(stderr, "%s/master is there but the set is not whole: give an empty folder\n", out.c_str());
		return false;
	}
	if (bench_sh("mkdir -p '" + out + "' && python3 '" + source_dir() +
	             "scripts/demo_master_tree.py' '" + m + "'") != 0)
		return false;
	for (int k = 0; k < files; ++k) {
		const std::string path = bulk_path(m, k);
		if (k % per_folder == 0 && bench_sh("mkdir -p '" + path.substr(0, path.rfind('/')) + "'") != 0) return false;
		if (!write_text(path, (unsigned long long)k, 0)) return false;
	}
	// the copy as the first release installs it on Linux: All, then Linux over it
	auto install = [&](const std::string& to) {
		return bench_sh("mkdir -p '" + to + "' && cp -a '" + m + "/All/.' '" + to + "/' && cp -a '" + m + "/Linux/.' '" +
		                to + "/'") == 0;
	};
	if (bench_sh("printf 'A\\n900 version\\nINSTALLER\\n\\n' > '" + out + "/nothing-before.txt'") != 0 ||
	    bench_sh("cd '" + out + "' && '" + builder + "' --master master --out r1 --previous nothing-before.txt >/dev/null") != 0 ||
	    bench_sh("cd '" + out + "' && unzip -q -o 'r1/Vantor 9.21rc2/directory.txt.zip' -d r1-directory") != 0 ||
	    !install(out + "/copy"))
		return false;
	for (int k = 0; k < files; k += 100)
		if (!write_text(bulk_path(m, k), (unsigned long long)k, 1)) return false;
	if (bench_sh("cd '" + out + "' && '" + builder +
	             "' --master master --out site --previous r1-directory/directory.txt --release 92103 >/dev/null") != 0 ||
	    !install(out + "/src") || bench_sh("rm -rf '" + out + "/r1'") != 0)
		return false;
	std::string list = "A\n820 version\nSERVERS\n\nBETA Vantor 9.21rc2\nFINAL Vantor 9.21rc2\n"
	                   "INS_VERSION 20502 http://" + std::string(kHost) + "/old.html\nSERVER " + kHost +
	                   "\n/\nLoopback|Loopback{the benchmark's mirror\nENDOFLIST\n";
	return TS_write_file(out + "/site/serverlist9.txt", list);
}

// The largest resident size since the last reset, in MB (VmHWM).
static double peak_mb()
{
	FILE* f = fopen("/proc/self/status", "r");
	if (!f) return 0;
	char line[256];
	double kb = 0;
	while (fgets(line, sizeof line, f))
		if (sscanf(line, "VmHWM: %lf", &kb) == 1) break;
	fclose(f);
	return kb / 1024;
}

static void reset_peak()
{
	FILE* f = fopen("/proc/self/clear_refs", "w");
	if (f) {
		fputs("5", f);
		fclose(f);
	}
}

// A command timed on its own, with the peak resident size of its largest
// process, as GNU time tells it: a child of this process would start with
// this process's peak, which its own figure would keep.
static int run_timed(const std::string& cmd, const std::string& scratch, double& seconds, double& mb)
{
	std::string file = scratch + "time.txt";
	double t0 = bench_now();
	int r = bench_sh("/usr/bin/time -f %M -o '" + file + "' " + cmd);
	seconds = bench_now() - t0;
	mb = atof(TS_read_file(file).c_str()) / 1024;
	return r;
}

struct round_figures {
	double list = 0, directory = 0, scan = 0, decide = 0, install = 0, total = 0, peak = 0;
	double rsync = 0, rsync_mb = 0, rsync_sum = 0, rsync_sum_mb = 0;
	int    files = 0, fetched = 0, differ = 0;
};

static int keep_all(std::string, int) { return select_keep; }

// Waits on the directory's transfers, as a frame of the wizard would.
static void net_frame() { (void)http.net_wait(http_slot_list, http_slot_directory, 20, -1); }

static bool run_engine(const std::string& copy, const std::string& temp, round_figures& r)
{
	g_engine.temp_path = temp;
	g_engine.stg.num_servers = servers_unknown;
	g_engine.stg.stage = stage_fetch;
	g_engine.stg.sel_server = 0;
	g_engine.stg.get_beta = 0;
	g_engine.install_name = "Not Yet Scanned";
	net_directory_restart();
	// the last round's records go first: each round's peak is that of a fresh program's update
	std::vector<file_history_struct>().swap(g_engine.sim_info);
	(void)malloc_trim(0);	// gives back what it can; nothing to check
	reset_peak();
	double t0 = bench_now(), t = t0;
	auto lap = [&](double& phase) {
		double now = bench_now();
		phase = now - t;
		t = now;
	};
	while (stg.num_servers == servers_unknown && stg.stage != stage_failed) {
		UTL_download_directory();
		if (stg.num_servers == servers_unknown) net_frame();
	}
	lap(r.list);
	while (stg.stage != stage_ready && stg.stage != stage_failed) {
		UTL_download_directory();
		if (stg.stage == stage_fetch) net_frame();
	}
	if (stg.stage != stage_ready) return false;
	lap(r.directory);
	set_install_filter(1, 1);
	int cursor = 0;
	float progress;
	while (!checksum_directory(copy, cursor, 0, progress)) UTL_sleep(1);
	lap(r.scan);
	net_decide_after_scan();
	if (!choose_files(copy)) return false;
	lap(r.decide);
	make_dirs(copy);
	grab_files_start();
	for (int res = 0; !res;) {
		xtim.xtim_update();
		double frame = bench_now();
		while (!(res = grab_files(copy))) {
			double left = 0.02 - (bench_now() - frame);
			if (left <= 0) break;
			grab_files_wait((int)(left * 1000) + 1);
		}
	}
	lap(r.install);
	r.total = t - t0;
	r.peak = peak_mb();
	r.files = (int)sim_info.size();
	r.fetched = 0;
	for (auto& h : sim_info) r.fetched += h.versions.back().want_download;
	return stg.extract_error == 0;
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v.empty() ? 0 : v[v.size() / 2];
}

int main(int argc, char** argv)
{
	std::string keep;
	int rounds = 3, files = 100000;
	for (int i = 1; i < argc; ++i) {
		std::string a = argv[i];
		if (a.compare(0, 6, "--set=") == 0)
			keep = a.substr(6);
		else if (a.compare(0, 8, "--files=") == 0)
			files = std::max(100, atoi(a.c_str() + 8));
		else
			rounds = std::max(1, atoi(argv[i]));
	}
	std::string scratch = bench_scratch_make("", "update_bench");
	if (scratch.empty()) return 1;
	std::string out = keep.empty() ? scratch + "set" : keep;
	if (!make_set(out, files)) return 1;

	bench_engine_start(scratch + "log.txt");
	if (bench_sh("mkdir -p '" + scratch + "temp'") != 0) return 1;
	g_engine.stg.target_os = os_linux;
	g_case_sensitive = PLAT_volume_case_sensitive(out);
	UTIL_prompt_hooks.select_alert = keep_all;
	TS_nginx nginx;
	if (!nginx.start(kHost, TS_port(), out + "/site", scratch + "nginx", 7200)) {
		fprintf(stderr, "%s\n", nginx.error.c_str());
		return 1;
	}
	http.proxy_host = kHost;	// the site's name reaches the loopback server through it
	http.proxy_port = TS_port();
	// the daemon serves the second release as installed; stopped by its id
	TS_write_file(scratch + "rsyncd.conf", "use chroot = no\nlog file = " + scratch + "rsyncd.log\npid file = " +
	                                           scratch + "rsyncd.pid\n[rel]\npath = " + out + "/src\nread only = yes\n");
	pid_t rsyncd = TS_spawn({"rsync", "--daemon", "--no-detach", "--config=" + scratch + "rsyncd.conf",
	                         "--address=" + std::string(kRsyncHost), "--port=" + std::to_string(TS_port())},
	                        scratch + "rsyncd.out", 7200);
	if (rsyncd <= 0 || !TS_wait_port(kRsyncHost, TS_port(), 10)) {
		fprintf(stderr, "the rsync daemon did not start: %s\n", TS_read_file(scratch + "rsyncd.out").c_str());
		TS_stop(rsyncd);
		return 1;
	}
	std::string url = "rsync://" + std::string(kRsyncHost) + ":" + std::to_string(TS_port()) + "/rel/";
	bench_sh("find '" + out + "/site' '" + out + "/src' -type f -exec cat {} + > /dev/null");	// from the page cache

	std::vector<round_figures> all;
	bool ok = true;
	for (int k = 0; k < rounds; ++k) {
		round_figures r;
		std::string base = scratch + "round" + std::to_string(k) + "/";
		// fresh copies, written out before any is timed
		if (bench_sh("mkdir -p '" + base + "' && for c in engine plain sum; do cp -a '" + out + "/copy' '" + base +
		             "'$c; done && sync") != 0)
			return 1;
		auto engine = [&] { ok = run_engine(base + "engine/", scratch + "temp/", r) && ok; };
		auto rsyncs = [&] {
			ok = run_timed("rsync -a '" + url + "' '" + base + "plain/'", scratch, r.rsync, r.rsync_mb) == 0 && ok;
			ok = run_timed("rsync -a --checksum '" + url + "' '" + base + "sum/'", scratch, r.rsync_sum,
			                r.rsync_sum_mb) == 0 && ok;
		};
		// alternate which goes first, so that neither always meets a warmer cache
		if (k % 2 == 0) {
			engine();
			rsyncs();
		} else {
			rsyncs();
			engine();
		}
		// every copy now equals the second release (the engine makes the copy's empty Output folders too)
		r.differ = bench_sh("for c in engine plain sum; do diff -rq '" + out + "/src' '" + base +
		                    "'$c; done | grep -v '^Only in " + base + "engine/Output: ' | head -5 | grep . && exit 1 || exit 0");
		ok = ok && r.differ == 0;
		printf("round %d: engine %.3f s (server list %.3f, directory %.3f, scan %.3f, decide %.3f, install %.3f), "
		       "peak %.0f MB, %d files, %d fetched; rsync -a %.3f s (%.0f MB), rsync -a --checksum %.3f s (%.0f MB)%s\n",
		       k + 1, r.total, r.list, r.directory, r.scan, r.decide, r.install, r.peak, r.files, r.fetched, r.rsync,
		       r.rsync_mb, r.rsync_sum, r.rsync_sum_mb, r.differ ? "; A COPY DIFFERS FROM THE RELEASE" : "");
		fflush(stdout);
		all.push_back(r);
		bench_sh("rm -rf '" + base + "'");
	}
	auto med = [&](double round_figures::*f) {
		std::vector<double> v;
		for (auto& r : all) v.push_back(r.*f);
		return median(v);
	};
	printf("medians of %d rounds:\n", rounds);
	printf("engine update         : %7.3f s, peak %.0f MB\n", med(&round_figures::total), med(&round_figures::peak));
	printf("  server list         : %7.3f s\n", med(&round_figures::list));
	printf("  directory (fetch, unzip, read): %7.3f s\n", med(&round_figures::directory));
	printf("  scan                : %7.3f s\n", med(&round_figures::scan));
	printf("  decide              : %7.3f s\n", med(&round_figures::decide));
	printf("  install             : %7.3f s\n", med(&round_figures::install));
	printf("rsync -a              : %7.3f s, peak %.0f MB\n", med(&round_figures::rsync), med(&round_figures::rsync_mb));
	printf("rsync -a --checksum   : %7.3f s, peak %.0f MB\n", med(&round_figures::rsync_sum),
	       med(&round_figures::rsync_sum_mb));
	TS_stop(rsyncd);
	nginx.stop();
	THREAD_shutdown();
	bench_scratch_remove_all();
	return ok ? 0 : 1;
}
