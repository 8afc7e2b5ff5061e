// The About box: its controls, texts, placement on small and large screens, its links, and one
// box at a time.

#include "help/infoform.h"
#include "help/makersite.h"
#include "help/weblinks.h"
#include "support/designgeometry.h"
#include "support/fakeshellopener.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

QString Host() {
    return Help::MakerSiteHost();
}

// This is the last sentence of the info text, ending in the maker's host name. infoText and
// loadFillsCaptionAndText both use it, so they compare against the same tail.
QString ClosingSentence() {
    return QStringLiteral("Verbesserungsvorschläge sind gerne willkommen. Weitere interessante "
                          "Tools und Infos finden Sie auf unserer Web-Site unter ") +
           Host();
}

// The next control the Tab key reaches.
QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    // Widgets without Tab focus are skipped. If no widget has it, the chain comes round to the
    // start and the widget itself is returned.
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// The window lies in the middle of the screen: its gaps to opposite edges differ by at most
// the pixel an odd difference leaves over.
bool Centred(const QRect& window, const QRect& screen) {
    const int left = window.left() - screen.left();
    const int right = screen.right() - window.right();
    const int top = window.top() - screen.top();
    const int bottom = screen.bottom() - window.bottom();
    // Example: an 800 by 600 screen and a 635 by 413 frame leave 165 pixels across. The left gap
    // is 82 and the right gap is 799 - 716 = 83, which differ by 1 and still count as centred.
    return qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1;
}

QString Describe(const QWidget& window, const QRect& screen) {
    QString text;
    // Streams the frame, client and screen rectangles through QDebug into the string, which
    // becomes the failure message of the centring checks.
    QDebug(&text) << "frame" << window.frameGeometry() << "client" << window.geometry() << "screen"
                  << screen;
    return text;
}

} // namespace

class TestInfoForm : public QObject {
    Q_OBJECT

private slots:
    void controlsAtDesignGeometry_data();
    void controlsAtDesignGeometry();
    void fixedDialog();
    void captions();
    void infoText_data();
    void infoText();
    void loadFillsCaptionAndText();
    void mailLink_data();
    void mailLink();
    void placement_data();
    void placement();
    void centredByItsOwnFrame_data();
    void centredByItsOwnFrame();
    void placedByTheOwnersFrame();
    void clicks_data();
    void clicks();
    void okCloses();
    void tabOrderAndAccessKeys();
    void oneBoxAtATime();
    void reopenedBoxIsPlacedAnew();
    void notModal();
};

// Each row gives a control's object name, the widget it must sit in and four numbers from the
// designed form, which CheckDesignGeometry then checks against the constructed form.
void TestInfoForm::controlsAtDesignGeometry_data() {
    AddDesignGeometryColumns();
    const auto row = AddDesignGeometryRow;
    row("Image1", "InfoForm", 90, 60, 1245, 5595);
    row("Label0", "InfoForm", 1440, 60, 7815, 4425);
    row("Frame1", "InfoForm", 1440, 4560, 7935, 1155);
    row("Btn1", "Frame1", 0, 150, 600, 255);
    row("Btn3", "Frame1", 6660, 570, 1170, 495);
}

void TestInfoForm::controlsAtDesignGeometry() {
    FakeShellOpener opener;
    InfoForm form(opener);
    CheckDesignGeometry(form);
}

void TestInfoForm::fixedDialog() {
    FakeShellOpener opener;
    InfoForm form(opener);
    // 627 by 385 is the same client size that placement passes to PlacementOn. Equal minimum and
    // maximum sizes keep the box from being resized.
    QCOMPARE(form.size(), QSize(627, 385));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Deletion on close is what lets okCloses and reopenedBoxIsPlacedAnew watch a closed box's
    // QPointer turn null.
    QVERIFY(form.testAttribute(Qt::WA_DeleteOnClose));

    auto* label = form.findChild<QLabel*>(QStringLiteral("Label0"));
    // Plain text format makes markup in the info text appear literally instead of being rendered.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font().family(), QStringLiteral("Arial"));
    QCOMPARE(label->font().pointSizeF(), 9.75);
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("Image1"))->toolTip().isEmpty());
}

