// The real web updater in a window while the network and the disk fail under
// it: the proxy it is told to use is the fault server, switched off and on
// during the run; the copy lives on a small disk of its own that fills up.
#include "wizard_support.h"
#include "wizard_program.h"
#include "../support/test_servers.h"
#include "utils.h"
#include <cerrno>
#include <map>
#include <regex>
#include <set>
#include <cstring>
#include <sys/mount.h>

struct WebUpdateFaults : ::testing::Test {
	wz_scratch      s;
	TS_fault_server net;
	std::string     copy, web, switch_file;
	bool            mounted = false;

	// The release's 24 parts together, in kB: they do not pack.
	virtual int parts_kb() const { return 2400; }

	void SetUp() override
	{
		if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
		if (wz_sh("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
		// the copy's disk, in mounts of this test's own that the program inherits
		copy = s.path + "home/Vantor 9/";
		wz_sh("mkdir -p '" + copy + "'");
		TS_ASSERT_NAMESPACES(TS_small_disk(copy, "16m"));
		mounted = true;
		// 24 parts that do not pack: the copy lacks them all
		ASSERT_EQ(wz_sh("python3 '" VANTOR_SOURCE_DIR "/tests/wizard/make_release.py' '" + s.path + "rel' '" + kRelease +
		                "' --size " + std::to_string(parts_kb()) + " --copy '" + copy + "' 127.0.0.46 127.0.0.47 >/dev/null"), 0);
		ASSERT_EQ(wz_sh("rm '" + copy + "Resources/objects/part '*.obj"), 0);
		web = wz_fault_web_files(s.path, copy);	// the site and the mirrors, all behind the one proxy
		ASSERT_FALSE(web.empty());
		switch_file = s.path + "switch";
		net.files = web;
		net.root = web;	// the mirrors' folders may name an answer of the fault server
		net.switch_file = switch_file;
		net.rate = 100000;	// each transfer a second long
		ASSERT_TRUE(net.start("127.0.0.45", TS_port(), s.path + "fault", 200)) << net.error;
	}

	void TearDown() override
	{
		net.stop();
		if (mounted) umount2(copy.c_str(), MNT_DETACH);
	}

	void start_update(wz_program& p) { wz_update_to_install(p, s.path, copy, "127.0.0.45"); }

	// Quit on the finish screen: the status a script sees, 3 after a failed run.
	void quit(wz_program& p, int status = 0)
	{
		p.click(kQuitNextX, kRowY);
		ASSERT_TRUE(p.wait_exit(30)) << p.log_text();
		EXPECT_EQ(p.status, status);
	}
};

// A hotel's network answers every request with its sign-in page: the program
// stays on the server check saying so, and goes on by itself once the page
// lets requests through. Then one file arrives that the copy cannot take (a
// folder on its way leads out of the copy) while the other mirror answers
// 503 for it: the run ends, at once, naming that file and why.
TEST_F(WebUpdateFaults, ASignInPageHoldsTheCheckAndAFileTheCopyCannotTakeEndsTheRun)
{
	std::string list = wz_read(web + "serverlist9.txt");
	list.replace(list.find("SERVER 127.0.0.46\n/\n"), 20, "SERVER 127.0.0.46\n/plain/\n");
	list.replace(list.find("SERVER 127.0.0.47\n/\n"), 20, "SERVER 127.0.0.47\n/status/503/\n");
	wz_write(web + "serverlist9.txt", list);
	// the copy's objects lie in a folder outside it, all but one part there
	const std::string outside = s.path + "outside/objects/", lost = "Resources/objects/part 07.obj";
	ASSERT_EQ(wz_sh("mkdir -p '" + outside + "' && rmdir '" + copy + "Resources/objects' && ln -s '" + outside + "' '" + copy +
	                "Resources/objects' && for z in '" + s.path + "rel/mirror/" + kRelease + "/All/Resources/objects/'*.zip; do "
	                "unzip -q -o \"$z\" -d '" + outside + "'; done && rm '" + outside + "part 07.obj'"), 0);
	wz_write(switch_file, "portal");

	wz_program p;
	wz_update_to_check(p, s.path, copy, "127.0.0.45");
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("answered with something that is not the server list: perhaps this network asks you to sign in "
	                       "first", 30)) << p.log_text();
	// asked again, after its pauses
	auto lists_asked = [&] {
		int n = 0;
		for (const std::string& head : net.requests()) n += head.find("/serverlist9.txt HTTP/1.1") != std::string::npos;
		return n;
	};
	for (int i = 0; i < 600 && lists_asked() < 3; ++i) usleep(100000);
	ASSERT_GE(lists_asked(), 3);
	EXPECT_NE(p.log_text().find("Wizard screen: Search for Updates"), std::string::npos);
	EXPECT_EQ(p.log_text().find("Wizard screen: Check Disk Space"), std::string::npos);
	size_t at = p.log_text().size();
	wz_write(switch_file, "up");
	ASSERT_TRUE(p.wait_log("Wizard screen: Check Disk Space", 60, at)) << p.log_text();	// by itself
	ASSERT_TRUE(p.next_until("Installing")) << p.log_text();
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 60)) << p.log_text();
	quit(p, 3);
	std::string log = p.log_text();
	EXPECT_EQ(log.find("newer than I can understand"), std::string::npos) << log;
	EXPECT_EQ(access((s.path + "opened.txt").c_str(), F_OK), -1) << "no web page was opened";
	size_t finish = log.find("Finish text: There were problems updating Vantor.");
	ASSERT_NE(finish, std::string::npos) << log;
	const std::string told = log.substr(finish, log.find('\n', finish) - finish);
	for (const std::string& part : {"Not installed:\\x0a\\x0aThis file came, but this copy could not take it: A folder on the way is a link "
	                                "that leads outside the install folder, so nothing was written or deleted there.\\x0a   " + lost + "\\x0a",
	                                std::string("\\x0a\\x0aOnce that is mended, try again")})
		EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
	EXPECT_EQ(told.find("internet"), std::string::npos) << told;
	int asked = 0;	// of the 503 mirror, for that file
	for (const std::string& head : net.requests())
		asked += head.find("/status/503/") != std::string::npos && head.find("/part%2007.obj.zip") != std::string::npos;
	EXPECT_LE(asked, grab_rounds_per_file);
	EXPECT_EQ(access((outside + "part 07.obj").c_str(), F_OK), -1) << "nothing written outside the copy";
	for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt"))
		if (rel != lost) {
			EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		}
}

