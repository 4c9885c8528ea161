#include "main_status.h"
#include "main_globals.h"
#include "io_utils.h"
#include "utils.h"
#include "utils_records.h"
#include "UTL_translate.h"
#include "OGL_fonts.h"
#include <cmath>
#include <cstdio>

std::string size_string(float kb, int at_least)
{
	char buf[64];
	if (kb > 1024000.0f) {
		// the whole and the tenths apart: each language has its own decimal mark
		snprintf(buf, sizeof(buf), "%.1f", at_least ? ceilf(kb / 104857.6f) / 10 : kb / 1048576.0f);
		std::string whole = buf, tenths = "0";
		size_t dot = whole.find('.');
		if (dot != std::string::npos) {
			tenths = whole.substr(dot + 1);
			whole.erase(dot);
		}
		return UTL_string_sub(UTL_translate_string("%1:whole%.%2:tenths% GB", 0), whole, tenths);
	}
	if (kb > 1024.0f)
		return UTL_string_sub(UTL_translate_string("%1:size% MB", 0), flt_str("%.0f", at_least ? ceilf(kb / 1024.0f) : kb / 1024.0f));
	// "0 KB" would say nothing is there
	if (kb < 1.0f && !at_least) return UTL_translate_string("less than 1 KB", 0);
	return UTL_string_sub(UTL_translate_string("%1:size% KB", 0), flt_str("%.0f", at_least ? ceilf(kb) : kb));
}

std::string int_str(int n)
{
	char buf[32];
	snprintf(buf, sizeof(buf), "%d", n);
	return buf;
}

std::string flt_str(const char* format, float value)
{
	char buf[128];
	snprintf(buf, sizeof(buf), format, value);
	return buf;
}

// n, its digits grouped, with the form of its unit that the count and the
// sentence around it take.
static std::string plural_count(int n, const char* singular, const char* plural, int gram_case)
{
	return UTL_string_sub(UTL_translate_plural_case(n, singular, plural, gram_case), UTL_translate_count(n));
}

std::string time_str(float seconds, int gram_case)
{
	if (seconds < 120.0f) return plural_count((int)seconds, "%1:seconds% second", "%1:seconds% seconds", gram_case);
	if (seconds >= 7200.0f || std::isnan(seconds)) {
		// a huge or unknown estimate still gives a number that fits
		float h = std::isnan(seconds) || seconds / 3600.0f > 2e9f ? 0 : seconds / 3600.0f;
		return plural_count((int)h, "%1:hours% hour", "%1:hours% hours", gram_case);
	}
	return plural_count((int)(seconds / 60.0f), "%1:minutes% minute", "%1:minutes% minutes", gram_case);
}

std::string rate_str(float kb_per_second)
{
	int n = kb_per_second > 2e9f || std::isnan(kb_per_second) ? 0 : (int)kb_per_second;
	return plural_count(n, "%1:rate% kilobyte/second", "%1:rate% kilobytes/second", UTL_case_nominative);
}

// room for the quotes and the full stop of the sentence around it
std::string wizard_shown_name(const std::string& name, float width) { return OGL_fit_tail(name, width - 24, 0); }

int wizard_disk_space_text(const std::string& enough_text, const std::string& short_text, std::string& text, float* short_kb)
{
	text.clear();
	std::string where = UTIL_existing_folder(dest_dir_path);
	uint64_t total_bytes = 0, free_bytes = 0;
	// asked for an entry inside the folder, so a folder that is itself a mount
	// point is measured on its own volume
	if (where.empty() || get_free_space(where + ".", &total_bytes, &free_bytes) != 0) return -1;
	// what the disk will take, not what the listing adds up to
	const uint64_t need = UTIL_install_room_bytes(dest_dir_path);
	int fits = free_bytes >= need;
	if (short_kb) *short_kb = fits ? 0 : (float)((need - free_bytes) / 1000.0);
	text = UTL_string_sub(UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\n"
	                                           "Disk space needed to install: %3:required disk space%\n\n%4:status message%", 0),
	                      size_string((float)(total_bytes / 1000)), size_string((float)(free_bytes / 1000)),
	                      size_string((float)(need / 1000.0)), fits ? enough_text : short_text);
	return fits;
}

// The bar follows the work a fifth of a second behind, so that an estimate
// that moves between frames does not make it jump.
static const float bar_ease_per_second = 5;

float wizard_install_bar(float bar, float done, float whole, float frame_seconds)
{
	float share = whole > 0 ? done / whole : 0;
	share = share < 0 ? 0 : share > 1 ? 1 : share;
	float k = bar_ease_per_second * frame_seconds;
	k = k < 0 ? 0 : k > 1 ? 1 : k;
	float eased = (1 - k) * bar + share * k;
	// work found to be more than it looked (a copy to fetch again): the bar waits for it
	float shown = eased > bar ? eased : bar;
	return shown < 0 ? 0 : shown > 1 ? 1 : shown;
}
