/*
 * Tests the translation layer. A language file is loaded under a language number into a table that
 * UTL_translate_string looks texts up in, and plural and case forms are chosen by that number's
 * rules. The tests also cover placeholder substitution, logging of texts the table lacks, and
 * picking a default language from the command line or the environment. The table, the command-line
 * options and the log stream xer are shared process state, so most tests clear or reload before
 * they check anything.
 */
#include "files_support.h"
#include "UTL_cmdline.h"
#include "UTL_debug.h"
#include "UTL_translate.h"
#include "UTL_log.h"
#include "THREAD_service.h"
#include <thread>

// One French file is loaded under numbers 1, 2 and 3, so the same entries are chosen by French,
// German and Russian plural rules.
static const std::string kFrench = VANTOR_SOURCE_DIR "/tests/files/data/French.txt";

TEST(Translate, FrenchFileWithPlaceholdersAndPlurals)
{
	// With nothing loaded, a text comes back exactly as given.
	UTL_translate_clear();
	EXPECT_EQ(UTL_translate_string("Cancel", 0), "Cancel");
	UTL_translate_load_file(1, kFrench);
	EXPECT_EQ(UTL_translate_string("Cancel", 0), "Annuler");	// the first entry wins
	EXPECT_EQ(UTL_translate_string("Two\nlines", 0), "Deux\nlignes");
	// A leading blank is part of the key, so the plain "Padded" on the next line finds no entry.
	EXPECT_EQ(UTL_translate_string(" Padded", 0), "Rembourré");
	EXPECT_EQ(UTL_translate_string("Padded", 0), "Padded");
	EXPECT_EQ(UTL_translate_string("Yes", 0), "Si");
	EXPECT_EQ(UTL_translate_string("No", 0), "No");
	EXPECT_EQ(UTL_translate_string("Maybe", 0), "Maybe");
	// A translation may itself contain the separator text "====".
	EXPECT_EQ(UTL_translate_string("a", 0), "b====c");
	EXPECT_EQ(UTL_translate_string("foo", 0), "foo");

	std::string f = UTL_translate_string("Scanning %1:number% of %2:total% files.", 0);
	// The first argument fills %1:…% and the second fills %2:…%, whatever the words after the
	// colon.
	EXPECT_EQ(UTL_string_sub(f, "3", "10"), "Analyse du fichier 3 sur 10.");
	EXPECT_EQ(UTL_string_sub(UTL_translate_string("%1:rate% kilobytes/second", 0), "12"), "12 kilo-octets/seconde");

	// French: one or less is singular
	EXPECT_EQ(UTL_translate_plural(0, "file", "files"), "fichier");
	EXPECT_EQ(UTL_translate_plural(1, "file", "files"), "fichier");
	EXPECT_EQ(UTL_translate_plural(-3, "file", "files"), "fichier");
	EXPECT_EQ(UTL_translate_plural(2, "file", "files"), "fichiers");

	// Russian rules on the same entries: the genitive form for 3 and 22, not 13 or 25
	UTL_translate_load_file(3, kFrench);
	// 3 and 22 end in 2–4 outside 12–14, so they take the genitive form; 13, 25 and 21 do not.
	EXPECT_EQ(UTL_translate_plural(3, "file", "files"), "fichiers-g");
	EXPECT_EQ(UTL_translate_plural(22, "file", "files"), "fichiers-g");
	EXPECT_EQ(UTL_translate_plural(13, "file", "files"), "fichiers");
	EXPECT_EQ(UTL_translate_plural(25, "file", "files"), "fichiers");
	EXPECT_EQ(UTL_translate_plural(21, "file", "files"), "fichiers");
	EXPECT_EQ(UTL_translate_plural(1, "file", "files"), "fichier");
	// German rules: zero is plural
	UTL_translate_load_file(2, kFrench);
	// Under French rules 0 is singular; under number 2 it takes the plural.
	EXPECT_EQ(UTL_translate_plural(0, "file", "files"), "fichiers");

	// A count in a case: Russian by the last two digits, the others by their
	// plural rule with a singular's object form where one is given.
	enum { nom = UTL_case_nominative, gen = UTL_case_genitive, acc = UTL_case_accusative };
	static const struct {
		int lang, gram_case, n;
		const char* want;
	} cases[] = {
	    {3, acc, 1, "fichier-a"},  {3, acc, 21, "fichier-a"}, {3, acc, 101, "fichier-a"}, {3, acc, 11, "fichiers"},
	    {3, acc, 3, "fichiers-g"}, {3, acc, 22, "fichiers-g"}, {3, acc, 12, "fichiers"}, {3, acc, 5, "fichiers"},
	    {3, acc, 0, "fichiers"},   {3, acc, -1, "fichiers"},   {3, gen, 1, "fichiers-g"}, {3, gen, 21, "fichiers-g"},
	    {3, gen, 11, "fichiers"},  {3, gen, 3, "fichiers"},    {3, nom, 1, "fichier"},    {3, nom, 3, "fichiers-g"},
	    {1, acc, 0, "fichier-a"},  {1, acc, 2, "fichiers"},    {1, gen, 1, "fichier"},    {2, acc, 1, "fichier-a"},
	    {2, acc, 0, "fichiers"},   {2, gen, 3, "fichiers"},
	};
	// Each case reloads the file under its own language, so the rules follow c.lang; the streamed
	// values name any case that fails.
	for (const auto& c : cases) {
		UTL_translate_load_file(c.lang, kFrench);
		EXPECT_EQ(UTL_translate_plural_case(c.n, "file", "files", c.gram_case), c.want) << c.lang << " " << c.gram_case << " " << c.n;
	}
	// a singular with no object form of its own is its plain form
	EXPECT_EQ(UTL_translate_plural_case(1, "Yes", "Yeses", acc), "Si");
	UTL_translate_clear();
	// After a clear, the English singular comes back untranslated.
	EXPECT_EQ(UTL_translate_plural_case(1, "file", "files", acc), "file");
}