void TestInfoForm::captions() {
    FakeShellOpener opener;
    InfoForm form(opener);
    const auto text = [&form](const char* name) {
        // Looks the name up as a button first and falls back to a label, so one helper reads both
        // button texts and caption labels.
        return form.findChild<QAbstractButton*>(QLatin1String(name))
                   ? form.findChild<QAbstractButton*>(QLatin1String(name))->text()
                   : form.findChild<QLabel*>(QLatin1String(name))->text();
    };
    QCOMPARE(text("Btn1"), QStringLiteral(">>"));
    QCOMPARE(text("Btn0"), QStringLiteral(">>"));
    QCOMPARE(text("Btn3"), QStringLiteral("OK"));
    QCOMPARE(text("Label1_0"),
             QStringLiteral("Bei Ordovia nach neuerer &Version dieses Tools suchen"));
    QCOMPARE(text("Label1_2"),
             QStringLiteral("Eine &E-Mail an Ordovia schreiben / Tel.: ") + Help::MakerPhoneText());
    // QVERIFY2 names the failing button in the message.
    for (const char* bold : {"Btn1", "Btn0", "Btn3"})
        QVERIFY2(form.findChild<QPushButton*>(QLatin1String(bold))->font().bold(), bold);
    // Each caption fits beside its button without running under the OK button.
    const QRect ok = form.findChild<QPushButton*>(QStringLiteral("Btn3"))->geometry();
    for (const char* name : {"Label1_0", "Label1_2"}) {
        auto* caption = form.findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(caption->geometry().right() < ok.left(), name);
        QVERIFY2(caption->geometry().bottom() < caption->parentWidget()->height(), name);
        // A wrapping label must fit its text at its current width, and a single-line label must be
        // at least as wide as its size hint, so no caption is clipped.
        if (caption->wordWrap())
            QVERIFY2(caption->heightForWidth(caption->width()) <= caption->height(), name);
        else
            QVERIFY2(caption->sizeHint().width() <= caption->width(), name);
    }
    const QRect btn0 = form.findChild<QPushButton*>(QStringLiteral("Btn0"))->geometry();
    const QRect btn1 = form.findChild<QPushButton*>(QStringLiteral("Btn1"))->geometry();
    QCOMPARE(btn0.size(), btn1.size());
    // Btn0 sits wholly below Btn1 and has the same size.
    QVERIFY(btn0.top() >= btn1.bottom());
}

void TestInfoForm::infoText_data() {
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("bracketed");

    // Revisions 1 and 99 add no letter; revisions 100 and 251 append a and c to the minor number.
    QTest::newRow("revision 1") << 1 << QStringLiteral(" (V3.15)");
    QTest::newRow("revision 99") << 99 << QStringLiteral(" (V3.15)");
    QTest::newRow("revision 100") << 100 << QStringLiteral(" (V3.15a)");
    QTest::newRow("revision 251") << 251 << QStringLiteral(" (V3.15c)");
}

void TestInfoForm::infoText() {
    QFETCH(int, revision);
    QFETCH(QString, bracketed);
    QCOMPARE(InfoForm::BracketedVersion(3, 15, revision), bracketed);
    // The info text is built from the bracketed version alone: name, version, a dash phrase, one
    // blank line and the closing sentence.
    QCOMPARE(InfoForm::InfoText(bracketed),
             QStringLiteral("Boxfeger") + bracketed +
                 QStringLiteral(" \u2013 Komplette eMail-Pflege ohne Download\n\n") +
                 ClosingSentence());
}

