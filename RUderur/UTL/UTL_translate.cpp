/*
 * Translates the program's English text into one of six languages and fills numbered placeholders
 * in the result. UTL_translate_load_file clears all state, then reads a TRANSLATION file into
 * three dictionaries keyed by the English text and sets the language's plural rule.
 * UTL_translate_string, UTL_translate_plural and UTL_translate_plural_case read those file-level
 * statics, so a language must be loaded before text is translated. The table kLangInfo, indexed by
 * language number, supplies folders, buttons, ISO codes and plural rules, and
 * UTL_get_default_language matches its ISO codes against --lang and the environment.
 */
#include "UTL_translate.h"
#include "THREAD_service.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "xmap.h"
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <set>
#include <unordered_map>

// One row of kLangInfo; plural_mode 0 gives 0 and 1 the singular, 1 gives only 1 the singular, and
// 2 uses the genitive rules below.
struct LangInfo {
	const char* button;
	const char* folder;
	const char* resource_file;
	const char* bundle_path;
	const char* iso_code;
	int         numeric_code;
	int         plural_mode;
};

// Row index is the language number; English has no resource file, and UTL_translate_load never
// reads row 0's.
static const LangInfo kLangInfo[6] = {
	{"|English", "English/", nullptr, nullptr, "en", 9, 1},
	{"|Français", "French/", "RESOURCE:French.txt", "Resources/text/French.txt", "fr", 12, 0},
	{"|Deutsch", "German/", "RESOURCE:German.txt", "Resources/text/German.txt", "de", 7, 1},
	{"|Русский", "Russian/", "RESOURCE:Russian.txt", "Resources/text/Russian.txt", "ru", 32, 2},
	{"|Italiano", "Italian/", "RESOURCE:Italian.txt", "Resources/text/Italian.txt", "it", 16, 1},
	{"|Español", "Spanish/", "RESOURCE:Spanish.txt", "Resources/text/Spanish.txt", "es", 10, 1},
};

typedef std::unordered_map<std::string, std::string> dict_t;
// plain, GENITIVE (a plural's form for 2 to 4) and ACCUSATIVE (a singular's form as an object)
static dict_t                dictionary[3] = {dict_t(100), dict_t(100), dict_t(100)};
// Texts already logged as missing, so each is logged once per load.
static std::set<std::string> logged;
// Zero until a file has loaded whole; until then every lookup returns its text unchanged.
static int                   has_translation = 0;
static int                   log_missing = 0;
static int                   plural_mode = 1;

void UTL_lang_get_languages(std::vector<int>& out)
{
	static std::vector<int> all = {0, 1, 2, 3, 4, 5};
	out = all;
}

std::string UTL_lang_get_folder(int language) { return kLangInfo[language].folder; }
std::string UTL_lang_get_button(int language) { return kLangInfo[language].button; }

void UTL_system_languages(std::vector<std::string>& out)
{
	out.clear();
	std::vector<std::string> raw;
	const char* language = getenv("LANGUAGE");
	if (language) {
		std::string all = language;
		size_t start = 0;
		// Uses <= so a trailing or doubled colon yields an empty piece, which the code filter
		// below drops; "fr:de" gives "fr" then "de".
		while (start <= all.size()) {
			size_t colon = all.find(':', start);
			if (colon == std::string::npos) colon = all.size();
			raw.push_back(all.substr(start, colon - start));
			start = colon + 1;
		}
	}
	for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
		const char* v = getenv(var);
		if (v) raw.push_back(v);
	}
	for (const std::string& r : raw) {
		// "C.UTF-8" cuts to "C" and is skipped; duplicates are kept, and the first match wins
		// later anyway.
		std::string code = r.substr(0, r.find_first_of("_.@-"));
		if (code.empty() || code == "C" || code == "POSIX") continue;
		out.push_back(code);
	}
}

