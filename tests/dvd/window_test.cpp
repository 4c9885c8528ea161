// The disc installer in a real window with a two-disc set made by the builder:
// a new install, and a repair of a damaged copy; each asks for the second
// disc, and the test answers by "mounting" it.
#include "dvd_window.h"
#include "../support/own_namespaces.h"
#include "../support/user_files.h"

// A file's bytes; empty when it cannot be read.
static std::string slurp(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
#include <csignal>
#include <random>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

TEST_F(DiscInstallWindow, NewInstallAsksForTheSecondDisc)
{
	start_with_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	to_select_scenery();
	if (HasFatalFailure()) return;
	click_cell(10, 13);	// the tile of 75 W, 45 N
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Installing Vantor - Please Change DVDs", 30)) << log();
	EXPECT_NE(std::string::npos, log().find(disc0 + " is not on an optical drive; it is not ejected.")) << log();
	ASSERT_TRUE(frame_after_now());
	const pixels asked = grab(whole, 220, 430, 560, 25);	// the body's line
	next();	// still the first disc: asked again, and told which disc that was
	ASSERT_TRUE(wait_log("; the drive holds disc 1.\n", 10)) << log();
	ASSERT_TRUE(wait_log_count("Wizard screen: Installing Vantor - Please Change DVDs", 2, 10)) << log();
	const pixels told = wait_unlike(whole, 220, 430, 560, 25, asked, 100);
	EXPECT_GT(differing(asked, told), 100) << "the wrong disc reads as no disc";
	std::ofstream(table, std::ios::trunc).close();	// no disc at all: asked as at first
	next();
	ASSERT_TRUE(wait_log("; the drive holds no disc.\n", 10)) << log();
	ASSERT_TRUE(wait_log_count("Wizard screen: Installing Vantor - Please Change DVDs", 3, 10)) << log();
	const pixels again = wait_unlike(whole, 220, 430, 560, 25, told, 100);
	EXPECT_EQ(0, differing(asked, again));
	mount(disc1);
	next();
	ASSERT_TRUE(wait_log("Disc 2 is at " + disc1 + ".", 10)) << log();
	ASSERT_TRUE(wait_log("Wizard screen: Finished Installing Vantor", 60)) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(0, status);

	const std::string dest = root + "home/Desktop/Vantor 9/";
	expect_whole(dest);
	std::ifstream reg(root + "config/vantor_install.txt");
	std::string listed((std::istreambuf_iterator<char>(reg)), std::istreambuf_iterator<char>());
	EXPECT_NE(std::string::npos, listed.find(dest + "\n")) << listed;
	EXPECT_EQ(listed.find(dest + "\n"), listed.rfind(dest + "\n")) << "listed once";
	const std::string tiles = dest + "Global Scenery/-global terrain-/";
	EXPECT_EQ(md5_file(set + "master/All/Global Scenery/-global terrain-/+40-080/+45-075.dsf"),
	          md5_file(tiles + "+40-080/+45-075.dsf"));
	EXPECT_FALSE(exists(tiles + "+40-070")) << "only the clicked tile";
	EXPECT_FALSE(exists(tiles + "-40+140"));
	std::string l = log();
	EXPECT_EQ(std::string::npos, l.find("Install error")) << l;
}

TEST_F(DiscInstallWindow, RepairBringsBackDamagedFilesFromBothDiscs)
{
	start_with_discs(true);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string damaged = "Resources/sounds/engine_20.wav", missing = "Airfoils/foil_022.afl",
	                  kept = "Instructions/Manual chapter 1.txt";
	ASSERT_EQ(0, access((disc1 + "Vantor 9/All/" + damaged + ".zip").c_str(), F_OK)) << "on the second disc";
	ASSERT_EQ(0, access((disc0 + "Vantor 9/All/" + missing + ".zip").c_str(), F_OK)) << "on the first disc";
	std::ofstream(copy + damaged, std::ios::trunc) << "noise";
	ASSERT_EQ(0, unlink((copy + missing).c_str()));
	struct stat before {};
	stat((copy + kept).c_str(), &before);

	ASSERT_TRUE(wait_log("Wizard screen: Vantor 9 Installer", 5)) << log();
	click(whole, 500, 302);	// the third choice: Repair Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Repair Vantor 9", 10)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Confirm Repairs", 20)) << log();
	next();
	// the engine asks before it overwrites a changed file: the 750 by 146
	// window centred in the 800 by 600 one, its origin at (25, 227)
	ASSERT_TRUE(wait_log("Prompt: I am about to install: " + copy + damaged + "\n", 10)) << log();
	click(whole, 25 + 88, 212 + 53);	// OVERWRITE THE OLD FILE, in the 750 by 176 prompt
	ASSERT_TRUE(wait_log("Prompt answer: 1", 10)) << log();
	ASSERT_TRUE(wait_log("Wizard screen: Repairing Vantor - Please Change DVDs", 30)) << log();
	mount(disc1);
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Finished Repairing Vantor.", 30)) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(0, status);

	expect_whole(copy);
	struct stat after {};
	stat((copy + kept).c_str(), &after);
	EXPECT_EQ(before.st_mtime, after.st_mtime) << "a sound file is not rewritten";
	EXPECT_EQ(before.st_ino, after.st_ino);
}

// The scenery screen scans the new copy's folder a step a frame. Here another
// program filled that folder after it was picked and holds a lease on one of
// its files, so the scan waits on that file: the window keeps drawing all the
// while (the scan's line is up, Quit lights under the pointer and goes dark
// again), and the map and Next come once the holder lets go.
TEST_F(DiscInstallWindow, TheSceneryScreenKeepsDrawingWhileItsScanWaits)
{
	start_with_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Pick Install Destination for Vantor 9.", 10)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: License", 10)) << log();

	const std::string dest = root + "home/Desktop/Vantor 9/", held = dest + "Instructions/Manual chapter 1.txt";
	ASSERT_EQ(0, system(("cd '" + set + "master' && while IFS=\"\t\" read -r rel _; do src=\"All/$rel\"; "
	                     "[ -f \"$src\" ] || src=\"Linux/$rel\"; mkdir -p \"$(dirname '" + dest + "'\"$rel\")\" && "
	                     "cp \"$src\" '" + dest + "'\"$rel\" || exit 1; done < '" + set + "manifest.txt'").c_str()));
	// the copy an install that was cut short left there, which this run finishes
	// (a folder of the user's that appears after the pick is never installed into)
	std::ofstream(dest + ".vantor_install_unfinished")
		<< "Vantor Installer: an install into this folder began and has not finished.\nFLOW disc\n";
	if (!hold(held)) GTEST_SKIP() << "this file system takes no leases";

	click(whole, 250, 303);	// I agree
	next();
	// the kernel breaks a lease after /proc/sys/fs/lease-break-time (45 s by
	// default): what needs the scan held waits far less
	bool drawn = wait_log("Wizard screen: Select Scenery", 20);
	const int quit_x = 60, quit_y = 23;
	pixels dark, lit, dark_again, line;
	if (drawn) {
		keys("");	// the pointer away from the buttons
		dark = grab(whole, quit_x - 30, quit_y - 10, 60, 20);
		system((x_timeout + "xdotool mousemove --window " + window + " " + std::to_string(quit_x) + " " +
		        std::to_string(600 - quit_y)).c_str());
		for (int i = 0; i < 50 && differing(dark, lit = grab(whole, quit_x - 30, quit_y - 10, 60, 20)) < 20; ++i)
			pause_ms(100);
		keys("");
		for (int i = 0; i < 50 && differing(dark, dark_again = grab(whole, quit_x - 30, quit_y - 10, 60, 20)) > 0; ++i)
			pause_ms(100);
		line = grab(whole, 240, 110, 300, 20);	// the scan's progress line
	}
	release();

	ASSERT_TRUE(drawn) << "the screen never drew while the scan waited\n" << log();
	EXPECT_GE(differing(dark, lit), 20) << "Quit lit up under the pointer";
	EXPECT_EQ(0, differing(dark, dark_again)) << "and went dark again";
	pixels blank(line.size(), line.empty() ? 0 : line[0]);
	EXPECT_GT(differing(line, blank), 50) << "a progress line is drawn";

	// Next stays off until the scan is done; then the install starts
	bool running = false;
	for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_window_wait);
	     !running && std::chrono::steady_clock::now() < until;) {
		next();
		running = wait_log("Wizard screen: Installing Vantor", 0.5);
	}
	ASSERT_TRUE(running) << log();
	std::string l = log();
	EXPECT_LT(l.find("Wizard screen: Select Scenery"), l.find(" End of MD5 at ")) << "the screen came before the scan's end";
	EXPECT_LT(l.find(" End of MD5 at "), l.find("Wizard screen: Installing Vantor")) << l;
	// the copy holds every file already
	ASSERT_TRUE(wait_log("Wizard screen: Finished Installing Vantor", 30)) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(0, status);
	expect_whole(dest);
}