// Every mirror goes away in the middle of the update, the user goes Back and
// on again while it waits, the network comes back and the run goes on; then
// the copy's disk fills: the run stops, says where, why and how much room it
// needs, and keeps the user's files. Once room is made, a second run finishes.
TEST_F(WebUpdateFaults, AnOutageIsRiddenOutAndAFullDiskIsToldWithTheRoomItNeeds)
{
	wz_program p;
	start_update(p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("EXPANDING file ", 60)) << p.log_text();

	wz_write(switch_file, "refuse");	// every mirror and the site at once
	ASSERT_TRUE(p.wait_log(" tries again in ", 30)) << p.log_text();
	size_t at = p.log_text().size();
	p.click(kBackX, kRowY);	// Back works while the run waits
	ASSERT_TRUE(p.wait_log("Wizard screen: Check Disk Space", 10, at)) << p.log_text();
	ASSERT_TRUE(p.next_until("Installing", 10, at)) << p.log_text();
	ASSERT_TRUE(p.wait_log(" tries again in ", 30, at)) << p.log_text();
	wz_write(switch_file, "up");
	at = p.log_text().size();
	ASSERT_TRUE(p.wait_log("EXPANDING file ", 60, at)) << p.log_text();	// the run goes on

	wz_sh("dd if=/dev/zero of='" + copy + "filler' bs=64k 2>/dev/null");	// another program fills the disk
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 60)) << p.log_text();
	quit(p, 3);
	std::string log = p.log_text();
	EXPECT_EQ(wz_count(log, "Giving up on "), 0) << log;	// the outage cost no file
	EXPECT_NE(log.find("I could not save a downloaded file on this computer.\nError: No space left on device"), std::string::npos) << log;
	EXPECT_EQ(wz_count(log, "I could not save a downloaded file"), 1) << log;
	size_t finish = log.find("Finish text: There were problems updating Vantor.");
	ASSERT_NE(finish, std::string::npos) << log;
	std::string told = log.substr(finish, log.find('\n', finish) - finish);
	for (const std::string& part :
	     std::vector<std::string>{"No space left on device", "Folder: ", "/home/Vantor 9/Resources/objects/\\x0a",
	                              "more free space is needed there.", "Make room, then run this updater again"})
		EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
	// how many landed before the disk filled is the machine's load to decide; the count is told in its form
	EXPECT_TRUE(std::regex_search(told, std::regex("(^|[^0-9])(1 file was|([02-9]|[1-9][0-9]+) files were) installed\\. Not installed:")))
		<< told;
	EXPECT_EQ(told.find("different server"), std::string::npos) << told;
	// nothing of the user's lost: every file is the release's or not there yet
	for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt"))
		if (access((copy + rel).c_str(), F_OK) == 0) {
			EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		}
	ASSERT_EQ(unlink((copy + "filler").c_str()), 0);	// room is made

	wz_program again;
	start_update(again);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(again.wait_log("Wizard screen: Finished Web Update", 90)) << again.log_text();
	quit(again);
	EXPECT_NE(again.log_text().find("Finish text: I have finished updating"), std::string::npos) << again.log_text();
	for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt")) EXPECT_EQ(md5_of(copy + rel), md5) << rel;
}

