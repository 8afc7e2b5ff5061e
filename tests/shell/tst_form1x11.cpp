#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "session/bodyform.h"
#include "settings/loginform.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Focus and keys on a real X display (Xvfb, started by the test's command): the offscreen
// platform has no keyboard focus of its own to check. Keys are typed with xdotool, so they
// arrive through the X server as a user's keys do.
namespace {

bool TypeKeys(const QStringList& keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("key")} + keys) == 0;
}

void AddRows(MessageList& list, int count) {
    for (int n = 1; n <= count; ++n)
        list.AddRow(n, QString::number(n));
}

// Without a window manager nobody hands the new window the keyboard: it asks for it itself.
// False when the window was not shown or did not get the keyboard.
bool ShowActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The main window as the program starts it, with rows in its list, shown and active.
bool StartActive(Form1Fixture& f, int rows = 0) {
    f.window->Load();
    AddRows(f.window->messageList(), rows);
    return ShowActive(*f.window);
}

int SelectedRows(Form1& window) {
    return static_cast<int>(window.messageListView().selectionModel()->selectedRows().size());
}

} // namespace

class TestForm1X11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    void init() { SettingsSandbox::clear(); }

    void focusStartsOnTheLogOnButton();
    void enterPressesTheFocusedButton();
    void enterOnTheLogOnButtonOpensTheDialog();
    void spaceTogglesTheMarkFromAnyColumn();
    void escapeCancelsTheLoginDialog();
    void previewAccessKeysAreDistinct();
};

void TestForm1X11::focusStartsOnTheLogOnButton() {
    Form1Fixture f;
    QVERIFY(StartActive(f));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(0));
    // Tab goes on along the tab order.
    QVERIFY(TypeKeys({QStringLiteral("Tab")}));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(20));
}

void TestForm1X11::enterPressesTheFocusedButton() {
    Form1Fixture f;
    QVERIFY(StartActive(f, 4));

    f.window->button(3)->setFocus(); // "&Alle auswählen"
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(3));
    QVERIFY(TypeKeys({QStringLiteral("Return")}));
    QTRY_COMPARE(SelectedRows(*f.window), 4);

    f.window->button(2)->setFocus(); // "Aus&wahl löschen", with the keypad's Enter
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(2));
    QVERIFY(TypeKeys({QStringLiteral("KP_Enter")}));
    QTRY_COMPARE(SelectedRows(*f.window), 0);

    // Enter with a modifier is no click.
    f.window->button(3)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(3));
    QVERIFY(TypeKeys({QStringLiteral("ctrl+Return")}));
    QTest::qWait(200);
    QCOMPARE(SelectedRows(*f.window), 0);
    // The space bar still presses it, as it always did.
    QVERIFY(TypeKeys({QStringLiteral("space")}));
    QTRY_COMPARE(SelectedRows(*f.window), 4);

    // In the list, Enter still toggles the marks of the selection.
    f.window->messageListView().setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &f.window->messageListView());
    QVERIFY(TypeKeys({QStringLiteral("Return")}));
    QTRY_VERIFY(f.window->messageList().IsChecked(1) && f.window->messageList().IsChecked(4));
}

// The dialog opens modally; a timer closes it so the test never blocks on it.
void TestForm1X11::enterOnTheLogOnButtonOpensTheDialog() {
    Form1Fixture f;
    QVERIFY(StartActive(f));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(0));

    QString opened;
    QTimer closer;
    closer.setInterval(50);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->metaObject()->className();
            dialog->reject();
        }
    });
    closer.start();
    QVERIFY(TypeKeys({QStringLiteral("Return")}));
    QTRY_VERIFY(!opened.isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(f.socket->calls.filter(QStringLiteral("connect")).isEmpty());
}

void TestForm1X11::spaceTogglesTheMarkFromAnyColumn() {
    Form1Fixture f;
    QVERIFY(StartActive(f, 4));
    MessageListView& view = f.window->messageListView();
    MessageList& list = f.window->messageList();
    list.ShowPendingRows();
    view.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &view);

    for (const int column : {0, 3, 5}) {
        view.selectionModel()->setCurrentIndex(list.index(1, column),
                                               QItemSelectionModel::NoUpdate);
        QVERIFY(TypeKeys({QStringLiteral("space")}));
        QTRY_VERIFY(list.IsChecked(2));
        QVERIFY(TypeKeys({QStringLiteral("space")}));
        QTRY_VERIFY(!list.IsChecked(2));
    }
    QVERIFY(!list.IsChecked(1) && !list.IsChecked(3) && !list.IsChecked(4));
}

// Escape on the open dialog: it closes as by "&Abbruch", and nothing logs on.
void TestForm1X11::escapeCancelsTheLoginDialog() {
    Form1Fixture f;
    QVERIFY(StartActive(f));
    QTRY_COMPARE(QApplication::focusWidget(), f.window->button(0));

    bool escaped = false;
    bool forced = false;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<LoginForm*>(QApplication::activeModalWidget());
        if (!dialog || escaped || !QTest::qWaitForWindowActive(dialog))
            return;
        escaped = TypeKeys({QStringLiteral("Escape")});
        // Should the key go astray, the dialog must not hold the test.
        QTimer::singleShot(5000, dialog, [dialog, &forced] {
            forced = true;
            dialog->reject();
        });
    });
    driver.start();
    QVERIFY(TypeKeys({QStringLiteral("Return")}));
    QTRY_VERIFY(escaped);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 6000);
    QVERIFY(!forced);
    QVERIFY(f.socket->calls.filter(QStringLiteral("connect")).isEmpty());
}

// Two controls of one window sharing an access key only move the focus between them: the
// check box has a key of its own, so Alt+T turns the view over and Alt+O presses "&OK".
void TestForm1X11::previewAccessKeysAreDistinct() {
    QPointer<BodyForm> form = new BodyForm;
    form->setBodyText(QStringLiteral("+OK\r\nSubject: x\r\n\r\n.\r\n"));
    QVERIFY(ShowActive(*form));
    QVERIFY(!form->showsRawText());
    QVERIFY(TypeKeys({QStringLiteral("alt+t")}));
    QTRY_VERIFY(form->showsRawText());
    QVERIFY(TypeKeys({QStringLiteral("alt+o")}));
    QTRY_VERIFY(form.isNull()); // closed and discarded
}

QTEST_MAIN(TestForm1X11)
#include "tst_form1x11.moc"
