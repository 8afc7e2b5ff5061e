// The main window reaches help, the About box and the maker's home page, and shows its banner
// in place once loaded.

#include "help/infoform.h"
#include "help/makersite.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Each test builds a Form1Fixture whose fake prompts and opener record what the main window asks
// for. The window's settings are kept in a sandbox.
class TestHelpWiring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Clearing the sandbox before every test stops settings saved by one test from changing the
    // next.
    void init() { SettingsSandbox::clear(); }

    void helpButtonOffersOnlineManual();
    void helpButtonOpensManualBesideProgram();
    void infoButtonShowsOneBox();
    void bannerInPlace();
    void bannerClickOpensHomePage();

private:
    // This is the hilfe folder beside the running test program, one of the places the manual
    // search looks.
    QString manualFolder() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/hilfe");
    }
};

void TestHelpWiring::initTestCase() {
    // If the settings were not isolated, the whole case stops before any test could touch real
    // settings.
    QVERIFY(SettingsSandbox::isolated());
    // A manual left behind by an interrupted run would answer the first test.
    QDir(manualFolder()).removeRecursively();
}

void TestHelpWiring::helpButtonOffersOnlineManual() {
    Form1Fixture f;
    f.window->Load();
    f.prompts.answerNext(Prompts::Answer::Ok);
    // Button 21 is the help button. With no manual beside the program, clicking it asks the online
    // question, which the fake answers with Ok.
    QTest::mouseClick(f.window->button(21), Qt::LeftButton);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::OkCancel);
    // Mode 3 is Help::ShowMaximized.
    QCOMPARE(f.opener.opened,
             QList<FakeShellOpener::Opened>(
                 {{Help::MakerSiteAddress().toLower() + QStringLiteral("/?go=boxfeger"), 3}}));
}

void TestHelpWiring::helpButtonOpensManualBesideProgram() {
    // The guard removes the manual folder even when a QVERIFY fails and returns early, so later
    // tests again find no manual.
    const auto cleanup = qScopeGuard([this] { QDir(manualFolder()).removeRecursively(); });
    QVERIFY(QDir().mkpath(manualFolder()));
    QFile manual(manualFolder() + QStringLiteral("/index.html"));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    // An empty file is enough, since the search only checks that the file exists.
    manual.close();

    Form1Fixture f;
    f.window->Load();
    QTest::mouseClick(f.window->button(21), Qt::LeftButton);
    QVERIFY(f.prompts.shown.isEmpty());
    // The local manual opens with mode 1 and without a question.
    QCOMPARE(f.opener.opened,
             QList<FakeShellOpener::Opened>({{manualFolder() + QStringLiteral("/index.html"), 1}}));
}

void TestHelpWiring::infoButtonShowsOneBox() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QTest::mouseClick(f.window->button(20), Qt::LeftButton);
    // The second click must not create a second box; findChildren counts every InfoForm under the
    // window.
    QTest::mouseClick(f.window->button(20), Qt::LeftButton);
    const QList<InfoForm*> boxes = f.window->findChildren<InfoForm*>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0]->isVisible());
    QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Info über Boxfeger"));
    // The main window stays usable while the box is open.
    QVERIFY(f.window->button(0)->isEnabled());
    // The box is not modal, so no modal widget is active and button 0 stays enabled.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestHelpWiring::bannerInPlace() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    auto* image1 = f.window->findChild<QLabel*>(QStringLiteral("Image1"));
    auto* image2 = f.window->findChild<QLabel*>(QStringLiteral("Image2"));
    // Image1 only marks the place: it stays hidden while Image2 takes its position and height.
    QVERIFY(!image1->isVisible());
    QVERIFY(image2->isVisible());
    QCOMPARE(image2->pos(), image1->pos());
    QCOMPARE(image2->height(), image1->height());
    // The width keeps the picture's 668:261 ratio. For example, a height of 100 gives
    // qRound(255.94) = 256.
    QCOMPARE(image2->width(), qRound(image1->height() * 668.0 / 261.0));
    QCOMPARE(image2->pixmap().size(), QSize(668, 261));
    QVERIFY(image2->hasScaledContents());
    QVERIFY(image2->toolTip().contains(QStringLiteral("Kvarlo Software")));
}

void TestHelpWiring::bannerClickOpensHomePage() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    auto* image2 = f.window->findChild<QLabel*>(QStringLiteral("Image2"));
    QTest::mouseClick(image2, Qt::LeftButton, {}, image2->rect().center());
    // The right click must open nothing, so exactly one left-click opening is expected.
    QTest::mouseClick(image2, Qt::RightButton, {}, image2->rect().center());
    QCOMPARE(f.opener.opened, QList<FakeShellOpener::Opened>({{Help::MakerSiteAddress(), 3}}));
}

QTEST_MAIN(TestHelpWiring)
#include "tst_helpwiring.moc"
