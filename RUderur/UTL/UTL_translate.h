#ifndef UTL_TRANSLATE_H
#define UTL_TRANSLATE_H
// The translation service: every visible text is looked up by its English text.
#include <string>
#include <vector>

// The loaded language's text for the English text (dictionary 0 the plain
// forms, 1 the genitive plurals, 2 the accusative singulars), else text itself. The dictionaries are not
// guarded: a language is loaded on the main thread while nothing else
// translates. With --missing_strings a miss is logged once, on the main thread only.
std::string UTL_translate_string(const std::string& text, int dictionary);
// The translated singular or plural for n by the language's rule (French: 0
// and 1 singular; Russian: 2-4 but 12-14 take the genitive form when there is one).
std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural);
// The grammatical case a sentence puts a count and its noun into.
enum UTL_gram_case {
	UTL_case_nominative,	// the subject, or a count standing alone
	UTL_case_genitive,	// after "about" (Russian "около 1 секунды", "около 5 секунд")
	UTL_case_accusative	// after "in" and for how long (Russian "через 1 секунду", "уже 21 минуту")
};
// The form of a count of n in that case: the nominative is UTL_translate_plural's;
// the other cases follow the count's last two digits where the language
// declines (Russian), taking a singular's ACCUSATIVE entry and a plural's
// GENITIVE entry where the case needs them. A language that does not decline
// takes UTL_translate_plural's form (an accusative singular entry, where one
// is given, stands for its singular).
std::string UTL_translate_plural_case(int n, const std::string& singular, const std::string& plural, int gram_case);

// n in decimal, its digits in groups of three as the interface language
// writes them ("38,856"; "38 856" in French).
std::string UTL_translate_count(long long n);

// Fills placeholders %N:label% with the N-th argument.
std::string UTL_string_sub_x(const std::string& format, int count, const std::string** args);
std::string UTL_string_sub(const std::string& format, const std::string& v1);
std::string UTL_string_sub(const std::string& format, const std::string& v1, const std::string& v2);
std::string UTL_string_sub(const std::string& format, const std::string& v1, const std::string& v2,
                           const std::string& v3);
std::string UTL_string_sub(const std::string& format, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4);
std::string UTL_string_sub(const std::string& format, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5);
std::string UTL_string_sub(const std::string& format, const std::string& v1, const std::string& v2,
                           const std::string& v3, const std::string& v4, const std::string& v5,
                           const std::string& v6);
// Appends the number of each placeholder in text, in order (for checking a translation's).
void UTL_string_check(const std::string& text, std::vector<int>& numbers);

void UTL_translate_clear();	// back to English: every text shows as written
// Languages 1-5 from the bundle's file; any other number is English. A file
// that is missing or not a translation file leaves English.
void UTL_translate_load(int language);
// Loads a language file from a path of the caller's (the same file format).
void UTL_translate_load_file(int language, const std::string& path);
// --lang's language, else the first of the system's the bundle has; -1 when
// nothing decides (the user is asked). The one language there is, when only one.
int  UTL_get_default_language();
void UTL_lang_get_languages(std::vector<int>& out);	// all six, 0 (English) to 5, whether or not their files are there
// "French/" and "|Français" for language 1; language must be 0..5: it is not checked.
std::string UTL_lang_get_folder(int language);
std::string UTL_lang_get_button(int language);

void str_unescape(std::string& s);	// the two-character escapes \r and \n as the characters
int  UTL_count_leading(const std::string& s);	// spaces (not tabs) at the start
int  UTL_count_trailing(const std::string& s);	// spaces at the end

// The system's preferred languages, most wanted first, cut to their codes
// ("fr_FR.UTF-8" gives "fr"), from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
void UTL_system_languages(std::vector<std::string>& out);

#endif
