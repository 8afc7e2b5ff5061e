/*
 * Builds the main window's widgets at their design geometry, giving each the object name that
 * other code looks it up by (the proportional layout finds Frame2 to Frame6, LV and T this way).
 * Every command button goes through addButton, which files it in buttons_ under its index and
 * sends its clicks to ButtonClicked with that index. createControls has to run before setTabOrder,
 * which reads buttons_, lv_, t_ and timeOutLst_, and list_ and log_ must already exist because the
 * list view and the log view are bound to them here. The clock timer starts at once; the tick
 * timer is only set up here.
 */
#include "shell/form1.h"

#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "session/protocollogview.h"
#include "session/sessiondisplay.h"
#include "shell/captionedframe.h"
#include "shell/selectionbuttons.h"
#include "util/twips.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

// The main window's controls at their design geometry, in twips relative to their container.

namespace {

// Qt passes a widget's font on to its children, so every control inside a bold frame starts out
// bold; useNormalFont undoes that for them.
CaptionedFrame* captionedFrame(const QString& caption, QWidget* parent) {
    auto* frame = new CaptionedFrame(caption, parent);
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    return frame;
}

// Controls inside a bold frame keep the ordinary font; only the caption is bold.
void useNormalFont(QWidget* widget) {
    QFont normal = widget->font();
    normal.setBold(false);
    widget->setFont(normal);
}

QWidget* plainFrame(QWidget* parent) {
    return new QWidget(parent);
}

} // namespace