int UTL_get_default_language()
{
	std::vector<int> langs;
	UTL_lang_get_languages(langs);
	if (langs.empty()) return -1;
	if (langs.size() == 1) return langs[0];
	// A --lang that matches no ISO code falls through to the system's languages.
	if (UTL_cmdline::has_option("--lang")) {
		std::string want = UTL_cmdline::get_option("--lang");
		for (int l : langs)
			if (want == kLangInfo[l].iso_code) return l;
	}
	std::vector<std::string> sys;
	UTL_system_languages(sys);
	// The system's order decides, so its first supported code wins whatever the table order.
	for (const std::string& code : sys)
		for (int l : langs)
			if (code == kLangInfo[l].iso_code) return l;
	return -1;
}

void str_unescape(std::string& s)
{
	// ++p steps past the one character just written, so the search never re-reads it.
	for (size_t p = 0; (p = s.find("\\r", p)) != std::string::npos; ++p) s.replace(p, 2, "\r");
	for (size_t p = 0; (p = s.find("\\n", p)) != std::string::npos; ++p) s.replace(p, 2, "\n");
}

void UTL_translate_clear()
{
	for (dict_t& d : dictionary) d.clear();
	logged.clear();
	has_translation = 0;
	log_missing = 0;
	plural_mode = 1;
}

void UTL_translate_load_file(int language, const std::string& path)
{
	// Clearing first means a missing or wrong file leaves English with no stale entries.
	UTL_translate_clear();
	plural_mode = kLangInfo[language].plural_mode;
	xmap_class x(path);
	if (!x.begin) return;
	const int versions[] = {900, 0};
	// check_file is expected to return the version it found; only 900 is read.
	if (x.check_file(file_type_txt, versions, "TRANSLATION", nullptr) != 900) return;
	const char* p = x.cursor;
	const char* e = x.end;
	while (p < e) {
		while (p < e && xmap_is_blank(*p)) ++p;
		int which = -1;
		// The length test keeps p[6] inside the buffer; any other leading word makes the line
		// skipped to its end.
		if (e - p > 6 && std::string(p, 6) == "STRING" && xmap_is_blank(p[6])) { which = 0; p += 7; }
		else if (e - p > 8 && std::string(p, 8) == "GENITIVE" && xmap_is_blank(p[8])) { which = 1; p += 9; }
		else if (e - p > 10 && std::string(p, 10) == "ACCUSATIVE" && xmap_is_blank(p[10])) { which = 2; p += 11; }
		const char* s = p;
		while (p < e && !xmap_is_eol(*p)) ++p;
		if (which >= 0) {
			std::string entry(s, p - s);
			size_t sep = entry.find("====");
			// A value shorter than two characters is dropped, so "Yes====J" adds nothing.
			if (sep != std::string::npos && entry.size() - sep - 4 >= 2) {
				// The split happens before unescaping, so a key never holds a separator that came
				// from an escape.
				std::string key = entry.substr(0, sep), value = entry.substr(sep + 4);
				str_unescape(key);
				str_unescape(value);
				dictionary[which].emplace(key, value);	// the first entry for a key wins
			}
		}
		while (p < e && (xmap_is_eol(*p) || xmap_is_blank(*p))) ++p;
	}
	// GENITIVE entries are checked only for the Russian rule, where UTL_translate_plural reads
	// them.
	if (plural_mode == 2)
		for (const auto& g : dictionary[1])
			if (!dictionary[0].count(g.first))
				xer << "WARNING: language file line " << g.first << "====" << g.second
				    << " is provided in genitive but not plural case.\n\n";
	for (const auto& a : dictionary[2])
		if (!dictionary[0].count(a.first))
			xer << "WARNING: language file line " << a.first << "====" << a.second
			    << " is provided in accusative but not singular case.\n\n";
	has_translation = 1;
	// Set only after a whole load, so a failed load never logs misses.
	log_missing = UTL_cmdline::has_option("--missing_strings") ? 1 : 0;
}

void UTL_translate_load(int language)
{
	if (language < 1 || language > 5) {
		UTL_translate_clear();
		return;
	}
	UTL_translate_load_file(language, kLangInfo[language].resource_file);
}

