#pragma once

class QWidget;

namespace VornicEditor
{

// Makes Enter and Return click whichever of the window's push buttons has the focus, as they
// do in a dialog; Space already does. The window gets no default button: Enter acts only on
// the focused control. Call it once the window's buttons exist.
void clickFocusedButtonsOnEnter(QWidget& window);

} // namespace VornicEditor
