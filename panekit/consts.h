// The toolkit's shared vocabulary: event kinds, key codes, colour values and the
// small enumerations that several controls use.
#pragma once

#include <cstdint>
#include <string>

namespace panekit {

class Control;

using ColorAttr = std::uint16_t;
using EventType = std::int64_t;

// Event kinds 0..6 are the terminal's own, 107.. are the toolkit's.
inline constexpr EventType EventKey = 0;
inline constexpr EventType EventResize = 1;
inline constexpr EventType EventMouse = 2;
inline constexpr EventType EventError = 3;
inline constexpr EventType EventInterrupt = 4;
inline constexpr EventType EventRaw = 5;
inline constexpr EventType EventNone = 6;
inline constexpr EventType EventRedraw = 107;
inline constexpr EventType EventClose = 108;
inline constexpr EventType EventActivate = 109;
inline constexpr EventType EventMove = 110;
inline constexpr EventType EventChanged = 111;
inline constexpr EventType EventClick = 112;
inline constexpr EventType EventDialogClose = 113;
inline constexpr EventType EventQuit = 114;
inline constexpr EventType EventCloseWindow = 115;
inline constexpr EventType EventLayout = 116;
inline constexpr EventType EventActivateChild = 117;

// Modifier flags.
inline constexpr std::uint8_t ModAlt = 1;
// Modifiers are separate bits, so both can be set in one Mod value: ModAlt | ModMotion is 3.
inline constexpr std::uint8_t ModMotion = 2;

// Key codes. A printable character arrives with Key 0 and its code point in Ch.
using KeyCode = std::uint16_t;
// Shares the value 0 with the Key of a printable character, so a handler must look at Ch to tell
// them apart: a non-zero Ch means a character.
inline constexpr KeyCode KeyCtrlSpace = 0;
// Ctrl with a letter gives the letter's place in the alphabet, from 1 for A to 26 for Z; Ctrl+C,
// for example, is 3.
inline constexpr KeyCode KeyCtrlA = 1;
inline constexpr KeyCode KeyCtrlB = 2;
inline constexpr KeyCode KeyCtrlC = 3;
inline constexpr KeyCode KeyCtrlD = 4;
inline constexpr KeyCode KeyCtrlE = 5;
inline constexpr KeyCode KeyCtrlF = 6;
inline constexpr KeyCode KeyCtrlG = 7;
inline constexpr KeyCode KeyBackspace = 8;
inline constexpr KeyCode KeyCtrlH = 8;
inline constexpr KeyCode KeyTab = 9;
inline constexpr KeyCode KeyCtrlI = 9;
inline constexpr KeyCode KeyCtrlJ = 10;
inline constexpr KeyCode KeyCtrlK = 11;
inline constexpr KeyCode KeyCtrlL = 12;
inline constexpr KeyCode KeyEnter = 13;
inline constexpr KeyCode KeyCtrlM = 13;
inline constexpr KeyCode KeyCtrlN = 14;
inline constexpr KeyCode KeyCtrlO = 15;
inline constexpr KeyCode KeyCtrlP = 16;
inline constexpr KeyCode KeyCtrlQ = 17;
inline constexpr KeyCode KeyCtrlR = 18;
inline constexpr KeyCode KeyCtrlS = 19;
inline constexpr KeyCode KeyCtrlT = 20;
inline constexpr KeyCode KeyCtrlU = 21;
inline constexpr KeyCode KeyCtrlV = 22;
inline constexpr KeyCode KeyCtrlW = 23;
inline constexpr KeyCode KeyCtrlX = 24;
inline constexpr KeyCode KeyCtrlY = 25;
inline constexpr KeyCode KeyCtrlZ = 26;
inline constexpr KeyCode KeyEsc = 27;
inline constexpr KeyCode KeyCtrlBackslash = 28;
inline constexpr KeyCode KeyCtrlRsqBracket = 29;
inline constexpr KeyCode KeyCtrl6 = 30;
inline constexpr KeyCode KeyCtrlSlash = 31;
inline constexpr KeyCode KeySpace = 32;
// A second code for the Backspace key; a handler that edits text has to accept both 8 and 127.
inline constexpr KeyCode KeyBackspace2 = 127;
// Keys without a character count down from the top of the 16-bit range, from F1 at 65535 to the
// right arrow at 65514, so they stay clear of the control codes and of 127.
inline constexpr KeyCode KeyF1 = 65535;
inline constexpr KeyCode KeyF2 = 65534;
inline constexpr KeyCode KeyF3 = 65533;
inline constexpr KeyCode KeyF4 = 65532;
inline constexpr KeyCode KeyF5 = 65531;
inline constexpr KeyCode KeyF6 = 65530;
inline constexpr KeyCode KeyF7 = 65529;
inline constexpr KeyCode KeyF8 = 65528;
inline constexpr KeyCode KeyF9 = 65527;
inline constexpr KeyCode KeyF10 = 65526;
inline constexpr KeyCode KeyF11 = 65525;
inline constexpr KeyCode KeyF12 = 65524;
inline constexpr KeyCode KeyInsert = 65523;
inline constexpr KeyCode KeyDelete = 65522;
inline constexpr KeyCode KeyHome = 65521;
inline constexpr KeyCode KeyEnd = 65520;
inline constexpr KeyCode KeyPgup = 65519;
inline constexpr KeyCode KeyPgdn = 65518;
inline constexpr KeyCode KeyArrowUp = 65517;
inline constexpr KeyCode KeyArrowDown = 65516;
inline constexpr KeyCode KeyArrowLeft = 65515;
inline constexpr KeyCode KeyArrowRight = 65514;
// Mouse buttons and wheel steps travel in the same Key field as keys, so Type has to be checked
// first to know which kind of event it is.
inline constexpr KeyCode MouseLeft = 65512;
inline constexpr KeyCode MouseMiddle = 65511;
inline constexpr KeyCode MouseRight = 65510;
inline constexpr KeyCode MouseRelease = 65509;
inline constexpr KeyCode MouseWheelUp = 65508;
inline constexpr KeyCode MouseWheelDown = 65507;

enum Align : std::int64_t { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

enum BorderStyle : std::int64_t { BorderAuto = -1, BorderNone = 0, BorderThin = 1, BorderThick = 2 };

enum PackType : std::int64_t { Horizontal = 0, Vertical = 1 };
using Direction = PackType;

enum HitResult : std::int64_t {
    HitOutside = 0,
    HitInside = 1,
    HitBorder = 2,
    HitTop = 3,
    HitBottom = 4,
    HitRight = 5,
    HitLeft = 6,
    HitTopLeft = 7,
    HitTopRight = 8,
    HitBottomRight = 9,
    HitBottomLeft = 10,
    HitButtonClose = 11,
    HitButtonBottom = 12,
    HitButtonMaximize = 13,
};

// Numbered separately from HitResult, so a hit cannot simply be cast to a drag: HitLeft is 6,
// while DragResizeLeft is 2 and 6 here means DragResizeBottomRight. There is no value for a drag
// of the top edge alone.
enum DragType : std::int64_t {
    DragNone = 0,
    DragMove = 1,
    DragResizeLeft = 2,
    DragResizeRight = 3,
    DragResizeBottom = 4,
    DragResizeBottomLeft = 5,
    DragResizeBottomRight = 6,
    DragResizeTopLeft = 7,
    DragResizeTopRight = 8,
};

// A bit set of a window's title buttons.
using ViewButton = std::int64_t;
// Each button has its own bit, so sets are formed with | and tested with &: close plus maximize is
// 1 | 4 = 5. ButtonDefault is the empty set and has to be compared with ==, not tested with &.
inline constexpr ViewButton ButtonDefault = 0;
inline constexpr ViewButton ButtonClose = 1;
inline constexpr ViewButton ButtonBottom = 2;
inline constexpr ViewButton ButtonMaximize = 4;

enum ButtonShadow : std::int64_t { ShadowNone = 0, ShadowHalf = 1, ShadowFull = 2 };

enum TextElementType : std::int64_t {
    ElemPrintable = 0,
    ElemBackColor = 1,
    ElemTextColor = 2,
    ElemLineBreak = 3,
    ElemEndOfText = 4,
};

// As a scale factor: the control never takes spare space.
inline constexpr int Fixed = 0;
// As a width or height: let the constructor choose it.
inline constexpr int AutoSize = -1;
// As an argument: leave the setting unchanged.
inline constexpr int KeepValue = -1;

inline constexpr int DialogClosed = -1;
inline constexpr int DialogAlive = 0;
inline constexpr int DialogButton1 = 1;
inline constexpr int DialogButton2 = 2;
inline constexpr int DialogButton3 = 3;

// Colour numbers and style flags of a ColorAttr.
inline constexpr ColorAttr ColorDefault = 0;
// Colours are numbers and not bits, so they cannot be combined with each other: ColorRed |
// ColorGreen is 2 | 3 = 3, which is ColorGreen again.
inline constexpr ColorAttr ColorBlack = 1;
inline constexpr ColorAttr ColorRed = 2;
inline constexpr ColorAttr ColorGreen = 3;
inline constexpr ColorAttr ColorYellow = 4;
inline constexpr ColorAttr ColorBlue = 5;
inline constexpr ColorAttr ColorMagenta = 6;
inline constexpr ColorAttr ColorCyan = 7;
inline constexpr ColorAttr ColorWhite = 8;
// Style flags start at bit 9, above the colour numbers 1 to 8, so a flag can be or-ed onto a
// colour without changing it: ColorRed | AttrBold is 2 | 512 = 514.
inline constexpr ColorAttr AttrBold = 512;
inline constexpr ColorAttr AttrUnderline = 1024;
inline constexpr ColorAttr AttrReverse = 2048;
inline constexpr ColorAttr ColorBlackBold = ColorBlack | AttrBold;
inline constexpr ColorAttr ColorRedBold = ColorRed | AttrBold;
inline constexpr ColorAttr ColorGreenBold = ColorGreen | AttrBold;
inline constexpr ColorAttr ColorYellowBold = ColorYellow | AttrBold;
inline constexpr ColorAttr ColorBlueBold = ColorBlue | AttrBold;
inline constexpr ColorAttr ColorMagentaBold = ColorMagenta | AttrBold;
inline constexpr ColorAttr ColorCyanBold = ColorCyan | AttrBold;
inline constexpr ColorAttr ColorWhiteBold = ColorWhite | AttrBold;

// An error value: empty on success, otherwise a message.
using Error = std::string;

// Every input and every notification. Passed and stored by value.
struct Event {
    // Defaults to EventKey, which is 0, so code that fills in only other fields produces a key
    // event by type.
    EventType Type = EventKey;
    std::uint8_t Mod = 0;
    std::string Msg;
    std::int64_t X = 0;
    std::int64_t Y = 0;
    Error Err;
    KeyCode Key = 0;
    // Signed and 32 bits wide, enough for every Unicode code point; 0 means that the event carries
    // no character.
    std::int32_t Ch = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    Control* Target = nullptr;  // non-owning
};

// An event with only its kind set.
inline Event BareEvent(EventType type) {
    Event ev;
    ev.Type = type;
    return ev;
}

}  // namespace panekit
