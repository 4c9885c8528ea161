#ifndef IO_UTILS_H
#define IO_UTILS_H
// File and folder operations. Each returns 0 or an error code that error_str
// turns into a sentence: errno values (native), negative volume codes, or the
// program's own codes from 20001.
#include <atomic>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include "path_utils.h"

struct stat;

enum {
	err_zip_open         = 20001,
	err_zip_short_read   = 20002,
	err_zip_create       = 20003,
	err_zip_write        = 20004,
	err_zip_fork_too_big = 20005,
	err_file_open_read   = 20006,
	err_net_reconnect    = 20007,
	err_net_bad_state    = 20008,
	err_net_alloc        = 20009,
	err_net_write_file   = 20010,
	err_net_no_server    = 20011,
	err_zip_fork_header  = 20012,
	err_not_mz           = 20013,
	err_not_pe           = 20014,
	err_archive_unsafe   = 20015,	// an entry would land outside its folder
	err_archive_no_entry = 20016,	// the archive lacks the one file it was fetched for
	err_path_outside     = 20017,	// a path leads out of its folder through a link
	err_archive_too_big  = 20018,	// an entry inflates past the size its caller expects
	err_archive_wrong_bytes = 20019,	// an entry's bytes are not the ones its caller expects
	err_archive_damaged  = 20020,	// the archive's own structure or check sums are wrong
	err_archive_repeats  = 20021,	// the archive lists the entry it was fetched for more than once
	err_archive_too_many = 20022,	// the archive lists more entries than its caller allows
	err_directory_too_big = 20023,	// the directory file unpacks past any directory file's size
	err_installer_too_big = 20024,	// an installer archive unpacks past any installer's size
	err_file_too_big     = 20025,	// a file received whole runs past the size its caller allows
	err_archive_link     = 20026,	// a link stands where an archive should be, and is not followed
	err_link_off_disc    = 20027,	// a link on a disc leads off it, and is not followed
	err_archive_unsupported = 20028	// an entry is stored in a way no reader here unpacks
};

// Where the last archive or folder step of this thread failed, for the log:
// archives unpack on several worker threads at once.
extern thread_local const char* sErrFile;
extern thread_local int         sErrLine;
// A source file's own name, its folders left out: the unit sErrFile names.
constexpr const char* io_unit_of(const char* path)
{
	const char* leaf = path;
	for (const char* p = path; *p; ++p)
		if (*p == '/') leaf = p + 1;
	return leaf;
}
// Notes in sErrFile and sErrLine the step that failed, in the unit that says so.
#define ERR_AT() (sErrFile = io_unit_of(__FILE__), sErrLine = __LINE__)

// The translated text of one of the codes above or of an errno; "" for 0,
// "Error code N" for a code it does not know. Main thread (it translates).
std::string error_str(int code);

// Every function below takes a path of this convention (its case repaired)
// and returns 0 or the errno of the failed step unless it says otherwise.
int     make_folder(const std::string& path);	// one level, 0755; EEXIST when it is there
// Renames inside folder (which ends in "/").
int     rename_file(const std::string& folder, const std::string& old_name, const std::string& new_name);
// Copies the bytes and the permission bits through a land_file (never over
// or through a link at `to`): 0 or the errno of the step that failed.
int     copy_file(const std::string& from, const std::string& to);
int     delete_file(const std::string& path);	// a path ending in "/" is an empty folder to remove
int64_t APL_file_size(const std::string& path);	// -1 when missing or a folder
int     dir_exists(const std::string& path);	// 1 or 0, links followed
int     file_exists(const std::string& path);	// 1 for anything there that is no folder, else 0
int     make_file_executable(const std::string& path);	// mode 0755
// 1 when path is a link, its target (cut at 4096 bytes) into target when not null; else 0.
int     is_sim_link(const std::string& path, std::string* target);
// A file or a whole folder, merged into what is at `to`; a link that leads back
// into the copy is copied as a link. Stops at the first failure.
int     copy_file_recursive(const std::string& from, const std::string& to);
// Deletes the folder (ending in "/") and every name it holds, those beginning
// with "." too: a link (the folder's own name among them) is removed as a link,
// never followed, and no folder of another volume (a mount point) is entered.
// It goes on past a failure and returns the first one.
int     recursive_delete_folder(const std::string& path);
// Bytes of the volume holding path's folder and those free to the user, and
// (block, optional) the size of the blocks it gives a file; -35 when statvfs fails.
int     get_free_space(const std::string& path, uint64_t* total, uint64_t* free_bytes, uint64_t* block = nullptr);
int     show_make_dir_err(int code);	// 1 when a make_folder result is worth telling (not 0, EEXIST, -48)
int     show_del_err(int code);	// always 0: a failed deletion is not told
// Starts app (an X.app folder runs its program) with "-path arg" when arg is
// not empty, and ends this program (finish: after saving and stopping threads)
// with status 1. Returns only when the start failed: its errno.
int     launch_app(const std::string& app, const std::string& arg, int finish);
// As launch_app, the program started with these arguments (after its name).
int     launch_app_with(const std::string& app, const std::vector<std::string>& args, int finish);
int     eject_dvd(const std::string& path);	// unmounts the volume holding path and ejects it; -35 when no mount holds it
int     APL_is_dvd_disk(const std::string& path);	// by path: Linux has no volume numbers
// Sets the large-address flag in a Windows program's header; 0, err_not_mz, err_not_pe or errno.
int     make_file_large_address_aware(const std::string& path);
// 0 when the file is a Windows program (DOS and Windows headers in place),
// else why not: err_not_mz, err_not_pe, or errno.
int     windows_program_fault(const std::string& path);

