#ifndef PREF_H
#define PREF_H
// Preference files behind a typed header; "--pref:" options override them.
#include <map>
#include <sstream>
#include <string>

enum { pref_file_res = 10, pref_file_installer = 11, pref_file_calib = 12, pref_file_cal = pref_file_calib };

// Main thread only.
class pref_class {
public:
	// io 0 reads, 1 writes one of the pref_file_ files; the installer's only
	// through pref_installer_io, an unknown number nothing.
	void IO_set(int file, int io);
	int  IO_sta(int, int, std::string) { return 0; }	// kept for callers: nothing is stored this way
};

extern pref_class pref;	// the one preference service

// Reads or writes the key-value lines of one preference file.
class scan_class {
public:
	int mode;	// 1 write, 0 read
	std::map<std::string, std::string> values;	// read: the file's lines
	std::string        path;	// the file, full
	std::ostringstream out;		// written: the lines, saved whole when done

	// Reads the file's key-value lines (a file that is missing or of another
	// version reads as empty), or opens it to write.
	scan_class(const std::string& path, int mode);
	~scan_class();	// after writing: closes the file, a short write told in the log
	// Reading: the "--pref:key" option, else the file's value; false (value
	// untouched) when neither has it. Writing: the line "key value" (an
	// empty string is left out); false.
	bool int_io(int* value, const std::string& key);
	bool str_io(std::string* value, const std::string& key);
};

// Reads or writes the installer's own lines of its preference file; set by
// the layer that owns those settings when it is linked in. Left empty, the
// installer's file is neither read nor written.
extern void (*pref_installer_io)(scan_class& s);

#endif
