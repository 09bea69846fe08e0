// Drives the editor's windows as a user would: finds controls by their names, clicks, types
// and walks the tab order with the keyboard. Shared by the window tests.
#pragma once

#include "ui/value_box.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QToolTip>
#include <QWidget>

namespace VornicTest
{

// A control by its name; a missing one ends the test run, since nothing after it could pass.
template <typename T = QWidget> T* control(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

inline void click(QWidget& window, const char* name)
{
    QTest::mouseClick(control(window, name), Qt::LeftButton);
}

inline void clickRow(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types into the value box as a user would: select what is there, type, leave with Enter.
inline void typeValue(QWidget& window, const QString& text)
{
    auto* box = control<VornicEditor::ValueBox>(window, "numericUpDown1");
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
        // QTest names only ASCII keys: any other character comes as a key event with its text,
        // as a keyboard of its script sends it.
        if (c.unicode() < 0x80)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(box, Qt::Key_Return);
}

// The error message shown over parent, if there is one.
inline QMessageBox* errorMessage(QWidget& parent)
{
    return parent.findChild<QMessageBox*>(QStringLiteral("errorMessage"));
}

// The names of the window's controls in the order the Tab key visits them, starting on first
// and stopping when the walk comes back to it or after limit steps. A focus inside a control
// (the value box's line edit) counts as the control's. An empty name means that focus left
// the window's controls; the walk stops there.
inline QStringList tabWalk(QWidget& window, QWidget* first, int limit = 30)
{
    QStringList names;
    first->setFocus();
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        while (focused && focused->parentWidget() != &window)
            focused = focused->parentWidget();
        if (!focused) {
            names << QString();
            break;
        }
        if (!names.isEmpty() && focused->objectName() == names.first())
            break;
        names << focused->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return names;
}

// Opens the tooltip of widget at pos as the toolkit does when the mouse rests there.
inline QString tooltipAt(QWidget* widget, QPoint pos)
{
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return QToolTip::text();
}

inline QString rowTooltip(QListWidget* list, int row)
{
    return tooltipAt(list->viewport(), list->visualItemRect(list->item(row)).center());
}

} // namespace VornicTest