// Both mirrors, behind the proxy, answer 503 for one file only, and every
// connection is cut after 40 kB; meanwhile the link goes down twice and comes
// back. The cut files go on where they stopped, the outages are waited out,
// and the 503 file is given up after a bounded number of tries: the run ends,
// exact, naming that one file and what was answered, never the network.
TEST_F(WebUpdateFaults, A503ForOneFileEndsTheRunAndCutsAndOutagesCostNothing)
{
	const std::string lost = "Resources/objects/part 07.obj";
	std::string list = wz_read(web + "serverlist9.txt");
	for (const char* host : {"127.0.0.46", "127.0.0.47"}) {
		const std::string at = std::string("SERVER ") + host + "\n/\n";
		list.replace(list.find(at), at.size(), std::string("SERVER ") + host + "\n/unavailable/part 07.obj.zip/\n");
	}
	wz_write(web + "serverlist9.txt", list);
	net.stop();
	net.cut = 40000;
	ASSERT_TRUE(net.start("127.0.0.45", TS_port(), s.path + "fault2", 200)) << net.error;

	wz_program p;
	start_update(p);
	if (HasFatalFailure()) return;
	size_t at = 0;
	for (int outage = 0; outage < 2; ++outage) {
		ASSERT_TRUE(p.wait_log("Cut short: ", 60, at)) << p.log_text();
		wz_write(switch_file, "refuse");	// the link goes down, cutting what is under way
		at = p.log_text().size();
		ASSERT_TRUE(p.wait_log("No answer for ", 30, at)) << p.log_text();
		wz_write(switch_file, "up");
		at = p.log_text().size();
	}
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 150)) << p.log_text();
	quit(p, 3);
	const std::string log = p.log_text();
	EXPECT_EQ(wz_count(log, "Giving up on "), 1) << log;
	size_t finish = log.find("Finish text: There were problems updating Vantor.");
	ASSERT_NE(finish, std::string::npos) << log;
	const std::string told = log.substr(finish, log.find('\n', finish) - finish);
	for (const std::string& part : {std::string("would not deliver this file: 127.0.0.4"),
	                                std::string("answered with an error: 503 Service Unavailable.\\x0a   ") + lost + "\\x0a",
	                                std::string("Wait a while, then try again")})
		EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
	for (const char* wrong : {"internet", "network", "different server", "mended"})
		EXPECT_EQ(told.find(wrong), std::string::npos) << wrong << "\n" << told;
	int asked = 0, ranged = 0;
	// files asked for the rest, and then again from byte 0 of the same mirror:
	// a stream that moved to the other mirror (an outage that outlasted its
	// patience, as a busy machine makes it) starts there, and back, afresh
	std::set<std::string> resumed, afresh;
	std::map<std::string, std::string> mirror_of;	// each file's mirror last asked
	for (const std::string& head : net.requests()) {
		asked += head.find("/part%2007.obj.zip HTTP") != std::string::npos;
		const bool range = head.find("\r\nRange: bytes=") != std::string::npos;
		ranged += range;
		const size_t at = head.find("/objects/");	// whichever mirror it asks
		const std::string file = at < head.find(" HTTP/1.1") ? head.substr(at, head.find(" HTTP/1.1") - at) : "";
		const size_t host = head.find("http://") + 7;
		const std::string mirror = head.substr(host, head.find('/', host) - host);
		if (range) resumed.insert(file);
		else if (resumed.count(file) && mirror_of[file] == mirror && file.find("part%2007") == std::string::npos)
			afresh.insert(file);
		mirror_of[file] = mirror;
	}
	EXPECT_LE(asked, 2 * grab_rounds_per_file);
	EXPECT_GT(ranged, 24) << "the cut files went on where they stopped";
	EXPECT_TRUE(afresh.empty()) << "started again from byte 0 after an outage: " << *afresh.begin() << "\n" << log;
	for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt"))
		if (rel != lost) {
			EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		}
}

