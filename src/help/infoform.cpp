/*
 * Builds and shows the program's About box, a non-modal dialog that deletes itself when closed.
 * Its children are laid out with TwipsRect, in the same units as DesignClientWidth and
 * DesignClientHeight. Help::ShowInfoForm reuses a visible box or creates one and calls Load, which
 * places it on the screen by a guessed frame; event() places it again once the real frame is
 * known. Every button goes through ButtonClicked by its index (0 mail, 1 update query, 3 close),
 * and the static helpers pass straight on to the Help::InfoBox functions.
 */
#include "help/infoform.h"

#include "help/clickaction.h"
#include "help/help.h"
#include "help/infobox.h"
#include "help/makersite.h"
#include "help/pictures.h"
#include "help/shellopener.h"
#include "help/weblinks.h"
#include "util/programname.h"
#include "util/twips.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

void makeBold(QWidget* widget) {
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

} // namespace

InfoForm::InfoForm(ShellOpener& opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , opener_(opener) {
    setObjectName(QStringLiteral("InfoForm"));
    // Closing deletes the box later, not at once, which is why ShowInfoForm counts only visible
    // boxes.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(Help::ProgramIcon());
    QFont designFont = font();
    // Children without a font of their own take this 8-point font; the text label sets Arial 9.75
    // instead.
    designFont.setPointSize(8);
    setFont(designFont);
    setFixedSize(TwipsToPixels(DesignClientWidth), TwipsToPixels(DesignClientHeight));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(TwipsRect(90, 60, 1245, 5595));
    image1_->setPixmap(Help::Picture(QStringLiteral("infocolumn.png")));
    image1_->setScaledContents(true);
    // The pointer is a small computer mouse whose cable end points at the spot.
    image1_->setCursor(QCursor(Help::Picture(QStringLiteral("mousecursor.png")), 16, 1));
    image1_->setToolTip(QStringLiteral("Klicken Sie hier, um weitere Programme von ") +
                        OrganisationName() + QStringLiteral(" kennenzulernen."));
    // The picture and the text label both open the maker's home page when clicked.
    Help::OnClick(image1_, [this] { Help::OpenHomePage(opener_); });

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label0"));
    label_->setGeometry(TwipsRect(1440, 60, 7815, 4425));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9.75);
    label_->setFont(arial);
    // Plain text, so nothing InfoText returns is read as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Help::OnClick(label_, [this] { Help::OpenHomePage(opener_); });

    auto* frame1 = new QWidget(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(TwipsRect(1440, 4560, 7935, 1155));

    auto* line1 = new QFrame(frame1);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    line1->setGeometry(0, 0, frame1->width(), 2);

    // The number given to addLinkButton is the index ButtonClicked receives: the update button
    // sends 1 and the mail button 0. The caption numbers only name the labels.
    QPushButton* updateButton = addLinkButton(1, 150, frame1);
    addCaption(0, QStringLiteral("Bei Ordovia nach neuerer &Version dieses Tools suchen"), 150,
               updateButton, frame1);
    QPushButton* mailButton = addLinkButton(0, 480, frame1);
    addCaption(
        2, QStringLiteral("Eine &E-Mail an Ordovia schreiben / Tel.: ") + Help::MakerPhoneText(),
        480, mailButton, frame1);

    auto* ok = new QPushButton(QStringLiteral("OK"), frame1);
    ok->setObjectName(QStringLiteral("Btn3"));
    ok->setGeometry(TwipsRect(6660, 570, 1170, 495));
    makeBold(ok);
    // Link buttons are not auto-default, so Enter presses OK even while a link button has the
    // focus.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { ButtonClicked(3); });

    QWidget::setTabOrder(updateButton, mailButton);
    QWidget::setTabOrder(mailButton, ok);
    // The focus starts on the update link, which is first in the tab order set above.
    updateButton->setFocus();
}

QPushButton* InfoForm::addLinkButton(int index, int top, QWidget* frame) {
    auto* button = new QPushButton(QStringLiteral(">>"), frame);
    button->setObjectName(QStringLiteral("Btn") + QString::number(index));
    button->setGeometry(TwipsRect(0, top, 600, 255));
    button->setAutoDefault(false);
    makeBold(button);
    connect(button, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    return button;
}

// A caption's access key moves the focus to its button, as the next control in the tab order.
QLabel* InfoForm::addCaption(int index, const QString& caption, int top, QPushButton* buddy,
                             QWidget* frame) {
    auto* label = new QLabel(caption, frame);
    label->setObjectName(QStringLiteral("Label1_") + QString::number(index));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(TwipsRect(720, top, 5880, 255));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    // The mail caption ends in the telephone number of the build's settings, which may be
    // long: it may take a second line, down to the foot of the link area, rather than run
    // under the OK button.
    if (label->sizeHint().width() > label->width()) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(0, 1, 0, 0);
        label->setGeometry(TwipsRect(720, top, 5880, 1155 - top));
    }
    return label;
}

// Call this before show(): it moves the box while it is still unframed, and it keeps the screen so
// that event() can place the box again.
void InfoForm::Load(const QRect& screen, const QMargins& expectedFrame) {
    screen_ = screen;
    const QMargins frame = FrameOf(this);
    // A null frame means the window manager has not framed the box yet; the caller's expected
    // frame is used until then.
    awaitingFrame_ = frame.isNull();
    placedFrame_ = awaitingFrame_ ? expectedFrame : frame;
    move(PlacementOn(screen, size(), placedFrame_));
    setWindowTitle(QStringLiteral("Info über ") + ProgramName());
    label_->setText(InfoText(BracketedVersion()));
}

// The window manager frames the box once it is shown; a frame other than the one expected
// would leave the box off centre, so it is placed again, once, before the user can take it
// by its title bar.
bool InfoForm::event(QEvent* event) {
    // The base class handles the event first, so the frame geometry read below is already updated.
    const bool result = QDialog::event(event);
    if (awaitingFrame_ && (event->type() == QEvent::Show || event->type() == QEvent::Move ||
                           event->type() == QEvent::Resize)) {
        const QMargins frame = FrameOf(this);
        if (!frame.isNull()) {
            // Cleared as soon as a frame is known, so later moves, including the user's own, never
            // trigger another placement; when the guess was right the box is not moved.
            awaitingFrame_ = false;
            if (frame != placedFrame_) {
                placedFrame_ = frame;
                move(PlacementOn(screen_, size(), frame));
            }
        }
    }
    return result;
}

QPoint InfoForm::PlacementOn(const QRect& screen, const QSize& clientSize, const QMargins& frame) {
    return Help::InfoBoxPlacementOn(screen, clientSize, frame);
}

// Each margin is the gap between frameGeometry and geometry. Example: client at (8,31) of size
// 800x600 inside an outer rectangle at (0,0) of size 816x639 gives left 8, top 31, right 815 - 807
// = 8 and bottom 638 - 630 = 8.
QMargins InfoForm::FrameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QString InfoForm::BracketedVersion() {
    return Help::InfoBoxBracketedVersion();
}

QString InfoForm::BracketedVersion(int major, int minor, int revision) {
    return Help::InfoBoxBracketedVersion(major, minor, revision);
}

QString InfoForm::InfoText(const QString& bracketedVersion) {
    return Help::InfoBoxText(bracketedVersion);
}

QString InfoForm::MailLink(const QString& bracketedVersion, const QString& systemVersion) {
    return Help::InfoBoxMailLink(bracketedVersion, systemVersion);
}

// The mail link carries this program's version and the system version. Any index other than 0, 1
// and 3 does nothing.
void InfoForm::ButtonClicked(int index) {
    switch (index) {
    case 0:
        Help::ShellOpen(opener_, MailLink(BracketedVersion(), Help::WindowsVersionText()),
                        Help::ShowDefault);
        break;
    case 1:
        Help::OpenUpdateQuery(opener_);
        break;
    case 3:
        close();
        break;
    default:
        break;
    }
}

namespace Help {

// If several visible boxes are found, the last direct child found is the one used.
InfoForm* ShowInfoForm(QWidget* owner, ShellOpener& opener) {
    // A box that was closed is hidden until its deletion comes round: it does not count.
    InfoForm* form = nullptr;
    for (InfoForm* child : owner->findChildren<InfoForm*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            form = child;
    if (!form) {
        form = new InfoForm(opener, owner);
        // Falls back to the primary screen when the owner has none. If there is no screen at all,
        // an empty QRect is passed on.
        const QScreen* screen =
            owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        // The box gets a frame like the main window's: until its own is known, that one counts.
        form->Load(screen ? screen->geometry() : QRect(), InfoForm::FrameOf(owner->window()));
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

} // namespace Help