std::string UTL_translate_string(const std::string& text, int which)
{
	if (!has_translation) return text;
	// Any nonzero which other than 2 selects the genitive dictionary.
	const dict_t& d = dictionary[which == 2 ? 2 : which ? 1 : 0];
	auto it = d.find(text);
	if (it != d.end()) return it->second;
	// the set and the log are the main thread's: a worker's text (an error's
	// words) is told when the main thread shows it
	if (log_missing && (!THREAD_is_inited() || THREAD_is_main_thread()) && !logged.count(text)) {
		std::string c = text;
		// p += 2 skips the two-character escape just written; the line has the file's own format,
		// so it can be pasted in.
		for (size_t p = 0; (p = c.find('\r', p)) != std::string::npos; p += 2) c.replace(p, 1, "\\r");
		for (size_t p = 0; (p = c.find('\n', p)) != std::string::npos; p += 2) c.replace(p, 1, "\\n");
		xer << "STRING " << c << "====" << c << "\n";
		logged.insert(text);
	}
	return text;
}

std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural)
{
	if (plural_mode == 0) return UTL_translate_string(n <= 1 ? singular : plural, 0);
	if (plural_mode == 2) {
		if (n == 1) return UTL_translate_string(singular, 0);
		// In C++ a negative n gives a negative d, so any negative count takes the plain plural; 22
		// gives d 2 and dd 22, the genitive, while 12 falls to the plain plural.
		int d = n % 10, dd = n % 100;
		if (d >= 2 && d <= 4 && !(dd >= 10 && dd <= 20) && dictionary[1].count(plural))
			return UTL_translate_string(plural, 1);
		return UTL_translate_string(plural, 0);
	}
	return UTL_translate_string(n == 1 ? singular : plural, 0);
}

std::string UTL_translate_plural_case(int n, const std::string& singular, const std::string& plural, int gram_case)
{
	const bool accusative = gram_case == UTL_case_accusative;
	if (plural_mode != 2) {
		if (!accusative) return UTL_translate_plural(n, singular, plural);
		// the language's own choice of form; a singular may have an object form of its own
		const bool one = plural_mode == 0 ? n <= 1 : n == 1;
		if (one && dictionary[2].count(singular)) return UTL_translate_string(singular, 2);
		return UTL_translate_plural(n, singular, plural);
	}
	if (gram_case != UTL_case_genitive && !accusative) return UTL_translate_plural(n, singular, plural);
	// By the last two digits (21 goes as 1, 11 and 12 to 14 as 5; a negative
	// count as many). The form for 2 to 4 is the genitive singular, which is
	// also what a count ending in 1 takes in the genitive; every other count
	// there takes the genitive plural, the form for 5 and up.
	const int d = n % 10, dd = n % 100;
	// With d in 2 to 4, excluding dd 12 to 14 matches UTL_translate_plural's 10 to 20. Worked
	// cases: accusative 21 takes the ACCUSATIVE singular, accusative 3 the GENITIVE entry,
	// genitive 21 the GENITIVE entry, and 11 in either case the plain plural.
	const bool one = d == 1 && dd != 11, few = d >= 2 && d <= 4 && !(dd >= 12 && dd <= 14);
	if (accusative && one) return UTL_translate_string(singular, dictionary[2].count(singular) ? 2 : 0);
	if ((accusative ? few : one) && dictionary[1].count(plural)) return UTL_translate_string(plural, 1);
	return UTL_translate_string(plural, 0);
}

std::string UTL_translate_count(long long n)
{
	// The magnitude is taken unsigned so that the most negative long long does not overflow.
	unsigned long long a = n < 0 ? 0ULL - (unsigned long long)n : (unsigned long long)n;
	std::string out = std::to_string(a);
	if (a >= 1000) {
		char low[8];
		snprintf(low, sizeof low, "%03u", (unsigned)(a % 1000));
		// The group separator comes from the translated format; 1000005 gives "1,000" (by
		// recursion on 1000) and "005".
		out = UTL_string_sub(UTL_translate_string("%1:thousands%,%2:units%", 0), UTL_translate_count((long long)(a / 1000)),
		                     low);
	}
	return n < 0 ? "-" + out : out;
}

