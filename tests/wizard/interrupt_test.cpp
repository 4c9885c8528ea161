// The real web updater killed while it unpacks a large file, then run again:
// the second run neither asks about the half-written file nor leaves it.
#include "wizard_support.h"
#include "wizard_servers.h"
#include "wizard_program.h"
#include <csignal>

struct InterruptedUpdate : ::testing::Test {
	wz_scratch  s;
	wz_web      web;
	std::string copy;

	void SetUp() override
	{
		if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
		if (wz_sh("command -v xdotool >/dev/null") != 0 || TS_program("nginx").empty()) GTEST_SKIP() << "needs xdotool and nginx";
		copy = s.path + "home/Vantor 9/";
		// a 40 MB file of the release that packs small; the copy holds its earlier version
		std::string cmd = "python3 '" VANTOR_SOURCE_DIR "/tests/wizard/make_release.py' '" + s.path + "rel' '" + kRelease +
		                  "' --size 300 --big 40 --copy '" + copy + "' 127.0.0.76 127.0.0.77 >/dev/null";
		ASSERT_EQ(wz_sh(cmd), 0);
		wz_sh("mkdir -p '" + s.path + "config'");
		wz_write(s.path + "config/vantor_install.txt", copy + "\n");	// -path takes only a registered copy
		start_web(web, "web");
	}

	// The site and the mirrors, each mirror sending `rate` a second when given.
	void start_web(wz_web& w, const std::string& work, const std::string& rate = "")
	{
		ASSERT_TRUE(w.start("127.0.0.75", kSite, s.path + "rel/site", {"127.0.0.76", "127.0.0.77"}, "", s.path + "rel/mirror",
		                    s.path + work, rate))
			<< w.error;
	}

	void start_update(wz_program& p) { wz_update_to_install(p, s.path, copy, "127.0.0.75"); }

	// The updater started again and run to its finish, then quit: status 0 and
	// the copy the release's; its log.
	std::string update_to_the_end()
	{
		wz_program again;
		start_update(again);
		if (HasFatalFailure()) return "";
		EXPECT_TRUE(again.wait_log("Wizard screen: Finished Web Update", 120)) << again.log_text();
		again.click(kQuitNextX, kRowY);
		EXPECT_TRUE(again.wait_exit(30));
		EXPECT_EQ(again.status, 0);
		for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt")) EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		return again.log_text();
	}
};

TEST_F(InterruptedUpdate, AKilledUnpackIsNeitherAskedAboutNorLeftBehind)
{
	static const char* kBig = "Resources/terrain/big terrain.dat";
	std::string earlier = wz_read(copy + kBig);
	{
		// the kernel ends the program on its first write past 16 MB: in the middle of the big file
		wz_program p;
		p.file_size_limit = 16 << 20;
		start_update(p);
		if (HasFatalFailure()) return;
		ASSERT_TRUE(p.wait_exit(120)) << p.log_text();
		EXPECT_EQ(p.status, 128 + SIGXFSZ) << p.log_text();
	}
	EXPECT_EQ(wz_read(copy + kBig), earlier);	// the listed path holds a whole version, never a fragment

	const std::string log = update_to_the_end();
	web.stop();
	EXPECT_EQ(wz_count(log, "Prompt: "), 0) << log;
	EXPECT_NE(log.find("left unfinished by an earlier run"), std::string::npos) << log;
	EXPECT_NE(wz_sh("ls -A '" + copy + "Resources/terrain/' | grep -q vantor-unpack"), 0);
}

// SIGTERM while the update runs, its mirrors slowed: the updater ends with the
// status of an interrupted run, its log says so and that the copy is finished
// by updating it again (an update leaves no mark for the next start), and the
// next update finishes the copy.
TEST_F(InterruptedUpdate, ASignalMidRunEndsWithItsOwnStatusAndTheNextStartFinishes)
{
	web.stop();
	ASSERT_EQ(wz_sh("rm '" + copy + "Resources/objects/part '*.obj"), 0);	// many files to fetch
	{
		wz_web slow;
		start_web(slow, "web-slow", "20k");
		wz_program p;
		if (HasFatalFailure()) return;
		start_update(p);
		if (HasFatalFailure()) return;
		ASSERT_TRUE(p.wait_log("EXPANDING file ", 60)) << p.log_text();
		ASSERT_EQ(0, kill(p.pid, SIGTERM));
		ASSERT_TRUE(p.wait_exit(60)) << p.log_text();
		EXPECT_EQ(p.status, 4) << p.log_text();
		const std::string log = p.log_text();
		EXPECT_EQ(log.find("Finish text: "), std::string::npos) << log;
		EXPECT_NE(log.find("Interrupted: signal 15 ("), std::string::npos) << log;
		EXPECT_NE(log.find("It is unfinished: what was updated stays, and updating the copy again fetches the rest.\n"),
		          std::string::npos)
			<< log;
		EXPECT_EQ(log.find("the next start"), std::string::npos) << log;
	}
	wz_web fast;
	start_web(fast, "web-fast");
	if (HasFatalFailure()) return;
	const std::string log = update_to_the_end();
	EXPECT_NE(log.find("Finish text: I have finished updating"), std::string::npos) << log;
}
