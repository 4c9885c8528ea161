#ifndef KELMSOCKET_H
#define KELMSOCKET_H
// Non-blocking IPv4 TCP and datagram sockets. A TCP socket never blocks: its
// state is a small number the caller polls with GetStatus.
#include <atomic>
#include <memory>

// GetStatus's answers.
enum socket_status {
	socket_idle       = 1,	// bound, not connected (listening: nothing waiting)
	socket_connecting = 2,	// connect under way (listening: a connection waits)
	socket_connected  = 3,	// data may flow
	socket_closed     = 4,	// closed here, or the connection ended
	socket_error      = 5	// any other failure; GetOSError has the errno
};

// A KelmLookup's progress.
enum lookup_state {
	lookup_pending = 0,	// the system's resolver has not answered yet
	lookup_found   = 1,	// `address` holds the answer
	lookup_failed  = 2	// no address: the name is unknown or the resolver failed
};

// One host-name lookup, shared by every caller that asks for the name while
// it runs. Its thread writes `address`, then the state; callers poll the state.
struct KelmLookup {
	std::atomic<int> state{lookup_pending};	// a lookup_state; read it before address
	unsigned long    address = 0;	// network order, once found
};

// One thread at a time; the owner deletes it (the destructor shuts down and closes).
class KelmSocket {
public:
	// Both ends of a connection; the byte orders differ field by field.
	struct ConnectionData {
		unsigned long  local_address;	// host byte order
		unsigned short local_port;	// host order
		unsigned long  remote_address;	// network byte order
		unsigned short remote_port;	// host order
	};

	int  socket_fd;	// -1 when it could not be made; owned
	int  status;	// a socket_status, as GetStatus last found it
	int  last_os_error;	// the errno behind socket_error, else 0
	int  end_error;		// the errno that ended the connection (refused, reset, unreachable), 0 when none did
	bool peer_released;	// the peer sent its end (a read returned nothing at the end)
	bool local_released;	// Release was called: this side sends no more
	bool listening;	// made to accept connections

	// Bound to port on every address (0: any free port), non-blocking, listening
	// when asked. A failure is status socket_error, with its errno; never alerts.
	KelmSocket(unsigned short port, bool listen);
	explicit KelmSocket(int fd);	// takes over an accepted connection, made non-blocking
	virtual ~KelmSocket();	// shuts both ways and closes: unsent data is dropped

	static int  StartupNetworking(bool);	// nothing to start here: always 1
	static void ShutdownNetworking(bool);	// nothing to stop here
	static unsigned long LookupAddress(const char* name);	// network order, 0 = unknown; blocks
	// The lookup of `name` without waiting for it: a dotted address is found at
	// once; a host name is looked up on a thread of its own, and its address is
	// kept for the rest of the program's run. A failed lookup is told to those
	// who asked while it ran; the next call for the name looks it up afresh.
	static std::shared_ptr<KelmLookup> LookupStart(const char* name);

	// Starts connecting to address (network order) and port (host order);
	// returns at once: GetStatus says when it is made or failed.
	void Connect(unsigned long address, unsigned short port);
	// Polls without waiting: a connect under way becomes connected or closed
	// (end_error then says why); a listener shows a waiting connection as socket_connecting.
	int  GetStatus();
	int  GetOSError() const { return last_os_error; }	// the errno behind socket_error; 0 otherwise
	// Why a connection that is closed ended: ECONNREFUSED, ECONNRESET, ENETUNREACH
	// and the like; 0 for an orderly end. Not an error of the socket itself.
	int  GetEndError() const { return end_error; }
	bool ReceivedRelease() const { return peer_released; }	// the peer has sent all it will
	// 0 = nothing now, -1 = failed/closed. After the peer's release it returns 0
	// (see ReceivedRelease) until this side has released too, then -1.
	long ReadData(void* buffer, long size);
	long http_WriteData(const void* data, long length);	// 0 = would block, -1 = failed/closed
	int  Disconnect();	// shuts both ways and marks it closed; shutdown's 0 or -1
	// Sends the end of this side's data (half-close): 1, or the errno of a failure (then socket_error).
	int  Release();
	// The waiting connection as a new socket the caller deletes, or null when
	// none waited; the listener goes back to idle either way.
	KelmSocket* Accept();
	// Both ends' addresses: 0, or the errno (ENOTCONN when no peer is
	// connected), with `out` all zeros.
	int  GetAddresses(ConnectionData* out);

private:
	KelmSocket(const KelmSocket&) = delete;
	KelmSocket& operator=(const KelmSocket&) = delete;
	void set_error(int err) { status = socket_error; last_os_error = err; }
	long io_failed(int err, const char* what);
};

enum { udp_buffer_size_snd = 16384, udp_buffer_size_rcv = 65536 };

// Unlike KelmSocket, it takes and gives addresses in host byte order.
class KelmSocketUDP {
public:
	int socket_fd;	// -1 until udp_init succeeds; owned
	struct {
		unsigned short family;	// AF_INET once bound
		unsigned short port;	// network order
		unsigned long  address;	// 0 = any
	} bind_addr;

	KelmSocketUDP();	// no socket yet
	virtual ~KelmSocketUDP();	// closes it

	int  udp_init(unsigned short port, int mode);	// mode 2: non-blocking; 1 ok, 0 failed
	// One datagram to address and port (both host order): sendto's count, or -1 with errno.
	int  udp_WriteData(void* data, long length, unsigned long address, unsigned short port);
	// One datagram: its length, or -1 (EAGAIN when non-blocking and none); the
	// sender in host order. Before udp_init: a fatal alert.
	int  ReadData(void* buffer, long size, unsigned long* address, unsigned short* port);
	void Cleanup();	// closes the socket; udp_init may follow
	void size_buffer();	// the send and receive buffers set; a refusal is a fatal alert

private:
	KelmSocketUDP(const KelmSocketUDP&) = delete;
	KelmSocketUDP& operator=(const KelmSocketUDP&) = delete;
};

int printf_null(char* format, ...);	// prints nothing, returns 0: a stand-in for a silenced printf

#endif
