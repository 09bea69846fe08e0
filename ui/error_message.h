#pragma once

class QString;
class QWidget;

namespace VornicEditor
{

// Shows text in an error message box over parent without blocking: the box is window-modal,
// returns at once and deletes itself when closed. Its object name is "errorMessage".
void showError(QWidget* parent, const QString& text);

// The same for what the user should hear after a change that landed, such as an interrupted
// earlier change whose bytes were put back first. Its object name is "noticeMessage".
void showNotice(QWidget* parent, const QString& text);

} // namespace VornicEditor
