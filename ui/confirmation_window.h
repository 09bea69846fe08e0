// The small window that tells the user an Apply landed. Each confirming Apply opens one of
// its own; it holds no data and never touches the ROM image.
#pragma once

#include "ui/shell.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace VornicEditor
{

class ZoomPicture;

class MyForm1 final : public QWidget
{
    Q_OBJECT

public:
    explicit MyForm1(Shell& shell = desktopShell(), QWidget* parent = nullptr);
    ~MyForm1() override;

    // Where the link leads.
    static QUrl linkAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitializeComponent();
    void linkLabel1_LinkClicked();

    Shell& shell_;
    QLabel* linkLabel1 = nullptr;
    ZoomPicture* pictureBox1 = nullptr;
    QLabel* label1 = nullptr;
};

} // namespace VornicEditor
