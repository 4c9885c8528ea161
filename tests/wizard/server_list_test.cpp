// Reading the server list: releases, mirrors, the newer-installer notice, and
// lists that a careless or hostile site could serve.
#include "wizard_support.h"
#include "main_globals.h"
#include "main_net.h"
#include "utils.h"
#include "utils_internal.h"
#include <cstdlib>

// The three-line header every list below starts with; HeaderChecks shows that a "900 version" line
// or a keyword other than SERVERS is refused.
static const char* kHead = "A\n820 version\nSERVERS\n";

// Empties all ten server slots and sets the count back to servers_unknown, so each read is checked
// against a clean state and not against what an earlier list left.
static void clear_servers()
{
	for (int i = 0; i < 10; ++i) g_engine.server_name[i] = g_engine.server_path[i] = g_engine.server_desc[i] = "";
	g_engine.stg.num_servers = servers_unknown;
	g_engine.install_name = "Not Yet Scanned";
}

TEST(ServerList, FinalOrBetaNamesEveryFolder)
{
	wz_scratch s;
	// Two releases, then two servers; the second SERVER line is indented and has blank lines
	// around its folder, which the reader must skip.
	std::string list = std::string(kHead) +
		"BETA Vantor 9.30b1\nFINAL Vantor 9.21rc2\n"
		"SERVER 127.0.0.42\n/pub/\nFirst mirror|Europe\n"
		"  SERVER mirror.two\n\n/\n\nSecond mirror\nENDOFLIST\n";
	wz_write(s.path + "serverlist9.txt", list);
	for (int beta = 0; beta < 2; ++beta) {
		clear_servers();
		g_engine.stg.get_beta = beta;
		ASSERT_EQ(net_read_server_list(s.path + "serverlist9.txt", nullptr), net_list_read);
		const char* name = beta ? "Vantor 9.30b1" : "Vantor 9.21rc2";
		EXPECT_EQ(install_name, name);
		ASSERT_EQ(stg.num_servers, 2);
		EXPECT_EQ(server_name[0], "127.0.0.42");
		// A server's folder is joined with the chosen release's name and a closing "/": "/pub/"
		// with "Vantor 9.21rc2" gives "/pub/Vantor 9.21rc2/".
		EXPECT_EQ(server_path[0], std::string("/pub/") + name + "/");
		EXPECT_EQ(server_desc[0], "First mirror|Europe");
		// blank lines before the folder and the description are passed over
		EXPECT_EQ(server_name[1], "mirror.two");
		EXPECT_EQ(server_path[1], std::string("/") + name + "/");
		EXPECT_EQ(server_desc[1], "Second mirror");
	}
	// betas asked for and none offered: the release everyone gets, wherever its line stands
	clear_servers();
	wz_write(s.path + "final.txt", std::string(kHead) + "SERVER h1\n/pub/\nd\nFINAL R1\nENDOFLIST\n");
	EXPECT_EQ(net_read_server_list(s.path + "final.txt", nullptr), net_list_no_beta);
	EXPECT_EQ(install_name, "R1");
	// The FINAL line comes after the SERVER entry, yet the path still gets "R1", so the release
	// name is joined to the folders only once the whole list has been read.
	EXPECT_EQ(server_path[0], "/pub/R1/");
	// no release to take at all: no server is kept
	for (int beta = 0; beta < 2; ++beta) {
		clear_servers();
		g_engine.stg.get_beta = beta;
		// With betas off the list offers only a BETA line; with betas on it offers no release at
		// all: both come back as no_release and keep no server.
		wz_write(s.path + "none.txt", std::string(kHead) + (beta ? "" : "BETA B1\n") + "SERVER h1\n/\nd\nENDOFLIST\n");
		EXPECT_EQ(net_read_server_list(s.path + "none.txt", nullptr), net_list_no_release) << beta;
		EXPECT_EQ(stg.num_servers, 0) << beta;
		EXPECT_EQ(install_name, no_install_name) << beta;
	}
	// get_beta lives in the shared engine state, so it is reset to keep later tests from reading
	// betas.
	g_engine.stg.get_beta = 0;
}

