// The real program in a window under X, driven with xdotool through the web-demo
// flow against nginx mirrors on loopback, one of them failing.
#include "wizard_support.h"
#include "wizard_servers.h"
#include "wizard_program.h"
#include "../support/user_files.h"
#include <atomic>
#include <fcntl.h>
#include <iostream>
#include <regex>
#include <sys/inotify.h>
#include <thread>

struct WebDemoFlow : ::testing::Test {
	void SetUp() override
	{
		if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
		if (wz_sh("command -v xdotool >/dev/null") != 0 || TS_program("nginx").empty()) GTEST_SKIP() << "needs xdotool and nginx";
	}

	// The release and the web: proxy and site on .45, mirrors .46 and .47, .48 failing.
	// copy: also an installed copy of the release there.
	bool make_web(wz_scratch& s, wz_web& web, const std::string& newer, const std::string& copy = "")
	{
		std::string cmd = "python3 '" VANTOR_SOURCE_DIR "/tests/wizard/make_release.py' '" + s.path + "rel' '" +
		                  kRelease + "' --size 3000 " + (newer.empty() ? "" : "--newer '" + newer + "' ") +
		                  (copy.empty() ? "" : "--copy '" + copy + "' ") +
		                  "127.0.0.46 127.0.0.48 127.0.0.47 >/dev/null";
		if (wz_sh(cmd) != 0) return false;
		return web.start("127.0.0.45", kSite, s.path + "rel/site", {"127.0.0.46", "127.0.0.47"}, "127.0.0.48",
		                 s.path + "rel/mirror", s.path + "web", "40k");
	}

	// Starts the program and waits for its Welcome screen and window.
	void start_at_welcome(wz_scratch& s, wz_program& p, const std::vector<std::string>& with)
	{
		ASSERT_TRUE(p.start(s.path, with));
		ASSERT_TRUE(p.wait_log("Wizard screen: Welcome", x_window_wait)) << p.log_text();
		ASSERT_TRUE(p.find_window()) << p.window_why;
	}
	// Quit at the bottom left, and the program ends.
	void quit(wz_program& p)
	{
		p.click(58, kRowY);
		ASSERT_TRUE(p.wait_exit(30));
	}

	// A bottom-row button's face (Back at 550, Next at 675), rows from the top of the window.
	static std::vector<unsigned char> face(const std::vector<unsigned char>& img, int left)
	{
		std::vector<unsigned char> f;
		if (img.size() != 800u * 600 * 3) return f;
		for (int y = 568; y < 587; ++y)
			f.insert(f.end(), img.begin() + 3 * (y * 800 + left), img.begin() + 3 * (y * 800 + left + 90));
		return f;
	}
	static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
	{
		int n = 0;
		for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
			n += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 30;
		return n;
	}
	// The first picture that shows the screen's change, the pointer elsewhere.
	template <typename F> static std::vector<unsigned char> shot_once(wz_program& p, F drawn)
	{
		wz_sh("xdotool mousemove --window " + p.window + " 400 300");
		return p.wait_shot(drawn);
	}
	// Whether Next's face in `now` has changed from the one in `before`.
	static bool next_changed(const std::vector<unsigned char>& before, const std::vector<unsigned char>& now)
	{
		return differing(face(before, 675), face(now, 675)) > 200;
	}

	// From the Welcome screen: Next, the License screen, I agree, Next. With
	// greyed_first, Next is also clicked before the box and must stay grey.
	void accept_licence(wz_program& p, bool greyed_first = false)
	{
		const std::vector<unsigned char> welcome =
			greyed_first ? shot_once(p, [](const auto& img) { return wz_light(img, 400, 300); }) : std::vector<unsigned char>();
		p.click(kNextX, kRowY);
		ASSERT_TRUE(p.wait_log("Wizard screen: License", 10)) << p.log_text();
		if (greyed_first) {
			// Next greys on this screen; a click on it goes before the tick, and
			// once Next is drawn on again both have been taken
			const auto license = shot_once(p, [&](const auto& img) { return next_changed(welcome, img); });
			ASSERT_TRUE(next_changed(welcome, license)) << "Next was not drawn grey";
			p.click(kNextX, kRowY);
			p.click(250, 303);	// I agree
			ASSERT_TRUE(next_changed(license, shot_once(p, [&](const auto& img) { return next_changed(license, img); })))
				<< "Next did not come on";
			ASSERT_EQ(p.log_text().find("Wizard screen: Check Servers"), std::string::npos) << "a grey Next moved on";
		} else {
			p.click(250, 303);	// I agree
		}
		p.click(kNextX, kRowY);
	}

	// Starts the program and takes it through Welcome and the licence.
	void start_and_accept(wz_scratch& s, wz_program& p)
	{
		start_at_welcome(s, p, args());
		if (HasFatalFailure()) return;
		accept_licence(p, true);
	}

	// Starts the web updater on the copy and takes it through Check Disk Space
	// into the install.
	void update_copy(wz_scratch& s, wz_program& p, const std::string& copy)
	{
		p.program = "vantor-web-updater";
		std::vector<std::string> a = args();
		a.insert(a.begin(), {"-path", copy});
		ASSERT_TRUE(p.start(s.path, a));
		ASSERT_TRUE(p.wait_log("Wizard screen: Vantor 9 Web Updater", 30)) << p.log_text();
		ASSERT_TRUE(p.find_window()) << p.window_why;
		p.click(kNextX, kRowY);
		ASSERT_TRUE(p.wait_log("Wizard screen: Check Disk Space", 60)) << p.log_text();
		p.click(kNextX, kRowY);
	}

