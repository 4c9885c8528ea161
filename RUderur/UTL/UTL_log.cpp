#include "UTL_log.h"
#include "small_file.h"
#include <cerrno>
#include <cstdio>
#include <sstream>

int UTL_log_open(const std::string& path)
{
	if (xer.is_open()) xer.close();
	xer.clear();
	FILE* f = small_file_open_log(path, false);
	if (!f) return errno ? errno : EIO;
	// the stream opens the file just opened, not its name again: whatever takes
	// the name's place meanwhile is not written to
	xer.open("/proc/self/fd/" + std::to_string(fileno(f)), std::ios::out | std::ios::app);
	const int err = xer.is_open() ? 0 : ENOENT;
	(void)fclose(f);	// nothing was written through it
	return err;
}

// what start-up wrote before the log was open: a few lines
static std::ostringstream held;

std::ostream& UTL_log_early()
{
	if (xer.is_open()) return xer;
	return held;
}

void UTL_log_opened()
{
	if (!xer.is_open()) return;
	xer << held.str();
	held.str("");
}

std::string UTL_log_safe(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i) {
		const unsigned char c = (unsigned char)text[i];
		// C0 controls and DEL; and the C1 controls (U+0080 to U+009F), which
		// some readers take for a line end, as their two UTF-8 bytes
		const bool c1 = c == 0xc2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
		                (unsigned char)text[i + 1] <= 0x9f;
		if (c < 0x20 || c == 0x7f || c1) {
			char buf[16];
			if (c1) snprintf(buf, sizeof(buf), "\\x%02x\\x%02x", c, (unsigned char)text[++i]);
			else snprintf(buf, sizeof(buf), "\\x%02x", c);
			out += buf;
		} else {
			out += (char)c;
		}
	}
	return out;
}
