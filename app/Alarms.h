#pragma once
// What the alarm popups (ShowAlarm, TAlarmSummary) have in common: their picture, their place on the
// work area, their sound, how much of an appointment they show, and how they are made.
#include <cstddef>
#include <functional>
#include <vector>

#include "Classes.h"
#include "DueAlarms.h"
#include "EditBoxes.h"
#include "Forms.h"
#include "Graphics.h"

// The product's web page, opened by the anchor "gourl".
extern const char* const AlarmWebPage;

namespace Alarms {
// The popups' colour, behind their picture and in their memos.
constexpr TColor PopupColor = 0xC0DCC0;
// What a popup lays out of an appointment anyone may have written: a line of subject and a few
// pages of notes; the rest is marked as left out.
constexpr std::size_t SubjectChars = 200;
constexpr std::size_t NotesChars = 20000;
// How the popups' texts begin.
extern const char* const PopupHtmlHead;
// The picture behind the popup, the program's bitmap "BACKGROUND2"; its size is the popup's size.
void LoadBackground(TBitmap* Bitmap);
// Plays the sound chosen in the settings, or rings the bell when it cannot be read. Unheard is told
// on the main thread, at once or once the sound was read, when neither found an output to take it,
// with why in a few German words.
void PlayAlarmSound(const std::function<void(const AnsiString&)>& Unheard = {});
// The place of a new popup of w x h: the lowest free place in a column above the corner of the work
// area, the columns going left, beside the rectangles Taken; with the work area full the corner.
TRect FreePlace(const TRect& Work, int w, int h, const std::vector<TRect>& Taken);
// The alarm as a popup shows it: subject and notes cut where the popup would cut them.
DueAlarm AsShown(const DueAlarm& Due);
// A popup: borderless, on top of the others, as large as its picture (loaded into Background), its
// bottom right corner at the lowest free place of the work area that Taken leaves; not yet shown.
TForm* MakePopup(TBitmap* Background, const std::vector<TRect>& Taken);
// The memo of a popup, where the label was, read-only in the popup's colour.
TPlainMemo* MakeMemo(TForm* Popup, const AnsiString& Text);
} // namespace Alarms
