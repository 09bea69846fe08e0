#include "ui/control_table.h"

#include "patch/catalogue.h"
#include "ui/colour_contrast.h"
#include "ui/form_font.h"
#include "ui/list_box.h"
#include "ui/value_box.h"
#include "ui/zoom_picture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace VornicEditor
{
namespace
{

QColor textColour(ControlColour colour)
{
    switch (colour) {
    case ControlColour::Highlight:
        return QApplication::palette().color(QPalette::Highlight);
    case ControlColour::ApplyGreen:
        return {0, 192, 0};
    case ControlColour::LightCyan:
        return {0xE0, 0xFF, 0xFF};
    case ControlColour::Window:
    case ControlColour::WhiteBack:
        break;
    }
    return {};
}

// The face of a button under Qt's own light palette, the desktop's default theme.
constexpr QColor kLightThemeFace(0xEF, 0xEF, 0xEF);

// The face of a button whose text has a colour of its own: the desktop's, unless the text reads
// worse on it than on a light theme's face, and too badly to read (under a dark desktop palette
// the blue Highlight on a dark grey face). Then the style's own standard face, when the text
// reads there; and when that is dark too, as a dark style's is, the light theme's face. A text
// that reads as well as it does on a light face (the green of "Apply" on dark grey) keeps the
// desktop's face.
QColor readableFace(const QColor& text, const QColor& desktopFace)
{
    const double asOnALightFace = std::min(kReadableContrast, contrastRatio(text, kLightThemeFace));
    for (const QColor& face :
         {desktopFace, QApplication::style()->standardPalette().color(QPalette::Button)})
        if (contrastRatio(text, face) >= asOnALightFace)
            return face;
    return kLightThemeFace;
}

// A dark style may paint a button's face in colours of its own, whatever the palette says: a
// button whose face had to change is painted as the light theme paints one, by Qt's own
// style, which takes the face from the palette. One instance serves every such button.
QStyle* lightThemeStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        style->setParent(qApp);
    }
    return style;
}

// The frame the style draws around a focused button, from the palette's highlight: Fusion's
// (also the light theme's stand-in for a dark style's faces) darkens it by a fifth, and brings
// one brighter than 160 down to that lightness.
QColor focusFrameOf(const QColor& highlight)
{
    QColor frame = highlight.darker(125);
    if (frame.value() > 160)
        frame.setHsl(frame.hslHue(), frame.hslSaturation(), 160);
    return frame;
}

// How well the focus frame drawn from a highlight reads: on the button's face or on the window
// around it, whichever is worse.
double focusFrameReading(const QColor& highlight, const QColor& face, const QColor& behind)
{
    const QColor frame = focusFrameOf(highlight);
    return std::min(contrastRatio(frame, face), contrastRatio(frame, behind));
}

// The shades of a highlight lie on a grid of saturations (its own, then 4 less each step) and
// values (0, 2, ... 254); the distance of one is how far its value lies from the highlight's
// plus how much saturation it gave up. These are the shades at one distance, in the grid's own
// order: more saturated first, then darker first.
std::vector<QColor> shadesAt(int distance, const QColor& hsv)
{
    std::vector<QColor> shades;
    const int saturation = hsv.hsvSaturation(), value = hsv.value();
    for (int less = 0; less <= std::min(distance, saturation); less += 4) {
        const int away = distance - less;
        const std::array<int, 2> values{value - away, value + away};
        for (std::size_t i = 0; i < (away == 0 ? 1U : 2U); ++i)
            if (values[i] >= 0 && values[i] <= 254 && values[i] % 2 == 0)
                shades.push_back(QColor::fromHsv(hsv.hsvHue(), saturation - less, values[i]));
    }
    return shades;
}

// Where no shade of the grid reads: the one that reads best, the first of the grid among
// equals, or the highlight itself when none reads better.
QColor bestReadingShade(const QColor& highlight, const QColor& face, const QColor& behind)
{
    const QColor hsv = highlight.toHsv();
    QColor best = highlight;
    double bestReading = focusFrameReading(highlight, face, behind);
    for (int less = 0; less <= hsv.hsvSaturation(); less += 4)
        for (int value = 0; value <= 254; value += 2) {
            const QColor shade = QColor::fromHsv(hsv.hsvHue(), hsv.hsvSaturation() - less, value);
            const double reading = focusFrameReading(shade, face, behind);
            best = reading > bestReading ? shade : best;
            bestReading = std::max(reading, bestReading);
        }
    return best;
}

// The highlight for a button whose focus frame reads against both its face and the window
// around it: the desktop's own when its frame does, else the shade of it nearest in brightness
// and colourfulness whose frame does, or, where none does, whose frame reads best. The shades
// are tried nearest first, so the first that reads is the one a search of the whole grid would
// pick: a few hundred shades instead of eight thousand, each costing colour conversions and
// powers, as every coloured button is made.
QColor searchFocusHighlight(const QColor& highlight, const QColor& face, const QColor& behind)
{
    if (focusFrameReading(highlight, face, behind) >= kReadableContrast)
        return highlight;
    const QColor hsv = highlight.toHsv();
    for (int distance = 0; distance <= 255 + hsv.hsvSaturation(); ++distance)
        for (const QColor& shade : shadesAt(distance, hsv))
            if (focusFrameReading(shade, face, behind) >= kReadableContrast)
                return shade;
    return bestReadingShade(highlight, face, behind);
}

