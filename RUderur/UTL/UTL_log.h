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

// Where start-up writes before the log is open: xer once it is, until then a
// text held in memory that UTL_log_opened() writes into the new log, so that
// what the program decided before the log existed is not lost. Main thread.
std::ostream& UTL_log_early();
// Called once xer has opened: writes what was held, in order.
void UTL_log_opened();

#endif
