#include "UTL_log.h"
#include <cstdio>
#include <sstream>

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
