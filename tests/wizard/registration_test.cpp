// The registration file of installed copies, in a preferences folder of the test's own.
#include "wizard_support.h"
#include "main_globals.h"
#include "main_registration.h"
#include "main_wizard.h"
#include "main_dvd.h"
#include "UTL_log.h"
#include "pref.h"
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

static void make_copy(const std::string& root)
{
	wz_sh("mkdir -p '" + root + "Airfoils' '" + root + "Instructions' '" + root + "Output' '" + root +
	      "Resources/plugins'");
}

TEST(Registration, AddOnceSkipMissingKeepLines)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	std::string a = s.path + "Copy A/", b = s.path + "Copy B/";
	make_copy(a);
	make_copy(b);
	EXPECT_EQ(registration_file_path(), s.path + "config/vantor_install.txt");

	dest_dir_path = a;
	register_new_vantor();
	register_new_vantor();
	dest_dir_path = b;
	register_new_vantor();
	std::string file = wz_read(registration_file_path());
	EXPECT_EQ(file, a + "\n" + b + "\n");

	locate_all_vantors();
	ASSERT_EQ(all_rootdecks.size(), 2u);
	EXPECT_EQ(all_rootdecks[0], a);

	// a deleted copy is not offered, and its line stays
	wz_sh("rm -rf '" + a + "'");
	locate_all_vantors();
	ASSERT_EQ(all_rootdecks.size(), 1u);
	EXPECT_EQ(all_rootdecks[0], b);
	EXPECT_EQ(wz_count(wz_read(registration_file_path()), a), 1);
}

// Only a folder that is an installed copy is offered: a registered home, the
// root, a system folder or a relative line is named in the log and left out;
// a copy written without its last "/" is offered with it.
TEST(Registration, OnlyInstalledCopiesAreOffered)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	wz_sh("mkdir -p '" + s.path + "config'");
	std::string copy = s.path + "Vantor 9/", bare = s.path + "Vantor 9 b", home = s.path + "home/";
	make_copy(copy);
	make_copy(bare + "/");
	wz_sh("mkdir -p '" + home + "Resources' '" + home + "Documents' && touch '" + home + "Resources/obsolete.dat'");
	wz_write(registration_file_path(), home + "\n/\n/etc/\n" + copy + "\nVantor 9/\n" + bare + "\n");
	const std::string log = s.path + "log.txt";
	if (xer.is_open()) xer.close();
	xer.clear();
	xer.open(log, std::ios::out | std::ios::trunc);
	locate_all_vantors();
	xer.close();
	ASSERT_EQ(all_rootdecks.size(), 2u);
	EXPECT_EQ(all_rootdecks[0], copy);
	EXPECT_EQ(all_rootdecks[1], bare + "/");
	std::string text = wz_read(log);
	for (const std::string& refused : {home, std::string("/"), std::string("/etc/"), std::string("Vantor 9/")})
		EXPECT_EQ(wz_count(text, "The registered folder " + refused + " is not an installed copy of Vantor; it is not "
		                         "offered.\n"), 1)
			<< text;
	EXPECT_EQ(wz_count(text, "is not an installed copy"), 4) << text;
	EXPECT_EQ(wz_count(wz_read(registration_file_path()), home), 1) << "the file keeps its lines";
}

