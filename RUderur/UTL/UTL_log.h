#ifndef UTL_LOG_H
#define UTL_LOG_H
// The log "Vantor Installer Log.txt": the shell opens it, truncated, at start-up
// and shutdown closes it; until it is open, what is written to it is dropped.
#include <fstream>
#include <string>

extern std::ofstream xer;	// written by the main thread; workers report through alerts

// `text` as the log shows it: every control byte (tab, CR, escape, ...) as
// \xNN, so that a name from a server or an archive can neither break a line of
// the log nor reach a terminal as a command. Other bytes stay as they are.
std::string UTL_log_safe(const std::string& text);

// Opens xer on the log file at `path`, emptied, through the opening the
// program's other logs share (small_file_open_log): a link there is not
// followed, a pipe not waited on, a device or a folder not opened. 0, or errno
// (ELOOP for a link, EISDIR for a folder, EINVAL for anything else that is no
// file); xer is then closed.
int UTL_log_open(const std::string& path);

// Where start-up writes before the log is open: xer once it is, until then a
// text held in memory that UTL_log_opened() writes into the new log, so that
// what the program decided before the log existed is not lost. Main thread.
std::ostream& UTL_log_early();
// Called once xer has opened: writes what was held, in order.
void UTL_log_opened();

#endif
