/*
 * Gives the engine tests their shared fixture and helpers. SetUp resets the engine's settings,
 * record and server names, makes a scratch folder per test and process under the build tree, and
 * sends the log there. TearDown stops the checksum and install workers and the threads, and keeps
 * the folder only when the test failed. Prompts get their answers from g_prompt_rules through
 * scripted_select, and each call is logged in g_prompt_calls. The pump functions call grab_files
 * as the run screen would, either on real time or on a clock the test sets.
 */
#include "engine_support.h"
#include "utils.h"
#include "utils_internal.h"
#include "THREAD_service.h"
#include "UTL_cmdline.h"
#include "UTL_clock.h"
#include "UTL_log.h"
#include "UTL_globals.h"
#include "UTL_alert.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::pair<std::string, int>> g_prompt_rules;
std::vector<std::pair<std::string, int>> g_prompt_calls;
std::string copy_dir;

static int scripted_select(std::string path, int is_delete)
{
	// Every prompt is recorded before any rule is tried, so a cancelled prompt is recorded too.
	g_prompt_calls.push_back({path, is_delete});
	// Rules are tried in order and match by substring: with {"/pipe", keep} then {"/", act},
	// ".../s/pipe" gets keep and ".../s/sock" gets act.
	for (auto& r : g_prompt_rules)
		if (path.find(r.first) != std::string::npos) return r.second;
	return select_cancel;
}

// Every abort prompt gets abort_closed, whatever its texts.
static int scripted_abort(std::string, std::string, std::string, std::string, std::string) { return abort_closed; }

void write_text(const std::string& path, const std::string& data)
{
	size_t slash = path.rfind('/');
	// The parent folder is made first; a path with no slash is written relative to the working
	// folder.
	if (slash != std::string::npos) sh("mkdir -p '" + path.substr(0, slash) + "'");
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f << data;
}

static std::string quote(const std::string& s)
{
	std::string o = "'";
	for (char c : s) {
		// A quote ends the quoted text, adds an escaped quote and reopens it, so it's becomes
		// 'it'\''s'.
		if (c == '\'') o += "'\\''";
		else o += c;
	}
	return o + "'";
}

std::string md5_file(const std::string& path)
{
	if (!exists(path)) return "";
	// read from standard input: md5sum marks a name with a line end or a backslash
	std::string o = sh_out("md5sum < " + quote(path) + " 2>/dev/null");
	// md5sum prints the 32 hex digits first; shorter output, as on failure, gives "".
	return o.size() >= 32 ? o.substr(0, 32) : "";
}

std::string md5_text(const std::string& data)
{
	char name[] = "/tmp/engine_md5_XXXXXX";
	int fd = mkstemp(name);
	if (fd < 0) return "";
	ssize_t w = write(fd, data.data(), data.size());
	(void)w;
	close(fd);
	std::string r = md5_file(name);
	unlink(name);
	return r;
}

bool exists(const std::string& path)
{
	struct stat st;
	// lstat, so a link counts as existing even when its target does not.
	return lstat(path.c_str(), &st) == 0;
}

size_t read_record_as_screens_do()
{
	size_t n = 0;
	// An up-to-date file with a 32-character signature adds 33; the sum only makes the reads
	// happen.
	for (auto& h : sim_info) n += h.versions.back().up_to_date + h.versions.back().sig_have.size();
	return n;
}

