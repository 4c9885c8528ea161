#ifndef TEXTEDIT_H
#define TEXTEDIT_H
// A host-neutral text-editing engine: line layout, selection, caret goal column and the
// mapping of clicks, drags and keys to selection changes and text replacements. Text,
// fonts, drawing and scrolling all belong to the host, reached through sixteen callbacks.
// Positions are byte offsets into the host's text.
#include <vector>

struct OGLE_Rec;

// The host's side; every entry must be set (only WordBreak may return null).
struct OGLE_Callbacks {
	void        (*GetVisibleBounds)(OGLE_Rec*, float bounds[4]);	// left, bottom, right, top
	void        (*GetLogicalBounds)(OGLE_Rec*, float bounds[4]);	// the whole text's box
	void        (*SetLogicalHeight)(OGLE_Rec*, float height);	// the laid-out text's height
	void        (*ScrollTo)(OGLE_Rec*, float offset[2]);	// shows the text from that offset
	void        (*GetText)(OGLE_Rec*, const char** begin, const char** end);	// the host's text
	// Replaces bytes [start, end) of the host's text with [nbegin, nend) (null: nothing).
	void        (*ReplaceText)(OGLE_Rec*, int start, int end, const char* nbegin, const char* nend);
	float       (*GetLineHeight)(OGLE_Rec*);	// the distance between lines
	float       (*MeasureString)(OGLE_Rec*, const char* begin, const char* end);	// its width
	// How many bytes of whole characters from the front (from the back) fit in `width`.
	int         (*FitStringFwd)(OGLE_Rec*, const char* begin, const char* end, float width);
	int         (*FitStringRev)(OGLE_Rec*, const char* begin, const char* end, float width);
	// Draws a line's text with its baseline origin at (x, y).
	void        (*DrawString)(OGLE_Rec*, const char* begin, const char* end, float x, float y);
	void        (*DrawSelection)(OGLE_Rec*, float box[4]);	// shades a selected box
	// The end of the word at begin, where a line may wrap; null: the next character.
	const char* (*WordBreak)(OGLE_Rec*, const char* begin, const char* end);
	const char* (*MBCS_Next)(OGLE_Rec*, const char* p);	// the next character's start
	int         (*MBCS_NextPos)(OGLE_Rec*, int pos);	// the offsets of the characters after and before pos
	int         (*MBCS_PrevPos)(OGLE_Rec*, int pos);
};

// One engine; one thread at a time (the host's drawing thread).
struct OGLE_Rec {
	OGLE_Callbacks   cb;	// a copy of the host's
	void*            ref;	// the host's, handed back by OGLE_GetRef; not owned
	std::vector<int> line_starts;	// byte offset of each laid-out line, ascending; rebuilt by repagination
	int              sel_start, sel_end;	// byte offsets, start <= end once normalised
	int              end_active;	// 1: sel_end is the caret
	float            goal_x;	// -1: no goal column
};

// An engine over the host's callbacks (copied) and its ref; Destroy frees it.
OGLE_Rec* OGLE_Create(const OGLE_Callbacks* cbs, void* ref);
void      OGLE_Destroy(OGLE_Rec* r);
void*     OGLE_GetRef(OGLE_Rec* r);	// the host's ref
// The selection as byte offsets, start <= end; setting it keeps it inside the text.
void      OGLE_GetSelection(OGLE_Rec* r, int* start, int* end);
void      OGLE_SetSelection(OGLE_Rec* r, int start, int end);
void      OGLE_Repaginate(OGLE_Rec* r);	// lays the lines out again after the host changed the text
// Replaces the bytes through the host and lays the lines out again.
void      OGLE_ReplaceText(OGLE_Rec* r, int start, int end, const char* nbegin, const char* nend);
// A key: 8 deletes back, 28-31 move left, right, up, down (shift extends), others are typed.
void      OGLE_Key(OGLE_Rec* r, char key, int shift);
void      OGLE_Key_MBCS(OGLE_Rec* r, int count, const char* bytes, int shift);	// a character of several bytes
// A click puts the caret at (x, y) (extend: the selection reaches there); a drag extends it.
void      OGLE_Click(OGLE_Rec* r, float x, float y, int extend);
void      OGLE_Drag(OGLE_Rec* r, float x, float y);
void      OGLE_Draw(OGLE_Rec* r, int draw_caret);	// the visible lines, the selection, the caret
void      OGLE_RevealSelection(OGLE_Rec* r);	// scrolls so the caret shows