// Mirrors and networks that misbehave as real ones do, one run of the updater
// each. A mirror that ignores ranges and cuts each connection, or one that
// trickles, beside a good one (whose directory file is refused, so that the
// files are asked of the bad one first): each file moves to the good one. A
// network that answers everything with its sign-in page in the middle of the
// run: the screen says so, and once the page lets requests through the run
// goes on. Both mirrors answering 503 for two seconds: ridden out. Every run
// ends exact, no file given up.
TEST_F(WebUpdateFaults, MisbehavingMirrorsAndNetworksCostNoFile)
{
	const struct {
		const char* name;
		const char* bad;	// the first mirror's folder, the second's refusing the directory file when set
		const char* network;	// what the network does once the run is under way, for a while
		const char* told;	// what the install screen says then
	} rows[] = {
		{"ranges ignored, each connection cut", "/shape/cut=60000,no-ranges,files-only/", "", ""},
		{"a trickle", "/shape/body-rate=1,files-only/", "", ""},
		{"a sign-in page", "", "portal",
		 "answered with something that is not the file: perhaps this network asks you to sign in first"},
		{"503 for two seconds", "", "503", "answered with an error: 503"},
	};
	const std::string list = wz_read(web + "serverlist9.txt");
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		std::string changed = list;
		if (*row.bad) {
			changed.replace(changed.find("SERVER 127.0.0.46\n/\n"), 20, "SERVER 127.0.0.46\n" + std::string(row.bad) + "\n");
			changed.replace(changed.find("SERVER 127.0.0.47\n/\n"), 20, "SERVER 127.0.0.47\n/unavailable/directory.txt.zip/\n");
		}
		wz_write(web + "serverlist9.txt", changed);
		wz_write(switch_file, "up");
		ASSERT_EQ(wz_sh("rm -f '" + copy + "Resources/objects/part '*.obj"), 0);
		net.stop();
		ASSERT_TRUE(net.start("127.0.0.45", TS_port(), s.path + "fault-" + std::to_string(&row - rows), 200)) << net.error;
		wz_program p;
		start_update(p);
		if (HasFatalFailure()) return;
		if (*row.network) {
			ASSERT_TRUE(p.wait_log("EXPANDING file ", 60)) << p.log_text();
			size_t at = p.log_text().size();
			wz_write(switch_file, row.network);
			ASSERT_TRUE(p.wait_log("Install screen: trying another server: I could not download ", 60, at)) << p.log_text();
			const std::string log = p.log_text();
			const size_t said = log.find("Install screen: trying another server: ", at);
			EXPECT_NE(log.substr(said, log.find('\n', said) - said).find(row.told), std::string::npos) << log.substr(said);
			if (std::string(row.network) == "503") std::this_thread::sleep_for(std::chrono::seconds(2));	// the outage's length
			wz_write(switch_file, "up");
		}
		ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 120)) << p.log_text();
		quit(p);
		const std::string log = p.log_text();
		EXPECT_NE(log.find("Finish text: I have finished updating"), std::string::npos) << log;
		EXPECT_EQ(wz_count(log, "Giving up on "), 0) << log;
		for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt")) EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		if (*row.bad) {	// the bad mirror was asked for files, each file a few times at most
			int asked = 0;
			for (const std::string& head : net.requests())
				asked += head.find(" http://127.0.0.46/") != std::string::npos && head.find(".obj.zip") != std::string::npos;
			EXPECT_GE(asked, 1);
			EXPECT_LE(asked, 2 * 3 * grab_rounds_per_file);
		}
	}
}

// The same with parts of 40 kB, so that a file that comes at a few hundred
// bytes a second comes within a minute.
struct WebUpdateLastFile : WebUpdateFaults {
	int parts_kb() const override { return 960; }
};

