// Finding the product disc and moving the installer off it.
#include "main_disc.h"
#include "main_globals.h"
#include "UTL_log.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Fixture giving each test a fresh scratch folder under the system temporary directory, which is
// removed again when the test ends.
struct Disc : ::testing::Test {
	fs::path root;
	void SetUp() override
	{
		// The folder name joins the process id and the test's name, so neither two test processes
		// nor two tests share a folder. Removing it first clears anything a crashed earlier run
		// left behind.
		root = fs::temp_directory_path() / ("vantor_disc_" + std::to_string(getpid()) + "_" +
		                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(root);
		fs::create_directories(root);
	}
	void TearDown() override { fs::remove_all(root); }
	// Writes a one-line file at p, creating or truncating it. The stream is a temporary, so the
	// file is closed at the end of the statement.
	static void touch(const fs::path& p) { std::ofstream(p) << "x\n"; }
};

TEST_F(Disc, FindsTheVolumeHoldingTheMarker)
{
	fs::create_directories(root / "plain");
	fs::create_directories(root / "Vantor DVD 1");
	touch(root / "Vantor DVD 1" / "dvd_version.txt");
	std::string escaped = (root / "Vantor DVD 1").string();
	// Mount tables such as /proc/mounts write a space in a mount point as the octal escape \040.
	// The loop rewrites every space, so "Vantor DVD 1" appears as "Vantor\040DVD\0401", and
	// dvd_find_disc must still return the unescaped path with a trailing slash.
	for (size_t p; (p = escaped.find(' ')) != std::string::npos;) escaped.replace(p, 1, "\\040");
	// The table has three entries: a pseudo filesystem, a plain folder without the marker, and the
	// escaped disc folder. Only the disc folder holds dvd_version.txt.
	std::ofstream(root / "mounts") << "proc /proc proc rw 0 0\n"
	                               << "/dev/sda1 " << (root / "plain").string() << " ext4 rw 0 0\n"
	                               << "/dev/sr0 " << escaped << " iso9660 ro 0 0\n";
	EXPECT_EQ(dvd_find_disc((root / "mounts").string()), (root / "Vantor DVD 1").string() + "/");
	std::ofstream(root / "none") << "/dev/sda1 " << (root / "plain").string() << " ext4 rw 0 0\n";
	// A table with no marked volume gives an empty string, and so does a table file that cannot be
	// opened.
	EXPECT_EQ(dvd_find_disc((root / "none").string()), "");
	EXPECT_EQ(dvd_find_disc((root / "missing").string()), "");
}

TEST_F(Disc, OnlyTheWholeDiscPathCounts)
{
	const std::string tmp = "/tmp/";
	// The disc path matches whether or not it ends in a slash.
	EXPECT_EQ(dvd_runs_from_disc("/media/cdrom/Vantor Installer", "/media/cdrom/", tmp), 1);
	EXPECT_EQ(dvd_runs_from_disc("/media/cdrom/Vantor Installer", "/media/cdrom", tmp), 1);
	// a shorter path that merely begins the same, or a disc path the program's path begins
	EXPECT_EQ(dvd_runs_from_disc("/media/cdrom2/Vantor Installer", "/media/cdrom/", tmp), 0);
	EXPECT_EQ(dvd_runs_from_disc("/media/", "/media/cdrom/", tmp), 0);
	// A disc path of "/" or "" never makes a program count as running from the disc.
	EXPECT_EQ(dvd_runs_from_disc("/opt/Vantor Installer", "/", tmp), 0);
	EXPECT_EQ(dvd_runs_from_disc("/opt/Vantor Installer", "", tmp), 0);
	// never from the temporary folder, even when the disc lies under it
	EXPECT_EQ(dvd_runs_from_disc("/tmp/disc/Vantor Installer", "/tmp/disc/", tmp), 0);
}

TEST_F(Disc, CopiesThenStartsTheCopyOrCarriesOn)
{
	fs::create_directories(root / "disc" / "Vantor Installer" / "Resources");
	touch(root / "disc" / "Vantor Installer" / "Resources" / "a.txt");
	fs::create_directories(root / "tmp" / "run");
	const std::string bundle = (root / "disc" / "Vantor Installer").string();
	const std::string disc = (root / "disc").string() + "/";
	// into lies inside tmp, as the copy target the caller passes.
	const std::string tmp = (root / "tmp").string() + "/", into = tmp + "run/";

	std::string launched;
	// The copier returns 0 on success or the error code's value, the form dvd_move_off_disc takes
	// from its copy callback.
	auto real_copy = [](const std::string& from, const std::string& to) {
		std::error_code ec;
		fs::copy(from, to, fs::copy_options::recursive, ec);
		return ec ? ec.value() : 0;
	};
	// Records the path it was asked to start instead of starting a process.
	auto launch = [&](const std::string& app) { launched = app; return 0; };
	EXPECT_EQ(dvd_move_off_disc(bundle, disc, tmp, into, real_copy, launch), 0);
	// The copy is started from into joined with the bundle's last path component.
	EXPECT_EQ(launched, into + "Vantor Installer");
	EXPECT_TRUE(fs::exists(root / "tmp" / "run" / "Vantor Installer" / "Resources" / "a.txt"));

	// a failed copy is never started: this process runs on from the disc
	if (xer.is_open()) xer.close();	// as at start-up, before the log opens
	launched.clear();
	// Returns 28, which the expected message below renders as the system's text for that error
	// number.
	auto failing_copy = [](const std::string&, const std::string&) { return 28; };
	EXPECT_EQ(dvd_move_off_disc(bundle, disc, tmp, into, failing_copy, launch), 0);
	EXPECT_EQ(launched, "");
	// said before the log is open, it reaches the log once that opens
	const std::string log = (root / "Vantor Installer Log.txt").string();
	// Opening the log and then calling UTL_log_opened is what must flush the message that was held
	// from before the log was open.
	xer.open(log, std::ios::out | std::ios::trunc);
	UTL_log_opened();
	xer.close();
	std::ifstream in(log);
	const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(said.find("Running on from the disc: the program could not be copied to " + into +
	                    "Vantor Installer: No space left on device."),
	          std::string::npos)
		<< said;

	// not on the disc, or no folder to copy into: nothing copied
	int copies = 0;
	// Counts calls, so a total of zero shows that no copy was tried for a program outside the disc
	// or for an empty target folder.
	auto count_copy = [&](const std::string&, const std::string&) { ++copies; return 0; };
	dvd_move_off_disc("/opt/Vantor Installer", disc, tmp, into, count_copy, launch);
	dvd_move_off_disc(bundle, disc, tmp, "", count_copy, launch);
	EXPECT_EQ(copies, 0);
}

TEST_F(Disc, AProgramFileGoesWithItsResourcesIntoAFolderOfItsOwn)
{
	fs::create_directories(root / "disc" / "Resources");
	touch(root / "disc" / "Resources" / "map.png");
	// A lone program file on the disc, beside a Resources folder, rather than a bundle folder.
	touch(root / "disc" / "vantor-dvd-installer");
	fs::create_directories(root / "tmp" / "run");
	const std::string tmp = (root / "tmp").string() + "/", into = tmp + "run/";
	std::string launched;
	auto real_copy = [](const std::string& from, const std::string& to) {
		std::error_code ec;
		// overwrite_existing lets the second round write over the first round's copy; without it
		// fs::copy reports an error on files already there.
		fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
		return ec ? ec.value() : 0;
	};
	auto launch = [&](const std::string& app) { launched = app; return 0; };
	for (int run = 0; run < 2; ++run) {	// a copy already there is written over
		launched.clear();
		EXPECT_EQ(dvd_move_off_disc((root / "disc" / "vantor-dvd-installer").string(), (root / "disc").string(), tmp,
		                            into, real_copy, launch),
		          0);
		// The program goes into a folder named after itself, so the launched path repeats the
		// name.
		EXPECT_EQ(launched, into + "vantor-dvd-installer/vantor-dvd-installer");
		EXPECT_TRUE(fs::is_regular_file(root / "tmp" / "run" / "vantor-dvd-installer" / "Resources" / "map.png"));
	}
	// the resources could not be copied: the program runs on from the disc
	launched.clear();
	int calls = 0;
	// The first copy call succeeds and the second fails. Per the comment above, the second is the
	// resources, so nothing may be started even though the program itself was copied.
	auto second_fails = [&](const std::string&, const std::string&) { return ++calls == 2 ? 28 : 0; };
	dvd_move_off_disc((root / "disc" / "vantor-dvd-installer").string(), (root / "disc").string(), tmp, into,
	                  second_fails, launch);
	EXPECT_EQ(launched, "");
}

TEST(MainArgs, PathOptionExactlyAsFirstArgument)
{
	// A path is returned only when -path is exactly argv[1] and a value follows it. A missing
	// value, a longer or differently cased option, or -path later in the list all give "".
	const char* a1[] = {"prog", "-path", "/home/u/Vantor/"};
	EXPECT_EQ(main_cmd_line_path(3, a1), "/home/u/Vantor/");
	const char* a2[] = {"prog", "-path"};
	EXPECT_EQ(main_cmd_line_path(2, a2), "");
	const char* a3[] = {"prog", "-pathx", "/x"};
	EXPECT_EQ(main_cmd_line_path(3, a3), "");
	const char* a4[] = {"prog", "-PATH", "/x"};
	EXPECT_EQ(main_cmd_line_path(3, a4), "");
	const char* a5[] = {"prog", "--fps_test", "-path", "/x"};
	EXPECT_EQ(main_cmd_line_path(4, a5), "");
}

TEST(MainArgs, ElementsImageOfTheLanguage)
{
	// Numbers 4 and 5 give Italian and Spanish, while 9 and -1 fall back to the English image.
	EXPECT_EQ(main_elements_image(0), "RESOURCE:elements_English.png");
	EXPECT_EQ(main_elements_image(4), "RESOURCE:elements_Italian.png");
	EXPECT_EQ(main_elements_image(5), "RESOURCE:elements_Spanish.png");
	EXPECT_EQ(main_elements_image(9), "RESOURCE:elements_English.png");
	EXPECT_EQ(main_elements_image(-1), "RESOURCE:elements_English.png");
}
