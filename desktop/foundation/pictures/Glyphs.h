#pragma once

#include "desktop/foundation/pictures/PictureKit.h"

// The objects the desktop's pictures are made of. Each fills the 16-unit
// square; place it smaller with inBox().
namespace zolt::desktop::pictures::glyph {

// holding: a sheet shows above a closed folder's front.
void folder(QPainter& p, bool open, const Tone& t = tone::amber(), bool holding = false);
// A sheet with a turned corner, optionally ruled.
void page(QPainter& p, bool ruled);
// A caller's card: a person beside lines of text.
void card(QPainter& p);
void handset(QPainter& p, const Tone& t);
void envelope(QPainter& p, const Tone& t, bool open);
void globe(QPainter& p, const Tone& t);
void mobile(QPainter& p, const Tone& t);
void person(QPainter& p, const Tone& t);
void persons(QPainter& p);
void gear(QPainter& p, const Tone& t);
void wrench(QPainter& p);
void clock(QPainter& p);
// A clock with a turning-back arrow: what happened lately.
void history(QPainter& p);
void bell(QPainter& p, const Tone& t);
void book(QPainter& p, const Tone& t);
// The answering machine's tape.
void cassette(QPainter& p);
void keypad(QPainter& p);
void magnifier(QPainter& p);
// A broad arrow pointing right; rotate it for other ways.
void arrow(QPainter& p, const Tone& t);
void play(QPainter& p);
void stop(QPainter& p);
void pause(QPainter& p);
void record(QPainter& p);
void flag(QPainter& p, const Tone& t);
// A round sign with an exclamation mark.
void exclamation(QPainter& p, const Tone& t);
void question(QPainter& p);
void pencil(QPainter& p);
void floppy(QPainter& p);
void bin(QPainter& p);
void monitor(QPainter& p);
void calendar(QPainter& p);
void calendars(QPainter& p);
// A speech bubble holding a sound wave: spoken text.
void speech(QPainter& p);
void deskPhone(QPainter& p);
void sliders(QPainter& p);
void photo(QPainter& p, bool grey);
void browser(QPainter& p);
// The voice-message sign: two tape reels joined.
void voicemail(QPainter& p, const Tone& t);
// The delete cross.
void cross(QPainter& p);
// A round red sign with a white bar: switched off, refused.
void noEntry(QPainter& p);
void microphone(QPainter& p);
void note(QPainter& p);
void sortArrow(QPainter& p, bool up);
// Sound waves rising to the top right from a thing in the bottom left
// (a handset drawn in the box 0,3 13 x 13).
void waves(QPainter& p, const Tone& t);
// A slim arrow rising to the top right; rotate it for other ways.
void slantArrow(QPainter& p, const Tone& t);

// Small signs laid over the bottom right of a picture.
enum class Badge { Plus, Cross, Off, Pencil, Clock, Arrow, Dot, Globe, Disk, Calendar, Handset };
void badge(QPainter& p, Badge kind);
// A badge in the top right corner instead.
void topBadge(QPainter& p, Badge kind);

} // namespace zolt::desktop::pictures::glyph