// Back at the disc change, then Cancel, deletes the copy the run made, whole
// (its dot-files too), and its line in the list of copies, and nothing of the
// user's beside it; it forgets the disc in the drive, and Next starts the
// install again and finds the first disc by itself.
TEST_F(DiscInstallWindow, InstallStartsAgainAfterCancelAtTheDiscChange)
{
	make_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string desktop = root + "home/Desktop/", dest = desktop + "Vantor 9/";
	user_files_make(desktop);
	const std::string before = user_files_picture("'" + root + "home'");
	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	to_select_scenery();
	if (HasFatalFailure()) return;
	click_cell(10, 13);
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Installing Vantor - Please Change DVDs", 30)) << log();
	ASSERT_EQ(1, count_of(slurp(root + "config/vantor_install.txt"), dest + "\n"));
	click(whole, 595, 23);	// Back
	ASSERT_TRUE(wait_log("Prompt: Are you sure you want to cancel the installation?  This will delete", 10)) << log();
	click(whole, 50 + 96, 197 + 56);	// "Cancel" of the 700 by 206 prompt centred in the window
	ASSERT_TRUE(wait_log("Prompt answer: 1", 10)) << log();
	ASSERT_TRUE(wait_log_count("Wizard screen: Select Scenery", 2, 10)) << log();
	EXPECT_NE(std::string::npos, log().find("Cancelled install: deleting " + dest + ", with result=0.\n")) << log();
	EXPECT_FALSE(exists(dest)) << "the copy is gone, whole";
	EXPECT_EQ(before, user_files_picture("'" + root + "home'"));
	EXPECT_EQ(0, count_of(slurp(root + "config/vantor_install.txt"), dest)) << "nor listed";
	ASSERT_TRUE(wait_map()) << log();
	next();
	ASSERT_TRUE(wait_log_count("Wizard screen: Installing Vantor - Please Change DVDs", 2, 30)) << log();
	EXPECT_EQ(std::string::npos, log().find("Install error")) << log();
	mount(disc1);
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Finished Installing Vantor", 60)) << log();
	EXPECT_EQ(std::string::npos, log().find("Install error")) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(0, status);
	expect_whole(root + "home/Desktop/Vantor 9/");
}