TEST(Translate, WrongHeadersLoadNothingAndTheResourceIsFound)
{
	scratch_dir d;
	std::string body = "STRING Cancel====Annuler\n";
	// Version 840 and an INSTALLER header are both rejected, as is a missing file; none of them
	// changes the table.
	write_file(d.path + "v840.txt", "I\n840 version\nTRANSLATION\n" + body);
	write_file(d.path + "inst.txt", "I\n900 version\nINSTALLER\n" + body);
	for (const char* f : {"v840.txt", "inst.txt", "missing.txt"}) {
		UTL_translate_load_file(1, d.path + f);
		EXPECT_EQ(UTL_translate_string("Cancel", 0), "Cancel") << f;
	}
	// the language's own resource, when the resource store finds ours first
	in_folder here(d.path);
	sh("mkdir -p '" + d.path + "Resources'");
	write_file(d.path + "Resources/French.txt", read_file(kFrench));
	// The check runs only if the resource lookup resolves to this folder's copy, because another
	// French.txt could be found first.
	if (UTL_resource_get_file("French.txt") == d.path + "Resources/French.txt") {
		UTL_translate_load(1);
		EXPECT_EQ(UTL_translate_string("Cancel", 0), "Annuler");
	}
	// Language 0 leaves texts untranslated.
	UTL_translate_load(0);
	EXPECT_EQ(UTL_translate_string("Cancel", 0), "Cancel");
}