bool is_dir(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int count_of(const std::string& hay, const std::string& needle)
{
	int n = 0;
	// Each search starts one past the last hit, so overlapping hits count: "aa" in "aaa" gives 2.
	for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
	return n;
}

void expect_release_or_failure(bool run_failed)
{
	if (run_failed) return;

	for (size_t i = 0; i < sim_info.size(); ++i) {
		const file_version_struct& v = sim_info[i].versions.back();
		// Files the install filter leaves out are not checked.
		if (!want_this_f((int)i, (int)sim_info[i].versions.size() - 1)) continue;
		std::string rel = v.path;
		trim_dest_folder(rel);
		std::string local = copy_dir + rel;
		if (v.want_delete) {
			EXPECT_FALSE(exists(local)) << "the run reported success, but " << rel << " is still there";
		}
		if (!v.want_download) continue;
		struct stat st;
		std::string have;
		// A link is compared by the md5 of its target text, not of what it points to.
		if (lstat(local.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
			char text[4096];
			ssize_t n = readlink(local.c_str(), text, sizeof(text));
			// A failed readlink returns -1, which is hashed as empty text.
			have = md5_text(std::string(text, n > 0 ? n : 0));
		} else {
			have = md5_file(local);
		}
		EXPECT_EQ(v.sig_want, have) << "the run reported success, but " << rel << " is not the release's";
	}
}

std::string dir_header() { return "I\n900 version\nINSTALLER\n\n"; }

int load_directory(const std::string& folder, const std::string& body)
{
	write_text(folder + "directory.txt", dir_header() + body);
	return read_directory(folder + "directory.txt", "");
}

void web_scan_and_choose()
{
	int cursor = 0;
	float progress;
	while (!checksum_directory(copy_dir, cursor, 0, progress)) usleep(500);
	recalc_disk_sizes();
	ASSERT_EQ(1, choose_files(copy_dir));
	ASSERT_EQ(0, make_dirs(copy_dir));
}

int web_pump(double limit_seconds)
{
	grab_files_start();
	auto t0 = std::chrono::steady_clock::now();
	while (true) {
		xtim.xtim_update();
		auto frame = std::chrono::steady_clock::now();
		// One clock update per frame, then 20 ms of grab_files calls, returning as soon as it
		// leaves grab_running.
		while (std::chrono::duration<double>(std::chrono::steady_clock::now() - frame).count() < 0.02)
			if (grab_files(copy_dir) != grab_running) return 1;
		// The limit is checked only between frames, so it may be passed by up to one frame.
		if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > limit_seconds) return -1;
	}
}

float g_clock_jumped = 0;

int web_pump_clocked(double limit_seconds, const std::function<void(float)>& on_pause, float speed)
{
	xtim.xtim_update();
	const float base = xtim.elapsed;
	g_clock_jumped = 0;
	grab_files_start();
	auto t0 = std::chrono::steady_clock::now();
	while (true) {
		double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		if (real > std::max(limit_seconds, ts_hang_seconds)) return -1;	// a bound against hangs only
		// Example: base 10, speed 2, 1.5 s real and 30 s jumped give elapsed 43.
		xtim.elapsed = base + speed * (float)real + g_clock_jumped;
		if (grab_files(copy_dir) != grab_running) return 1;
		float pause = grab_pause_left();
		if (pause > 0) {
			if (on_pause) on_pause(pause);
			// The extra millisecond puts the clock just past the pause's end.
			g_clock_jumped += pause + 0.001f;
			continue;
		}
		// With no pause, it waits in grab_files_wait before pumping again.
		grab_files_wait(2);
	}
}

void EngineTest::SetUp()
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	UTL_cmdline::add_one("--fps_test", "");
	// Without TZ the C library re-reads the zone at every mktime, under a lock
	// of its own that the thread checker cannot see; the unpack threads call it.
	setenv("TZ", ":/etc/localtime", 0);
	const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = std::string(t->test_suite_name()) + "." + t->name();
	std::string base = std::string(VANTOR_BINARY_DIR) + "/engine_scratch/";
	mkdir(base.c_str(), 0755);
	// The process id keeps parallel runs of the same test apart.
	dir = base + name + "." + std::to_string(getpid()) + "/";
	// A leftover folder of the same name is removed first.
	sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
	log_path = dir + "log.txt";
	if (xer.is_open()) xer.close();
	xer.clear();
	xer.open(log_path, std::ios::out | std::ios::trunc);
	THREAD_init();

	grab_probe_forget();	// what an earlier test's servers gave
	// All settings are zeroed, then only the fields the tests rely on are set.
	memset(&g_engine.stg, 0, sizeof(g_engine.stg));
	g_engine.stg.num_servers = servers_unknown;
	g_engine.stg.action = action_skip_unneeded;
	g_engine.stg.target_os = os_mac;
	g_engine.stg.log_actions = 1;
	g_engine.sim_info.clear();
	g_engine.deleted_files.clear();
	set_install_filter(1, 1);
	copy_dir = dir + "copy/";
	g_engine.temp_path = dir + "temp/";
	mkdir(temp_path.c_str(), 0755);
	g_engine.install_name = "vantor_92102";
	dvd_path.clear();
	for (auto& s : g_engine.server_name) s.clear();
	for (auto& s : g_engine.server_path) s.clear();
	g_prompt_rules.clear();
	g_prompt_calls.clear();
	UTIL_prompt_hooks = {scripted_select, scripted_abort};
	app_done = 0;
}

void EngineTest::TearDown()
{
	// The workers are stopped before THREAD_shutdown.
	checksum_directory_kill();
	install_files_kill();
	THREAD_shutdown();
	xer.flush();
	// A failed test keeps its folder and log.
	if (!HasFailure()) sh("rm -rf '" + dir + "'");
}

std::string EngineTest::log_text()
{
	// Flushed so the file holds everything logged so far.
	xer.flush();
	return read_file(log_path);
}