// --- files on a product disc: read-only media the program did not make, read
// where they stand. A link on the disc is followed while it stays on it; one
// that leads off it (an absolute link, ".." above the disc's folder, a step
// onto another volume) is not the disc's, and is refused with err_link_off_disc.
// The folders the program writes keep archive_file's rule: no link followed.

// Opens the file `rel` (a path below the disc's folder `disc`, which ends in
// "/") to read: its descriptor (the caller closes it), or minus the code:
// err_link_off_disc, EISDIR or EINVAL for a folder or anything else that is no
// file, or errno.
int disc_open(const std::string& disc, const std::string& rel);
// 1 when a file stands at `rel` by disc_open's rule (looked at, not opened to read), else 0.
int disc_file_exists(const std::string& disc, const std::string& rel);
// The whole of the small file `rel` on the disc, at most `max` bytes, into
// `bytes`: 0, err_file_too_big past max, or disc_open's or the read's code.
int disc_read_file(const std::string& disc, const std::string& rel, size_t max, std::string& bytes);

// --- paths that must stay inside a folder, whatever links lie on the way

// 1 when `path` (a path beginning with the folder `root`, which ends in "/")
// stays inside root at every step, each link found on disk followed (the last
// component's only when follow_last); 0 when it leaves root, loops, or climbs
// out of a folder that does not exist. With absolute_links 0 every absolute
// link on the way leaves root (a disc's: it cannot know where it is mounted).
int path_stays_inside(const std::string& root, const std::string& path, int follow_last, int absolute_links = 1);
// 1 when a link with this text, placed at link_path inside root, points inside root.
int link_stays_inside(const std::string& root, const std::string& link_path, const std::string& text);

// --- unpacking: each file is written without a name, or under a temporary
// one, in its own folder and takes its target's name only once complete, so a
// killed run never leaves a fragment at a listed path.

// Opens a new temporary file in folder (O_EXCL, never through a link); the fd,
// or -errno. `temp` receives its full path.
int  unpack_temp_open(const std::string& folder, std::string& temp);
// Makes a link with this text under a temporary name in folder; 0 or errno.
int  unpack_temp_link(const std::string& folder, const std::string& text, std::string& temp);
// Makes a hard link of the file `from` (a link there followed to its file)
// under a temporary name in folder, to be renamed over its target; 0 or errno.
int  unpack_temp_hard_link(const std::string& from, const std::string& folder, std::string& temp);
// Opens a new file without a name in folder (a full path, its case already
// repaired), where the volume makes such files: it appears only when linked
// whole at its name, and a killed run leaves nothing of it. The fd, or -errno.
int  unpack_unnamed_open(const std::string& folder);
// Gives the file without a name `fd` the name `path`, which must be free:
// 0 or errno (EEXIST when it is taken).
int  unpack_unnamed_link(int fd, const std::string& path);
// Gives it a temporary name in folder instead; 0 or errno.
int  unpack_unnamed_link_temp(int fd, const std::string& folder, std::string& temp);
// 1 when a folder entry's name is such a temporary.
int  is_unpack_temp(const std::string& name);
// Removes the temporaries a killed run left in folder; the number removed.
int  unpack_remove_stale(const std::string& folder);

// An archive's file as every reader reads it: opened once, its size taken
// then, each read made whole (a read that comes back short is read on). It
// is a file of its own in a folder the program writes: a link in its place is
// refused (err_archive_link), never followed. A
// read that fails, or finds the file ended short of that size (it changed
// under the reader), is a read error, kept as its errno (EIO for the latter):
// an unpack then tells that, not that the archive is damaged.
struct archive_file {
	int      fd = -1;
	uint64_t size = 0;
	int      read_errno = 0;	// the first read error, 0 while none
	archive_file() = default;
	archive_file(const archive_file&) = delete;
	archive_file& operator=(const archive_file&) = delete;
	~archive_file();
	int open(const std::string& path);	// 0, err_archive_link or errno
	// Up to n bytes at `at`: n, fewer only where the size ends, or -1 on a read error.
	int64_t read_at(void* buf, size_t n, uint64_t at);
};

// The buffer an extraction streams entries through: one per thread, made once
// and reused (never cleared), so unpacking thousands of files costs no
// allocation per file.
enum { unpack_buffer_size = 1 << 20 };
char* unpack_buffer();

