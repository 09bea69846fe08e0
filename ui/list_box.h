#pragma once

#include <QListWidget>

namespace VornicEditor
{

// The window's list boxes. A click where there is no row (below the last one), or a drag that
// ends there, keeps the selection: Qt's views would clear it, and Apply would then quietly do
// nothing while the caption still names the entry.
class ListBox final : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

} // namespace VornicEditor
