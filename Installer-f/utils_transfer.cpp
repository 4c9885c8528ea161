// The one rule of every download's fate (utils_transfer.h): whether a
// transfer moves, goes on where it stopped, is left for another server,
// pauses or is given up, from its record and what its last try came to.
#include "utils_transfer.h"
#include "utils.h"
#include "UTL_clock.h"
#include <algorithm>

// Failures in a row with no answer at all, while other servers answer, after
// which a file that came in part leaves the server that holds its part.
enum { grab_part_patience = 5 };

float grab_pause_after(int failures)
{
	if (failures < 1) return 0;
	if (failures > 6) return (float)grab_pause_max;
	float p = (float)(1 << (failures - 1));
	return p < (float)grab_pause_max ? p : (float)grab_pause_max;
}

float grab_pause_network(int failures_in_a_row)
{
	if (failures_in_a_row < 1) return 0;
	return failures_in_a_row == 1 ? 1.0f : (float)grab_pause_network_max;
}

grab_attempt grab_attempt_of(const http_failure& why, int server)
{
	grab_attempt a;
	a.server = server;
	a.transfer = why;
	a.why = failed_transfer;
	const bool missing = why.kind == http_failed_status && (why.status == 404 || why.status == 410);
	// a proxy that could not reach the server says so with 500, 502 or 504: the server never answered
	const bool unreached = !why.proxy.empty() && why.kind == http_failed_status &&
	                       (why.status == 500 || why.status == 502 || why.status == 504);
	a.fault = missing                                            ? grab_fault_missing
	          : unreached || why.side() == http_side_network ? grab_fault_network
	                                                           : grab_fault_server;
	if (missing) a.why = failed_missing;
	return a;
}

bool grab_try_told(int n) { return n <= 3 || (n & (n - 1)) == 0; }

static bool in_list(int server) { return server >= 0 && server < server_slots; }

static unsigned every_server(int servers)
{
	const int n = servers > 0 ? std::min<int>(servers, server_slots) : 1;
	return (1u << n) - 1;
}

// Counts a failure against its server: a server that said it lacks the file,
// or sent what the copy could not take, is not asked for it again; one that
// answered and did not deliver is asked again up to grab_rounds_per_file
// times in all. True once every server is spent on it.
static bool charge(grab_tries& t, const grab_attempt& a, int servers)
{
	const unsigned bit = in_list(a.server) ? 1u << a.server : 0;
	if (a.fault == grab_fault_copy) {
		t.came = 1;
		t.spent |= bit;
	} else if (a.fault == grab_fault_missing) {
		t.spent |= bit;
	} else if (bit && ++t.count[a.server] >= grab_rounds_per_file) {
		t.spent |= bit;
	}
	if (a.why >= t.telling.why) t.telling = a;	// a later one of the same weight tells what holds now
	return (t.spent & every_server(servers)) == every_server(servers);
}

void grab_try_begins(grab_tries& t, int server)
{
	if (server != t.part_server) {
		// the client keeps a part of one server's only
		t.most = 0;
		t.part_server = server;
		t.window_at = -1;
	}
	if (t.window_at < 0) {
		t.window_at = xtim.elapsed;
		t.window_most = t.most;
	}
}

grab_verdict grab_try_failed(grab_tries& t, const grab_attempt& failed, int64_t held, bool route_answered, int servers,
                             int draw)
{
	grab_verdict v;
	grab_attempt& a = v.attempt;
	a = failed;
	const float now = xtim.elapsed;
	const bool network = a.fault == grab_fault_network || a.fault == grab_fault_page;
	if (a.server != t.part_server) held = 0;	// what is held is another server's
	if (a.fault == grab_fault_server && a.transfer.kind != http_failed_slow && held > t.most) {
		// It grew: progress, if at the floor's pace across the tries since the window began.
		bool slow = false;
		if (t.window_at >= 0 && now - t.window_at > (float)http_stall_seconds) {
			slow = (float)(held - t.window_most) < (float)http_floor_bytes * (now - t.window_at);
			t.window_at = now;
			t.window_most = held;
		}
		t.most = held;
		t.flowed = 1;
		t.net_fails = 0;
		if (!slow) {
			++t.resumes;
			v.next = grab_next_resume;
			v.server = a.server;
			return v;
		}
		a.transfer.kind = http_failed_slow;	// each try grew it a little: it trickles all the same
	}
	if (a.transfer.kind == http_failed_slow) t.window_at = -1;
	bool charged = true, stay = false;
	if (network) {
		// no answer: charged only while the way is seen to work, never for a
		// file of which bytes came: the way there works by turns, a link
		// that goes down and up, waited out for as long as it takes
		charged = !t.flowed && (route_answered || t.came);
		// the part of the file that came is that server's: asked again while
		// nothing else answers either, and for a while when others do
		stay = t.flowed && (!route_answered || t.net_fails < grab_part_patience);
		t.window_at = -1;	// an outage is no server's pace
	} else {
		t.net_fails = 0;
		// a connection cut before new bytes came, to a server that heeds the
		// ranges it is asked for: asked again, while not spent
		stay = t.flowed && !a.transfer.restarted &&
		       (a.transfer.kind == http_failed_cut || a.transfer.kind == http_failed_silent);
	}
	v.charged = charged;
	if (charged && charge(t, a, servers)) {
		v.next = grab_next_give_up;
		v.server = a.server;
		return v;
	}
	stay = stay && in_list(a.server) && !(t.spent & (1u << a.server));
	v.server = stay ? a.server : UTIL_pick_server(servers, a.server, draw, t.spent);
	// while nothing answers, the network is asked again soon and cheaply; a
	// failure charged to a server waits longer each time it is charged
	if (network) ++t.net_fails;
	v.for_network = network && !charged;
	v.pause = v.for_network ? grab_pause_network(t.net_fails) : grab_pause_after(in_list(v.server) ? t.count[v.server] + 1 : 1);
	return v;
}