// Where the archive code writes its log lines: the log xer, or, on a thread
// inside an io_log_capture, that capture's text. Worker threads never write
// the log themselves; their owner writes the captured text out.
std::ostream& io_log();
// A capture's text, bounded: what comes past io_log_capture_max bytes is
// counted, not kept, so no archive can make the log held in memory grow.
class io_log_text : public std::ostream {
public:
	enum { io_log_capture_max = 64 << 10 };
	io_log_text();
	// The text kept, and a line saying how much was left out.
	std::string str() const;

private:
	struct bounded_buf : std::streambuf {
		std::string kept;
		uint64_t    dropped = 0;
		int_type    overflow(int_type c) override;
		std::streamsize xsputn(const char* s, std::streamsize n) override;
	} buf;
};
// While it lives, io_log() on its thread writes into `text`; captures nest,
// and each must end on the thread that made it.
class io_log_capture {
public:
	io_log_text text;	// what was written, bounded
	io_log_capture();	// takes this thread's io_log()
	~io_log_capture();	// gives back the one before
private:
	std::ostream* outer;
	io_log_capture(const io_log_capture&) = delete;
	io_log_capture& operator=(const io_log_capture&) = delete;
};

// The most entries an archive may list when its caller sets no lower bound:
// every archive is refused past it, before anything is written.
enum { archive_entries_max = 1 << 16 };

// Which file stands at a path and when it last changed, as the file system
// tells it: device, inode, size, modification and change times. A write,
// truncation, mode change, new link or rename over the path changes one of
// them; on a volume whose change times mark every change
// (PLAT_volume_marks_every_change) a file showing the identity it had when it
// was looked at is the same file with the same bytes.
struct file_identity {
	bool     known = false;
	uint64_t device = 0, inode = 0;
	int64_t  size = 0, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
	// Both known, and every part the same.
	bool same_as(const file_identity& o) const
	{
		return known && o.known && device == o.device && inode == o.inode && size == o.size && mtime_s == o.mtime_s &&
		       mtime_ns == o.mtime_ns && ctime_s == o.ctime_s && ctime_ns == o.ctime_ns;
	}
};

// What stands at path (a link itself, not what it leads to), found as the
// file operations find a name: 1, its full name and its status; 0 when
// nothing is there.
int file_look_at(const std::string& path, std::string& found, struct stat& st);
// The identity of what stands at path, found so; unknown when nothing is there.
file_identity file_identity_of(const std::string& path);
// The identity a file's status (lstat) gives.
file_identity file_identity_from(const struct stat& st);

// --- a folder known by identity (device and inode) from the moment it is made

// Makes the one folder `path` (its parent must exist) with mode 0755 and takes
// the identity of the folder made, opened without following a link: 0 with
// `made` known, or errno (EEXIST when anything stands there, which is then not
// this call's).
int make_folder_known(const std::string& path, file_identity& made);
// 1 when `path` is, without following its last component, the folder `id` names.
int folder_is_known(const std::string& path, const file_identity& id);
// Deletes the folder `path` and everything in it, only while it is the folder
// `id` names: it is opened without following a link and its identity checked;
// every folder inside is entered through its parent by name, without following
// a link, its identity checked as it is entered (one swapped in meanwhile is
// left alone); links are removed as links; no folder of another volume is
// entered. `last`, a name in the folder, is removed after everything else, so
// that a delete cut short leaves it. The folder's parent is never touched but
// for the folder's own name in it. 0, ENOENT when nothing stands at the path,
// ESTALE when another thing does (nothing deleted), or the first failure.
int delete_known_folder(const std::string& path, const file_identity& id, const std::string& last = "");

// What a caller may demand of an extraction (zip_to_file, p7z_to_file). With an
// entry named, an archive that lists it (or its AppleDouble companion) more
// than once is refused before anything is written, with err_archive_repeats;
// entries skipped are logged in one line.
struct unpack_rules {
	std::string entry;	// not empty: the one stored name to write; others are skipped and
				// logged, and an archive without it fails with err_archive_no_entry
	std::string root;	// not empty: the folder (ending in "/") out_dir must lie in, links followed
	uint64_t    max_bytes = 0;	// not 0: an entry larger than this is refused, and its writing
				// stops there, with err_archive_too_big
	uint64_t    max_total = 0;	// not 0: the same for all entries together, however their
				// stored bytes are shared
	uint64_t    max_entries = 0;	// not 0: an archive listing more entries is refused before
				// anything is written, with err_archive_too_many (0: archive_entries_max)
	std::string md5;	// not empty: the signature the written entry must have, else it
				// does not take its place and the unpack fails with err_archive_wrong_bytes
	bool        executable = false;	// set: each file written is given mode 0755 (a program
				// to run) before it takes its name, whatever mode its entry gives
	std::string* signature = nullptr;	// not null: set, as each entry's file is put in place, to
				// what calc_file_md5 then gives, taken from the bytes as they were
				// written; emptied when that file is empty
	file_identity* identity = nullptr;	// not null (with signature): set as each entry's
				// file is put in place to its identity then; unknown when what stands
				// there is not surely the file written (file_identity_of)
	const std::atomic<int>* stop = nullptr;	// not null: once it is set, the writing stops
				// before its next block with ECANCELED, and the entry leaves nothing
	std::atomic<int64_t>* progress = nullptr;	// not null: grows by each block's bytes as
				// they are written, for another thread to read while the entry is written
};

#endif