// With the user's own files beside the destination: every install name that
// is not one folder's name, and a name that is a link to another place, is
// refused with Next off (a Next clicked on it leads nowhere: the next name's
// refusal comes after it). An unfinished copy that this run did not make is
// finished, and Cancel keeps it, in words that say so, with the user's file
// in it.
TEST_F(DiscInstallWindow, InstallNamesOfNoFolderOfTheirOwnAreRefusedAndCancelKeepsAFolderTheRunDidNotMake)
{
	make_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string home = root + "home/", desktop = home + "Desktop/", elsewhere = root + "elsewhere/";
	const std::string mark = "Vantor Installer: an install into this folder began and has not finished.\nFLOW disc\n";
	user_files_make(desktop);
	user_files_make(home + "Documents/");
	user_files_make(elsewhere);
	std::ofstream(elsewhere + ".vantor_install_unfinished") << mark;
	ASSERT_EQ(0, symlink(elsewhere.c_str(), (desktop + "elsewhere").c_str()));
	const std::string unfinished = desktop + "Half done/";
	ASSERT_EQ(0, system(("mkdir -p '" + unfinished + "Output/situations' && printf 'my flight\\n' > '" + unfinished +
	                     "Output/situations/mine.sit'").c_str()));
	std::ofstream(unfinished + ".vantor_install_unfinished") << mark;
	const std::string race = desktop + "Race/";
	const std::string others = "'" + elsewhere + "' '" + home + "' -path '" + unfinished + "*' -prune -o -path '" + desktop +
	                           "Race' -prune -o";
	const std::string before = user_files_picture(others);
	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Pick Install Destination for Vantor 9.", 10)) << log();
	for (const auto& row : kNotOneFolder) {
		const std::string name = row.typed;
		user_files_type_name(window, name, root);
		ASSERT_TRUE(wait_log("Install name refused: " + std::string(row.logged) + " is not the name of one folder.\n", 20)) << name << "\n"
		                                                                                                 << log();
		next();
	}
	user_files_type_name(window, "elsewhere", root);
	ASSERT_TRUE(wait_log("Install name refused: " + desktop + "elsewhere/ is a link.\n", 20)) << log();
	next();
	// the user's own folder of the name appears after the pick: nothing goes into it
	user_files_type_name(window, "Race", root);
	for (int i = 0; i < 120 && !wait_log("Wizard screen: License", 1); ++i) next();
	ASSERT_TRUE(wait_log("Wizard screen: License", 1)) << log();
	user_files_make(race);
	const std::string users = user_files_picture("'" + race + "'");
	click(whole, 250, 303);	// I agree
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Select Scenery", 10)) << log();
	ASSERT_TRUE(wait_map()) << log();
	next();
	ASSERT_TRUE(wait_log("Install stopped: " + race + " appeared after it was picked; nothing was installed into it.\n", 20))
		<< log();
	ASSERT_TRUE(wait_log("The folder I was to create for the new copy is already there:\n" + race + "\n", 10)) << log();
	ASSERT_TRUE(wait_log_count("Wizard screen: Pick Install Destination for Vantor 9.", 2, 10)) << log();
	EXPECT_EQ(users, user_files_picture("'" + race + "'"));
	user_files_type_name(window, "Half done", root);
	// Next comes on once the copy's scan is done; on the License screen it is off until "I agree"
	for (int i = 0; i < 120 && !wait_log_count("Wizard screen: License", 2, 1); ++i) next();
	ASSERT_TRUE(wait_log_count("Wizard screen: License", 2, 1)) << log();
	EXPECT_EQ(std::string::npos, log().find("Install name refused: Half done")) << log();
	click(whole, 250, 303);	// I agree
	next();
	ASSERT_TRUE(wait_log_count("Wizard screen: Select Scenery", 2, 10)) << log();
	ASSERT_TRUE(wait_map()) << log();
	click_cell(10, 13);
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Installing Vantor - Please Change DVDs", 30)) << log();
	EXPECT_EQ(std::string::npos, log().find("Made the copy's folder")) << log();
	click(whole, 595, 23);	// Back
	ASSERT_TRUE(wait_log("Prompt: Are you sure you want to cancel the installation?  Its folder was there before", 10))
		<< log();
	click(whole, 50 + 96, 197 + 56);	// "Cancel"
	ASSERT_TRUE(wait_log("Prompt answer: 1", 10)) << log();
	ASSERT_TRUE(wait_log("Cancelled install: " + unfinished + " was not made by this run; nothing deleted.\n", 10)) << log();
	ASSERT_TRUE(wait_log_count("Wizard screen: Select Scenery", 3, 10)) << log();
	click(whole, 58, 23);	// Quit, at the bottom left
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(before, user_files_picture(others));
	EXPECT_EQ(users, user_files_picture("'" + race + "'"));
	EXPECT_EQ(0, count_of(slurp(root + "config/vantor_install.txt"), race)) << "not listed";
	EXPECT_EQ("my flight\n", slurp(unfinished + "Output/situations/mine.sit"));
	EXPECT_TRUE(exists(unfinished + ".vantor_install_unfinished")) << "still to be finished";
	EXPECT_EQ(1, count_of(log(), "Wizard screen: Installing Vantor\n")) << "no other name installed";
}

