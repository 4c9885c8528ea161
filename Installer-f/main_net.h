#ifndef MAIN_NET_H
#define MAIN_NET_H
// The server list and the release's directory file, fetched a step per frame.
#include <string>
#include "utils_records.h"

enum { net_installer_version = 20502 };	// this installer, as the server list counts

// What reading a server list came to.
enum {
	net_list_read = 0,		// stg.num_servers and the server arrays are filled
	net_list_newer_installer = 1,	// *address names the page of a newer installer
	net_list_bad_header = 2,	// a typed text file of a version or kind this installer does not read
	net_list_not_a_list = 3,	// no typed text file at all (a sign-in page, say): a failed fetch
	net_list_no_beta = 4,		// read as net_list_read: betas were asked for, and it offers none, so its release is taken
	net_list_no_release = 5		// it names no release to take (its servers are not kept)
};

// Reads a downloaded "serverlist9.txt". The release is its BETA line's when
// betas are asked for and it has one, else its FINAL line's; each server's
// folder ends in that release, wherever the lines stand. Entries past the
// tenth are ignored; a host is cut at its first "/" and a folder gets its
// leading "/"; an entry with no usable host is skipped.
int net_read_server_list(const std::string& path, std::string* address);

// One step of the fetch of the server list and the directory archive, and of
// reading the directory file (stg.stage: stage_fetch, stage_read, then
// stage_failed or stage_ready). The first mirror is drawn towards the top of
// the list; after a failed fetch, any other evenly.
// A failed request follows the rule of every download (grab_try_failed): one
// that grew what it holds goes on at once; one with no answer at all (or a
// network's sign-in page) is made again every few seconds for as long as it
// takes; one a server answered and did not deliver (an error, a redirect, a
// trickle, an archive that does not unpack, a web page of its own) is made
// again after a pause, and once every server failed it a few times stg.stage
// becomes stage_failed, with the cause said; so it does for what asking again
// cannot mend (a list without servers, a temporary folder that takes
// nothing). A web page where the file should be is judged by asking the site
// again (grab_probe). Changed proxy settings take effect at once.
void UTL_download_directory();

// The directory archive's progress on its slot: -1 when the reply gave no
// length, 0 while there is no transfer, else the percentage received.
int net_directory_percent(float* fraction);

// Starts the fetch afresh (the screens call it on entering, and so Next on a
// screen with a problem): the failures are forgotten, the next request goes
// at once, and stage 2 becomes 0 again.
void net_directory_restart();

struct http_failure;
// What a failed request of the server check came to, in the user's words:
// the name not found, the connection refused or not made (of the proxy, when
// it went through one, with where to set it), the server's error answer.
std::string net_cause_text(const http_failure& failure);
// 1 while the server check has a problem: a request failed and is to be made
// again, or it gave up (stage 2).
int net_has_problem();
// The screen's text for that problem: what failed and how it is tried again
// (when, or with Next); empty without a problem.
std::string net_problem_text();
// While a request goes on below the floor, that its server sends very slowly; else empty.
std::string net_slow_text();

// Counts a failed request of `slot` (http.failure says why) and pauses the next.
void net_note_failure(int slot);
// The same for a web page that came whole on `slot` where its file should be,
// as asking judged it (grab_probe_says): the server's own page, or the
// network's (a sign-in page).
void net_note_page(int slot, int says);
// The pauses are measured on the program's clock (xtim_class::microsecs).

// The server check's count of failures and its pause, kept in the flow's
// record (g_flow.net): a flow started anew checks afresh.
struct net_check_record {
	grab_tries         list_tries, dir_tries;	// what the requests of the server list and the directory file came to
	int                failures = 0;		// failed requests in a row, of the server list or the directory
	std::string        failure_cause;	// what the last of them came to, in the user's words
	unsigned long long retry_after = 0;	// no request before this time (microseconds)
	bool               route_known = false;
	std::string        route_asked;	// the proxy settings the requests went out with
	std::string        cause_logged;	// the last cause written to the log
	std::string        gave_up_cause;	// why asking again cannot mend it by itself (stage_failed), in the user's words
	// A web page came on this slot where its file should be, or no server
	// answered its request: the probe judges what came of that try.
	int                judging = -1;
	float              judged_since = 0;	// ... which came then (xtim.elapsed)
	grab_attempt       judged;		// ... the try as it came
	// The request of each slot goes on below the floor: no other server is
	// known to send it faster (grab_verdict); and the screen says so.
	int                no_floor[2] = {0, 0};
	std::string        slow_note;
	int                no_beta = 0;	// betas were asked for, the list offers none: its release is taken
};

// Betas were asked for and the server list offers none: that the current
// release is taken instead, a paragraph of the screens that follow; empty otherwise.
std::string net_release_note();

#endif