// Internal steps, exposed for the host and its tests.
// The offset nearest (x, y) in logical coordinates: 0 above the text, its length below it.
int       OGLE_CoordToCharPos(OGLE_Rec* r, float x, float y);
int       OGLE_CharPosToLine(OGLE_Rec* r, int pos);	// the laid-out line holding pos; 0 with no lines
// The offset a line up (direction -1) or down (+1) at the goal column (set
// from pos when none): 0 above the first line, the length below the last.
int       OGLE_CharPosVerticalAdjust(OGLE_Rec* r, int pos, int direction);
void      OGLE_NormalizeSelectionInternal(OGLE_Rec* r);	// start <= end (the caret's end swapped with them), both inside the text
void      OGLE_RepaginateInternal(OGLE_Rec* r, int line, int pos);	// lays out the whole text; line and pos are not used

// The object form: derive, implement the sixteen operations, and the engine calls them.
class OGLE {
public:
	OGLE();	// an engine whose callbacks reach this object
	virtual ~OGLE();
	// The sixteen callbacks above, one virtual function each.
	virtual void        GetVisibleBounds(float bounds[4]) = 0;
	virtual void        GetLogicalBounds(float bounds[4]) = 0;
	virtual void        SetLogicalHeight(float height) = 0;
	virtual void        ScrollTo(float offset[2]) = 0;
	virtual void        GetText(const char** begin, const char** end) = 0;
	virtual void        ReplaceText(int start, int end, const char* nbegin, const char* nend) = 0;
	virtual float       GetLineHeight() = 0;
	virtual float       MeasureString(const char* begin, const char* end) = 0;
	virtual int         FitStringFwd(const char* begin, const char* end, float width) = 0;
	virtual int         FitStringRev(const char* begin, const char* end, float width) = 0;
	virtual void        DrawString(const char* begin, const char* end, float x, float y) = 0;
	virtual void        DrawSelection(float box[4]) = 0;
	virtual const char* WordBreak(const char* begin, const char* end) = 0;
	virtual const char* MBCS_Next(const char* p) = 0;
	virtual int         MBCS_NextPos(int pos) = 0;
	virtual int         MBCS_PrevPos(int pos) = 0;

	// The engine's calls above, on this object's engine.
	void GetSelection(int* start, int* end) { OGLE_GetSelection(rec, start, end); }
	void SetSelection(int start, int end)   { OGLE_SetSelection(rec, start, end); }
	void Draw(int draw_caret)               { OGLE_Draw(rec, draw_caret); }
	void RevealSelection()                  { OGLE_RevealSelection(rec); }
	void Click(float x, float y, int extend) { OGLE_Click(rec, x, y, extend); }
	void Drag(float x, float y)             { OGLE_Drag(rec, x, y); }
	void Key(char key, int shift)           { OGLE_Key(rec, key, shift); }
	void Key_MBCS(int n, const char* b, int shift) { OGLE_Key_MBCS(rec, n, b, shift); }
	void Repaginate()                       { OGLE_Repaginate(rec); }
	void DoReplaceText(int s, int e, const char* nb, const char* ne) { OGLE_ReplaceText(rec, s, e, nb, ne); }

	// Callback trampolines: forward to the object stored as the engine's ref.
	static void        GetVisibleBoundsCB(OGLE_Rec*, float b[4]);
	static void        GetLogicalBoundsCB(OGLE_Rec*, float b[4]);
	static void        SetLogicalHeightCB(OGLE_Rec*, float h);
	static void        ScrollToCB(OGLE_Rec*, float o[2]);
	static void        GetTextCB(OGLE_Rec*, const char** b, const char** e);
	static void        ReplaceTextCB(OGLE_Rec*, int s, int e, const char* nb, const char* ne);
	static float       GetLineHeightCB(OGLE_Rec*);
	static float       MeasureStringCB(OGLE_Rec*, const char* b, const char* e);
	static int         FitStringFwdCB(OGLE_Rec*, const char* b, const char* e, float w);
	static int         FitStringRevCB(OGLE_Rec*, const char* b, const char* e, float w);
	static void        DrawStringCB(OGLE_Rec*, const char* b, const char* e, float x, float y);
	static void        DrawSelectionCB(OGLE_Rec*, float box[4]);
	static const char* WordBreakCB(OGLE_Rec*, const char* b, const char* e);
	static const char* MBCS_NextCB(OGLE_Rec*, const char* p);
	static int         MBCS_NextPosCB(OGLE_Rec*, int pos);
	static int         MBCS_PrevPosCB(OGLE_Rec*, int pos);

private:
	OGLE_Rec* rec;
	OGLE(const OGLE&) = delete;	// one engine per object
	OGLE& operator=(const OGLE&) = delete;	// one engine per object, as the copy
};

#endif
