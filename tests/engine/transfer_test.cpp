// The one rule of a download's fate, without a network: sequences of tries
// (the server asked, what the try came to, the bytes held after it, when it
// ended) and the verdict each must give. Every judgement rests on the
// transfer's own tries, whatever other transfers meet.
#include <gtest/gtest.h>
#include "utils.h"
#include "utils_transfer.h"
#include "http.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a try came to.
enum outcome {
	grew,		// cut after new bytes of the file, at a good pace
	slow,		// the client's floor ended it, after new bytes
	cut,		// the server answered and was cut before new bytes (or restarted from byte 0)
	silent,		// connected, and nothing came at all
	refused,	// no connection
	status503,	// an error answer
	missing,	// 404
	page_own,	// a web page that asking showed to be the server's own
	page_net,	// a web page that asking showed every request gets (a sign-in page)
	not_taken	// it came, and the copy could not take it
};

grab_attempt attempt(int o, int server)
{
	http_failure f;
	f.server = "mirror" + std::to_string(server);
	f.answered = o != silent && o != refused;
	switch (o) {
	case grew: f.kind = http_failed_cut; break;
	case slow: f.kind = http_failed_slow; break;
	case cut: f.kind = http_failed_cut; break;
	case silent: f.kind = http_failed_silent; break;
	case refused: f.kind = http_failed_refused; break;
	case status503: f.kind = http_failed_status; f.status = 503; break;
	case missing: f.kind = http_failed_status; f.status = 404; break;
	default: break;
	}
	grab_attempt a = grab_attempt_of(f, server);
	if (o == page_own || o == page_net) {
		a = grab_attempt();
		a.server = server;
		a.why = failed_transfer;
		a.page = 1;
		a.fault = o == page_own ? grab_fault_server : grab_fault_page;
	}
	if (o == not_taken) {
		a.fault = grab_fault_copy;
		a.why = failed_copy;
	}
	return a;
}

// What a verdict must be. servers: a bit for each server it may name.
struct want {
	int      next;
	unsigned servers;
	int      for_network = 0, charged = 0, no_floor = 0;
	float    pause = -1;	// -1: any
};
enum : unsigned { s0 = 1, s1 = 2, s2 = 4 };
const int resume = grab_next_resume, again = grab_next_again, give_up = grab_next_give_up;

struct try_row {
	int     server, what;
	int64_t held;	// body bytes the client keeps after the try (of this server's)
	float   at;		// seconds since the transfer began, when the try ended
	want    then;
	int     times = 1;	// the same try again and again, each a second later, with the same verdict
};

struct sequence {
	const char*          name;
	int                  servers;
	std::vector<try_row> tries;
};

}	// namespace