TEST(ServerList, NewerInstallerStopsReading)
{
	wz_scratch s;
	std::string addr;
	clear_servers();
	wz_write(s.path + "a.txt", std::string(kHead) + "FINAL R1\nINS_VERSION 20502 http://x.example/old.html\n"
	                           "SERVER h1\n/\nd\nENDOFLIST\n");
	EXPECT_EQ(net_read_server_list(s.path + "a.txt", &addr), net_list_read);
	EXPECT_EQ(addr, "");
	EXPECT_EQ(stg.num_servers, 1);

	clear_servers();
	// 20502 leaves the list read and +20503 stops it, which pins the boundary; the word after the
	// address is not part of it.
	wz_write(s.path + "b.txt", std::string(kHead) + "FINAL R1\nINS_VERSION +20503 http://x.example/new.html trailing\n"
	                           "SERVER h1\n/\nd\nENDOFLIST\n");
	EXPECT_EQ(net_read_server_list(s.path + "b.txt", &addr), net_list_newer_installer);
	EXPECT_EQ(addr, "http://x.example/new.html");
	// Reading stops at the notice, so no server is counted: zero, or still the unknown count.
	EXPECT_LE(stg.num_servers, 0);

	// INS_VERSION must be followed by a blank: at the end of a line it is no keyword
	clear_servers();
	// This list has no ENDOFLIST line, and the end of the file closes it just as well.
	wz_write(s.path + "c.txt", std::string(kHead) + "FINAL R\nINS_VERSION\n99999 http://x/\nSERVER h1\n/\nd\n");
	EXPECT_EQ(net_read_server_list(s.path + "c.txt", &addr), net_list_read);
	EXPECT_EQ(stg.num_servers, 1);
}

TEST(ServerList, NothingAfterTheEnd)
{
	wz_scratch s;
	clear_servers();
	// Everything after ENDOFLIST is ignored, a newer-installer notice included.
	wz_write(s.path + "l.txt", std::string(kHead) + "FINAL R1\nSERVER h1\n/\nd\nENDOFLIST\nSERVER h2\n/\nd\n"
	                           "INS_VERSION 99999 http://late/\n");
	std::string addr;
	EXPECT_EQ(net_read_server_list(s.path + "l.txt", &addr), net_list_read);
	EXPECT_EQ(stg.num_servers, 1);
	EXPECT_EQ(addr, "");
}

TEST(ServerList, HeaderChecks)
{
	wz_scratch s;
	clear_servers();
	wz_write(s.path + "v900.txt", "A\n900 version\nSERVERS\nSERVER h\n/\nd\n");
	EXPECT_EQ(net_read_server_list(s.path + "v900.txt", nullptr), net_list_bad_header);
	wz_write(s.path + "kw.txt", "A\n820 version\nINSTALLER\nSERVER h\n/\nd\n");
	EXPECT_EQ(net_read_server_list(s.path + "kw.txt", nullptr), net_list_bad_header);
	wz_write(s.path + "typed.txt", "I\n830  version\r\nSERVERS\n");
	EXPECT_EQ(net_read_server_list(s.path + "typed.txt", nullptr), net_list_bad_header);
	// no typed file at all (a sign-in page, say): no list came, and that is a failed fetch
	for (const char* text : {"<html><body>Not here</body></html>\n", "", "A\n", "A\nversion 820\nSERVERS\n",
	                         "<!DOCTYPE html>\nA\n820 version\nSERVERS\n", "About us\n820 version\nSERVERS\n"}) {
		wz_write(s.path + "page.txt", text);
		EXPECT_EQ(net_read_server_list(s.path + "page.txt", nullptr), net_list_not_a_list) << text;
	}
	// A missing file counts as no list, and the server count is left at -1.
	EXPECT_EQ(net_read_server_list(s.path + "missing.txt", nullptr), net_list_not_a_list);
	EXPECT_EQ(stg.num_servers, -1);
	// a byte-order mark and CR LF line ends are fine
	wz_write(s.path + "bom.txt", "\xEF\xBB\xBFI\r\n820 version\r\nSERVERS\r\nFINAL R2\r\nSERVER h\r\n/x/\r\nd\r\n");
	EXPECT_EQ(net_read_server_list(s.path + "bom.txt", nullptr), net_list_read);
	EXPECT_EQ(stg.num_servers, 1);
	EXPECT_EQ(server_path[0], "/x/R2/");
	EXPECT_EQ(server_desc[0], "d");
}

