#ifndef MENU_H
#define MENU_H
// The framework's own menu bar, pull-downs, submenus and the one pop-up slot.
#include <string>
#include <vector>

enum { menu_count = 1520, menu_popup_slot = 1519, menu_max_items = 300, menu_title_max = 40 };

// One row of a menu; main thread only, as all of the menus.
struct item_struct {
	std::string text;	// "-..." separator, "=..." shown but not choosable
	int   id;	// handed to the application's menu handler when chosen
	short l, b, r, t;	// the row's rectangle as last drawn, window coordinates, y up
};

// A menu on the bar, a submenu, or the pop-up; empty when its title is.
struct menu_struct {
	std::string title;	// "" for an empty slot
	int   owner;		// -1 on the bar, else the menu holding the parent item
	short l, b, r, t;	// title rectangle, window coordinates, y up
	std::vector<item_struct> items;	// by row; a row may be empty
};

extern std::vector<menu_struct> menu;	// every menu by index; menu_popup_slot is the pop-up
// The pop-up's chosen row, the code that opened it and the one it answers now.
extern int popup_menu_select, select_popup_code, active_popup_code;

void MACIBM_clear_menus(int mode);	// mode 1: every menu emptied; other modes leave them
void MACIBM_clear_menu(int index);	// its title, place and items
void MACIBM_clear_items(int index);	// its items only
// A menu at index: on the bar (parent_code -1) or under its parent's item;
// an index past the pop-up slot is a fatal alert.
void MACIBM_create_menu(int index, int parent_code, std::string title);
// Puts an item (its command id and text) at row `item` of the menu.
void MACIBM_append_menu(int index, int item, int id, std::string text);
void MACIBM_remove_menu_item(int index, int item);	// a row that is not there is left alone
// The menus of the interface language from folder/menus/<language>/file; a
// missing file is a fatal alert.
void MACIBM_read_menus(std::string folder, std::string file);
// The same from the text [b, e): a block of lines per menu, its title then its items, ending at a blank line.
void MACIBM_read_menus_text(const char* b, const char* e);
void get_check_cmnd(int, int, int*, std::string*);	// no item carries a check mark here
int  accept_item(int);	// every item may be chosen: 1
void standard_gui();	// draws the open menu or pop-up

// Hit tests, in window coordinates; a rectangle holds its lower and left
// edges but not its upper and right ones, so stacked items never share a
// point and an empty rectangle holds nothing.
int  MACIBM_menu_rect_holds(short l, short b, short r, short t, float x, float y);
// The first menu of 0..1518 whose title holds the point: a menu on the bar,
// or a submenu hanging from an item of the open menu; -1 for none.
int  MACIBM_menu_title_at(float x, float y, int open);
// The item of menu `index` under the point that may be chosen (not empty,
// not a separator "-", not disabled "="); -1 for none.
int  MACIBM_menu_item_at(int index, float x, float y);
// Chooses the item of the open menu under the point: the pop-up slot hands
// its index to the list that opened it, any other menu its id to the
// application. 1 when an item was chosen, else 0.
int  MACIBM_menu_choose(int open, float x, float y);

#endif
