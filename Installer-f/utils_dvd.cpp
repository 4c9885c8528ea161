// The disc install: a copy set of one thread brings each archive from the disc
// to the temporary folder, an unpack set of one thread per processor unpacks it.
#include "utils.h"
#include "utils_internal.h"
#include "http.h"
#include "io_utils.h"
#include "land_file.h"
#include "zip_utils.h"
#include "THREAD_service.h"
#include "UTL_clock.h"
#include "UTL_globals.h"
#include "UTL_log.h"
#include "UTL_threads.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

enum { dvd_set_limit = 30 };

dvd_unpack_task::dvd_unpack_task(const std::string& folder, int i, const std::string& temp_folder)
	: index(i), step(0), copy(folder), error_code(0), error_why(install_why_local), disc_gone(0), archive_missing(0)
{
	const file_version_struct& v = sim_info[i].versions.back();
	kb1 = v.kb1;
	kb2 = v.kb2;
	sig_want = v.sig_want;
	disc_folder = dvd_path + install_name + "/";
	disc = dvd_path;
	on_disc = install_archive_on_disc(i);
	source = disc + on_disc;
	char tail[24];
	snprintf(tail, sizeof(tail), "_%d", i);
	temp = temp_folder + v.sig_want + tail + suffix_for_file(i);
	destination = UTIL_local_path(folder, v);
}

void dvd_unpack_task::do_it()
{
	io_log_capture capture;
	unpack_step();
	log += capture.text.str();
}

// An unpack's code that tells of this computer (an errno, a link on the way
// out of the copy, a link in the run's folder) rather than of the archive.
static bool unpack_code_is_local(int code)
{
	return code == err_path_outside || code == err_archive_link || (code != 0 && code < err_zip_open);
}

