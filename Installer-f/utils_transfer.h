#ifndef UTILS_TRANSFER_H
#define UTILS_TRANSFER_H
// The one rule of every download's fate: the server list's, the directory
// file's and each archive's. After a failed try it says whether the transfer
// goes on where it stopped, asks again (which server, after what pause) or is
// given up. What a transfer's tries came to is its record, grab_tries
// (utils_records.h), which goes with it from try to try; the rule judges by
// that record alone, never by what other transfers happen to meet.
// Main thread only.
#include "utils_records.h"

// Failed attempts at a file each server is charged with before it is not
// asked for that file again; once every server is, the transfer is given up.
enum { grab_rounds_per_file = 3 };
// A server that answered and did not deliver is asked again (it, or another)
// after 1, 2, 4 ... seconds as the server asked is charged, never more than grab_pause_max:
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
	int   for_network = 0;	// every server it may ask was asked and none answered: the pause waits for the network
	int   charged = 0;		// the failure counted against the server
	int   no_floor = 0;		// the next try goes on below the floor: the server sends it slowly, and none not
	                 		// spent is known to send it faster
	grab_attempt attempt;	// the failure as the rule counted it (tries that each grew the part a
	                    	// little, below the floor, count as a slow answer)
};

// A try of transfer t begins at `now` (xtim.elapsed), of `server`: the floor
// across its tries of that server is measured from here.
void grab_try_begins(grab_tries& t, int server, float now);
// A try of transfer t failed at `now` as `a` says. held: the body bytes the
// client keeps for the next try of that request (http.held); the client
// keeps a part of one server's at a time, and another server's try that
// brings no body leaves it as it was. servers: how many the list
// holds; draw: pick_towards_top or pick_evenly, for another server.
// - It grew the held part past the most it ever held: progress, at any
//   pace. The same server goes on; but a part that grew below the floor
//   (http_floor_bytes a second over http_stall_seconds, across tries) is
//   asked of a server not spent that is not known to be slow, where the list
//   has one; where it has none it goes on below the floor (no_floor).
// - It grew nothing, and no answer came (or a web page that asking showed to
//   be the network's): another server not spent that has not been asked since
//   this transfer's last answer is asked next; once every one was asked and
//   none answered, it is the network's, waited out for as long as it takes.
//   Nothing is charged. (Before that, the caller asks: grab_try_waits.)
// - It grew nothing, and the server answered (an error, a cut or silence
//   after the head, a trickle, a web page the server itself sends, other
//   bytes), or did not while asking showed the way to the servers works
//   (a.witnessed): charged to the server; another server not spent is asked
//   next where there is one, after a pause that grows as the server it asks
//   is charged; once every server is spent the transfer is given up.
grab_verdict grab_try_failed(grab_tries& t, const grab_attempt& a, int64_t held, int servers, int draw, float now);
// Whether a try that came to `a` would leave transfer t waiting for the
// network: no answer came, and every server it may ask was asked since its
// last answer. The caller asks first (grab_probe, of another server): an
// answer there makes the silence the server's (a.witnessed). Not when the
// proxy itself was not reached: every request goes through it.
bool grab_try_waits(const grab_tries& t, const grab_attempt& a, int servers);
// Whether the n-th failure (or resume) of a kind in a row is one the log
// tells: the first few, then now and again, so that a long outage, or a
// server that cuts every few kB, is told without a line for each try.
bool grab_try_told(int n);
// What the client said of a failed transfer from server `server`, as the rule counts it.
grab_attempt grab_attempt_of(const http_failure& why, int server);

// --- Asking a server whether it answers as it did. A web page came where a
// file should be: only asking tells a network that answers every request with
// its own page (a sign-in page) from a server that sends a page for that
// file. No answer came from any server it may ask: only asking another tells
// a network that is down from servers that do not answer. A server is asked
// for what it gave well in this run: a mirror its directory file (a zip), the
// site its server list (a typed list); the site, before its list came, for a
// name it has no file of (it says so).
enum grab_probe_says {
	grab_probe_pending = 0,	// asking; call again
	grab_probe_answers,		// it answered for itself: the page was the server's
	grab_probe_page,		// a web page again: the network answers so
	grab_probe_no_answer	// no answer came: the network is down
};
enum { grab_probe_site = -1 };	// the site, as a server of the probe
// What server `server` (an index of the server list, or grab_probe_site) is
// found to do by a probe that ended no earlier than `since` (xtim.elapsed):
// pending starts one (or waits for the one under way) and moves it on.
// other: a server other than `server` is asked where one is known (of a
// silence, whether the way to the servers works).
// `slot`: an HTTP slot that nothing else uses while the caller waits, and
// that holds no part of a file (the pump's: http_slot_directory; the server
// check's: the other of its two); a probe under way goes on in the slot it
// began in. Main thread.
int grab_probe(int server, bool other, float since, int slot);
// Ends a probe under way (its slot is needed, or the run it served ended).
void grab_probe_cancel();
// This run's server list came from the site, or server `server` gave the
// directory file, whole and right: the probe asks for that.
void grab_probe_given(int server);
// A new check of the servers (or a new way to them): nothing is known given.
void grab_probe_forget();
// Whether a whole body is a web page rather than the file asked for (it
// begins with a tag): the body in memory, or the file at `path`.
bool grab_is_web_page(const std::string* body, const std::string& path);
// A try that waited for the probe, as its word `says` judges it: a web page
// is the server's own (charged) or the network's; a silence is the server's
// (witnessed) when another server answered.
grab_attempt grab_probe_judged(grab_attempt a, int says);

#endif