	std::vector<std::string> args()
	{
		return {"--fps_test", "--lang=en", "--pref:_proxy_host=127.0.0.45", wz_proxy_port(), "--pref:_log_actions=1"};
	}
};

TEST_F(WebDemoFlow, InstallsAnswersAPromptAndQuits)
{
	wz_scratch s;
	wz_web web;
	ASSERT_TRUE(make_web(s, web, "")) << web.error;
	wz_program p;
	start_and_accept(s, p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Wizard screen: Check Servers", 10)) << p.log_text();
	ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
	p.click(kNextX, kRowY);
	ASSERT_TRUE(p.wait_log("Wizard screen: Installing", 20)) << p.log_text();

	// Back during the download asks whether to cancel; Continue goes on with it.
	ASSERT_TRUE(p.wait_log("EXPANDING file ", 60)) << p.log_text();
	p.click(kBackX, kRowY);
	ASSERT_TRUE(p.wait_log("Prompt: Are you sure you want to cancel the installation?", 10)) << p.log_text();
	// the user's answer takes this long: no download time. Not a wait for the
	// program: the time it must leave out, longer than the pump's half-second gap.
	const int thinking = 1;
	std::this_thread::sleep_for(std::chrono::seconds(thinking));
	p.click(50 + 96, 197 + 31);	// "Continue" of the 700 by 206 prompt centred in the window
	ASSERT_TRUE(p.wait_log("Prompt answer: 0", 10)) << p.log_text();
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Demo Install", 180)) << p.log_text();
	p.click(kQuitNextX, kRowY);
	ASSERT_TRUE(p.wait_exit(30));
	EXPECT_EQ(p.status, 0) << wz_read(s.path + "stdout.txt");
	web.stop();

	std::string log = p.log_text();
	EXPECT_NE(log.find("License shown: Vantor 9 Demo License\n"), std::string::npos) << log;
	// the time-left estimate runs on the download's clock, which leaves the prompt out
	size_t at = log.find(" s in prompts and on other screens left out.");
	ASSERT_NE(at, std::string::npos) << log;
	float left_out = std::stof(log.substr(log.rfind("; ", at) + 2));
	EXPECT_GE(left_out, (float)thinking) << log;
	std::vector<std::string> titles = screen_titles(log);
	std::vector<std::string> want = {"Welcome", "License", "Check Servers",
	                                 std::string("Pick Install Destination for ") + kRelease + ".", "Installing",
	                                 "Installing", "Finished Web Demo Install"};	// Back and Continue: the run goes on
	EXPECT_EQ(titles, want) << log;

	// every file of the Linux install has its listed signature
	std::string dest = s.path + "home/Desktop/Vantor 9 Demo/";
	int files = 0;
	for (const auto& [rel, md5] : manifest_of(s.path + "rel/manifest.txt")) {
		EXPECT_EQ(md5_of(dest + rel), md5) << rel;
		EXPECT_NE(log.find("EXPANDING file " + dest + rel + ", with result=0."), std::string::npos) << rel;
		++files;
	}
	EXPECT_GT(files, 20);
	EXPECT_NE(access((dest + "Vantor.app/Contents/MacOS/Vantor").c_str(), X_OK), -1);
	EXPECT_EQ(access((dest + "Vantor.exe").c_str(), F_OK), -1);	// another platform's file stays out
	// the registration file holds the copy once, and no archive is left behind
	EXPECT_EQ(wz_count(wz_read(s.path + "config/vantor_install.txt"), dest + "\n"), 1);
	EXPECT_NE(wz_sh("ls '" + s.path + "tmp/'*/*.zip >/dev/null 2>&1"), 0);
	// nor any file of the run in its temporary folder (the user's own, which stays)
	EXPECT_EQ(wz_sh("test -z \"$(find '" + s.path + "tmp/' -mindepth 2)\""), 0) << wz_sh("find '" + s.path + "tmp/'");
}

// With the user's own files beside the destination: every install name that
// is not one folder's name, and a name that is a link to another place, is
// refused with Next off (a Next clicked on it leads nowhere: the next name's
// refusal comes after it); then a new copy's Cancel deletes that copy whole
// and its line in the list of copies, and not a byte of the user's.
TEST_F(WebDemoFlow, InstallNamesOfNoFolderOfTheirOwnAreRefusedAndCancelDeletesOnlyTheCopy)
{
	wz_scratch s;
	wz_web web;
	ASSERT_TRUE(make_web(s, web, "")) << web.error;
	const std::string home = s.path + "home/", desktop = home + "Desktop/", elsewhere = s.path + "elsewhere/";
	user_files_make(desktop);
	user_files_make(home + "Documents/");
	user_files_make(elsewhere);
	// the link leads to a folder an unfinished demo install seems to have left
	wz_write(elsewhere + ".vantor_install_unfinished", "Vantor Installer: an install into this folder began and has not finished.\nFLOW demo\n");
	ASSERT_EQ(0, symlink(elsewhere.c_str(), (desktop + "elsewhere").c_str()));
	const std::string before = user_files_picture("'" + home + "' '" + elsewhere + "'");
	wz_program p;
	start_and_accept(s, p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
	auto type_name = [&](const std::string& name) { user_files_type_name(p.window, name, s.path); };
	for (const auto& row : kNotOneFolder) {
		const std::string name = row.typed;
		type_name(name);
		ASSERT_TRUE(p.wait_log("Install name refused: " + std::string(row.logged) + " is not the name of one folder.\n", 20)) << name << "\n"
		                                                                                                   << p.log_text();
		p.click(kNextX, kRowY);
	}
	type_name("elsewhere");
	ASSERT_TRUE(p.wait_log("Install name refused: " + desktop + "elsewhere/ is a link.\n", 20)) << p.log_text();
	p.click(kNextX, kRowY);
	type_name("Vantor 9 Demo");
	ASSERT_TRUE(p.next_until("Installing", 20)) << p.log_text();
	EXPECT_EQ(1, wz_count(p.log_text(), "Wizard screen: Installing")) << "only the name of one folder installs";
	const std::string dest = desktop + "Vantor 9 Demo/";
	ASSERT_TRUE(p.wait_log("EXPANDING file " + dest, 60)) << p.log_text();
	wz_write(dest + ".user_note", "kept with the copy\n");	// a dot-file in the copy goes with it
	p.click(kBackX, kRowY);
	ASSERT_TRUE(p.wait_log("Prompt: Are you sure you want to cancel the installation?  This will delete", 10)) << p.log_text();
	p.click(50 + 96, 197 + 56);	// "Cancel" of the 700 by 206 prompt centred in the window
	ASSERT_TRUE(p.wait_log("Prompt answer: 1", 10)) << p.log_text();
	ASSERT_TRUE(p.wait_log("Cancelled install: deleting " + dest + ", with result=0.\n", 20)) << p.log_text();
	quit(p);
	web.stop();
	EXPECT_NE(0, wz_sh("test -e '" + dest + "'")) << "the copy is gone, whole";
	EXPECT_EQ(before, user_files_picture("'" + home + "' '" + elsewhere + "'")) << p.log_text();
	EXPECT_EQ(0, wz_count(wz_read(s.path + "config/vantor_install.txt"), dest)) << "nor listed";
}

TEST_F(WebDemoFlow, NewerInstallerOpensItsPageAndQuits)
{
	wz_scratch s;
	wz_web web;
	// a long address, as a list may give: more than the 499 characters once allowed
	std::string page = "http://127.0.0.45/newer_installer.html?from=" + std::string(600, 'v');
	ASSERT_TRUE(make_web(s, web, page)) << web.error;
	wz_program p;
	start_and_accept(s, p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_exit(60)) << p.log_text();
	EXPECT_EQ(p.status, 0);
	std::string log = p.log_text();
	EXPECT_NE(log.find("There is a newer version of the Vantor web demo installer available."), std::string::npos) << log;
	for (int i = 0; i < x_window_wait * 10 && wz_read(s.path + "opened.txt").empty(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(wz_read(s.path + "opened.txt"), page + "\n");
	EXPECT_EQ(screen_titles(log), (std::vector<std::string>{"Welcome", "License", "Check Servers"}));
	EXPECT_EQ(access((s.path + "home/Desktop/Vantor 9 Demo").c_str(), F_OK), -1);
}

// The panels and buttons are cut from the interface art; the background shows
// between them. Pixels of the window, y from the top. In French, whose title
// bar is French too.
TEST_F(WebDemoFlow, WelcomeScreenShowsThePanelAndButtonArt)
{
	wz_scratch s;
	wz_program p;
	std::vector<std::string> french = args();
	for (std::string& a : french)
		if (a == "--lang=en") a = "--lang=fr";
	ASSERT_TRUE(p.start(s.path, french));
	ASSERT_TRUE(p.wait_log("Wizard screen: Bienvenue", 30)) << p.log_text();
	ASSERT_TRUE(p.find_window()) << p.window_why;
	FILE* name = popen(("xdotool getwindowname " + p.window).c_str(), "r");
	char title[128] = {0};
	if (name) {
		if (!fgets(title, sizeof title, name)) title[0] = 0;
		pclose(name);
	}
	EXPECT_STREQ(title, "Programme d'installation de Vantor\n");
	std::vector<unsigned char> img;
	auto at = [&](int x, int y) { return &img[3 * (y * 800 + x)]; };
	auto light = [&](int x, int y) { return at(x, y)[0] > 215 && at(x, y)[1] > 215 && at(x, y)[2] > 215; };
	auto dark = [&](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] < 330; };
	// the first frames may not be on screen yet
	img = p.wait_shot([](const std::vector<unsigned char>& shot) { return wz_light(shot, 400, 300); });
	ASSERT_EQ(img.size(), 800u * 600 * 3);
	EXPECT_TRUE(light(100, 400)) << "step list panel";
	EXPECT_TRUE(light(400, 300)) << "screen panel";
	EXPECT_TRUE(dark(205, 300)) << "background between the panels";
	EXPECT_TRUE(dark(400, 560)) << "background above the buttons";
	// button bodies reach 10 pixels past their word pictures
	EXPECT_TRUE(light(24, 577)) << "Quit";
	EXPECT_TRUE(light(336, 577)) << "Buy";
	EXPECT_TRUE(light(775, 577)) << "Next";
	// the beta check box: a light box with a grey outline, lighter than the background
	int outline = 0;
	for (int y = 328; y <= 340; ++y) {
		int sum = at(250, y)[0] + at(250, y)[1] + at(250, y)[2];
		outline += sum > 250 && sum < 600;
	}
	EXPECT_TRUE(light(250, 327)) << "check box";
	EXPECT_GT(outline, 0) << "check box outline";
	p.click(58, kRowY);	// Quit
	ASSERT_TRUE(p.wait_exit(30));
	EXPECT_EQ(p.status, 0);
}

// The engine finds two changed files in an existing copy and asks about each in
// its window: the first is kept, the second overwritten with the release's.
TEST_F(WebDemoFlow, ChangedFilesOfACopyAreKeptOrOverwrittenAsAnswered)
{
	wz_scratch s;
	wz_web web;
	std::string copy = s.path + "copy/";
	ASSERT_TRUE(make_web(s, web, "", copy)) << web.error;
	std::string kept = "Instructions/Manual.txt", overwritten = "Resources/readme resources.txt";
	wz_write(copy + kept, "my own notes\n");
	wz_write(copy + overwritten, "my own readme\n");
	wz_program p;
	update_copy(s, p, copy);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Prompt: I am about to install: " + copy + kept + "\n", 20)) << p.log_text();
	// the 750 by 146 window centred in the 800 by 600 one: its origin is (25, 227)
	p.click(25 + 88, 212 + 28);	// KEEP THE OLD FILE, in the 750 by 176 prompt
	ASSERT_TRUE(p.wait_log("Prompt answer: 2", 10)) << p.log_text();
	ASSERT_TRUE(p.wait_log("Prompt: I am about to install: " + copy + overwritten + "\n", 10)) << p.log_text();
	p.click(25 + 88, 212 + 53);	// OVERWRITE THE OLD FILE
	ASSERT_TRUE(p.wait_log("Prompt answer: 1", 10)) << p.log_text();
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Update", 60)) << p.log_text();
	p.click(kQuitNextX, kRowY);
	ASSERT_TRUE(p.wait_exit(30)) << p.log_text();
	EXPECT_EQ(p.status, 0) << p.log_text();
	web.stop();

	std::string log = p.log_text();
	EXPECT_EQ(wz_count(log, "Prompt: "), 2) << log;
	EXPECT_EQ(wz_read(copy + kept), "my own notes\n");
	auto files = manifest_of(s.path + "rel/manifest.txt");
	ASSERT_EQ(files.count(overwritten), 1u);
	for (const auto& [rel, md5] : files)
		if (rel != kept) {
			EXPECT_EQ(md5_of(copy + rel), md5) << rel;
		}
}

// Back looks as its own state says, whatever Next's: on the License screen it
// is the same before and after the box that enables Next is ticked, and unlike
// the greyed Back of the Welcome screen.
TEST_F(WebDemoFlow, BackLooksEnabledWhileNextIsGreyed)
{
	wz_scratch s;
	wz_program p;
	start_at_welcome(s, p, args());
	if (HasFatalFailure()) return;
	const std::vector<unsigned char> welcome = shot_once(p, [](const auto& img) { return wz_light(img, 400, 300); });
	std::vector<unsigned char> greyed = face(welcome, 550);
	p.click(kNextX, kRowY);
	ASSERT_TRUE(p.wait_log("Wizard screen: License", 10)) << p.log_text();
	// Next greys until the box is ticked
	const std::vector<unsigned char> license = shot_once(p, [&](const auto& img) { return next_changed(welcome, img); });
	std::vector<unsigned char> next_greyed = face(license, 550);
	p.click(250, 303);	// I agree: Next comes on
	std::vector<unsigned char> next_on = face(shot_once(p, [&](const auto& img) { return next_changed(license, img); }), 550);
	ASSERT_EQ(next_on.size(), 90u * 19 * 3);
	ASSERT_EQ(next_greyed.size(), next_on.size());
	EXPECT_LT(differing(next_greyed, next_on), 20) << "Back changed with Next";
	EXPECT_GT(differing(greyed, next_on), 200) << "a greyed Back looks greyed";
	quit(p);
}

// Prefs in the real window: the port given as a number shows in its field; a
// port field typed into something that is no port keeps the port in use, says
// so, and saves the port in use; the site is then reached through the proxy.
TEST_F(WebDemoFlow, AProxyPortThatIsNoNumberKeepsThePortInUse)
{
	wz_scratch s;
	wz_web web;
	ASSERT_TRUE(make_web(s, web, "")) << web.error;
	wz_program p;
	// the port as a number only; no --fps_test, which leaves the preferences unsaved
	start_at_welcome(s, p, {"--lang=en", "--pref:_proxy_host=127.0.0.45", wz_proxy_port()});
	if (HasFatalFailure()) return;
	p.click(159, kRowY);	// Prefs
	// the 700 by 380 window centred: the port field's text starts at (135, 133)
	std::vector<unsigned char> window = p.wait_shot([](const auto& img) { return wz_ink(img, 132, 126, 40, 14) > 10; });
	EXPECT_GT(wz_ink(window, 132, 126, 40, 14), 10) << "the port field shows the port";
	EXPECT_EQ(wz_ink(window, 600, 130, 140, 40), 0) << "no note while the port is one";
	p.click(300, 133);
	wz_sh("xdotool type --window " + p.window + " abc");
	window = p.wait_shot([](const auto& img) { return wz_ink(img, 600, 130, 140, 40) > 30; });
	EXPECT_GT(wz_ink(window, 600, 130, 140, 40), 30) << "the note beside the field";
	p.click(734, 481);	// the window's close box
	const std::string port = std::to_string(TS_port());
	ASSERT_TRUE(p.wait_log("The proxy port field held no port; " + port + " is kept.", 10)) << p.log_text();

	accept_licence(p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
	quit(p);
	std::string prefs = wz_read(s.path + "config/Vantor Installer.prf");
	EXPECT_NE(prefs.find("_proxy_port " + port + "\n"), std::string::npos) << prefs;
	EXPECT_NE(prefs.find("_proxy_port_int " + port + "\n"), std::string::npos) << prefs;
}

// A saved port that is no port means no proxy; the site, unreachable without
// one, is named on the screen and asked again after growing pauses, with one
// log entry.
TEST_F(WebDemoFlow, AnUnreachableSiteIsNamedAndAskedAgain)
{
	wz_scratch s;
	// a name server of the test's own that knows no name, in a network of the
	// test's own, so that the tries are seen as they ask it
	wz_write(s.path + "resolv.conf", TS_resolv_conf("127.0.0.48"));
	const std::string own_resolver = TS_use_resolv_conf(s.path + "resolv.conf");
	if (!own_resolver.empty() && !TS_namespaces_refused(own_resolver)) FAIL() << own_resolver;
	TS_slow_dns dns;
	if (own_resolver.empty()) {
		ASSERT_TRUE(dns.start("127.0.0.48", {}, 0, s.path + "dns", 120)) << dns.error;
	}
	wz_program p;
	// no --fps_test, which leaves the preferences unsaved
	ASSERT_TRUE(p.start(s.path, {"--lang=en", "--pref:_proxy_host=127.0.0.45", "--pref:_proxy_port=abc",
	                             "--pref:_proxy_port_int=-1"}));
	ASSERT_TRUE(p.wait_log("Wizard screen: Welcome", x_window_wait)) << p.log_text();
	EXPECT_NE(p.log_text().find("The saved proxy port -1 is no port; no proxy is used."), std::string::npos)
		<< p.log_text();
	ASSERT_TRUE(p.find_window()) << p.window_why;
	accept_licence(p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Wizard screen: Check Servers", 10)) << p.log_text();
	// the name is not found (or, where the machine's resolver stays silent, no
	// connection is made)
	ASSERT_TRUE(p.wait_log("Server check: ", 60)) << p.log_text();
	if (own_resolver.empty()) {
		// the third try has asked, after pauses of 1 and 2 s: the second's failure is noted
		const int first = dns.count("asked", kSite);
		ASSERT_GT(first, 0) << p.log_text();
		const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_bound(60));
		while (dns.count("asked", kSite) < 3 * first && p.running() && std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ASSERT_GE(dns.count("asked", kSite), 3 * first) << "the site was not asked again\n" << p.log_text();
	} else {
		std::cout << "the retries go unseen: no resolver of the test's own here (" << own_resolver << ")\n";
	}
	std::string log = p.log_text();
	const size_t said = log.find("Server check: ");
	const std::string not_found = "Server check: The name " + std::string(kSite) + " was not found. This";
	const std::string no_route = "Server check: I could not connect to " + std::string(kSite) + ". This";
	EXPECT_TRUE(log.compare(said, not_found.size(), not_found) == 0 || log.compare(said, no_route.size(), no_route) == 0)
		<< log;
	EXPECT_EQ(wz_count(log, "HTTP Error for "), 1) << log;
	EXPECT_EQ(wz_count(log, "Server check: "), 1) << log;
	EXPECT_LT(log.size(), 40000u) << "the log stops growing";
	quit(p);
	std::string prefs = wz_read(s.path + "config/Vantor Installer.prf");
	EXPECT_EQ(prefs.find("abc"), std::string::npos) << prefs;
	EXPECT_NE(prefs.find("_proxy_port_int 0\n"), std::string::npos) << prefs;
}

// The demo release made by the project's own script: its mirrors carry labels
// in the server list, and the Installing screen shows them beside the radios.
TEST_F(WebDemoFlow, DemoReleaseMirrorsShowTheirLabels)
{
	wz_scratch s;
	wz_web web;
	ASSERT_EQ(wz_sh("bash '" VANTOR_SOURCE_DIR "/scripts/make_demo_release.sh' '" + s.path + "demo' '" VANTOR_BINARY_DIR
	                "' 127.0.0.46 127.0.0.47 >'" + s.path + "demo.log' 2>&1"),
	          0)
		<< wz_read(s.path + "demo.log");
	ASSERT_TRUE(web.start("127.0.0.45", kSite, s.path + "demo/site", {"127.0.0.46", "127.0.0.47"}, "",
	                      s.path + "demo/mirror", s.path + "web", "40k"))
		<< web.error;
	wz_program p;
	start_and_accept(s, p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
	p.click(kNextX, kRowY);
	ASSERT_TRUE(p.wait_log("Wizard screen: Installing", 20)) << p.log_text();
	wz_sh("xdotool mousemove --window " + p.window + " 400 300");
	// dark text pixels right of each radio button: rows at y 118 and 78 for two servers
	auto label_ink = [](const std::vector<unsigned char>& img, int y) {
		int ink = 0;
		for (int row = 600 - (y + 12); row < 600 - (y - 4); ++row)
			for (int x = 50; x < 180; ++x) ink += img[3 * (row * 800 + x)] + img[3 * (row * 800 + x) + 1] < 250;
		return ink;
	};
	std::vector<unsigned char> img =
		p.wait_shot([&](const auto& shot) { return label_ink(shot, 118) > 40 && label_ink(shot, 78) > 40; });
	ASSERT_EQ(img.size(), 800u * 600 * 3);
	for (int y : {118, 78}) EXPECT_GT(label_ink(img, y), 40) << "the label of the mirror at y " << y;
	quit(p);
}

// The list's address of a newer installer that is no web page never reaches
// the browser: the maker's download page opens in its place.
TEST_F(WebDemoFlow, ANewerInstallersAddressThatIsNoWebPageIsRefused)
{
	wz_scratch s;
	wz_web web;
	ASSERT_TRUE(make_web(s, web, "file:///etc/passwd")) << web.error;
	wz_program p;
	start_and_accept(s, p);
	if (HasFatalFailure()) return;
	ASSERT_TRUE(p.wait_exit(60)) << p.log_text();
	EXPECT_EQ(p.status, 0);
	std::string log = p.log_text();
	EXPECT_NE(log.find("Refused to open \"file:///etc/passwd\" in the browser"), std::string::npos) << log;
	for (int i = 0; i < x_window_wait * 10 && wz_read(s.path + "opened.txt").empty(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(wz_read(s.path + "opened.txt"), std::string("http://") + kSite + "/download.html\n");
}

// Buy opens the order page without holding the window: the frame goes on while
// the browser is open, and the browser's starter is reaped once it ends.
TEST_F(WebDemoFlow, BuyNeverHoldsTheWindowAndItsBrowserIsReaped)
{
	wz_scratch s;
	wz_program p;
	ASSERT_TRUE(p.start(s.path, args()));
	// a browser that stays open until the test lets it go
	wz_write(s.path + "bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + s.path + "opened.txt'\nwhile [ ! -e '" +
	                                   s.path + "release' ]; do sleep 0.1; done\n");
	ASSERT_TRUE(p.wait_log("Wizard screen: Welcome", x_window_wait)) << p.log_text();
	ASSERT_TRUE(p.find_window()) << p.window_why;
	p.click(400, kRowY);	// Buy
	for (int i = 0; i < x_window_wait * 10 && wz_read(s.path + "opened.txt").empty(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(wz_read(s.path + "opened.txt"), std::string("http://") + kSite + "/order.html\n");
	p.click(kNextX, kRowY);
	EXPECT_TRUE(p.wait_log("Wizard screen: License", 10)) << "the window answers while the browser is open";
	wz_write(s.path + "release", "");
	std::string zombies = "?";
	for (int i = 0; i < x_window_wait * 10 && !zombies.empty(); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		FILE* ps = popen(("ps --ppid " + std::to_string(p.pid) + " -o stat= | grep Z").c_str(), "r");
		char buf[64] = {0};
		zombies = ps && fgets(buf, sizeof buf, ps) ? buf : "";
		if (ps) pclose(ps);
	}
	EXPECT_EQ(zombies, "") << "an ended browser starter left unreaped";
	quit(p);
}

// The length of the drawn bar's blue fill, 0..1 of the track; -1 without a picture.
static float drawn_bar(const std::vector<unsigned char>& img)
{
	if (img.size() != 800u * 600 * 3) return -1;
	const int row = 600 - 155, left = 240, right = 760;
	int last = left;
	for (int x = left; x < right; ++x) {
		const unsigned char* px = &img[3 * (row * 800 + x)];
		if (px[2] > px[0] + 60) last = x;
	}
	return (float)(last - left) / (right - left);
}

// One large file in the demo install and in the update of a copy that lacks
// it: the bar moves with its bytes before it is unpacked and never goes back;
// the time left beside it is given once the bar moves and is not nought while
// much is left. The pump writes each whole percent of its bar to the log.
TEST_F(WebDemoFlow, TheBarAndTheTimeLeftMoveWithALargeFile)
{
	wz_scratch s;
	wz_web web;
	const std::string copy = s.path + "copy/", large = "Resources/terrain/large terrain.dat";
	ASSERT_EQ(wz_sh("python3 '" VANTOR_SOURCE_DIR "/tests/wizard/make_release.py' '" + s.path + "rel' '" + kRelease +
	                "' --size 300 --large 3000 --copy '" + copy + "' 127.0.0.46 127.0.0.47 >/dev/null"),
	          0);
	ASSERT_EQ(unlink((copy + large).c_str()), 0);
	// about 12 s for the large file on one stream
	ASSERT_TRUE(web.start("127.0.0.45", kSite, s.path + "rel/site", {"127.0.0.46", "127.0.0.47"}, "",
	                      s.path + "rel/mirror", s.path + "web", "250k"))
		<< web.error;

	// Runs one install from its Installing screen to `finish`, then checks the log.
	auto watch = [&](wz_program& p, const std::string& dest, const std::string& finish) {
		ASSERT_TRUE(p.wait_log("Wizard screen: Installing", 60)) << p.log_text();
		// the window draws the bar the log gives
		// at 40 % or past it: the bar may pass a whole percent within a frame
		const std::regex forty("Install progress ([4-9][0-9]|100)%");
		auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_bound(120));
		while (!std::regex_search(p.log_text(), forty) && p.running() && std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ASSERT_TRUE(std::regex_search(p.log_text(), forty)) << p.log_text();
		wz_sh("xdotool mousemove --window " + p.window + " 400 300");
		float drawn = drawn_bar(p.screenshot());
		EXPECT_GE(drawn, 0.4f * 0.96f + 0.04f - 0.02f) << dest;
		ASSERT_TRUE(p.wait_log("Wizard screen: " + finish, 120)) << p.log_text();
		p.click(kQuitNextX, kRowY);
		ASSERT_TRUE(p.wait_exit(30)) << p.log_text();

		const std::string log = p.log_text();
		const size_t unpacked = log.find("EXPANDING file " + dest + large + ", with result=0.");
		ASSERT_NE(unpacked, std::string::npos) << log;
		std::istringstream in(log);
		std::string line;
		int last = -1, before_unpack = 0, lines = 0, told_from = -1;
		size_t at = 0;
		while (std::getline(in, line)) {
			at += line.size() + 1;
			if (line.compare(0, 17, "Install progress ") != 0) continue;
			const int percent = std::stoi(line.substr(17));
			const std::string left = line.substr(line.find(": ") + 2);
			++lines;
			EXPECT_GE(percent, last) << "the bar went back: " << line;
			last = percent;
			// the other files are about a tenth of the bytes: above that, the large file's own
			if (at <= unpacked && percent >= 20 && percent < 95) ++before_unpack;
			// the time left is told once the run has measured its pace, and from then on
			if (told_from < 0 && left.compare(0, 6, "About ") == 0) told_from = percent;
			if (told_from >= 0) {
				EXPECT_EQ(left.compare(0, 6, "About "), 0) << line;
			}
			if (percent <= 80) {
				EXPECT_EQ(left.find("About 0 seconds"), std::string::npos) << line;
			}
		}
		EXPECT_GE(told_from, 0) << log;
		EXPECT_LE(told_from, 20) << log;
		EXPECT_GE(before_unpack, 10) << log;
		EXPECT_GT(lines, 20) << log;
		EXPECT_EQ(md5_of(dest + large), manifest_of(s.path + "rel/manifest.txt")[large]);
	};

	{
		wz_program p;
		start_and_accept(s, p);
		if (HasFatalFailure()) return;
		ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
		p.click(kNextX, kRowY);
		watch(p, s.path + "home/Desktop/Vantor 9 Demo/", "Finished Web Demo Install");
		if (HasFatalFailure()) return;
	}
	{
		wz_program p;
		update_copy(s, p, copy);
		if (HasFatalFailure()) return;
		watch(p, copy, "Finished Web Update");
	}
	web.stop();
}

// The demo script as a user runs it: a PATH without /usr/sbin, where nginx
// lives, and a desktop folder of their own in their user-dirs.dirs. It serves
// the release on a port of its own, checks that it answers before the
// installer starts, and the copy lands in that folder; the installer's
// preferences and registration stay in the demo's folder.
TEST_F(WebDemoFlow, TheDemoScriptServesItsReleaseAndInstallsToTheUsersDesktop)
{
	wz_scratch s;
	const std::string home = s.path + "home", built = VANTOR_BINARY_DIR, log = built + "/Vantor Installer Log.txt";
	ASSERT_EQ(0, wz_sh("mkdir -p '" + home + "/.config' '" + s.path + "tmp' && rm -f '" + log + "'"));
	wz_write(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
	wz_program p;
	p.log = log;
	p.pid = fork();
	if (p.pid == 0) {
		// timeout ends the script's whole process group: its nginx and the installer too
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		setenv("HOME", home.c_str(), 1);
		unsetenv("XDG_CONFIG_HOME");
		setenv("TMPDIR", (s.path + "tmp").c_str(), 1);
		setenv("PATH", "/usr/bin:/bin", 1);
		setenv("VANTOR_DEMO_BUILT", built.c_str(), 1);
		int fd = open((s.path + "demo.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd >= 0) {
			dup2(fd, 1);
			dup2(fd, 2);
		}
		execl("/usr/bin/timeout", "timeout", "170", "bash", VANTOR_SOURCE_DIR "/scripts/demo.sh", "--fps_test", "--lang=en",
		      "--pref:_log_actions=1", (char*)nullptr);
		_exit(127);
	}
	ASSERT_GT(p.pid, 0);
	struct group_end {
		pid_t leader;
		~group_end() { kill(-leader, SIGKILL); }
	} ends{p.pid};
	ASSERT_TRUE(p.wait_log("Wizard screen: Welcome", 120)) << wz_read(s.path + "demo.txt") << p.log_text();
	std::string why;
	p.window = x_window_of(0, "Vantor", x_window_wait, &why);
	ASSERT_FALSE(p.window.empty()) << why;
	accept_licence(p);
	ASSERT_TRUE(p.wait_log("Wizard screen: Pick Install Destination", 60)) << p.log_text();
	p.click(kNextX, kRowY);
	ASSERT_TRUE(p.wait_log("Wizard screen: Finished Web Demo Install", 120)) << p.log_text();
	p.click(500, 352);	// Fly Vantor 9 Now: the installer ends with status 1 as it starts the copy
	ASSERT_TRUE(p.wait_exit(30));
	EXPECT_EQ(0, p.status) << "a demo that installed and started its copy\n" << wz_read(s.path + "demo.txt");

	const std::string dest = home + "/Bureau/Vantor 9 Demo/";
	std::string said = wz_read(s.path + "demo.txt");
	EXPECT_NE(said.find("demo.sh: the installer started the demo's copy."), std::string::npos) << said;
	EXPECT_NE(p.log_text().find("Launching: " + dest + "Vantor.app/Contents/MacOS/Vantor"), std::string::npos)
		<< p.log_text();
	EXPECT_NE(said.find("the demo's site and mirrors answer on 127.0.0.49:"), std::string::npos) << said;
	EXPECT_NE(said.find("the demo's copy is in " + dest + " (remove it with rm -r)"), std::string::npos) << said;
	std::string l = p.log_text();
	EXPECT_NE(l.find("os_dir_desktop\t\t=" + home + "/Bureau/\n"), std::string::npos) << l;
	EXPECT_NE(l.find("EXPANDING file " + dest), std::string::npos) << l;
	// the progress the install told: a rate once it is measured, never as nought
	EXPECT_NE(l.find("Install progress "), std::string::npos) << l;
	EXPECT_EQ(l.find(" at 0 kilobytes/second"), std::string::npos) << l;
	EXPECT_NE(0, wz_sh("test -e '" + home + "/Desktop'")) << "no folder of the desktop the user did not choose";
	EXPECT_EQ(0, access((dest + "Vantor.app/Contents/MacOS/Vantor").c_str(), X_OK));
	EXPECT_EQ(1, wz_count(wz_read(built + "/demo/config/vantor_install.txt"), dest + "\n"));
	EXPECT_NE(0, wz_sh("test -e '" + home + "/.config/Vantor Installer.prf'")) << "the demo's proxy is not the user's";
}

// Registered copies whose marks are a pipe, a link to /dev/zero and a link to
// a file outside, and preferences that are a pipe: the Welcome screen comes,
// each mark is read once however many frames it shows, and nothing outside
// the copies changes.
TEST_F(WebDemoFlow, HostileMarksAndPreferencesLetTheWelcomeScreenCome)
{
	wz_scratch s;
	wz_program p;
	const std::string outside = s.path + "outside.txt", reg = s.path + "config/vantor_install.txt";
	wz_sh("mkdir -p '" + s.path + "config'");
	wz_write(outside, "the user's own file\n");
	std::string lines;
	const std::string marks[] = {"mkfifo '@'", "ln -s /dev/zero '@'", "ln -s '" + outside + "' '@'"};
	for (int i = 0; i < 3; ++i) {
		const std::string copy = s.path + "copy" + std::to_string(i) + "/";
		wz_sh("mkdir -p '" + copy + "Airfoils' '" + copy + "Instructions' '" + copy + "Output' '" + copy + "Resources'");
		std::string cmd = marks[i];
		cmd.replace(cmd.find('@'), 1, copy + ".vantor_install_unfinished");
		ASSERT_EQ(wz_sh(cmd), 0) << cmd;
		lines += copy + "\n";
	}
	wz_write(reg, lines);
	ASSERT_EQ(wz_sh("mkfifo '" + s.path + "config/Vantor Installer.prf'"), 0);
	// opens of the pipe mark are counted by inotify; open and close events
	// alternate, so none are merged in the queue
	const std::string pipe = s.path + "copy0/.vantor_install_unfinished";
	const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(watch, 0);
	ASSERT_GE(inotify_add_watch(watch, pipe.c_str(), IN_OPEN | IN_CLOSE), 0);
	start_at_welcome(s, p, args());
	std::vector<unsigned char> img;
	for (int i = 0; !HasFatalFailure() && i < 40 && !(img.size() == 800u * 600 * 3 && img[3 * (300 * 800 + 400)] > 215); ++i)
		img = p.screenshot();
	for (int i = 0; i < 3; ++i) p.screenshot();	// drawn, and more frames pass
	int opens = 0;
	alignas(inotify_event) char events[4096];
	for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
		for (char *e = events; e < events + n; e += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(e)->len) {
			const uint32_t mask = reinterpret_cast<inotify_event *>(e)->mask;
			opens += (mask & IN_OPEN) ? 1 : 0;
			opens += (mask & IN_Q_OVERFLOW) ? 1000 : 0;
		}
	close(watch);
	if (HasFatalFailure()) return;
	ASSERT_EQ(img.size(), 800u * 600 * 3);
	EXPECT_LE(opens, 2) << "the marks are read as the screen opens, not at every frame";
	quit(p);
	EXPECT_EQ(p.status, 0);
	const std::string log = p.log_text();
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(wz_count(log, s.path + "copy" + std::to_string(i) + "/.vantor_install_unfinished is"), 1) << log;
	EXPECT_EQ(wz_read(outside), "the user's own file\n");
	EXPECT_EQ(wz_read(reg), lines);
}