// One copy is one line and one choice, whatever its spelling: each stored
// spelling is offered once, as one spelling, and registering the copy in the
// other spelling adds no line; the file keeps its lines as they were stored.
TEST(Registration, OneCopyIsListedOnceHoweverSpelled)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	wz_sh("mkdir -p '" + s.path + "config' '" + s.path + "dir/x'");
	const std::string copy = s.path + "dir/Vantor 9/", bare = copy.substr(0, copy.size() - 1);
	make_copy(copy);
	ASSERT_EQ(symlink(copy.c_str(), (s.path + "alias").c_str()), 0);
	const std::string in_dir = s.path + "dir/";
	const struct {
		std::string stored;	// the line as an earlier installer wrote it
	} rows[] = {
		{copy}, {bare}, {bare + "//"}, {in_dir + "/Vantor 9/"}, {in_dir + "./Vantor 9/"}, {in_dir + "./Vantor 9/./"},
		{s.path + "dir//./Vantor 9"}, {in_dir + "x/../Vantor 9/"},
		{s.path + "alias/"},	// a link to the copy is that copy: the same folder on disk
	};
	for (const auto& r : rows)
		for (const std::string& again : {copy, bare + "/", r.stored}) {
			const std::string said = "stored " + r.stored + ", registered as " + again;
			wz_write(registration_file_path(), r.stored + "\n");
			locate_all_vantors();
			ASSERT_EQ(all_rootdecks.size(), 1u) << said;
			const std::string offered = all_rootdecks[0];
			EXPECT_EQ(offered.back(), '/') << said;
			EXPECT_EQ(offered.find("//"), std::string::npos) << said;
			EXPECT_EQ(offered.find("/./"), std::string::npos) << said;
			EXPECT_EQ(offered.find("/../"), std::string::npos) << said;
			dest_dir_path = again;
			register_new_vantor();
			EXPECT_EQ(wz_read(registration_file_path()), r.stored + "\n") << said << ": no second line";
			// the stored spelling and the copy's own, both in the file: one choice
			wz_write(registration_file_path(), r.stored + "\n" + copy + "\n" + bare + "\n");
			locate_all_vantors();
			ASSERT_EQ(all_rootdecks.size(), 1u) << said;
			EXPECT_EQ(all_rootdecks[0], offered) << said;
		}
	// another copy beside it stays a choice of its own
	const std::string other = s.path + "dir/Vantor 9 b/";
	make_copy(other);
	wz_write(registration_file_path(), bare + "\n" + other + "\n" + copy + "\n");
	locate_all_vantors();
	ASSERT_EQ(all_rootdecks.size(), 2u);
	EXPECT_EQ(all_rootdecks[0], copy);
	EXPECT_EQ(all_rootdecks[1], other);
	// a deleted copy's lines are taken out whatever their spelling; the others stay as stored
	registration_forget(copy);
	EXPECT_EQ(wz_read(registration_file_path()), other + "\n");
}

TEST(Registration, LongLinesAndForeignLineEnds)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	wz_sh("mkdir -p '" + s.path + "config'");
	// a folder path longer than any fixed line buffer
	std::string deep = s.path;
	while (deep.size() < 3000) deep += "a_rather_long_folder_name_for_testing/";
	make_copy(deep);
	ASSERT_EQ(wz_sh("test -d '" + deep + "Output'"), 0);
	std::string c = s.path + "crlf/";
	make_copy(c);
	// CR LF ends, and a last line without its line end
	wz_write(registration_file_path(), deep + "\n" + c + "\r\n" + "/nonexistent/x/");
	locate_all_vantors();
	ASSERT_EQ(all_rootdecks.size(), 2u);
	EXPECT_EQ(all_rootdecks[0], deep);
	EXPECT_EQ(all_rootdecks[1], c);

	// the long one is recognised as listed, and a new one does not join the unfinished last line
	dest_dir_path = deep;
	register_new_vantor();
	dest_dir_path = s.path + "new/";
	register_new_vantor();
	std::string file = wz_read(registration_file_path());
	EXPECT_EQ(wz_count(file, deep), 1);
	EXPECT_NE(file.find("/nonexistent/x/\n" + s.path + "new/\n"), std::string::npos);
}

TEST(Registration, NoFileAndUnwritableFile)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	all_rootdecks.push_back("stale/");
	locate_all_vantors();
	EXPECT_TRUE(all_rootdecks.empty());
	// the file's place is taken by a folder: a warning, and the install goes on
	wz_sh("mkdir -p '" + s.path + "config/vantor_install.txt'");
	dest_dir_path = s.path;
	register_new_vantor();
	locate_all_vantors();
	EXPECT_TRUE(all_rootdecks.empty());
}

TEST(Registration, RecognisesInstalledCopies)
{
	wz_scratch s;
	std::string root = s.path + "Vantor 9/";
	make_copy(root);
	dest_dir_path = root;
	EXPECT_EQ(path_is_to_a_sim(dest_dir_path), 1);
	// names only need to contain the four words, and files do not count
	std::string odd = s.path + "odd/";
	wz_sh("mkdir -p '" + odd + "My Airfoils' '" + odd + "Instructions old' '" + odd + "Output' && touch '" + odd +
	      "Resources'");
	dest_dir_path = odd;
	EXPECT_EQ(path_is_to_a_sim(dest_dir_path), 0);
	dest_dir_path = s.path + "missing/";
	EXPECT_EQ(path_is_to_a_sim(dest_dir_path), 0);

	// a folder inside the copy finds the copy; one outside finds nothing
	dest_dir_path = "kept/";
	EXPECT_EQ(registration_find_copy(root + "Resources/plugins"), root);
	EXPECT_EQ(registration_find_copy(root + "Resources/"), root);
	EXPECT_EQ(registration_find_copy(s.path + "odd"), "");
	// a spelling with ".." or through a link climbs where the disk leads, not where its letters do
	ASSERT_EQ(symlink((root + "Resources").c_str(), (s.path + "res_link").c_str()), 0);
	EXPECT_EQ(registration_find_copy(s.path + "res_link/plugins"), root);
	EXPECT_EQ(registration_find_copy(root + "Resources/../Resources/plugins/"), root);
	EXPECT_EQ(registration_find_copy(root + "x/../Resources"), root);
	EXPECT_EQ(registration_find_copy(s.path + "odd/../odd/Output/.."), "");
	EXPECT_EQ(dest_dir_path, "kept/");
	EXPECT_EQ(registration_parent_folder("/a/b/"), "/a/");
	EXPECT_EQ(registration_parent_folder("/a/"), "/");
	EXPECT_EQ(registration_parent_folder("/"), "/");
}

