#ifndef SMALL_FILE_H
#define SMALL_FILE_H
// The small files the program keeps beside a copy, in the preferences folder
// and in the temporary folder (marks, the registration file, preferences):
// read only when they are plain files of a bounded size, written whole
// through a new name and a rename, so that a link, a pipe, a device or a huge
// file standing at such a name is neither followed, waited on nor read.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// What stands at a small file's name and may not be read as one.
enum {
	small_file_is_link = 1,
	small_file_is_folder,
	small_file_not_plain,	// a pipe, a device, a socket
	small_file_too_big,
	small_file_unreadable
};

// Reads the plain file at `path`, at most max_bytes, into `out`: 0 when it was
// read whole; -1 when nothing is there (out empty); else one of the kinds
// above, and the log says which and that the file is taken as absent (once
// for each path and kind). What stands at the name is looked at before it is
// opened: no link is followed, no pipe waited on, no device opened.
int small_file_read(const std::string& path, size_t max_bytes, std::string& out);

// The same for a file whose name the user gave (an option of a tool): a link
// there is followed to what it names, which is judged as above; nothing is
// logged. `why` says what stands there when it is not read ("does not exist",
// "is a folder", "is no regular file (a named pipe)", "holds N bytes, more
// than M", "cannot be read (...)").
int small_file_read_named(const std::string& path, size_t max_bytes, std::string& out, std::string& why);

// Opens the file at `path` to write a log into, made when missing and emptied
// unless `append`: never through a link, never a pipe, a device or a folder
// (nothing is waited on). The open file, or null with errno set (ELOOP for a
// link, EISDIR for a folder, EINVAL for anything else that is no regular file).
FILE* small_file_open_log(const std::string& path, bool append);

// Writes `bytes` as the whole file at `path`: under a new name in its folder
// (never through a link, never over a file), then renamed over whatever
// stands at the name (a link there is replaced, not followed). 0 or errno.
int small_file_write(const std::string& path, const std::string& bytes);

// Removes the file at `path` when it is a plain file or a link (a link is
// removed, not followed); anything else stays and is logged. 0 when nothing
// is there any more, else errno (EISDIR for a folder).
int small_file_remove(const std::string& path);

// The lines of `text`, each cut at its first CR or NUL; a last line without
// its line end counts.
void small_file_lines(const std::string& text, std::vector<std::string>& lines);

#endif