void Form1::createControls() {
    frame2_ = captionedFrame(ListFrameCaption(), this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    // 9255 twips wide at left 60 leaves 60 twips on each side of the 9375-twip design width.
    frame2_->setGeometry(TwipsRect(60, 60, 9255, 3195));

    lv_ = new MessageListView(frame2_);
    lv_->setObjectName(QStringLiteral("LV"));
    useNormalFont(lv_);
    // The top of 240 leaves room for the frame's caption above the list.
    lv_->setGeometry(TwipsRect(120, 240, 9015, 2415));
    // The view shows list_ directly, so list_ must be made before createControls runs.
    lv_->setModel(list_);

    // Frame4 sits inside Frame2 just below the list: the list ends at 240 + 2415 = 2655 and Frame4
    // starts at 2760.
    frame4_ = plainFrame(frame2_);
    frame4_->setObjectName(QStringLiteral("Frame4"));
    useNormalFont(frame4_);
    frame4_->setGeometry(TwipsRect(120, 2760, 9015, 315));

    // Its top of 3360 is Frame2's bottom (60 + 3195) plus a 105-twip gap.
    frame3_ = captionedFrame(QStringLiteral("Kommunikationsprotokoll"), this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    frame3_->setGeometry(TwipsRect(60, 3360, 9255, 1515));

    t_ = new ProtocolLogView(frame3_);
    t_->setObjectName(QStringLiteral("T"));
    useNormalFont(t_);
    t_->setGeometry(TwipsRect(120, 240, 9015, 1095));
    t_->setLog(log_);

    frame5_ = plainFrame(this);
    frame5_->setObjectName(QStringLiteral("Frame5"));
    // Left 3660 plus width 5655 ends at 9315, the same right edge as Frame2 (60 + 9255).
    frame5_->setGeometry(TwipsRect(3660, 4980, 5655, 855));

    frame6_ = plainFrame(this);
    frame6_->setObjectName(QStringLiteral("Frame6"));
    frame6_->setGeometry(TwipsRect(60, 4980, 3195, 855));

    tickBar_ = new QProgressBar(frame6_);
    tickBar_->setObjectName(QStringLiteral("TickBar"));
    tickBar_->setGeometry(TwipsRect(0, 0, 1380, 315));
    tickBar_->setToolTip(QStringLiteral("Zeit bis Time-Out"));
    tickBar_->setTextVisible(false);
    // In Qt a range of 0 to 0 makes the bar show a busy indicator instead of a fill level.
    tickBar_->setRange(0, 0);
    tickBar_->setValue(0);

    label1_ = new QLabel(QStringLiteral("Time out (min)"), frame6_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(TwipsRect(1380, 0, 1215, 315));
    label1_->setAlignment(Qt::AlignCenter);

    timeOutLst_ = new QComboBox(frame6_);
    timeOutLst_->setObjectName(QStringLiteral("TimeOutLST"));
    timeOutLst_->setGeometry(TwipsRect(2580, 0, 495, 315));
    timeOutLst_->setEditable(false);

    image1_ = new QLabel(frame6_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(TwipsRect(0, 450, 1365, 405));
    image1_->setCursor(Qt::PointingHandCursor);

    image2_ = new QLabel(frame6_);
    image2_->setObjectName(QStringLiteral("Image2"));
    image2_->setGeometry(TwipsRect(2070, 510, 1380, 525));
    image2_->setCursor(Qt::PointingHandCursor);

    addButton(0, QStringLiteral("Bei &POP3-Server anmelden"), frame5_, 0, 0, 3015, 375);
    // Deleting starts disabled; no marked mail can exist before log-on.
    addButton(1, QStringLiteral("Markierte Mails &löschen"), frame5_, 0, 480, 3015, 375)
        ->setEnabled(false);
    addButton(20, QStringLiteral("&Info"), frame5_, 3420, 0, 1035, 375);
    addButton(21, QStringLiteral("&Hilfe"), frame5_, 4560, 0, 1095, 375);
    addButton(22, QStringLiteral("&Ende"), frame5_, 3420, 480, 2235, 375);

    // The five selection buttons use a 6.75-point Arial so that their long captions fit the
    // 300-twip height.
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(6.75);
    // Every selection button sits at the top of Frame4 (315 twips high), at the left and width its
    // table entry gives.
    for (const SelectionButton& b : SelectionButtons)
        addButton(b.index, QString::fromUtf8(b.caption), frame4_, b.left, 0, b.width, 300)
            ->setFont(small);

    sbar_ = new QStatusBar(this);
    sbar_->setObjectName(QStringLiteral("Sbar"));
    sbar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(sbar_);
    statusPanel_->setObjectName(QStringLiteral("SbarPanel1"));
    statusPanel_->setTextFormat(Qt::PlainText);
    // Together with stretch 1 below, the status text takes at least 6180 twips and all the width
    // the two fixed 1440-twip panels leave.
    statusPanel_->setMinimumWidth(TwipsToPixels(6180));
    timePanel_ = new QLabel(sbar_);
    timePanel_->setObjectName(QStringLiteral("SbarPanel2"));
    timePanel_->setAlignment(Qt::AlignCenter);
    timePanel_->setFixedWidth(TwipsToPixels(1440));
    datePanel_ = new QLabel(sbar_);
    datePanel_->setObjectName(QStringLiteral("SbarPanel3"));
    datePanel_->setAlignment(Qt::AlignCenter);
    datePanel_->setFixedWidth(TwipsToPixels(1440));
    sbar_->addWidget(statusPanel_, 1);
    sbar_->addPermanentWidget(timePanel_);
    sbar_->addPermanentWidget(datePanel_);

    // The time and date panels keep themselves current.
    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("SbarClock"));
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Form1::updateClock);
    clock_->start();
    // The first timeout comes only after a second, so the panels are filled now to avoid a blank
    // first second.
    updateClock();

    tick_ = new QTimer(this);
    tick_->setObjectName(QStringLiteral("Tick"));
    tick_->setInterval(1000);
    // It counts the seconds of a wait: a coarse timer may fire a twentieth early or late.
    tick_->setTimerType(Qt::PreciseTimer);
}

QPushButton* Form1::addButton(int index, const QString& caption, QWidget* container, int left,
                              int top, int width, int height) {
    auto* button = new QPushButton(caption, container);
    // The object name is "Btn" followed by the index, for example "Btn20" for the Info button.
    button->setObjectName(QStringLiteral("Btn") + QString::number(index));
    button->setGeometry(TwipsRect(left, top, width, height));
    button->setAutoDefault(false);
    // The lambda captures the index by value, so each button reports its own index.
    connect(button, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    // A second button with an index already used would take over the map's entry.
    buttons_.insert(index, button);
    return button;
}

void Form1::setTabOrder() {
    QList<QWidget*> order = {buttons_[0],  buttons_[1],  buttons_[20],
                             buttons_[21], buttons_[22], lv_};
    for (const SelectionButton& b : SelectionButtons)
        order << buttons_[b.index];
    order << t_ << timeOutLst_;
    // Each control is linked to the one before it, which makes a single chain in the order listed
    // above.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    // Hours use the 24-hour form (HH).
    timePanel_->setText(now.toString(QStringLiteral("HH:mm")));
    datePanel_->setText(now.toString(QStringLiteral("dd.MM.yyyy")));
}

// The status bar docks itself at the bottom edge, over the whole width.
void Form1::dockStatusBar() {
    // No layout places the status bar, so this has to run again whenever the window's height or
    // width changes.
    const int barHeight = TwipsToPixels(315);
    sbar_->setGeometry(0, height() - barHeight, width(), barHeight);
}
