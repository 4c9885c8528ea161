// The one rule of every download's fate (utils_transfer.h): whether a
// transfer moves, goes on where it stopped, is left for another server,
// pauses or is given up, from its record and what its last try came to.
#include "utils_transfer.h"
#include "utils.h"
#include <algorithm>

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

static unsigned bit_of(int server) { return in_list(server) ? 1u << server : 0; }

static unsigned every_server(int servers)
{
	const int n = servers > 0 ? std::min<int>(servers, server_slots) : 1;
	return (1u << n) - 1;
}

// One of the servers in `among` (the whole list when it is empty), drawn as
// `draw` says: towards the top of the list, or evenly.
static int pick(unsigned among, int servers, int draw)
{
	const unsigned all = every_server(servers);
	if (!(among & all)) among = all;
	return UTIL_pick_server(servers, -1, draw, all & ~among);
}

// Counts a failure against its server: a server that said it lacks the file,
// or sent what the copy could not take, is not asked for it again; one that
// answered and did not deliver is asked again up to grab_rounds_per_file
// times in all. True once every server is spent on it.
static bool charge(grab_tries& t, const grab_attempt& a, int servers)
{
	const unsigned bit = bit_of(a.server);
	if (a.fault == grab_fault_copy || a.fault == grab_fault_missing) {
		t.spent |= bit;
	} else if (bit && ++t.count[a.server] >= grab_rounds_per_file) {
		t.spent |= bit;
	}
	if (a.why >= t.telling.why) t.telling = a;	// a later one of the same weight tells what holds now
	return (t.spent & every_server(servers)) == every_server(servers);
}

// Whether the next try of `server` goes on below the floor: it sent the file
// slowly, and no server not spent is left that is not known to.
static int below_floor(const grab_tries& t, int server, int servers)
{
	const unsigned open = every_server(servers) & ~t.spent;
	return (t.slow & bit_of(server)) && !(open & ~t.slow);
}

bool grab_try_waits(const grab_tries& t, const grab_attempt& a, int servers)
{
	if (a.fault != grab_fault_network) return false;
	// the proxy every request goes through is not reached: nothing else would be
	const http_failure& f = a.transfer;
	if (!f.proxy.empty() && (f.kind == http_failed_name || f.kind == http_failed_refused || f.kind == http_failed_no_route))
		return false;
	const unsigned open = every_server(servers) & ~t.spent;
	return !(open & ~(t.quiet | bit_of(a.server)));
}

void grab_try_begins(grab_tries& t, int server, float now)
{
	if (server != t.window_server || t.window_at < 0) {
		t.window_server = server;
		t.window_at = now;
		t.window_most = server == t.part_server ? t.most : 0;
	}
}

grab_verdict grab_try_failed(grab_tries& t, const grab_attempt& failed, int64_t held, int servers, int draw, float now)
{
	grab_verdict v;
	grab_attempt& a = v.attempt;
	a = failed;
	const unsigned all = every_server(servers), bit = bit_of(a.server);
	// the client keeps one part, of the last server whose try brought body
	// bytes; a server that brought none leaves another's part as it was
	if (held > 0 && a.server != t.part_server) {
		t.part_server = a.server;
		t.most = 0;
	}
	if (a.fault == grab_fault_server && held > t.most) {
		// It grew: progress at any pace. Below the floor across the tries
		// since the window began, it is slow.
		bool slow = a.transfer.kind == http_failed_slow;
		if (t.window_at >= 0 && now - t.window_at > (float)http_stall_seconds) {
			slow = slow || (float)(held - t.window_most) < (float)http_floor_bytes * (now - t.window_at);
			t.window_at = now;
			t.window_most = held;
		}
		t.most = held;
		t.net_fails = 0;
		t.quiet = 0;	// it answered
		if (slow) {
			t.slow |= bit;
			a.transfer.kind = http_failed_slow;
			// a server not known to be slow may send it faster: its part is the cost
			const unsigned faster = all & ~t.spent & ~t.slow;
			if (faster) {
				v.server = pick(faster, servers, draw);
				return v;
			}
		}
		++t.resumes;
		v.next = grab_next_resume;
		v.server = a.server;
		v.no_floor = below_floor(t, a.server, servers);
		return v;
	}
	const unsigned open = all & ~t.spent;	// the servers it may still ask
	if ((a.fault == grab_fault_network && !a.witnessed) || a.fault == grab_fault_page) {
		// No answer at all, or the network's own page: another server is
		// asked; once every one was asked and none answered, the network is
		// waited out. None is charged.
		++t.net_fails;
		t.window_at = -1;	// an outage is no server's pace
		// a page the network answers with comes whatever is asked
		t.quiet |= a.fault == grab_fault_page ? all : bit;
		const unsigned unasked = open & ~t.quiet;
		if (unasked) {
			v.server = pick(unasked, servers, draw);
		} else {
			v.for_network = 1;
			// the part in hand is its server's: asked of it first
			const bool part = t.most > 0 && (open & bit_of(t.part_server));
			v.server = part ? t.part_server : pick(open, servers, draw);
		}
		v.pause = grab_pause_network(t.net_fails);
		v.no_floor = below_floor(t, v.server, servers);
		return v;
	}
	// The server answered and did not deliver, or did not answer while the
	// way to the servers works: charged.
	t.net_fails = 0;
	t.quiet = a.witnessed ? t.quiet | bit : 0;
	if (a.transfer.kind == http_failed_slow) t.window_at = -1;
	v.charged = 1;
	if (charge(t, a, servers)) {
		v.next = grab_next_give_up;
		v.server = a.server;
		return v;
	}
	const unsigned others = all & ~t.spent & ~bit;
	v.server = (others & ~t.slow) ? pick(others & ~t.slow, servers, draw)
	           : others          ? pick(others, servers, draw)
	                             : a.server;
	v.pause = grab_pause_after(in_list(v.server) ? t.count[v.server] + 1 : 1);
	v.no_floor = below_floor(t, v.server, servers);
	return v;
}