TEST(Translate, MissingTextsAreLoggedOncePerLoad)
{
	scratch_dir d;
	// --missing_strings turns on logging of missing texts, and the log is reopened on a fresh file
	// so only this test's lines are in it.
	UTL_cmdline::add_one("--missing_strings", "");
	xer.close();
	xer.clear();
	xer.open(d.path + "log.txt");
	UTL_translate_clear();
	UTL_translate_string("Quit", 0);
	UTL_translate_load_file(1, kFrench);
	// "Quit" is logged once per load: the repeat on the next line adds nothing, but the reload at
	// 116 logs it again, and the newline is written escaped.
	UTL_translate_string("Quit", 0);
	UTL_translate_string("Quit", 0);
	UTL_translate_string("Line\none", 0);
	// workers' texts (an error's words) are not logged from their threads
	THREAD_init();
	std::vector<std::thread> workers;
	for (int w = 0; w < 4; ++w)
		workers.emplace_back([w] {
			for (int i = 0; i < 200; ++i) UTL_translate_string("Worker " + std::to_string(w * 1000 + i), 0);
		});
	for (std::thread& t : workers) t.join();
	UTL_translate_load_file(1, kFrench);
	UTL_translate_string("Quit", 0);
	xer.close();
	EXPECT_EQ(read_file(d.path + "log.txt"), "STRING Quit====Quit\nSTRING Line\\none====Line\\none\nSTRING Quit====Quit\n");
	UTL_translate_clear();
}

TEST(Translate, PlaceholderRules)
{
	// A placeholder with no argument stays as it is, substituted text is not scanned again, and a
	// lone '%' is kept.
	EXPECT_EQ(UTL_string_sub("%1:a% and %3:c%", "x", "y"), "x and %3:c%");
	EXPECT_EQ(UTL_string_sub("%1:a%%2:b%", "%2:b%", "z"), "%2:b%z");
	EXPECT_EQ(UTL_string_sub("100% done: %1:n%", "7"), "100% done: 7");
	EXPECT_EQ(UTL_string_sub("%6:f%%5:e%", "1", "2", "3", "4", "5", "6"), "65");
	std::vector<int> n;
	// Placeholder numbers are collected in the order they appear, repeats included, and "100%" is
	// not counted.
	UTL_string_check("%2:b% then %1:a% and %2:x% 100%", n);
	EXPECT_EQ(n, (std::vector<int>{2, 1, 2}));
	std::string s = "a\\rb\\nc\\x";
	// Only \r and \n are unescaped; an unknown escape such as \x is left as written.
	str_unescape(s);
	EXPECT_EQ(s, "a\rb\nc\\x");
	EXPECT_EQ(UTL_count_leading("  a "), 2);
	EXPECT_EQ(UTL_count_trailing("  a "), 1);
	EXPECT_EQ(UTL_count_trailing("   "), 3);
	EXPECT_EQ(UTL_count_leading(""), 0);
}

TEST(Translate, DefaultLanguageFromOptionThenSystem)
{
	for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
	EXPECT_EQ(UTL_get_default_language(), -1);
	setenv("LANG", "fr_FR.UTF-8", 1);
	EXPECT_EQ(UTL_get_default_language(), 1);
	// LANGUAGE is a colon list: "pt" is unknown, so "de_AT" gives German, number 2.
	setenv("LANGUAGE", "pt:de_AT", 1);
	EXPECT_EQ(UTL_get_default_language(), 2);
	setenv("LANGUAGE", "pt_BR", 1);
	// Neither pt_BR nor C names a known language, so LANG's French is used.
	setenv("LC_ALL", "C", 1);
	EXPECT_EQ(UTL_get_default_language(), 1);
	UTL_cmdline::add_one("--lang", "ru");
	EXPECT_EQ(UTL_get_default_language(), 3);
	// An unknown --lang falls back to the environment, which gives French.
	UTL_cmdline::add_one("--lang", "pt");
	EXPECT_EQ(UTL_get_default_language(), 1);
	std::vector<int> all;
	UTL_lang_get_languages(all);
	EXPECT_EQ(all.size(), 6u);
	EXPECT_EQ(UTL_lang_get_folder(1), "French/");
	EXPECT_EQ(UTL_lang_get_button(2), "|Deutsch");
}
