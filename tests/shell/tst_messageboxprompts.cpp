// The real message boxes behind the prompts seam, driven while they are up: which button is
// the default, and what Enter and closing the box answer.

#include "shell/messageboxprompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessageBoxPrompts : public QObject {
    Q_OBJECT

private slots:
    void defaultButtonAndKeys_data();
    void defaultButtonAndKeys();
};

void TestMessageBoxPrompts::defaultButtonAndKeys_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    using B = Prompts::Buttons;
    using A = Prompts::Answer;
    QTest::newRow("Ja/Nein, Enter")
        << int(B::YesNo) << int(Qt::Key_Return) << int(QMessageBox::Yes) << int(A::Yes);
    QTest::newRow("Ja/Nein with Nein as default, Enter")
        << int(B::YesNoDefaultNo) << int(Qt::Key_Return) << int(QMessageBox::No) << int(A::No);
    QTest::newRow("Ja/Nein with Nein as default, Escape")
        << int(B::YesNoDefaultNo) << int(Qt::Key_Escape) << int(QMessageBox::No) << int(A::No);
}

void TestMessageBoxPrompts::defaultButtonAndKeys() {
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    int shownDefault = -1;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
        QTest::keyClick(box, Qt::Key(key));
        if (box->isVisible())
            box->done(QMessageBox::Cancel); // never hang, whatever the key did
    });
    MessageBoxPrompts prompts;
    const Prompts::Answer given =
        prompts.show(Prompts::Icon::Question, QStringLiteral("Frage?"), Prompts::Buttons(buttons));
    QCOMPARE(shownDefault, defaultButton);
    QCOMPARE(int(given), answer);
}

QTEST_MAIN(TestMessageBoxPrompts)
#include "tst_messageboxprompts.moc"