// Every small file read at start-up (preferences, registration file, a copy's
// mark) and written at the end of an install (registration, mark, its removal,
// preferences), with a hostile thing at its name: each step returns, nothing
// outside is read into memory or written, and such a file is taken as absent.
TEST(Registration, HostileShapesAtEverySmallFile)
{
	const struct {
		const char* what;
		std::string make;	// a shell command; "@" is the file's path, "$" a file outside
		bool        plain;	// a plain file the program may read and replace
		const char* unlisted;	// why a new copy is not listed when this is the registration file
	} shapes[] = {
		{"a link to a file outside", "ln -s '$' '@'", false, "it is a link"},
		{"a link to /dev/zero", "ln -s /dev/zero '@'", false, "it is a link"},
		{"a link to /dev/urandom", "ln -s /dev/urandom '@'", false, "it is a link"},
		{"a pipe", "mkfifo '@'", false, "it is no plain file"},
		{"a folder", "mkdir '@'", false, "it is a folder"},
		{"a huge file", "truncate -s 400M '@'", false, "it is too large"},
		{"binary bytes", "head -c 3000 /dev/urandom > '@'", true, ""},
	};
	wz_scratch scratch;
	int row = 0;
	for (const auto& shape : shapes)
		for (const char* which : {"registration", "mark", "preferences"}) {
			const std::string said = std::string(shape.what) + " as the " + which;
			const struct { std::string path; } s = {scratch.path + std::to_string(++row) + "/"};	// each its own
			wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
			wz_env prefs("VANTOR_PREFS_FOLDER", s.path + "config");
			wz_sh("mkdir -p '" + s.path + "config'");
			const std::string copy = s.path + "Vantor 9/", outside = s.path + "outside.txt";
			make_copy(copy);
			wz_write(outside, "the user's own file\n");
			const std::string file = which == std::string("registration") ? registration_file_path()
			                         : which == std::string("mark")      ? copy + ".vantor_install_unfinished"
			                                                             : s.path + "config/Vantor Installer.prf";
			if (which != std::string("registration")) wz_write(registration_file_path(), copy + "\n");
			std::string cmd = shape.make;
			for (size_t at; (at = cmd.find('@')) != std::string::npos;) cmd.replace(at, 1, file);
			for (size_t at; (at = cmd.find('$')) != std::string::npos;) cmd.replace(at, 1, outside);
			ASSERT_EQ(wz_sh(cmd), 0) << said;
			const std::string log = s.path + "log.txt";
			if (xer.is_open()) xer.close();
			xer.clear();
			xer.open(log, std::ios::out | std::ios::trunc);

			// start-up, then the end of an install into the copy, on a thread of their own:
			// a step that waits on a pipe or reads without end fails here instead of hanging
			std::promise<std::string> done;
			std::future<std::string> result = done.get_future();
			std::string unlisted = "not asked";
			std::thread([&done, &unlisted, copy] {
				pref.IO_set(pref_file_installer, 0);
				locate_all_vantors();
				std::string seen = std::to_string(all_rootdecks.size()) + " " + registration_first_unfinished("demo");
				dest_dir_path = copy;
				unlisted = register_new_vantor();
				registration_mark_unfinished(copy, "demo");
				seen += " " + std::to_string(registration_unfinished(copy, "demo"));
				registration_mark_finished(copy);
				pref.IO_set(pref_file_installer, 1);
				done.set_value(seen);
			}).detach();
			if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
				ADD_FAILURE() << said << ": a step never returned";
				std::_Exit(1);	// its thread still holds the test's globals
			}
			const std::string seen = result.get();
			xer.close();
			const std::string text = wz_read(log);
			// the copy is offered when its registration is not what stands there
			const bool reg = which == std::string("registration");
			EXPECT_EQ(seen.substr(0, 2), reg ? "0 " : "1 ") << said << "\n" << text;
			// a mark that is none is never taken for an unfinished install; one written is read back
			EXPECT_EQ(seen.find(copy), std::string::npos) << said;
			EXPECT_EQ(seen.back(), which == std::string("mark") && std::string(shape.what) == "a folder" ? '0' : '1')
				<< said << "\n" << text;
			EXPECT_EQ(wz_read(outside), "the user's own file\n") << said;
			if (!shape.plain) {
				EXPECT_NE(text.find(": it is taken as absent.\n"), std::string::npos) << said << "\n" << text;
			}
			struct stat st;
			if (which == std::string("mark") && std::string(shape.what) != "a folder") {
				EXPECT_NE(lstat(file.c_str(), &st), 0) << said << ": the mark of a finished install is gone";
			}
			// a registration file that may not be read is not written over
			if (reg && !shape.plain) {
				EXPECT_EQ(wz_count(text, "WARNING: could not append registration file"), 1) << said;
			}
			if (!reg) {
				EXPECT_EQ(wz_count(wz_read(registration_file_path()), copy), 1) << said;
			}
			if (reg && shape.plain) {
				EXPECT_EQ(wz_count(wz_read(registration_file_path()), copy + "\n"), 1) << said;
			}
			// a copy left out of the list is told at its finish, with how to find it
			EXPECT_EQ(unlisted, reg ? shape.unlisted : "") << said;
			const std::string told = registration_missing_text(unlisted);
			EXPECT_EQ(told.empty(), unlisted.empty()) << said;
			if (!unlisted.empty()) {
				EXPECT_EQ(told, "This copy is not in the list of installed copies (" + file + ": " + unlisted +
				                    "), so the updater will not offer it: use its Find It button to pick the copy's folder, " +
				                    copy + ".") << said;
			}
		}
}