// The next placeholder from pos: its opening and closing "%" and its number
// (blanks and a sign allowed, 0 without digits). pos moves past the opening "%".
static bool next_placeholder(const std::string& s, size_t& pos, size_t& open, size_t& close, long& n)
{
	for (;;) {
		open = s.find('%', pos);
		if (open == std::string::npos) return false;
		pos = open + 1;
		size_t colon = s.find(':', open);
		if (colon == std::string::npos) continue;
		close = s.find('%', colon);
		if (close == std::string::npos) continue;
		// strtol skips blanks and a sign and yields 0 with no digits; for "50% of %1:x%" the first
		// '%' gives 0 and pos then reaches "%1:x%".
		n = strtol(s.c_str() + open + 1, nullptr, 10);
		// Numbers outside int, where long is wider, count as 0 and so are never filled.
		if (n > INT_MAX || n < INT_MIN) n = 0;
		return true;
	}
}

std::string UTL_string_sub_x(const std::string& format, int count, const std::string** args)
{
	std::string r = format;
	size_t pos = 0, open, close;
	long n;
	while (next_placeholder(r, pos, open, close, n))
		if (n >= 1 && n <= count) {
			r.replace(open, close - open + 1, *args[n - 1]);
			// Scanning resumes after the inserted text, so a placeholder inside an argument is
			// never expanded.
			pos = open + args[n - 1]->size();
		}
	return r;
}

// Each overload hands the addresses of its arguments, in order, to UTL_string_sub_x.
std::string UTL_string_sub(const std::string& f, const std::string& v1)
{
	const std::string* a[] = {&v1};
	return UTL_string_sub_x(f, 1, a);
}
std::string UTL_string_sub(const std::string& f, const std::string& v1, const std::string& v2)
{
	const std::string* a[] = {&v1, &v2};
	return UTL_string_sub_x(f, 2, a);
}
std::string UTL_string_sub(const std::string& f, const std::string& v1, const std::string& v2, const std::string& v3)
{
	const std::string* a[] = {&v1, &v2, &v3};
	return UTL_string_sub_x(f, 3, a);
}
std::string UTL_string_sub(const std::string& f, const std::string& v1, const std::string& v2, const std::string& v3,
                           const std::string& v4)
{
	const std::string* a[] = {&v1, &v2, &v3, &v4};
	return UTL_string_sub_x(f, 4, a);
}
std::string UTL_string_sub(const std::string& f, const std::string& v1, const std::string& v2, const std::string& v3,
                           const std::string& v4, const std::string& v5)
{
	const std::string* a[] = {&v1, &v2, &v3, &v4, &v5};
	return UTL_string_sub_x(f, 5, a);
}
std::string UTL_string_sub(const std::string& f, const std::string& v1, const std::string& v2, const std::string& v3,
                           const std::string& v4, const std::string& v5, const std::string& v6)
{
	const std::string* a[] = {&v1, &v2, &v3, &v4, &v5, &v6};
	return UTL_string_sub_x(f, 6, a);
}

void UTL_string_check(const std::string& text, std::vector<int>& numbers)
{
	size_t pos = 0, open, close;
	long n;
	// numbers is appended to, not cleared; a number used twice appears twice, and one beyond any
	// argument count is still listed.
	while (next_placeholder(text, pos, open, close, n))
		if (n > 0) {
			numbers.push_back((int)n);
			// A whole placeholder is skipped, while a zero one resumes right after its '%'.
			pos = close + 1;
		}
}

int UTL_count_leading(const std::string& s)
{
	size_t i = 0;
	while (i < s.size() && s[i] == ' ') ++i;
	// A string of only spaces gives its whole length here and in UTL_count_trailing.
	return (int)i;
}

int UTL_count_trailing(const std::string& s)
{
	size_t i = 0;
	while (i < s.size() && s[s.size() - 1 - i] == ' ') ++i;
	return (int)i;
}