void TestInfoForm::loadFillsCaptionAndText() {
    FakeShellOpener opener;
    InfoForm form(opener);
    // Construction sets only the short title; Load then sets the full caption and fills the text
    // label.
    QCOMPARE(form.windowTitle(), QStringLiteral("Info"));
    form.Load(QRect(0, 0, 1024, 768));
    QCOMPARE(form.windowTitle(), QStringLiteral("Info über Boxfeger"));
    // The program's own revision is 1 (compare ver=3.15.1 in clicks_data), so no letter follows
    // the minor number.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label0"))->text(),
             QStringLiteral("Boxfeger (V3.15) – Komplette eMail-Pflege ohne Download\n\n") +
                 ClosingSentence());
}

void TestInfoForm::mailLink_data() {
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("subject");

    QTest::newRow("revision 1") << 1
                                << QStringLiteral(
                                       "Ihre Software Boxfeger (V3.15) unter Linux 5.1.2600");
    QTest::newRow("revision 100") << 100
                                  << QStringLiteral(
                                         "Ihre Software Boxfeger (V3.15a) unter Linux 5.1.2600");
}

// The subject goes out as it is: blanks and parentheses unencoded, capitals kept.
void TestInfoForm::mailLink() {
    QFETCH(int, revision);
    QFETCH(QString, subject);
    // The operating system text is passed in, so the expected subject is fixed. MailLink appends
    // the subject after ?subject= as plain text.
    QCOMPARE(
        InfoForm::MailLink(InfoForm::BracketedVersion(3, 15, revision), QStringLiteral("5.1.2600")),
        QStringLiteral("mailto:") + Help::MakerSupportMail() + QStringLiteral("?subject=") +
            subject);
}

void TestInfoForm::placement_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("position"); // of the frame's top left

    const QMargins none;
    // Borders of 4 pixels and a title bar of 20.
    const QMargins framed(4, 24, 4, 4);
    // Screens only 640 wide or 480 high put the frame's top left at the screen's corner. At 641 by
    // 481 the box is already centred: (641-627)/2 = 7 and (481-385)/2 = 48.
    QTest::newRow("640x480") << QRect(0, 0, 640, 480) << none << QPoint(0, 0);
    QTest::newRow("800x480") << QRect(0, 0, 800, 480) << none << QPoint(0, 0);
    QTest::newRow("640x600") << QRect(0, 0, 640, 600) << none << QPoint(0, 0);
    // Halves round down: (800-627)/2 = 86.5 gives 86, and (600-385)/2 = 107.5 gives 107.
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << none << QPoint(86, 107);
    QTest::newRow("641x481") << QRect(0, 0, 641, 481) << none << QPoint(7, 48);
    QTest::newRow("second screen, small") << QRect(1920, 0, 640, 480) << none << QPoint(1920, 0);
    // The screen's offset is added: (1024-627)/2 = 198 and (768-385)/2 = 191, counted from its top
    // left at 1920,100.
    QTest::newRow("second screen")
        << QRect(1920, 100, 1024, 768) << none << QPoint(1920 + 198, 100 + 191);
    // The frame counts: 635 × 413 pixels are centred, half a title bar higher than the client
    // area alone would be.
    QTest::newRow("800x600, framed") << QRect(0, 0, 800, 600) << framed << QPoint(82, 93);
    // The framed size is 635 by 413: (1024-635)/2 = 194 and (768-413)/2 = 177.
    QTest::newRow("second screen, framed")
        << QRect(1920, 100, 1024, 768) << framed << QPoint(1920 + 194, 100 + 177);
    // The framed size of 635 by 413 would fit, yet the small-screen rule still puts the frame at
    // the corner.
    QTest::newRow("640x480, framed: the frame at the corner")
        << QRect(0, 0, 640, 480) << framed << QPoint(0, 0);
    // These margins add 8 to the width and 32 to the height: (800-635)/2 = 82 and (600-417)/2 =
    // 91.
    QTest::newRow("uneven frame") << QRect(0, 0, 800, 600) << QMargins(1, 30, 7, 2)
                                  << QPoint(82, 91);
}