// A new copy that the list of copies could not take is told at the finish of
// either installer, with where to find it; a listed one is not.
TEST(Registration, ANewCopyLeftOutOfTheListIsToldAtItsFinish)
{
	wz_scratch s;
	wz_env cfg("XDG_CONFIG_HOME", s.path + "config");
	dest_dir_path = s.path + "Race/";
	num_install_errors = 0;
	for (wizard_func finish : {demo_done, dvd_done_install})
		for (const std::string why : {"it is a link", ""}) {
			g_flow.copy_unlisted = why;
			wizard_screen screen;
			finish(1, screen);
			EXPECT_EQ(screen.text.find("\n\nThis copy is not in the list of installed copies (" + registration_file_path() +
			                           ": it is a link), so the updater will not offer it: use its Find It button to "
			                           "pick the copy's folder, " + dest_dir_path + "."),
			          why.empty() ? std::string::npos : screen.text.size() - registration_missing_text(why).size() - 2)
				<< screen.text;
		}
	g_flow = wizard_flow_record();
	finish_failed = 0;
	dest_dir_path.clear();
}

// The line a run cut short leaves in the log says what finishes it: the next
// start, only for a new copy that its unfinished mark names; the same run
// again for a repair, a scenery change or an update, which leave no mark.
TEST(Registration, AnInterruptedRunSaysWhatFinishesIt)
{
	wz_scratch s;
	const std::string copy = s.path + "Vantor 9/", log = s.path + "log.txt";
	make_copy(copy);
	const struct {
		int         run;
		bool        marked;
		const char* finished_by;
	} cases[] = {
		{run_new_copy, true, "It is unfinished: the next start of this installer offers to finish it."},
		{run_new_copy, false, "It is unfinished: it could not be marked so, and the next start does not offer to finish it."},
		{run_repair, false, "It is unfinished: what was repaired stays, and repairing the copy again (Repair Vantor) "
		                    "repairs the rest."},
		{run_scenery, false, "It is unfinished: what was added or removed stays, and choosing its scenery again (Add Or "
		                     "Remove Scenery) installs or removes the rest."},
		{run_update, false, "It is unfinished: what was updated stays, and updating the copy again fetches the rest."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.finished_by);
		dest_dir_path = copy;
		if (c.marked)
			registration_mark_unfinished(copy, "disc");
		else
			registration_mark_finished(copy);
		ASSERT_EQ(c.marked, registration_unfinished(copy, nullptr) == 1);
		run_under_way = c.run;
		if (xer.is_open()) xer.close();
		xer.clear();
		xer.open(log, std::ios::out | std::ios::trunc);
		main_log_interrupted(SIGTERM);
		xer.close();
		EXPECT_EQ(wz_read(log), "Interrupted: signal 15 (" + std::string(strsignal(SIGTERM)) + ") ended the program while the "
		                        "run on " + copy + " was under way. " + c.finished_by + "\n");
	}
	run_under_way = run_none;
	registration_mark_finished(copy);
}
