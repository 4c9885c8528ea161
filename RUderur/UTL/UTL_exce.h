#ifndef UTL_EXCE_H
#define UTL_EXCE_H
// A failure report: carries an alert from a worker thread to the main thread.
#include <string>

// Also thrown as an exception by worker code; a thread's last catch sends it on.
class exce_class {
public:
	std::string msg1, msg2, msg3, msg4;	// the alert's four lines
	const char* file;	// not owned: a source-file literal
	int         line;	// of file, for the alert's location text
	int         severity;	// an alert type

	exce_class();	// empty lines, fatal
	// file must be a literal (or outlive every copy); severity an alert type.
	exce_class(std::string m1, std::string m2, std::string m3, std::string m4,
	           const char* file, int line, int severity);
	exce_class(const exce_class& o);	// the lines copied, file shared
	exce_class& operator=(const exce_class& o);	// every field copied, file shared
	virtual ~exce_class();	// frees only the lines

	void MakeFatal();	// severity t_exit
	// Writes it to the log and flushes; any severity but 0 is logged as "fatal".
	void LogAndContinue();
	// On the main thread (or before the thread service): the alert, which
	// ends the program when fatal. Elsewhere: logged, and app_done set.
	void Report();
};

#endif