// An archive of the first disc, early in the copy's order.
static const char* const kHeldArchive = "Vantor 9/All/Aircraft/Glider ASK/liveries/livery_5.png.zip";

// The first disc leaves the drive while the copy thread is on one of its
// archives (held there by a lease the test keeps on it) and comes back: the
// run asks for it once, in the words of a disc taken out, and copies the rest
// with no error and nothing skipped; then it asks for the second disc as ever.
TEST_F(DiscInstallWindow, ADiscTakenOutDuringTheCopyIsAskedForOnceAndNothingIsSkipped)
{
	start_with_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	if (!hold(disc0 + kHeldArchive)) GTEST_SKIP() << "this file system takes no leases";
	to_select_scenery();
	if (HasFatalFailure()) return;
	click_cell(10, 13);
	next();
	// the copy thread waits on the held archive: the disc goes meanwhile
	const bool waiting = wait_held(30);
	const std::string out = set + "out/disk_0.out/";
	if (waiting) {
		ASSERT_EQ(0, rename(disc0.c_str(), out.substr(0, out.size() - 1).c_str()));	// taken out
		std::ofstream(table, std::ios::trunc).close();
	}
	release();
	ASSERT_TRUE(waiting) << "the copy never reached the held archive\n" << log();

	ASSERT_TRUE(wait_log("Wizard screen: Installing Vantor - Please Change DVDs", 30)) << log();
	EXPECT_NE(std::string::npos, log().find("The disc left the drive during the copy: asking for it again.")) << log();
	ASSERT_TRUE(frame_after_now());
	const pixels asked = grab(whole, 220, 430, 560, 25);	// the body's line
	ASSERT_EQ(0, rename(out.substr(0, out.size() - 1).c_str(), disc0.substr(0, disc0.size() - 1).c_str()));
	mount(disc0);
	next();
	ASSERT_TRUE(wait_log_count("Wizard screen: Installing Vantor - Please Change DVDs", 2, 30)) << log();
	const pixels other = wait_unlike(whole, 220, 430, 560, 25, asked, 100);
	EXPECT_GT(differing(asked, other), 100) << "the second disc is asked for in other words";
	second_disc_to_quit("Installing Vantor - Please Change DVDs", 2, "Finished Installing Vantor");
	if (HasFatalFailure()) return;

	std::string l = log();
	EXPECT_EQ(2, count_of(l, "Wizard screen: Installing Vantor - Please Change DVDs")) << "asked once for each";
	EXPECT_EQ(std::string::npos, l.find("Install error")) << l;
	EXPECT_EQ(std::string::npos, l.find("Prompt: ")) << l;
	expect_whole(root + "home/Desktop/Vantor 9/");
}

