#ifndef BUTN_FOCUS_H
#define BUTN_FOCUS_H
// The keyboard focus ring, rebuilt every frame by the widgets as they draw, and the
// text clipboard of the text fields.
#include <string>
#include <vector>

// A ring entry: the queue's arrays are the widget's, which must outlive the frame.
struct focus_info_t {
	int  id;	// the widget's focus id, 0 none
	int* chars;	// queued character codes (code points)
	int* vkeys;	// queued virtual keys
	int* flags;	// queued key flags: 1 shift, 2 alt, 4 ctrl, 8 down, 16 up
	int* ids;	// the focus id each key was delivered to
	int* count;	// number of queued keys
	int  capacity;	// entries of each array; a full queue drops keys
	int  accept;	// mask of accepted key classes
};

// Key classes of the accept mask.
enum {
	focus_tab = 0x001, focus_return = 0x002, focus_delete = 0x004, focus_escape = 0x008,
	focus_nav = 0x010, focus_letters = 0x020, focus_digits = 0x040, focus_plusminus = 0x080,
	focus_printable = 0x100, focus_control = 0x200
};
enum { focus_mask_numeric = 208, focus_mask_text = 500, focus_mask_list = 496 };

// One widget's key queue, as the widgets keep it.
struct focus_queue_t {
	int chars[64], vkeys[64], flags[64], ids[64];
	int count;
};

extern std::vector<focus_info_t> focus_ring;	// this frame's widgets that take keys, in drawing order
extern int focus_id;	// the widget with the keyboard, 0 none
extern int wind_focus;	// 1 once a window took the keys this frame

void BTN_begin_focus_ring();	// the frame's start: an empty ring
// A widget drawn this frame that takes keys into its queue (`accept`: the key
// classes it wants); take: it takes the focus now. 1 when it has the focus.
int  BTN_register_focus(int id, int* chars, int* vkeys, int* flags, int* ids, int* count,
                        int capacity, int accept, int take);
// BTN_register_focus over q's arrays (capacity 64); q must outlive the frame.
int  BTN_register_queue(int id, focus_queue_t* q, int accept, int take);
// Queues a key for the focused widget (Tab moves the focus, when the widget
// does not take Tabs itself); 1 when it was taken. A full queue drops the key.
int  BTN_dispatch_to_focus(int character, int vkey, int flags);
int  BTN_key_class(int character, int vkey);	// the key's class of the accept mask
void BTN_focus_any();	// the focus to the first widget of the ring
void BTN_unfocus_any();	// no widget has the focus (a click elsewhere)
void BTN_window_has_focus();	// a window takes the keys this frame
int  BTN_no_focus_yet();	// 1 while neither a window nor a widget has taken the keys

// The list widgets' item readers over a std::vector<int> or <std::string>
// passed as ref: the item at index, 0 or empty past the end.
int         BTN_type_from_vector(int index, void* ref);
std::string BTN_name_from_vector(int index, void* ref);

// The system clipboard's text: whether it holds some, putting it there, taking it (0 without).
int  BTN_is_text_on_clipboard();
void BTN_text_to_clipboard(const std::string& text);
int  BTN_text_from_clipboard(std::string& out);

#endif