// The buttons of one colour all ask the same: the answer is worked out once.
QColor readableFocusHighlight(const QColor& highlight, const QColor& face, const QColor& behind)
{
    struct Asked {
        QColor highlight, face, behind, answer;
    };
    static std::vector<Asked> answers;
    for (const Asked& asked : answers)
        if (asked.highlight == highlight && asked.face == face && asked.behind == behind)
            return asked.answer;
    answers.push_back({highlight, face, behind, searchFocusHighlight(highlight, face, behind)});
    return answers.back().answer;
}

// A control that sets one of its colours sets the colour it is read against too, so that no
// desktop palette can make its text vanish.
void setColour(QWidget* control, ControlColour colour)
{
    if (colour == ControlColour::Window)
        return;
    QPalette palette = control->palette();
    if (colour == ControlColour::WhiteBack) {
        control->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
    } else {
        palette.setColor(QPalette::ButtonText, textColour(colour));
        palette.setColor(QPalette::WindowText, textColour(colour));
        if (qobject_cast<QPushButton*>(control)) {
            const QColor desktopFace = palette.color(QPalette::Button);
            const QColor face = readableFace(textColour(colour), desktopFace);
            palette.setColor(QPalette::Button, face);
            if (face != desktopFace)
                control->setStyle(lightThemeStyle());
            // Only the frame of the focus takes the highlight: the unfocused look stays.
            palette.setColor(QPalette::Highlight,
                             readableFocusHighlight(palette.color(QPalette::Highlight), face,
                                                    palette.color(QPalette::Window)));
        }
    }
    control->setPalette(palette);
}

ListBox* makeList(QWidget& window, PatchList list, int width)
{
    auto* box = new ListBox(&window);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setSortingEnabled(false);
    box->setUniformItemSizes(true);
    // A long item is cut at the edge rather than scrolled sideways.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const PatchEntry& entry : entriesOf(list)) {
        auto* item = new QListWidgetItem(QString::fromUtf8(entry.itemText), box);
        item->setSizeHint(QSize(width, 16));
    }
    // A dark style may draw the rows of a list that has not had the focus yet in its inactive
    // text colour, too faint on its base to read well (Adwaita-Dark's grey): the active text
    // colour stands in for it there. A palette whose inactive text reads is left as it is.
    QPalette palette = box->palette();
    if (contrastRatio(palette.color(QPalette::Inactive, QPalette::Text),
                      palette.color(QPalette::Inactive, QPalette::Base)) < kSmallTextContrast) {
        palette.setColor(QPalette::Inactive, QPalette::Text,
                         palette.color(QPalette::Active, QPalette::Text));
        box->setPalette(palette);
    }
    return box;
}

// The link's colour goes on the link itself: a label's links take the application's link
// colour, not the label's palette.
QString linkText(const QString& text, ControlColour colour)
{
    QString style = QStringLiteral("text-decoration: underline");
    if (colour != ControlColour::Window)
        style.prepend(QStringLiteral("color: %1; ").arg(textColour(colour).name()));
    return QStringLiteral("<a href=\"%1\" style=\"%2\">%1</a>").arg(text.toHtmlEscaped(), style);
}

QWidget* makeControl(QWidget& window, const ControlRow& row)
{
    const QString text = QString::fromUtf8(row.text);
    QWidget* control = nullptr;
    switch (row.kind) {
    case ControlKind::Button:
        control = new QPushButton(text, &window);
        break;
    case ControlKind::Label:
        control = new QLabel(text, &window);
        break;
    case ControlKind::LinkLabel: {
        auto* label = new QLabel(&window);
        label->setText(linkText(text, row.colour));
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        control = label;
        break;
    }
    case ControlKind::CharactersList:
    case ControlKind::PhysicsList:
        control = makeList(window,
                           row.kind == ControlKind::PhysicsList ? PatchList::Physics
                                                                : PatchList::Characters,
                           row.place.width);
        break;
    case ControlKind::NumericUpDown: {
        auto* box = new ValueBox(&window);
        box->setRange(0, kLargestPatchValue);
        box->setSingleStep(1);
        control = box;
        break;
    }
    case ControlKind::PictureBox: {
        auto* picture = new ZoomPicture(&window);
        // The windows' own pictures are all animated GIFs.
        picture->load(
            QStringLiteral(":/%1/%2.Image").arg(window.objectName(), QLatin1String(row.name)),
            "gif");
        control = picture;
        break;
    }
    case ControlKind::Placeholder:
        control = new QWidget(&window);
        control->setMinimumSize(20, 20);
        control->hide();
        break;
    }

    control->setObjectName(QLatin1String(row.name));
    control->setAccessibleName(
        row.spokenName
            ? QCoreApplication::translate(window.metaObject()->className(), row.spokenName)
            : text);
    if (row.points > 0)
        control->setFont(controlFont(row.points));
    if (row.kind != ControlKind::LinkLabel)
        setColour(control, row.colour);
    if (row.place.width > 0) {
        control->setGeometry(row.place.x, row.place.y, row.place.width, row.place.height);
    } else {
        control->move(row.place.x, row.place.y);
        control->adjustSize();
    }
    if (!row.tabStop)
        control->setFocusPolicy(Qt::NoFocus);
    else if (!(control->focusPolicy() & Qt::TabFocus)) // a link label
        control->setFocusPolicy(Qt::StrongFocus);
    return control;
}

} // namespace

QWidget* makeControls(QWidget& window, std::span<const ControlRow> rows)
{
    std::vector<QWidget*> controls;
    std::vector<std::pair<int, QWidget*>> tabStops;
    for (const ControlRow& row : rows) {
        controls.push_back(makeControl(window, row));
        if (row.tabStop)
            tabStops.emplace_back(row.tabIndex, controls.back());
    }

    // The first row in front: raised last.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        (*it)->raise();

    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
    return tabStops.empty() ? nullptr : tabStops.front().second;
}

} // namespace VornicEditor