// Another disc of the set in the drive where the copy needs the first: put in
// before the copy starts, or in the first one's place just after (the copy
// thread held on an early archive meanwhile). No file fails: the run asks once
// for the first disc, saying which one it found, and goes on when it is back.
TEST_F(DiscInstallWindow, AnotherDiscOfTheSetInTheDriveIsAskedAwayOnce)
{
	make_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string dest = root + "home/Desktop/Vantor 9/";
	for (const bool during : {false, true}) {
		SCOPED_TRACE(during ? "swapped during the copy" : "in the drive before it");
		ASSERT_EQ(0, system(("rm -rf '" + dest + "' '" + root + "config/vantor_install.txt'").c_str()));
		insert(disc0);
		if (during && !hold(disc0 + kHeldArchive)) GTEST_SKIP() << "this file system takes no leases";
		start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
		if (HasFatalFailure()) return;
		ASSERT_TRUE(wait_log("Read the disc ", 20)) << log();
		to_select_scenery();
		if (HasFatalFailure()) return;
		if (!during) insert(disc1);
		next();
		if (during) {
			const bool waiting = wait_held(30);
			if (waiting) insert(disc1);
			release();
			ASSERT_TRUE(waiting) << "the copy never reached the held archive\n" << log();
		}
		ASSERT_TRUE(wait_log("Asking for disc 1: That was DVD number 2.  Please insert DVD number 1 and click Next.", 60))
			<< log();
		insert(disc0);
		next();
		second_disc_to_quit("Installing Vantor - Please Change DVDs", 2, "Finished Installing Vantor");
		if (HasFatalFailure()) return;
		const std::string l = log();
		EXPECT_EQ(1, count_of(l, "Asking for disc 1")) << l;
		EXPECT_EQ(std::string::npos, l.find("Prompt: ")) << "no question per file\n" << l;
		EXPECT_EQ(std::string::npos, l.find("Install error")) << l;
		expect_whole(dest);
	}
}