void TestInfoForm::placement() {
    QFETCH(QRect, screen);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, position);
    // The static PlacementOn is checked first; then Load must move the box, before it is ever
    // shown, to the same point.
    QCOMPARE(InfoForm::PlacementOn(screen, QSize(627, 385), frame), position);
    // A box not shown yet counts with the frame it is told to expect.
    FakeShellOpener opener;
    InfoForm form(opener);
    form.Load(screen, frame);
    QCOMPARE(form.pos(), position);
}

void TestInfoForm::centredByItsOwnFrame_data() {
    QTest::addColumn<QMargins>("expected");
    QTest::newRow("no frame expected") << QMargins();
    QTest::newRow("a larger frame expected") << QMargins(4, 24, 4, 4);
}

// Whatever frame was expected, once the box has its own it sits in the middle of the screen,
// frame and all: as far from the top as from the bottom, and from the left as from the right.
void TestInfoForm::centredByItsOwnFrame() {
    QFETCH(QMargins, expected);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Screens of 640 by 480 or smaller get corner placement, where centring cannot be observed.
    QVERIFY(screen.width() > 640 && screen.height() > 480);
    FakeShellOpener opener;
    InfoForm form(opener);
    form.Load(screen, expected);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QMargins frame = InfoForm::FrameOf(&form);
    // With no frame, or one equal to the expected margins, the first placement is already right,
    // so the row would say nothing about placing the box anew.
    if (frame.isNull() || frame == expected)
        QSKIP("the platform gives the window no frame of another size");

    // QTRY waits because the box may move once its real frame is known.
    QTRY_VERIFY2(Centred(form.frameGeometry(), screen), qPrintable(Describe(form, screen)));
    // The frame geometry must equal the client size grown by the margins FrameOf reports.
    QCOMPARE(form.frameGeometry().size(), form.size().grownBy(frame));
}

// The info button places the box by the main window's frame before its own is known.
void TestInfoForm::placedByTheOwnersFrame() {
    FakeShellOpener opener;
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The owner is exposed first, so the platform has already framed it when ShowInfoForm loads,
    // places and shows the box.
    InfoForm* form = Help::ShowInfoForm(&owner, opener);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QRect screen = owner.screen()->geometry();
    // Checked at once, not with QTRY: the box must be centred from its first exposure.
    QVERIFY2(Centred(form->frameGeometry(), screen), qPrintable(Describe(*form, screen)));
}

void TestInfoForm::clicks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("target"); // empty: nothing is opened
    QTest::addColumn<int>("showMode");

    // Picture and text open the maker's site with show mode 3. The update button opens the lowered
    // site address with query fields, and the mail button a mailto link with show mode 1. The two
    // captions open nothing.
    QTest::newRow("picture") << QStringLiteral("Image1") << Help::MakerSiteAddress() << 3;
    QTest::newRow("text") << QStringLiteral("Label0") << Help::MakerSiteAddress() << 3;
    QTest::newRow("update caption") << QStringLiteral("Label1_0") << QString() << 0;
    QTest::newRow("mail caption") << QStringLiteral("Label1_2") << QString() << 0;
    QTest::newRow("update button")
        << QStringLiteral("Btn1")
        << Help::MakerSiteAddress().toLower() +
               QStringLiteral("/?find_update&app=boxfeger&ver=3.15.1&win=") +
               Help::WindowsVersionText()
        << 3;
    QTest::newRow("mail button") << QStringLiteral("Btn0")
                                 << QStringLiteral("mailto:") + Help::MakerSupportMail() +
                                        QStringLiteral("?subject=Ihre Software Boxfeger (V3.15) "
                                                       "unter Linux ") +
                                        Help::WindowsVersionText()
                                 << 1;
}

