#pragma once

class QWidget;

namespace zolt::desktop {

// The dynamic property a form gives a control (or the window itself) to name
// the entry of the text table its caption comes from.
inline constexpr char kTextNumber[] = "textNumber";

// Sets the caption of the window and of each control in it that carries a
// text number: the window's title, a group box's title, the text of a button,
// label or edit box. Controls without the property keep what they have;
// windows inside it (their own dialogs) are left to their own load.
void ApplyTextTable(QWidget* window);

} // namespace zolt::desktop
