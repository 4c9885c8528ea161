#ifndef UTILS_TRANSFER_H
#define UTILS_TRANSFER_H
// The one rule of every download's fate: the server list's, the directory
// file's and each archive's. After a failed try it says whether the transfer
// goes on where it stopped, asks again (which server, after what pause) or is
// given up. What a transfer's tries came to is its record, grab_tries
// (utils_records.h), which goes with it from try to try. Main thread only.
#include "utils_records.h"

// Failed attempts at a file each server is charged with before it is not
// asked for that file again; once every server is, the transfer is given up.
enum { grab_rounds_per_file = 3 };
// A server that answered and did not deliver is asked again (it, or another)
// after 1, 2, 4 ... seconds as it is charged, never more than grab_pause_max:
// a passing error is ridden out, a lasting one ends the transfer within minutes.
enum { grab_pause_max = 30 };
float grab_pause_after(int failures);	// that pause (s); 0 before any failure
// While no answer comes at all, the network is asked again every few seconds
// at most, for as long as it takes: a try that meets a dead link costs little,
// and a link that comes back is found at once.
enum { grab_pause_network_max = 2 };
float grab_pause_network(int failures_in_a_row);	// that pause (s); 0 before any failure

// What the rule says after a failed try.
enum grab_next {
	grab_next_resume = 0,	// the held part grew: the same server goes on from where it stopped, at once
	grab_next_again,		// asked again, of `server`, after `pause`
	grab_next_give_up		// every server is spent on it
};
struct grab_verdict {
	int   next = grab_next_again;
	int   server = 0;		// the server the next try asks
	float pause = 0;		// seconds before it
	int   for_network = 0;	// the pause waits for the network: no answer came, and none is charged
	int   charged = 0;		// the failure counted against the server
	grab_attempt attempt;	// the failure as the rule counted it (tries that each grew the part a
	                    	// little, below the floor, count as a slow answer)
};

// A try of transfer t begins, of `server`: the floor across its tries is
// measured from here, and a part held of another server is no progress.
void grab_try_begins(grab_tries& t, int server);
// A try of transfer t failed as `a` says. The transfer moves only when the
// body it holds grows past the most it ever held, at no less than the
// client's floor rate (http_floor_bytes a second over http_stall_seconds)
// across tries: then the same server goes on. Anything else is a failure:
// with no answer at all (or a web page where the file should be), the
// network's, waited out for as long as it takes and charged to the server
// only while the route is seen to work (`route_answered`: some server
// answered since this transfer last failed so, or the file came already);
// otherwise the server's, charged. held: the body bytes the client keeps for
// the next try (http.held); servers: how many the list holds; draw:
// pick_towards_top or pick_evenly, for another server.
grab_verdict grab_try_failed(grab_tries& t, const grab_attempt& a, int64_t held, bool route_answered, int servers,
                             int draw);
// Whether the n-th failure (or resume) of a kind in a row is one the log
// tells: the first few, then now and again, so that a long outage, or a
// server that cuts every few kB, is told without a line for each try.
bool grab_try_told(int n);
// What the client said of a failed transfer from server `server`, as the rule counts it.
grab_attempt grab_attempt_of(const http_failure& why, int server);

#endif
