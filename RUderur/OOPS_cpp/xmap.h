#ifndef XMAP_H
#define XMAP_H
// Read-only mapped files with a typed header, and the writer of typed files (ouf).
#include <fstream>
#include <string>

enum { file_type_bin = 10000, file_type_txt = 10001 };

extern int mapped_files_open;	// files mapped now, by every thread
extern std::ofstream ouf;	// the typed-file writer's one stream: one file at a time, main thread

// Opens ouf on path and writes the header; 1 when the stream is good.
int ouf_open(std::string path, int type, int version, std::string notice);
// The header of a typed text file of `version`: the letter line, then the
// version's number and "version", without its line end (a notice may follow).
std::string typed_text_header(int version);

// The blanks between words and the line ends of a typed text file, as its readers split it.
inline bool xmap_is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool xmap_is_eol(char c) { return c == '\n' || c == '\r' || c == 0; }

// One mapping per object, used by one thread at a time; any thread may map.
class xmap_class {
public:
	int         swap_bytes;	// 1: the file's 4-byte words are of the other byte order (set by check_file)
	std::string path;	// as given
	int         io_mode;	// the last io_file_open's mode
	const char* begin;	// the file's first byte; null when nothing is mapped
	const char* cursor;	// where the readers go on from
	const char* end;	// one past the last byte; the bytes are not NUL-terminated
	int         fd;	// the open file; 0 when none (a file opened at descriptor 0 is never closed)

	explicit xmap_class(const std::string& path = "");	// maps path when given (see retry)
	~xmap_class();	// unmaps
	xmap_class(const xmap_class&) = delete;	// one owner of the mapping
	xmap_class& operator=(const xmap_class&) = delete;	// one owner, as the copy

	// Maps the file (a "RESOURCE:" path from the resources), the cursor at its
	// start; null, and nothing mapped, when it is missing, no regular file or empty.
	const char* retry(const std::string& path);
	// Takes a file's bytes read by other means, to be read as a mapped file's
	// (nothing mapped; begin null when the text is empty).
	void take_text(std::string text);
	// Reads the header of a binary or text file: its version (one of `versions`)
	// and, when `name` is given, that keyword; 0 when it is not such a file.
	// rest: the header line's text after the version.
	int  check_file(int type, const int* versions, const char* name, std::string* rest);
	// 1 when the file opens as a typed text file does, whatever its version
	// and keyword: the letter "A" or "I" alone on its line, then a number.
	int  has_text_header();
	// Copies `length` bytes on from the cursor, each 4-byte word swapped when
	// the file's byte order is the other; reading past the end is a fatal alert.
	void read_n_rev(void* destination, long length);
	// mode 0: maps and checks the file (1 when it is of `type` and a version
	// listed); mode 1: opens ouf on it to write (versions[0]).
	int  io_file_open(int mode, std::string path, int* versions, int type);
	void io_file_close();	// closes ouf after mode 1

	// Text scanning from the cursor, blanks skipped first:
	// 1, and past it, when `word` comes next followed by a blank (or a line end when eol_ok).
	int  TXT_str_scan_match(const char* word, int eol_ok);
	// The rest of the line (out may be null); the cursor on the next line's first word.
	void TXT_str_scan_eoln(std::string* out);
	// The next word, up to a blank or the line's end.
	void TXT_str_scan_space(std::string* out);
	// The next word as a number, kept within an int; 0 when there is none.
	int  TXT_int_scan();
	// Logs the cursor's line number and line text, for a message about a bad file.
	void TXT_xer_line();

private:
	std::string held;	// the bytes take_text gave, when they are what begin points at
	void release();	// unmaps
	void skip_blanks();
	void skip_line_ends_and_blanks();
};

void TXT_xer_line_wrap(xmap_class* x);	// x->TXT_xer_line(), for callers that hold a pointer

#endif