// The file the run waits for is the last one outstanding, and its servers
// misbehave: one run of the updater each, the copy lacking only the parts
// each row names. A mirror that freezes after part of the file, beside a good
// one: the good one is asked. The only mirror parked, or every mirror sending
// a page for one file: the run ends, naming those files as sent a web page in
// place of the file, and never speaks of signing in. One mirror at a steady
// 800 bytes a second, or a link of 1,500 bytes a second that two streams
// share: each file grows below the floor and comes whole. The rest is exact.
TEST_F(WebUpdateLastFile, ItsServersDecideItsFateNotOtherTransfers)
{
	const struct {
		const char*              name;
		const char*              first;	// the first mirror's folder
		const char*              second;	// the second's; null: the list names one mirror
		std::vector<std::string> lacks;	// the parts the copy lacks
		bool                     given_up;	// they are named as not installed
	} rows[] = {
		{"frozen after a part, beside a good mirror", "/shape/freeze=20000,files-only/", "/unavailable/directory.txt.zip/",
		 {"07"}, false},
		{"the only mirror parked", "/parked/", nullptr, {"03", "07", "11"}, true},
		{"a page for one file on every mirror", "/pagefor/part 07.obj.zip/", "/pagefor/part 07.obj.zip/", {"03", "07"}, true},
		{"one mirror at 800 bytes a second", "/shape/body-rate=800,files-only/", nullptr, {"07"}, false},
		{"a link of 1,500 bytes a second, two streams", "/shape/link-rate=1500,files-only/", nullptr, {"07", "08"}, false},
	};
	const std::string list = wz_read(web + "serverlist9.txt");
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		std::string changed = list;
		changed.replace(changed.find("SERVER 127.0.0.46\n/\n"), 20, "SERVER 127.0.0.46\n" + std::string(row.first) + "\n");
		const size_t second = changed.find("SERVER 127.0.0.47\n/\n");
		if (row.second)
			changed.replace(second, 20, "SERVER 127.0.0.47\n" + std::string(row.second) + "\n");
		else
			changed.erase(second, changed.find("ENDOFLIST") - second);
		wz_write(web + "serverlist9.txt", changed);
		// the copy whole but for the row's parts
		ASSERT_EQ(wz_sh("cd '" + copy + "Resources/objects' && for z in '" + s.path + "rel/mirror/" + kRelease +
		                "/All/Resources/objects/'*.zip; do unzip -q -o \"$z\"; done"), 0);
		for (const std::string& part : row.lacks) ASSERT_EQ(unlink((copy + "Resources/objects/part " + part + ".obj").c_str()), 0);
		net.stop();
		ASSERT_TRUE(net.start("127.0.0.45", TS_port(), s.path + "last-" + std::to_string(&row - rows), 300)) << net.error;
		wz_program p;
		start_update(p);
		if (HasFatalFailure()) return;
		ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 240)) << p.log_text();
		quit(p, row.given_up ? 3 : 0);
		const std::string log = p.log_text();
		const size_t finish = log.find("Finish text: ");
		ASSERT_NE(finish, std::string::npos) << log;
		const std::string told = log.substr(finish, log.find('\n', finish) - finish);
		std::set<std::string> lost;
		if (row.given_up) {
			EXPECT_NE(told.find("sent a web page in place of the file"), std::string::npos) << told;
			for (const std::string& part : row.second ? std::vector<std::string>{"07"} : row.lacks) {
				lost.insert("Resources/objects/part " + part + ".obj");
				EXPECT_NE(told.find("part " + part + ".obj"), std::string::npos) << part << "\n" << told;
			}
		} else {
			EXPECT_NE(told.find("I have finished updating"), std::string::npos) << told;
		}
		// what was said while it ran is what happened: no sign-in page came,
		// and the bar moved only with a time left told beside it, which its
		// own pace gave: never ahead of the work on a guess
		EXPECT_EQ(log.find("sign in"), std::string::npos) << log;
		for (size_t at = log.find("Install progress "); at != std::string::npos; at = log.find("Install progress ", at + 1)) {
			const std::string line = log.substr(at, log.find('\n', at) - at);
			if (std::stoi(line.substr(17)) > 0) {
				EXPECT_NE(line.find(": About "), std::string::npos) << line;
			}
		}
		EXPECT_EQ(wz_count(log, "Giving up on "), (int)lost.size()) << log;
		for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt"))
			if (!lost.count(rel)) {
				EXPECT_EQ(md5_of(copy + rel), md5) << rel;
			}
		if (row.second && !row.given_up) {	// the good mirror was asked for the frozen file
			int asked = 0;
			for (const std::string& head : net.requests())
				asked += head.find(" http://127.0.0.47/unavailable/") != std::string::npos &&
				         head.find("part%2007.obj.zip") != std::string::npos;
			EXPECT_GE(asked, 1);
		}
	}
}