void TestInfoForm::clicks() {
    QFETCH(QString, control);
    QFETCH(QString, target);
    QFETCH(int, showMode);

    FakeShellOpener opener;
    InfoForm form(opener);
    form.Load(QRect(0, 0, 1024, 768));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget);
    // Clicks the control's centre. Each caption label has a buddy button, yet clicking the label
    // must open nothing.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    if (target.isEmpty())
        QVERIFY(opener.opened.isEmpty());
    else
        QCOMPARE(opener.opened, QList<FakeShellOpener::Opened>({{target, showMode}}));
    // No click, whether it opens something or not, closes the box.
    QVERIFY(form.isVisible());
}

void TestInfoForm::okCloses() {
    FakeShellOpener opener;
    // Created on the heap because closing deletes it; the QPointer turns null on deletion instead
    // of dangling.
    QPointer<InfoForm> form = new InfoForm(opener);
    form->Load(QRect(0, 0, 1024, 768));
    form->show();
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Btn3")), Qt::LeftButton);
    // Right after the click the box is hidden or already gone. Deletion comes later from the event
    // loop, which QTRY_VERIFY spins until the pointer is null.
    QVERIFY(!form || !form->isVisible());
    QTRY_VERIFY(!form);
    QVERIFY(opener.opened.isEmpty());
}

void TestInfoForm::tabOrderAndAccessKeys() {
    FakeShellOpener opener;
    InfoForm form(opener);
    auto* update = form.findChild<QPushButton*>(QStringLiteral("Btn1"));
    auto* mail = form.findChild<QPushButton*>(QStringLiteral("Btn0"));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("Btn3"));
    // The three buttons form a closed Tab cycle of update, mail and OK. The labels never appear in
    // it because they take no Tab focus.
    QCOMPARE(NextTabStop(update), mail);
    QCOMPARE(NextTabStop(mail), ok);
    QCOMPARE(NextTabStop(ok), update);
    // The buddies let the access keys marked by & in the captions move focus to the matching
    // button.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1_0"))->buddy(), update);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1_2"))->buddy(), mail);
    QVERIFY(ok->isDefault());
}

void TestInfoForm::oneBoxAtATime() {
    FakeShellOpener opener;
    QWidget owner;
    owner.show();
    InfoForm* first = Help::ShowInfoForm(&owner, opener);
    InfoForm* second = Help::ShowInfoForm(&owner, opener);
    // A second call returns the existing box instead of making another, and exactly one InfoForm
    // is a child of the owner.
    QCOMPARE(second, first);
    QCOMPARE(owner.findChildren<InfoForm*>().size(), 1);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Info über Boxfeger"));
}

// A box closed by OK is gone; the next press opens and places a new one, even before the old
// one's deletion has come round.
void TestInfoForm::reopenedBoxIsPlacedAnew() {
    FakeShellOpener opener;
    QWidget owner;
    owner.show();
    QPointer<InfoForm> first = Help::ShowInfoForm(&owner, opener);
    const QPoint placed = first->pos();
    // Moving the first box by 40,30 makes a reused position visible: the second box must sit at
    // the freshly computed spot.
    first->move(placed + QPoint(40, 30));
    QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("Btn3")), Qt::LeftButton);
    QPointer<InfoForm> second = Help::ShowInfoForm(&owner, opener);
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    QCOMPARE(second->pos(), placed);
    // The old box is hidden at once but deleted only later. Once it is gone, one box remains.
    QTRY_VERIFY(!first);
    QCOMPARE(owner.findChildren<InfoForm*>().size(), 1);
}

void TestInfoForm::notModal() {
    FakeShellOpener opener;
    QWidget owner;
    auto* button = new QPushButton(QStringLiteral("x"), &owner);
    owner.show();
    InfoForm* form = Help::ShowInfoForm(&owner, opener);
    // Besides the flag, no modal widget is active, and the owner's button still receives its click
    // while the box is open.
    QVERIFY(!form->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    bool clicked = false;
    connect(button, &QPushButton::clicked, this, [&clicked] { clicked = true; });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(clicked);
}

QTEST_MAIN(TestInfoForm)
#include "tst_infoform.moc"
