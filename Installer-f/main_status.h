#ifndef MAIN_STATUS_H
#define MAIN_STATUS_H
// Sizes, counts, durations and rates in the user's language, and the
// disk-space panel. Sizes are kilobytes of 1000 bytes.
#include "UTL_translate.h"
#include <cstdint>
#include <string>

// A size in KB, MB or GB; `at_least`: rounded up in its unit, so that as
// much room as it says is never too little.
std::string size_string(float kb, int at_least = 0);
std::string int_str(int n);
std::string flt_str(const char* format, float value);
// A duration in the case its sentence puts it into (UTL_gram_case): the
// genitive after "about", the accusative after "in" and for how long something
// has lasted.
std::string time_str(float seconds, int gram_case = UTL_case_nominative);
std::string rate_str(float kb_per_second);

// A name or path as a screen's text shows it: on one line of `width` units
// (the text's wrap width), its end kept behind "..." when it is longer, so a
// long name keeps a sentence to a line or two more and inside its panel.
std::string wizard_shown_name(const std::string& name, float width);

// The disk-space text for dest_dir_path, asked of the volume of its nearest
// folder that exists (a destination not created yet): the room the files to
// install take there (UTIL_install_room_bytes) against the free space; -1 when
// the volume cannot be asked (no text), 1 when the install fits (free space
// equal to the need is enough), 0 when it does not. short_kb (optional): how
// much more room (kB) it needs there, 0 when it fits.
int wizard_disk_space_text(const std::string& enough_text, const std::string& short_text, std::string& text,
                           float* short_kb = nullptr);
// Draws that text; 1 when the install fits or the volume cannot be asked.
int UTIL_disk_space(const std::string& enough_text, const std::string& short_text, float* short_kb = nullptr);

// One frame of a web install's bar, 0..1: the share done of the whole (the
// run's working seconds behind it of those behind and ahead), eased in over
// a fifth of a second, never below the bar of the frame before; safe for a zero total.
float wizard_install_bar(float bar, float done, float whole, float frame_seconds);

#endif