TEST(TransferRule, EachSequenceOfTriesComesToItsVerdict)
{
	const sequence table[] = {
		{"a steady 800 B/s link, one mirror: each try grows the file below the floor, and it goes on",
		 1,
		 {{0, slow, 23400, 30, {resume, s0, 0, 0, 1}},
		  {0, slow, 46800, 60, {resume, s0, 0, 0, 1}},
		  {0, grew, 70040, 90, {resume, s0, 0, 0, 1}},
		  {0, silent, 70040, 120, {again, s0, 1, 0, 1}}}},
		{"a link of 1,500 B/s: two mirrors both slow, the part of the second is kept",
		 2,
		 {{0, slow, 22500, 30, {again, s1, 0, 0, 0, 0}}, {1, slow, 22000, 60, {resume, s1, 0, 0, 1}}}},
		{"1 byte a second beside a good mirror: the good one is asked", 2, {{0, slow, 30, 30, {again, s1}}}},
		{"cut every few hundred bytes, each try growing it, below the floor across the tries",
		 2,
		 {{0, grew, 300, 10, {resume, s0}}, {0, grew, 600, 20, {resume, s0}}, {0, grew, 900, 31, {again, s1}}}},
		{"ranges ignored and cut at one place: the first try grew it, the next ones restart and grow nothing",
		 2,
		 {{0, grew, 60000, 2, {resume, s0}}, {0, cut, 60000, 4, {again, s1, 0, 1, 0, 1}}}},
		{"ranges ignored and cut, alone: charged three times, given up",
		 1,
		 {{0, grew, 60000, 2, {resume, s0}},
		  {0, cut, 60000, 4, {again, s0, 0, 1, 0, 2}},
		  {0, cut, 60000, 6, {again, s0, 0, 1, 0, 4}},
		  {0, cut, 60000, 8, {give_up, s0, 0, 1}}}},
		{"frozen after a part beside a good mirror: the silence moves the file there, nothing charged",
		 2,
		 {{0, grew, 3000000, 10, {resume, s0}}, {0, silent, 3000000, 40, {again, s1, 0, 0, 0, 1}}}},
		{"frozen after a part, alone: the network's, waited out at the part's server for as long as it takes",
		 1,
		 {{0, grew, 3000000, 10, {resume, s0}},
		  {0, silent, 3000000, 40, {again, s0, 1, 0, 0, 1}},
		  {0, silent, 3000000, 41, {again, s0, 1, 0, 0, 2}, 50}}},
		{"every mirror out of reach: the other is asked, then the network is waited out",
		 2,
		 {{0, refused, 0, 1, {again, s1, 0, 0, 0, 1}}, {1, refused, 0, 2, {again, s0 | s1, 1, 0, 0, 2}, 40}}},
		{"an answer between silences: the silent mirror is not the network's while the other answers",
		 2,
		 {{0, silent, 0, 30, {again, s1, 0}},
		  {1, status503, 0, 31, {again, s0, 0, 1, 0, 1}},
		  {0, silent, 0, 61, {again, s1, 0}},
		  {1, status503, 0, 62, {again, s0, 0, 1, 0, 1}},
		  {0, silent, 0, 92, {again, s1, 0}},
		  {1, status503, 0, 93, {again, s0, 0, 1}}}},
		{"the only mirror parked: its own page for every archive, given up after its rounds",
		 1,
		 {{0, page_own, 0, 1, {again, s0, 0, 1, 0, 2}},
		  {0, page_own, 0, 3, {again, s0, 0, 1, 0, 4}},
		  {0, page_own, 0, 7, {give_up, s0, 0, 1}}}},
		{"a page for one file on every mirror: each is asked its rounds, then it is given up",
		 2,
		 {{0, page_own, 0, 1, {again, s1, 0, 1}},
		  {1, page_own, 0, 2, {again, s0, 0, 1}},
		  {0, page_own, 0, 3, {again, s1, 0, 1}},
		  {1, page_own, 0, 4, {again, s0, 0, 1}},
		  {0, page_own, 0, 5, {again, s1, 0, 1}},
		  {1, page_own, 0, 6, {give_up, s1, 0, 1}}}},
		{"a network's sign-in page: waited out, never charged, however long",
		 2,
		 {{0, page_net, 0, 1, {again, s0 | s1, 1, 0, 0, 1}}, {1, page_net, 0, 2, {again, s0 | s1, 1, 0, 0, 2}, 60}}},
		{"one mirror lacks the file, the other sends it slowly: it goes on there below the floor",
		 2,
		 {{0, missing, 0, 1, {again, s1, 0, 1}}, {1, slow, 20000, 31, {resume, s1, 0, 0, 1}}}},
		{"a slow mirror, and the fast one answers 503 each time: once the fast one is spent, the slow one goes on",
		 2,
		 {{0, slow, 20000, 30, {again, s1}},
		  {1, status503, 0, 31, {again, s0, 0, 1}},
		  {0, slow, 40000, 61, {again, s1}},
		  {1, status503, 0, 62, {again, s0, 0, 1}},
		  {0, slow, 60000, 92, {again, s1}},
		  {1, status503, 0, 93, {again, s0, 0, 1, 1}},
		  {0, slow, 80000, 123, {resume, s0, 0, 0, 1}}}},
		{"an outage in the middle of a file: the other mirror is asked in vain, then the part's own server, which goes on",
		 2,
		 {{0, grew, 3000000, 10, {resume, s0}},
		  {0, refused, 3000000, 11, {again, s1, 0, 0, 0, 1}},
		  {1, refused, 0, 12, {again, s0, 1, 0, 0, 2}},
		  {0, refused, 3000000, 14, {again, s0, 1, 0, 0, 2}, 30},
		  {0, grew, 3500000, 80, {resume, s0}}}},
		{"no mirror has it", 3, {{0, missing, 0, 1, {again, s1 | s2, 0, 1}}, {1, missing, 0, 2, {again, s2, 0, 1}}, {2, missing, 0, 3, {give_up, s2, 0, 1}}}},
		{"the copy cannot take what came: not asked of that mirror again",
		 2,
		 {{0, not_taken, 0, 1, {again, s1, 0, 1}}, {1, not_taken, 0, 2, {give_up, s1, 0, 1}}}},
		{"lacks it on one, silent on the other: the silence is waited out as the network's",
		 2,
		 {{0, missing, 0, 1, {again, s1, 0, 1}},
		  {1, silent, 0, 31, {again, s1, 1, 0, 0, 1}},
		  {1, silent, 0, 61, {again, s1, 1, 0, 0, 2}, 20}}},
	};
	srand(7);
	for (const sequence& seq : table) {
		SCOPED_TRACE(seq.name);
		grab_tries t;
		float at = 0;
		int step = 0;
		for (const try_row& row : seq.tries) {
			for (int k = 0; k < row.times; ++k, ++step) {
				SCOPED_TRACE("try " + std::to_string(step + 1));
				grab_try_begins(t, row.server, at);
				at = row.at + k;
				const grab_verdict v = grab_try_failed(t, attempt(row.what, row.server), row.held, seq.servers, pick_evenly, at);
				EXPECT_EQ(row.then.next, v.next);
				EXPECT_TRUE(row.then.servers & (1u << v.server)) << "asks server " << v.server;
				EXPECT_EQ(row.then.for_network, v.for_network);
				EXPECT_EQ(row.then.charged, v.charged);
				EXPECT_EQ(row.then.no_floor, v.no_floor);
				if (row.then.pause >= 0) {
					EXPECT_EQ(row.then.pause, v.pause);
				}
				if (v.next == give_up) break;
			}
		}
	}
}