TEST(ServerList, HostileEntries)
{
	wz_scratch s;
	clear_servers();
	std::string list = std::string(kHead) + "FINAL R\n";
	// Fourteen entries for ten slots: the first ten are kept and the rest are dropped.
	for (int i = 0; i < 14; ++i)
		list += "SERVER host" + std::to_string(i) + "\n/\nmirror " + std::to_string(i) + "\n";
	wz_write(s.path + "many.txt", list);
	EXPECT_EQ(net_read_server_list(s.path + "many.txt", nullptr), net_list_read);
	EXPECT_EQ(stg.num_servers, 10);
	EXPECT_EQ(server_name[9], "host9");

	clear_servers();
	// "folder" has no leading or closing "/": it gets a leading one, and the release name is
	// joined straight after it, giving "/folderR/".
	wz_write(s.path + "bad.txt", std::string(kHead) + "FINAL R\n"
		"SERVER slashed.example/\nfolder\nfirst\n"	// repaired: "slashed.example", "/folder"
		"SERVER with blank.example\n/\nskipped\n"
		"SERVER \n/\nskipped too\n"
		"SERVER ok.example/some/path\n/f/\nthird\n");
	EXPECT_EQ(net_read_server_list(s.path + "bad.txt", nullptr), net_list_read);
	ASSERT_EQ(stg.num_servers, 2);
	EXPECT_EQ(server_name[0], "slashed.example");
	EXPECT_EQ(server_path[0], "/folderR/");
	EXPECT_EQ(server_name[1], "ok.example");
	EXPECT_EQ(server_desc[1], "third");

	clear_servers();
	wz_write(s.path + "none.txt", std::string(kHead) + "FINAL R\nENDOFLIST\n");
	EXPECT_EQ(net_read_server_list(s.path + "none.txt", nullptr), net_list_read);
	EXPECT_EQ(stg.num_servers, 0);
}

TEST(ServerList, BiasTowardsTheTop)
{
	// A fixed seed makes the draws repeatable; with one server the only answer is 0.
	srand(7);
	for (int i = 0; i < 100; ++i) EXPECT_EQ(UTIL_pick_server(1, -1, pick_towards_top), 0);
	int counts[4] = {0, 0, 0, 0};
	const int draws = 40000;
	for (int i = 0; i < draws; ++i) {
		int k = UTIL_pick_server(4, -1, pick_towards_top);
		ASSERT_GE(k, 0);
		ASSERT_LT(k, 4);
		++counts[k];
	}
	// shares ((k+1)/n)^(2/3) - (k/n)^(2/3): .630, .370 .. for n 4: .397 .233 .196 .174
	EXPECT_NEAR(counts[0] / (double)draws, 0.397, 0.02);
	EXPECT_NEAR(counts[1] / (double)draws, 0.233, 0.02);
	EXPECT_GT(counts[0], counts[1]);
	EXPECT_GT(counts[1], counts[3]);
}

TEST(ServerList, ARetryDrawsAnotherServerEvenly)
{
	srand(11);
	for (int i = 0; i < 100; ++i) EXPECT_EQ(UTIL_pick_server(1, 0, pick_evenly), 0);
	// The second argument is the server to leave out: of two, leaving out 0 always gives 1.
	for (int i = 0; i < 100; ++i) EXPECT_EQ(UTIL_pick_server(2, 0, pick_evenly), 1);
	int counts[3] = {0, 0, 0};
	const int draws = 30000;
	for (int i = 0; i < draws; ++i) {
		int k = UTIL_pick_server(3, 1, pick_evenly);
		ASSERT_GE(k, 0);
		ASSERT_LT(k, 3);
		++counts[k];
	}
	// Leaving out server 1 of three splits the draws evenly over 0 and 2, each within about seven
	// standard errors (0.0029) of one half.
	EXPECT_EQ(counts[1], 0) << "the server that just failed";
	EXPECT_NEAR(counts[0] / (double)draws, 0.5, 0.02);
	EXPECT_NEAR(counts[2] / (double)draws, 0.5, 0.02);
}