void dvd_unpack_task::unpack_step()
{
	if (step == 0) {
		step = 1;
		// read where it stands on the disc, through a link only while that stays on it;
		// no further than its listing allows: a disc's archive is bounded as a mirror's is
		bool reading = true;
		const int in = disc_open(disc, on_disc);
		error_code = in < 0 ? -in : land_copy_fd(in, temp, http_listed_limit(kb1), &reading);
		if (in >= 0) (void)close(in);	// only read: its close tells nothing of the copy
		if (error_code) {
			error_text = "could not copy " + source + " to " + temp;
			error_folder = temp.substr(0, temp.rfind('/') + 1);
			// the set's folder is gone with the disc (unmounted, taken out): the
			// file is not at fault; whether a disc without the archive is the
			// file's own, the main thread tells
			struct stat st;
			disc_gone = stat(disc_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
			archive_missing = !disc_gone && reading && (error_code == ENOENT || error_code == ENOTDIR);
			error_why = error_code == err_file_too_big  ? install_why_damaged
			            : error_code == err_link_off_disc ? install_why_link
			            : archive_missing               ? install_why_not_on_disc
			            : reading                       ? install_why_unread
			                                            : install_why_local;
		}
		return;
	}
	if (error_code) return;
	std::string folder = destination.substr(0, destination.rfind('/') + 1);
	// Bytes other than the listed ones never take the file's place: the file
	// there stays as it was.
	std::string written;
	int code = UTIL_unpack(copy, temp, destination, kb2, sig_want, &written);
	const bool refused = code == err_archive_wrong_bytes;
	if (code && !refused) {
		error_code = code;
		error_why = unpack_code_is_local(code) ? install_why_local : install_why_damaged;
		error_text = "could not unpack " + temp + " (copied from " + source + ") into " + folder;
		error_folder = folder;
		return;
	}
	// left in the run's folder, which goes with the run, when it cannot go now
	(void)delete_file(temp);
	// signed as it was written, as a read back would sign it
	if (!refused) sig = written;
	if (refused || sig != sig_want) {
		error_code = err_archive_wrong_bytes;
		error_why = install_why_damaged;
		error_text = "the file " + destination + " unpacked from " + source + " differs from the release (" +
		             (refused ? std::string("not put in place") : "signature " + sig) + ", listed " + sig_want + ")";
	}
}

// On the main thread, as the task comes back: what it placed goes into the record.
static void note_placed(const dvd_unpack_task* d)
{
	if (d->sig.empty()) return;
	file_version_struct& v = g_engine.sim_info[d->index].versions.back();
	v.sig_have = d->sig;
	v.up_to_date = v.sig_want == v.sig_have;
}

// On the main thread: what the task's workers had to say goes to the log.
static void take_log(UTL_work_task* t)
{
	dvd_unpack_task* d = static_cast<dvd_unpack_task*>(t);
	if (!d->log.empty()) xer << d->log;
	d->log.clear();
}

int dvd_unpack_task::check_error(std::string& msg)
{
	if (int err = retire_error(msg)) return err;
	msg = error_text;
	return error_code;
}

static void dvd_shutdown_hook() { install_files_kill(); }

static int disk_of(int i) { return sim_info[i].versions.back().disk; }

std::string install_archive_on_disc(int f)
{
	if (f < 0 || f >= (int)sim_info.size() || sim_info[f].versions.empty()) return "";
	return install_name + "/" + sim_info[f].versions.back().path + suffix_for_file(f);
}

// Listed files of each disc whose archives tell which disc a disc is: more
// than one, so that a disc that lacks one archive is still known.
enum { disc_probe_files = 3 };

int install_disc_at(const std::string& disc, int skip)
{
	std::map<int, int> probed;
	for (int i = 0; i < (int)sim_info.size(); ++i) {
		if (i == skip || sim_info[i].versions.empty()) continue;
		int& n = probed[disk_of(i)];
		if (n >= disc_probe_files) continue;
		++n;
		if (disc_file_exists(disc, install_archive_on_disc(i))) return disk_of(i);
	}
	return -1;
}

// A copy that found no archive on the disc in the drive: whether that disc is
// the file's own, so that the archive is missing from it, rather than another
// disc (or the file's own, put back since).
static bool missing_from_own_disc(const dvd_unpack_task* d)
{
	if (disc_file_exists(d->disc, d->on_disc)) return false;
	return install_disc_at(d->disc, d->index) == disk_of(d->index);
}

// A failure, now the one to put to the user (who logs it) and one of those the run's end names.
static void note_failure(install_failure f)
{
	g_engine.install_failures.push_back(f);
	g_engine.install_err = std::move(f);
}

// The task's failure, taken as the task comes back: its code, 0 when none.
static int take_failure(dvd_unpack_task* d)
{
	install_failure f;
	f.code = d->check_error(f.detail);
	if (!f.code) return 0;
	f.why = d->error_why;
	f.file = sim_info[d->index].versions.back().path;
	trim_dest_folder(f.file);
	f.disc = disk_of(d->index);
	f.folder = d->error_folder;
	note_failure(f);
	return f.code;
}

// Wanted and not placed yet: a file this run already placed (it is the
// release's now) is passed over when the run goes back for what a disc took.
static int want(int i)
{
	const file_version_struct& v = sim_info[i].versions.back();
	return v.want_download && !v.up_to_date;
}
int install_files_disc_left() { return g_engine.disc_left; }

static bool is_no_room(int err) { return err == ENOSPC || err == EDQUOT; }

// About how much more room (kB) the files not placed yet need where `folder` is.
static float more_room_kb(const std::string& copy, const std::string& folder)
{
	std::vector<int> left;
	for (int i = 0; i < (int)sim_info.size(); ++i)
		if (want(i)) left.push_back(i);
	return UTIL_more_room_kb(copy, folder, left);
}

// The disk (or quota) is full: every later file would fail the same way. The
// queued work is dropped, what runs is waited for (what it places stays).
static int stop_for_room(const std::string& copy, dvd_unpack_task* d)
{
	g_engine.install_err.code = d->error_code;
	g_engine.install_err.detail = d->error_text;
	g_engine.install_no_room_err = d->error_code;
	g_engine.install_no_room_folder = d->error_folder;
	delete d;
	copy_pool->cancel_queued();
	unzip_pool->cancel_queued();
	install_files_kill();
	g_engine.install_no_room_kb = more_room_kb(copy, g_engine.install_no_room_folder);
	xer << "The disc install stopped: no room in " << UTL_log_safe(g_engine.install_no_room_folder) << " ("
	    << error_str(g_engine.install_no_room_err) << "), about " << g_engine.install_no_room_kb << " kB more needed.\n";
	return install_no_room;
}

int install_files_no_room(std::string& folder, float& more_kb)
{
	folder = g_engine.install_no_room_folder;
	more_kb = g_engine.install_no_room_kb;
	return g_engine.install_no_room_err;
}

static void forget_lost_disc()
{
	g_engine.disc_lost_files.clear();
	g_engine.disc_left = 0;
}

// The run's own account of its tasks, by file: what each is at, and when a
// task last came back. The sets' counts say only how many are out; this says
// which, so a task that never comes back is named and copied again.
enum { task_copying = 0, task_unpacking = 1 };

static void task_ended(int index)
{
	g_engine.disc_tasks_out.erase(index);
	g_engine.disc_last_task_end = xtim_class::microsecs();
}

// Both sets hold nothing, yet some tasks were never given back: the files are
// copied again from the first of them (on this disc). The sets' counts start
// again from what they hold.
static void take_back_lost_tasks(int& cursor)
{
	if (g_engine.disc_tasks_out.empty() || !copy_pool->holds_nothing() || !unzip_pool->holds_nothing()) return;
	xer << "The disc install lost track of " << g_engine.disc_tasks_out.size() << " files (the first "
	    << UTL_log_safe(sim_info[g_engine.disc_tasks_out.begin()->first].versions.back().path) << "): copying them again.\n";
	cursor = std::min(cursor, g_engine.disc_tasks_out.begin()->first);
	g_engine.disc_tasks_out.clear();
	copy_pool->forget_outstanding();
	unzip_pool->forget_outstanding();
}

int install_files_waiting(std::string& file, int& unpacking)
{
	if (!copy_pool || g_engine.disc_tasks_out.empty()) return 0;
	file = sim_info[g_engine.disc_tasks_out.begin()->first].versions.back().path;
	unpacking = g_engine.disc_tasks_out.begin()->second == task_unpacking;
	return (int)((xtim_class::microsecs() - g_engine.disc_last_task_end) / 1000000);
}

int install_files(const std::string& folder, int& cursor, int disk)
{
	int count = (int)sim_info.size();
	if (!copy_pool) g_engine.install_failures.clear();	// a run starts
	if (!copy_pool && UTIL_claim_copy(folder)) {
		install_failure f;
		f.why = install_why_busy;
		f.code = copy_busy;
		f.folder = folder;
		f.detail = "another installer is working on the copy at " + folder;
		note_failure(f);
		return install_failed;
	}
	if (!copy_pool) {
		forget_lost_disc();
		g_engine.install_no_room_err = 0;
		g_engine.install_no_room_folder.clear();
		g_engine.install_no_room_kb = 0;
		// The unpackers set file times through localtime_r: the C library reads the
		// time zone on its first call, so read it here, once, on this thread.
		tzset();
		g_engine.copy_pool = new UTL_worker_threads(1, dvd_set_limit);
		g_engine.unzip_pool = new UTL_worker_threads(UTL_count_processors(), dvd_set_limit);
		THREAD_add_shutdown_hook(dvd_shutdown_hook);
		g_engine.disc_tasks_out.clear();
		g_engine.disc_last_task_end = xtim_class::microsecs();
	}
	// the disc is back (the wizard found it): the files it took are copied first
	g_engine.disc_left = 0;
	while (cursor < count && !want(cursor)) ++cursor;
	while (cursor < count && g_engine.disc_lost_files.empty() && copy_pool->has_free_slot()) {
		if (disk_of(cursor) != disk) break;
		// the copied archives lie in this run's folder, and go with it
		if (want(cursor) && !g_engine.disc_tasks_out.count(cursor)) {
			if (g_engine.disc_tasks_out.empty()) g_engine.disc_last_task_end = xtim_class::microsecs();	// the wait starts now
			copy_pool->enqueue_task(new dvd_unpack_task(folder, cursor, UTIL_run_folder()));
			g_engine.disc_tasks_out[cursor] = task_copying;
		}
		++cursor;
	}
	while (unzip_pool->has_free_slot()) {
		UTL_work_task* t = copy_pool->check_retired_tasks();
		if (!t) break;
		take_log(t);
		std::string msg;
		// A task the copy set could not run must not be copied on an unpack thread.
		if (t->retire_error(msg)) {
			dvd_unpack_task* d = static_cast<dvd_unpack_task*>(t);
			task_ended(d->index);
			take_failure(d);
			delete t;
			return install_failed;
		}
		g_engine.disc_tasks_out[static_cast<dvd_unpack_task*>(t)->index] = task_unpacking;
		unzip_pool->enqueue_task(t);
	}
	while (UTL_work_task* t = unzip_pool->check_retired_tasks()) {
		dvd_unpack_task* d = static_cast<dvd_unpack_task*>(t);
		take_log(t);
		task_ended(d->index);
		note_placed(d);
		std::string msg;
		const bool ran = !t->retire_error(msg);
		if (ran && (d->disc_gone || (d->archive_missing && !missing_from_own_disc(d)))) {
			// copied again once the file's disc is in: no failure, nothing skipped
			if (g_engine.disc_lost_files.empty())
				xer << (d->disc_gone ? std::string("The disc left the drive")
				                     : "The disc in the drive does not hold " + UTL_log_safe(d->source))
				    << ": the run asks for disc " << disk_of(d->index) + 1 << " once the copies out are in.\n";
			g_engine.disc_lost_files.push_back(d->index);
			delete t;
			continue;
		}
		if (ran && is_no_room(d->error_code)) return stop_for_room(folder, d);
		const int err = take_failure(d);
		delete t;
		if (err) return install_failed;
	}
	take_back_lost_tasks(cursor);
	bool outstanding = copy_pool->count_total_tasks() > 0 || unzip_pool->count_total_tasks() > 0;
	if (!g_engine.disc_lost_files.empty()) {
		if (outstanding) return install_busy;
		// every task is in: the run asks for the disc again, at the first file it took
		cursor = *std::min_element(g_engine.disc_lost_files.begin(), g_engine.disc_lost_files.end());
		g_engine.disc_lost_files.clear();
		g_engine.disc_left = 1;
		return install_need_disk;
	}
	if (cursor >= count && !outstanding) {
		delete copy_pool;
		delete unzip_pool;
		g_engine.copy_pool = g_engine.unzip_pool = nullptr;
		UTIL_unlock_copy();
		return install_done;
	}
	if (cursor >= count || outstanding) return install_busy;
	// nothing is out: the cursor settles now on the next file, so that the run
	// asks for its disc rather than wait for a task that is not there
	while (cursor < count && !want(cursor)) ++cursor;
	if (cursor < count && disk_of(cursor) != disk) return install_need_disk;
	return install_busy;	// its file goes out next call, or the run ends then
}

int install_files_get_error(install_failure& failure)
{
	failure = g_engine.install_err;
	g_engine.install_err = install_failure();
	return failure.code;
}

const std::vector<install_failure>& install_files_failures() { return g_engine.install_failures; }

void install_files_kill()
{
	if (!copy_pool) return;
	while (UTL_work_task* t = copy_pool->wait_retired_tasks()) {
		take_log(t);
		std::string msg;
		if (t->retire_error(msg))
			delete t;
		else
			unzip_pool->enqueue_task(t);
	}
	while (UTL_work_task* t = unzip_pool->wait_retired_tasks()) {
		take_log(t);
		note_placed(static_cast<dvd_unpack_task*>(t));
		delete t;
	}
	delete copy_pool;
	delete unzip_pool;
	g_engine.copy_pool = g_engine.unzip_pool = nullptr;
	g_engine.disc_tasks_out.clear();
	forget_lost_disc();
	UTIL_unlock_copy();
}