// A damaged archive on the first disc, in a repair in German: the question
// names the file by its place in the copy and says that the disc is at
// fault; the end names it again, and sends the user neither to a repair from
// the same disc nor to cleaning it, but to a new disc.
TEST_F(DiscInstallWindow, ADamagedArchiveOnTheDiscIsNamedWithItsCause)
{
	make_discs(true);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string file = "Airfoils/foil_022.afl";
	ASSERT_EQ(0, truncate((disc0 + "Vantor 9/All/" + file + ".zip").c_str(), 60));
	ASSERT_EQ(0, unlink((copy + file).c_str()));
	start("vantor-dvd-installer", {"--fps_test", "--lang=de"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Wizard screen: Installationsprogramm von Vantor 9", 20)) << log();
	click(whole, 500, 302);	// the third choice: Repair Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Vantor 9 reparieren", 10)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Reparaturen bestätigen", 20)) << log();
	next();
	ASSERT_TRUE(wait_log("Der Fehler liegt auf der DVD, nicht in Ihrer Kopie.\n", 30)) << log();	// the question's end
	std::string l = log();
	EXPECT_NE(std::string::npos, l.find("Prompt: Bei der Reparatur von Vantor 9 ist ein Problem aufgetreten:\n\nDas Archiv "
	                                    "dieser Datei auf der DVD Nummer 1 ist beschädigt: Eine ZIP-Datei ließ sich nicht "
	                                    "öffnen. Sie fehlt vielleicht oder ist beschädigt.\n   " + file + "\n\n"))
		<< l;
	click(whole, 50 + 96, 197 + 31);	// "Weiter" (go on) of the 700 by 206 prompt centred in the window
	ASSERT_TRUE(wait_log("Wizard screen: Reparatur von Vantor abgeschlossen.", 30)) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(3, status) << "the run failed";
	l = log();
	const size_t finish = l.find("Finish text: ");
	ASSERT_NE(std::string::npos, finish) << l;
	const std::string told = l.substr(finish, l.find('\n', finish) - finish);
	EXPECT_NE(std::string::npos, told.find("\\x0a   " + file + "\\x0a")) << told;
	EXPECT_NE(std::string::npos, told.find("Der Fehler liegt auf der DVD, nicht in Ihrer Kopie")) << told;
	EXPECT_NE(std::string::npos, told.find("fragen Sie daher dort nach einer neuen DVD")) << told;
	EXPECT_EQ(std::string::npos, told.find("Reparieren und Szenerie")) << "no repair from the same disc\n" << told;
	EXPECT_EQ(std::string::npos, told.find("Reinigen Sie")) << "cleaning mends no damaged archive\n" << told;
	EXPECT_FALSE(exists(copy + file));
}

// A new install killed while it copies: the next start knows the copy is
// unfinished and offers first to finish it, with the scenery chosen then; the
// finished copy is whole and counts as installed, and once the program has
// quit the temporary folder holds nothing of either run.
TEST_F(DiscInstallWindow, AKilledNewInstallIsOfferedToBeFinishedWithItsScenery)
{
	start_with_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	if (!hold(disc0 + kHeldArchive)) GTEST_SKIP() << "this file system takes no leases";
	to_select_scenery();
	if (HasFatalFailure()) return;
	const pixels off = cell_pixels(10, 13);
	click_cell(10, 13);	// the tile of 75 W, 45 N
	next();
	const bool waiting = wait_held(30);
	const pid_t first = pid;
	if (waiting) {
		kill(first, SIGKILL);	// mid-copy
		waitpid(first, nullptr, 0);
		pid = -1;
	}
	release();
	ASSERT_TRUE(waiting) << "the copy never reached the held archive\n" << log();
	const std::string tmp = root + "tmp/", dead_run = "vantor-run-" + std::to_string(first) + "-";
	ASSERT_NE("", first_word("find '" + tmp + "' -path '*/" + dead_run + "*/*' | head -1")) << "the killed run left its folder";

	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	EXPECT_EQ("", first_word("find '" + tmp + "' -name '" + dead_run + "*'")) << "the dead run's folder is swept";
	const std::string dest = root + "home/Desktop/Vantor 9/";
	click(whole, 500, 352);	// the first choice: Finish Installing Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Pick Install Destination for Vantor 9.", 10)) << log();
	ASSERT_TRUE(wait_next_on()) << log();
	next();	// the unfinished copy is chosen
	ASSERT_TRUE(wait_log("Wizard screen: License", 10)) << log();
	click(whole, 250, 303);	// I agree
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Select Scenery", 10)) << log();
	ASSERT_TRUE(wait_map()) << log();
	EXPECT_GT(differing(off, cell_unlike(10, 13, off)), 50) << "the tile chosen then is chosen";
	next();
	second_disc_to_quit("Installing Vantor - Please Change DVDs", 1, "Finished Installing Vantor");
	if (HasFatalFailure()) return;

	expect_whole(dest);
	EXPECT_EQ(md5_file(set + "master/All/Global Scenery/-global terrain-/+40-080/+45-075.dsf"),
	          md5_file(dest + "Global Scenery/-global terrain-/+40-080/+45-075.dsf"));
	EXPECT_FALSE(exists(dest + ".vantor_install_unfinished")) << "finished";
	EXPECT_EQ(std::string::npos, log().find("Install error")) << log();
	EXPECT_EQ("", first_word("find '" + tmp + "' -mindepth 2 | head -1")) << "nothing of either run is left";
}

// A repair ended by SIGTERM while it copies, after some files are back: the
// program ends with the status of an interrupted run, and its log says what is
// true of a repair (what was repaired stays, and repairing again repairs the
// rest), not that the next start finishes it. No mark is left; the next start
// offers its ordinary menu, and a repair from there makes the copy whole.
TEST_F(DiscInstallWindow, AnInterruptedRepairIsSaidToBeFinishedByRepairingAgain)
{
	start_with_discs(true);
	if (IsSkipped() || HasFatalFailure()) return;
	// files of the first disc, and one of the second
	ASSERT_EQ(0, system(("find '" + copy + "Aircraft' '" + copy + "Airfoils' -type f -delete && rm '" + copy +
	                     "Resources/sounds/engine_20.wav'").c_str()));
	if (!hold(disc0 + kHeldArchive)) GTEST_SKIP() << "this file system takes no leases";
	click(whole, 500, 302);	// the third choice: Repair Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Repair Vantor 9", 10)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Confirm Repairs", 20)) << log();
	next();
	// the copy waits on the held archive once files before it are back
	const bool waiting = wait_held(30);
	bool one_back = false;
	for (int i = 0; waiting && !one_back && i < x_window_wait * 20; ++i, pause_ms(50))
		one_back = exists(copy + "Aircraft/Glider ASK/liveries/livery_0.png");
	if (waiting) kill(pid, SIGTERM);
	release();
	ASSERT_TRUE(waiting) << "the copy never reached the held archive\n" << log();
	ASSERT_TRUE(one_back) << "no file came back before the held archive\n" << log();
	ASSERT_TRUE(wait_exit(30)) << log();
	EXPECT_EQ(4, status) << log();
	std::string l = log();
	EXPECT_NE(std::string::npos, l.find("Interrupted: signal 15 (")) << l;
	EXPECT_NE(std::string::npos, l.find("It is unfinished: what was repaired stays, and repairing the copy again (Repair "
	                                    "Vantor) repairs the rest.\n"))
		<< l;
	EXPECT_EQ(std::string::npos, l.find("the next start")) << l;
	EXPECT_FALSE(exists(copy + ".vantor_install_unfinished"));

	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	click(whole, 500, 302);	// the ordinary menu: its third choice is Repair Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Repair Vantor 9", 10)) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Confirm Repairs", 20)) << log();
	next();
	second_disc_to_quit("Repairing Vantor - Please Change DVDs", 1, "Finished Repairing Vantor.");
	if (HasFatalFailure()) return;
	expect_whole(copy);
	EXPECT_EQ(std::string::npos, log().find("Repair error")) << log();
}

// New installs across three discs, each disc change answered at another
// moment: at once; after a wrong disc; late, and with Next clicked twice; with
// every disc in a drive of its own before any is asked for; with the disc
// taken out at some moment of its copy and put back. Every run ends whole and
// none waits for good. VANTOR_DISC_RUNS sets how many runs (one of each way
// by default); the moments are drawn from a seed the failure names.
TEST_F(DiscInstallWindow, NewInstallsAcrossThreeDiscsEndWholeWheneverTheDiscsChange)
{
	make_discs(false, 700);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::vector<std::string> discs = {disc0, disc1, disc2};
	ASSERT_TRUE(exists(disc2 + "Vantor 9/All")) << "a set of three discs";
	const char* runs_env = getenv("VANTOR_DISC_RUNS");
	const int runs = runs_env ? atoi(runs_env) : 5;
	const unsigned seed = (unsigned)getpid();
	std::mt19937 rnd(seed);
	auto some_ms = [&](int lo, int hi) { return lo + (int)(rnd() % (unsigned)(hi - lo + 1)); };
	const std::string dest = root + "home/Desktop/Vantor 9/";
	for (int run = 0; run < runs; ++run) {
		SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(seed));
		const int way = run % 5;
		ASSERT_EQ(0, system(("rm -rf '" + dest + "' '" + root + "config/vantor_install.txt'").c_str()));
		mount(disc0);
		start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
		if (HasFatalFailure()) return;
		ASSERT_TRUE(wait_log("Read the disc " + seen(disc0) + " (Vantor 9): ", 20)) << log();
		to_select_scenery();
		if (HasFatalFailure()) return;
		if (run % 2) click_cell(10, 13);	// a tile, from a later disc
		if (way == 3) mount(disc0, disc1, disc2);
		next();
		std::string out;	// a disc taken out: its folder, and where it went
		if (way == 4) {
			pause_ms(some_ms(0, 1500));
			out = disc0.substr(0, disc0.size() - 1);
			if (real_drives) {
				umount2(drive(0).c_str(), MNT_DETACH);
			} else {
				ASSERT_EQ(0, rename(out.c_str(), (out + ".out").c_str()));
				std::ofstream(table, std::ios::trunc).close();
			}
		}
		for (int asked = 0;;) {
			// the run moves on: to its next question or to its end
			bool moved = false, done = false;
			for (int i = 0; i < x_bound(60) * 20 && !moved; ++i) {
				const std::string l = log();
				done = l.find("Wizard screen: Finished Installing Vantor") != std::string::npos;
				moved = done || count_of(l, "Asking for disc ") > asked;
				if (!moved) pause_ms(50);
			}
			ASSERT_TRUE(moved) << "the run waits for nothing it says\n" << log();
			if (done) break;
			const std::string l = log();
			const int n = atoi(l.c_str() + l.rfind("Asking for disc ") + 16);
			ASSERT_TRUE(n >= 1 && n <= 3) << l;
			++asked;
			ASSERT_LT(asked, 8) << "asked over and over\n" << l;
			if (!out.empty()) {	// put back
				if (!real_drives) {
					ASSERT_EQ(0, rename((out + ".out").c_str(), out.c_str()));
				}
				out.clear();
			}
			if (way == 1) {	// the disc in the drive first, the wrong one
				const int told = count_of(l, "; the drive holds ");
				next();
				ASSERT_TRUE(wait_log_count("; the drive holds ", told + 1, 10)) << log();
				ASSERT_TRUE(wait_log_count("Asking for disc ", asked + 1, 10)) << log();
				++asked;
			}
			if (way == 2) pause_ms(some_ms(200, 1500));
			if (way == 3) mount(disc0, disc1, disc2);
			else mount(discs[n - 1]);
			next();
			if (way == 2) {
				pause_ms(some_ms(20, 120));
				next();
			}
		}
		click(whole, 742, 23);	// Quit
		ASSERT_TRUE(wait_exit(20)) << log();
		EXPECT_EQ(0, status);
		const std::string l = log();
		EXPECT_EQ(std::string::npos, l.find("Install error")) << l;
		EXPECT_EQ(std::string::npos, l.find("lost track of")) << "every task came back\n" << l;
		expect_whole(dest);
		if (run % 2) {
			EXPECT_EQ(md5_file(set + "master/All/Global Scenery/-global terrain-/+40-080/+45-075.dsf"),
			          md5_file(dest + "Global Scenery/-global terrain-/+40-080/+45-075.dsf"));
		}
		if (HasFailure()) return;
	}
}

// The new copy's disk fills during the copy: the run stops and says so once,
// naming the folder and the room it needs, with no question per file; what it
// placed is the release's, the copy stays unfinished and the program's end
// says the run failed. Once room is made, the next start finishes the copy.
TEST_F(DiscInstallWindow, AFullDiskIsSaidOnceAndTheCopyIsFinishedOnceThereIsRoom)
{
	make_discs(false);
	if (IsSkipped() || HasFatalFailure()) return;
	const std::string dest = root + "home/Desktop/Vantor 9/";
	// the copy's disk, in mounts of this test's own that the program inherits
	const std::string desktop = root + "home/Desktop";
	TS_ASSERT_NAMESPACES(TS_small_disk(desktop, "16m"));
	struct unmount {
		std::string at;
		~unmount() { umount2(at.c_str(), MNT_DETACH); }
	} mounted{desktop};
	if (!hold(disc0 + kHeldArchive)) GTEST_SKIP() << "this file system takes no leases";
	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	to_select_scenery();
	if (HasFatalFailure()) return;
	next();
	// while the copy waits on the held archive, and once a file copied before
	// it is in place (a busy machine's unpacks trail the copy), another
	// program fills the disk
	const bool waiting = wait_held(30);
	const auto listed = disc_manifest(set + "manifest.txt");
	bool one_placed = false;
	for (int i = 0; waiting && !one_placed && i < x_window_wait * 20; ++i, pause_ms(50))
		for (const auto& file : listed)
			if ((one_placed = exists(dest + file.first))) break;
	if (waiting) system(("dd if=/dev/zero of='" + desktop + "/filler' bs=64k 2>/dev/null").c_str());
	release();
	ASSERT_TRUE(waiting) << "the copy never reached the held archive\n" << log();
	ASSERT_TRUE(one_placed) << "no file came before the held archive\n" << log();
	ASSERT_TRUE(wait_log("Wizard screen: Finished Installing Vantor", 60)) << log();
	click(whole, 742, 23);	// Quit
	ASSERT_TRUE(wait_exit(20)) << log();
	EXPECT_EQ(3, status) << "the run failed";
	std::string l = log();
	EXPECT_EQ(1, count_of(l, "There was a problem installing Vantor 9:")) << l;
	EXPECT_EQ(std::string::npos, l.find("Prompt: ")) << "no question per file\n" << l;
	EXPECT_NE(std::string::npos, l.find("Error: No space left on device")) << l;
	EXPECT_NE(std::string::npos, l.find("Folder: " + dest)) << l;
	EXPECT_NE(std::string::npos, l.find("The disk that holds this folder is full: about ")) << l;
	const size_t finish = l.find("Finish text: ");
	ASSERT_NE(std::string::npos, finish) << l;
	const std::string told = l.substr(finish, l.find('\n', finish) - finish);
	for (const char* part : {"No space left on device", "more free space is needed there.", "start this installer again"})
		EXPECT_NE(std::string::npos, told.find(part)) << part << "\n" << told;
	int placed = 0;
	for (const auto& [rel, md5] : disc_manifest(set + "manifest.txt"))
		if (exists(dest + rel) && md5_file(dest + rel) == md5) {
			++placed;
		} else {
			EXPECT_FALSE(exists(dest + rel)) << "a file not the release's: " << rel;
		}
	EXPECT_GT(placed, 0);
	EXPECT_TRUE(exists(dest + ".vantor_install_unfinished")) << "unfinished";

	// room is made: the next start finishes the copy from where it stopped
	ASSERT_EQ(0, unlink((desktop + "/filler").c_str()));
	start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
	if (HasFatalFailure()) return;
	ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 20)) << log();
	click(whole, 500, 352);	// the first choice: Finish Installing Vantor
	ASSERT_TRUE(wait_log("Wizard screen: Pick Install Destination for Vantor 9.", 10)) << log();
	ASSERT_TRUE(wait_next_on()) << log();
	next();
	ASSERT_TRUE(wait_log("Wizard screen: License", 10)) << log();
	click(whole, 250, 303);	// I agree
	next();
	ASSERT_TRUE(wait_log("Wizard screen: Select Scenery", 10)) << log();
	ASSERT_TRUE(wait_map()) << log();
	next();
	second_disc_to_quit("Installing Vantor - Please Change DVDs", 1, "Finished Installing Vantor");
	if (HasFatalFailure()) return;
	expect_whole(dest);
	EXPECT_FALSE(exists(dest + ".vantor_install_unfinished")) << "finished";
	EXPECT_EQ(std::string::npos, log().find("Install error")) << log();
}
